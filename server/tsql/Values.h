#pragma once

#include "server/Catalog.h"

#include <QDateTime>
#include <QString>

#include <optional>

// SQL Server's conversions of values, shared by the front end (literals, converted when the
// statement is translated) and the runtime functions (values known only when it runs).

namespace server::tsql {

// An error a conversion raises: SQL Server's number and text (number 0: no error).
struct ConversionResult {
    int number = 0;
    QString message;
};

// Text as SQL Server reads it for a date-time (us_english, mdy): the storage text of the value,
// rounded to SQL Server's 1/300 s. 241 when the text is not a date, 242 when it reads as one that
// does not exist or lies outside 1753-01-01 … 9999-12-31.
ConversionResult convertTextToDateTime(const QString &text, QString *stored);

// Text as SQL Server converts it to a number of `type` (int, bit, decimal(p,s), money, float):
// the number written as a literal (`out`), rounded to the type's scale. 245 (int), 8114
// (decimal), 235 (money) when it is not a number; 8115 when it does not fit.
ConversionResult convertTextToNumber(const QString &text, const SqlType &type, QString *out);

// The name the runtime functions take for a numeric type: "int", "bit", "decimal", "money", "float".
QString kindName(const SqlType &type);

// Date-time text in any form the server reads, as a date-time (no range check).
std::optional<QDateTime> parseDateText(const QString &text);
// The storage or ISO form only: "yyyy-mm-dd hh:mm[:ss[.fff]]".
std::optional<QDateTime> parseIsoDateTime(const QString &text);
// Whether text that failed parseDateText still has the shape of a date (so the error is 242).
bool looksLikeDate(const QString &text);
// A date-time rounded to SQL Server's ticks of 1/300 s (.000, .003, .007).
QDateTime roundToTicks(const QDateTime &dt);
bool inDateTimeRange(const QDateTime &dt);

// Exact decimals: a value as a whole number of units of 10^-scale.
struct Decimal {
    __int128 units = 0;
    int scale = 0;
};
// Reads "-12.345", "1.5E+2" (exact as far as the text goes); false for anything else.
bool parseDecimal(const QString &text, Decimal *out);
// To another scale, rounding half away from zero.
Decimal rescale(const Decimal &d, int scale);
QString decimalText(const Decimal &d);
// Digits before the point.
int integerDigits(const Decimal &d);
double decimalToDouble(const Decimal &d);

} // namespace server::tsql
