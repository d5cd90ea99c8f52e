/*
 * Forwards the db namespace's password cipher and Windows-1252 code look-up unchanged to the
 * server namespace's functions.
 */
#include "db/PasswordCipher.h"

#include "server/PasswordCipher.h"

namespace db {

QString PasswordCipher(const QString &direction, const QString &key, int seed, const QString &input)
{
    return server::PasswordCipher(direction, key, seed, input);
}

int windows1252Code(QChar c)
{
    return server::windows1252Code(c);
}

} // namespace db
