#pragma once

// Reading and rewriting the password of an ODBC connection text ("odbc:DSN=x;UID=u;PWD=…"),
// as ODBC reads it: attributes separated by ";", a value in braces may hold ";" and "}}" (a
// closing brace), a value in quotes may hold ";" and the doubled quote. Keys "PWD" and
// "Password", in any letter case, with blanks around them.

#include <QString>

namespace db {

// The text with every password value replaced by "****" (db::maskPassword is this).
QString maskConnectionPassword(const QString &text);
// The password value (braces and quotes removed, "}}" read as "}"); empty when there is none.
QString connectionPassword(const QString &connectionText);
// True when the text carries a password attribute (even an empty one).
bool hasConnectionPassword(const QString &connectionText);
// The text without its password attributes.
QString withoutConnectionPassword(const QString &connectionText);
// The text with `password` as its one password attribute, braced so that any character is kept.
QString withConnectionPassword(const QString &connectionText, const QString &password);

} // namespace db
