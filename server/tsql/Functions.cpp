/*
 * Implements SQL Server's behaviour for translated statements as SQLite user functions, which
 * registerRuntimeFunctions installs on one connection. Each function reads its sqlite3_value
 * arguments through the small helpers at the top (textOf, numberArg, dateArg, decimalArg). It
 * answers through resultText, a typed sqlite3_result call or resultError, whose messages can carry
 * a server error number as "[n] text". Date-times travel between functions as the stored text made
 * by toStorageText and are parsed back by dateArg, while money and decimal arithmetic works on
 * exact Decimal units and scales rather than doubles. Only tsql_getdate, host_name and
 * tsql_rowcount receive the EmbeddedServer as user data, and tsql_decsum is the one aggregate,
 * keeping a 128-bit running sum in SQLite's per-group memory.
 */
#include "server/tsql/Functions.h"

#include "server/tsql/Values.h"

#include "server/Clock.h"
#include "server/EmbeddedServer.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstdio>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

// SQL functions that translated statements call. Each keeps the meaning the function has on the
// hospital's server: LEN ignores trailing blanks, CHARINDEX ignores case, CONVERT writes dates in
// the server's styles, DATEPART(dw) counts Sunday as 1, and so on.

namespace server::tsql {

namespace {

// Reads a value as UTF-8 text, using the byte count so that embedded zero bytes are kept; a NULL
// value, whose text pointer is null, gives a null QString.
QString textOf(sqlite3_value *v)
{
    // sqlite3_value_text is called before sqlite3_value_bytes because the text call may convert
    // the value, and the byte count must describe that converted form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because the QByteArray is
// destroyed when this function returns.
void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// The message is passed as UTF-8 with its byte length, so SQLite copies it and needs no
// terminating zero.
void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

// An error with SQL Server's number: "[number] text", which the server reads back.
void resultError(sqlite3_context *ctx, int number, const QString &message)
{
    resultError(ctx, QStringLiteral("[%1] %2").arg(number).arg(message));
}

// The zero point for numeric date-times: a number n stands for n days after this midnight, with
// fractions giving the time of day.
QDateTime baseDate()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

// Maps a 24-hour hour to the clock face used by the AM/PM styles: 0 becomes 12, 13 becomes 1, and
// 12 stays 12.
int twelveHour(int h)
{
    const int x = h % 12;
    return x == 0 ? 12 : x;
}

// A date-time argument: text in any form above, or a number of days since 1900-01-01.
std::optional<QDateTime> dateArg(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // Integers and reals are both read as a possibly fractional day count.
        const double days = sqlite3_value_double(v);
        // Counts of three million days or more, and NaN (which fails the comparison), are refused
        // before the millisecond arithmetic can overflow.
        if (!(std::abs(days) < 3.0e6))
            return std::nullopt;
        // For example, 1.5 becomes 129,600,000 ms after rounding to the nearest millisecond, which
        // is one day and twelve hours after the base.
        return baseDate().addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    case SQLITE_TEXT:
        return parseDateText(textOf(v));
    default:
        return std::nullopt;
    }
}

// Two-digit field: the default fill gives "05"; a blank fill gives " 5", as styles 0, 100 and 22
// need for the day and the hour.
QString pad2(int v, QChar fill = QLatin1Char('0'))
{
    return QStringLiteral("%1").arg(v, 2, 10, fill);
}

// month is 1 to 12 as QDate reports it; the table index is month minus one.
QString monthAbbrev(int month)
{
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QString::fromLatin1(names[month - 1]);
}

// CONVERT(varchar, date, style) in the server's formats; an empty result for a style it does not know.
QString formatDate(const QDateTime &dt, int style, bool *ok)
{
    *ok = true;
    const QDate d = dt.date();
    const QTime t = dt.time();
    // AM covers hours 0 to 11 and PM hours 12 to 23, matching twelveHour.
    const QString ampm = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    switch (style) {
    // Styles 0 and 100 give the month abbreviation, a blank-padded day, a four-digit year and a
    // blank-padded 12-hour time without seconds, such as "Mar  5 2024  2:07PM" for hour 14, minute
    // 7.
    case 0:
    case 100:
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(monthAbbrev(d.month()), pad2(d.day(), QLatin1Char(' ')), QString::number(d.year()),
                 pad2(twelveHour(t.hour()), QLatin1Char(' ')), pad2(t.minute()), ampm);
    case 1:
        // Style 1 keeps only the last two digits of the year (year % 100), zero-padded.
        return QStringLiteral("%1/%2/%3").arg(pad2(d.month()), pad2(d.day()), pad2(d.year() % 100));
    case 101:
        // The year goes through a second arg with width 4 and fill '0', so years below 1000 still
        // print four digits.
        return QStringLiteral("%1/%2/%3").arg(pad2(d.month()), pad2(d.day())).arg(d.year(), 4, 10, QLatin1Char('0'));
    case 103:
        return QStringLiteral("%1/%2/%3").arg(pad2(d.day()), pad2(d.month())).arg(d.year(), 4, 10, QLatin1Char('0'));
    case 110:
        return QStringLiteral("%1-%2-%3").arg(pad2(d.month()), pad2(d.day())).arg(d.year(), 4, 10, QLatin1Char('0'));
    case 112:
        return d.toString(QStringLiteral("yyyyMMdd"));
    // Style 108 is time only, on the 24-hour clock with seconds.
    case 108:
        return t.toString(QStringLiteral("HH:mm:ss"));
    case 22:
        // Style 22 uses a two-digit year like style 1, plus seconds and a blank before AM/PM.
        return QStringLiteral("%1/%2/%3 %4:%5:%6 %7")
            .arg(pad2(d.month()), pad2(d.day()), pad2(d.year() % 100), pad2(twelveHour(t.hour()), QLatin1Char(' ')),
                 pad2(t.minute()), pad2(t.second()), ampm);
    case 23:
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    case 120:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 121:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Any other style sets *ok to false; fnConvert turns that into the server's invalid-style
    // error.
    default:
        *ok = false;
        return {};
    }
}

// Integers print every digit; reals print at most 15 significant digits in 'g' form, so 0.1 shows
// as "0.1" instead of its full binary expansion.
QString numberText(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    return QString::number(sqlite3_value_double(v), 'g', 15);
}

// Any value as the server would show it as text.
QString anyText(sqlite3_value *v)
{
    // Numbers go through numberText; text, blobs and NULL go through textOf.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return numberText(v);
    default:
        return textOf(v);
    }
}

// Reads a number from an integer, a real or numeric text (surrounding whitespace ignored), and
// through isInteger reports whether it was whole; NULL, blobs and non-numeric text give nullopt.
std::optional<double> numberArg(sqlite3_value *v, bool *isInteger = nullptr)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        if (isInteger)
            *isInteger = true;
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        if (isInteger)
            *isInteger = false;
        return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        const QString s = textOf(v).trimmed();
        bool ok = false;
        // The toLongLong test only decides whether the text counts as an integer; its result is
        // discarded.
        s.toLongLong(&ok);
        if (ok) {
            if (isInteger)
                *isInteger = true;
            // Even whole-number text is returned as a double, so integer text beyond 2^53 loses
            // precision here.
            return s.toDouble();
        }
        const double d = s.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        if (isInteger)
            *isInteger = false;
        return d;
    }
    default:
        return std::nullopt;
    }
}

// A count or position: whole, and kept within what a text can hold.
qint64 clampCount(double v)
{
    // A NaN fails both comparisons and so lands on the lower bound; values are truncated toward
    // zero, so 3.9 becomes 3 and -3.9 becomes -3.
    if (!(v > -1.0e12))
        return qint64(-1.0e12);
    if (!(v < 1.0e12))
        return qint64(1.0e12);
    return qint64(v);
}

// User data is the EmbeddedServer pointer given to add(); functions registered with nullptr get
// nullptr here, so every caller tests the result.
EmbeddedServer *serverOf(sqlite3_context *ctx)
{
    return static_cast<EmbeddedServer *>(sqlite3_user_data(ctx));
}

// --- The functions -------------------------------------------------------------------------------------

void fnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The server's clock is preferred; without a server the function falls back to the system
    // time. The value is rounded to ticks and returned in stored form, so it compares like a
    // stored date-time column.
    EmbeddedServer *server = serverOf(ctx);
    resultText(ctx, toStorageText(roundToTicks(server ? server->clock().now() : QDateTime::currentDateTime())));
}

void fnHostName(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Without a server the result is an empty text, not NULL.
    EmbeddedServer *server = serverOf(ctx);
    resultText(ctx, server ? server->hostName() : QString());
}

// tsql_convert(type, size, style, value): size is the length of a text type (0 = max) or the
// scale of a numeric type; NULL when not written.
// CONVERT(varchar|char(n), <stored date-time>, 100|101|22): the list's and the slips' date
// columns, once per row. Formats straight from the stored text, without building a date; false
// when the value or the style is not one of those, and the general path below answers.
bool convertStoredDateFast(sqlite3_context *ctx, sqlite3_value **argv)
{
    // Argument 3 is the value and argument 0 the type name; only text values with a text type name
    // are taken on this path.
    if (sqlite3_value_type(argv[3]) != SQLITE_TEXT || sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return false;
    // 19 bytes is "yyyy-mm-dd hh:mi:ss"; 23 bytes adds ".mmm". Every byte read below lies within
    // the first 19.
    const int n = sqlite3_value_bytes(argv[3]);
    if (n != 23 && n != 19)
        return false;
    const auto *v = reinterpret_cast<const char *>(sqlite3_value_text(argv[3]));
    // These positions are the digits of year, month, day, hour, minute and second; the loop
    // rejects any other character there.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (v[i] < '0' || v[i] > '9')
            return false;
    if (v[4] != '-' || v[7] != '-' || v[10] != ' ' || v[13] != ':' || v[16] != ':')
        return false;
    const int year = (v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
    const int month = (v[5] - '0') * 10 + (v[6] - '0');
    const int day = (v[8] - '0') * 10 + (v[9] - '0');
    const int hour = (v[11] - '0') * 10 + (v[12] - '0');
    // Hours are parsed because they drive AM/PM, while minutes and seconds are copied as
    // characters, so only their tens digits are checked against '5'.
    if (!QDate::isValid(year, month, day) || hour > 23 || v[14] > '5' || v[17] > '5')
        return false;
    // The type name is lower-cased so "VARCHAR" and "varchar" both match; nchar and nvarchar fall
    // through to the general path.
    const QByteArray type = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).toLower();
    const bool fixed = type == "char";
    if (!fixed && type != "varchar")
        return false;
    // A missing style counts as 0, which formats the same as 100.
    const int style = sqlite3_value_type(argv[2]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[2]);
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Same 12-hour mapping as twelveHour: hour 0 gives 12, 15 gives 3.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    const char *ampm = hour < 12 ? "AM" : "PM";
    char out[40];
    int len;
    // Each style builds its text straight from the digit characters; for example style 22 on hour
    // 14 gives "mm/dd/yy  2:mi:ss PM", with the year's last two digits taken from v[2] and v[3].
    switch (style) {
    case 101:   // mm/dd/yyyy
        len = std::snprintf(out, sizeof out, "%c%c/%c%c/%c%c%c%c", v[5], v[6], v[8], v[9], v[0], v[1], v[2], v[3]);
        break;
    case 0:
    case 100:   // mon dd yyyy hh:miAM, day and hour padded with a blank
        len = std::snprintf(out, sizeof out, "%s %2d %c%c%c%c %2d:%c%c%s", months[month - 1], day, v[0], v[1], v[2],
                            v[3], h12, v[14], v[15], ampm);
        break;
    case 22:    // mm/dd/yy hh:mi:ss AM
        len = std::snprintf(out, sizeof out, "%c%c/%c%c/%c%c %2d:%c%c:%c%c %s", v[5], v[6], v[8], v[9], v[2], v[3], h12,
                            v[14], v[15], v[17], v[18], ampm);
        break;
    default:
        return false;
    }
    // A missing length is 30, the server's default for varchar; a zero or negative length (max)
    // goes back to the general path.
    const int size = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 30 : sqlite3_value_int(argv[1]);
    if (size <= 0)
        return false;
    // Cuts the text to the declared length, so varchar(10) with style 100 keeps "Mar  5 202".
    if (len > size)
        len = size;
    QByteArray text(out, len);
    // char(n) is padded with blanks up to n; varchar is not.
    if (fixed && len < size)
        text.append(QByteArray(size - len, ' '));
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    return true;
}

// Arguments are type, size, style and value. The fast path is tried first; then text types, date
// types, bit, exact numerics and the remaining numeric types are handled in that order.
void fnConvert(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (convertStoredDateFast(ctx, argv))
        return;
    const QString type = textOf(argv[0]).toLower();
    sqlite3_value *value = argv[3];
    // A NULL value converts to NULL for every target type.
    if (isNull(value)) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool hasSize = !isNull(argv[1]);
    const int size = hasSize ? sqlite3_value_int(argv[1]) : -1;
    const bool hasStyle = !isNull(argv[2]);
    const int style = hasStyle ? sqlite3_value_int(argv[2]) : 0;

    // nchar behaves like char here (blank padding), and the text types share one branch.
    const bool fixed = type == QLatin1String("char") || type == QLatin1String("nchar");
    if (fixed || type == QLatin1String("varchar") || type == QLatin1String("nvarchar")
        || type == QLatin1String("text") || type == QLatin1String("ntext")) {
        QString out;
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
            const QString s = textOf(value);
            const auto date = parseIsoDateTime(s);
            // Text is formatted as a date only when it parses as an ISO date-time and is at least
            // 16 characters long, so a bare date-like text keeps its original form.
            if (date && s.trimmed().size() >= 16) {
                bool ok = false;
                out = formatDate(*date, style, &ok);
                if (!ok) {
                    resultError(ctx, QStringLiteral("%1 is not a valid style number when converting from datetime "
                                                    "to a character string.").arg(style));
                    return;
                }
            } else {
                out = s;   // a text stays as it is, whatever the style
            }
        } else {
            // Numbers become text as anyText shows them, with the style ignored.
            out = anyText(value);
        }
        // A missing size means 30; an explicit size of 0 (max) or below skips both clipping and
        // padding.
        const int length = !hasSize ? 30 : size;   // the server's default length
        if (length > 0) {
            out = out.left(length);
            if (fixed && out.size() < length)
                out = out.leftJustified(length, QLatin1Char(' '));
        }
        resultText(ctx, out);
        return;
    }

    if (type == QLatin1String("datetime") || type == QLatin1String("smalldatetime")
        || type == QLatin1String("datetime2") || type == QLatin1String("date")) {
        // Non-ISO text is first checked by convertTextToDateTime, so that its own error number and
        // message are reported instead of the generic error 241 below.
        if (sqlite3_value_type(value) == SQLITE_TEXT && !parseIsoDateTime(textOf(value))) {
            QString stored;
            const ConversionResult r = convertTextToDateTime(textOf(value), &stored);
            if (r.number != 0) {
                resultError(ctx, r.number, r.message);
                return;
            }
        }
        // dateArg accepts ISO and other parsable text as well as day counts; the range check then
        // rejects dates the datetime type cannot hold.
        const auto date = dateArg(value);
        if (!date || !inDateTimeRange(*date)) {
            resultError(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character "
                                                 "string."));
            return;
        }
        QDateTime dt = roundToTicks(*date);
        // date drops the time of day; the result keeps the same stored text form with a midnight
        // time.
        if (type == QLatin1String("date"))
            dt.setTime(QTime(0, 0));
        resultText(ctx, toStorageText(dt));
        return;
    }

    // Text true or false, in any case and with surrounding blanks, maps to 1 or 0; other text
    // falls through to the numeric parse below.
    if (type == QLatin1String("bit") && sqlite3_value_type(value) == SQLITE_TEXT) {
        const QString s = textOf(value).trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("false")) {
            sqlite3_result_int(ctx, s == QLatin1String("true") ? 1 : 0);
            return;
        }
    }

    if (type == QLatin1String("decimal") || type == QLatin1String("numeric") || type == QLatin1String("money")
        || type == QLatin1String("smallmoney")) {
        // Exact: the value's decimal digits are rounded half away from zero to the scale.
        const bool money = type.endsWith(QLatin1String("money"));
        // Money has a fixed scale of 4; decimal and numeric use the written size as scale, 0 when
        // none was given, with precision 38.
        const int scale = money ? 4 : (hasSize ? size : 0);
        SqlType target = money ? SqlType::of(SqlType::Kind::Money) : SqlType::decimal(38, scale);
        QString out;
        const ConversionResult r = convertTextToNumber(anyText(value), target, &out);
        if (r.number != 0) {
            resultError(ctx, r.number, r.message);
            return;
        }
        // Scale 0 results are returned as integers; otherwise the exact text is handed to SQLite
        // as a double.
        if (scale == 0)
            sqlite3_result_int64(ctx, out.toLongLong());
        else
            sqlite3_result_double(ctx, out.toDouble());
        return;
    }

    // Every remaining type needs a numeric value; integer records whether it was whole.
    bool integer = false;
    const auto number = numberArg(value, &integer);
    if (!number) {
        // Int-like type names (int, bigint, smallint, tinyint) report error 245 with the value's
        // text; others report 8114 naming the type.
        resultError(ctx, type.startsWith(QLatin1String("int")) || type.endsWith(QLatin1String("int")) ? 245 : 8114,
                    type.startsWith(QLatin1String("int")) || type.endsWith(QLatin1String("int"))
                        ? QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                              .arg(anyText(value))
                        : QStringLiteral("Error converting data type varchar to %1.").arg(type));
        return;
    }
    if (type == QLatin1String("int") || type == QLatin1String("integer") || type == QLatin1String("bigint")
        || type == QLatin1String("smallint") || type == QLatin1String("tinyint")) {
        // Text such as '4.5' converted to an int type is an error, while a real 4.5 is truncated
        // to 4.
        if (!integer && sqlite3_value_type(value) == SQLITE_TEXT) {
            resultError(ctx, 245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data "
                                                 "type %2.").arg(textOf(value), type));
            return;
        }
        // int is 32 bits, smallint 16, tinyint 0 … 255, bigint 64.
        const double limit = type == QLatin1String("bigint") ? 9.2e18
            : type == QLatin1String("smallint")              ? 32767.0
            : type == QLatin1String("tinyint")               ? 255.0
                                                             : 2147483647.0;
        // The low bound is -limit-1 (-2147483648 for int, -32768 for smallint) except for tinyint,
        // whose range starts at 0.
        const double low = type == QLatin1String("tinyint") ? 0.0 : -limit - 1.0;
        // Range is checked after truncation, so 2147483647.9 still fits an int while 2147483648.0
        // overflows with error 8115.
        const double truncated = std::trunc(*number);
        if (!(truncated <= limit && truncated >= low)) {
            resultError(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                       .arg(type == QLatin1String("integer") ? QStringLiteral("int") : type));
            return;
        }
        sqlite3_result_int64(ctx, qint64(std::trunc(*number)));
    } else if (type == QLatin1String("bit")) {
        // Any nonzero number, fractions included, becomes bit 1.
        sqlite3_result_int(ctx, *number != 0 ? 1 : 0);
    } else if (type == QLatin1String("float") || type == QLatin1String("real")) {
        sqlite3_result_double(ctx, *number);
    } else {
        // Reached for type names that none of the branches above accept.
        resultError(ctx, QStringLiteral("Conversion to %1 is not supported").arg(type));
    }
}

void fnDateadd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL count or date gives NULL; the date part in argument 0 is not tested for NULL.
    if (isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = textOf(argv[0]);
    const auto date = dateArg(argv[2]);
    if (!date) {
        resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string "
                                        "'%1'.").arg(anyText(argv[2])));
        return;
    }
    const auto number = numberArg(argv[1]);
    if (!number) {
        resultError(ctx, QStringLiteral("DATEADD needs a number, not '%1'").arg(anyText(argv[1])));
        return;
    }
    // Counts of a billion or more, and NaN, are refused before the int casts below can overflow.
    if (!(std::abs(*number) < 1.0e9)) {
        resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    // The count is truncated toward zero, so adding 2.9 days adds 2.
    const qint64 n = qint64(std::trunc(*number));
    QDateTime d = *date;
    // Date parts arrive as two-letter codes; dy and dw add days like dd, qq adds three months per
    // unit, and wk adds seven days per unit.
    if (part == QLatin1String("yy"))
        d = d.addYears(int(n));
    else if (part == QLatin1String("qq"))
        d = d.addMonths(int(n * 3));
    else if (part == QLatin1String("mm"))
        d = d.addMonths(int(n));
    else if (part == QLatin1String("dd") || part == QLatin1String("dy") || part == QLatin1String("dw"))
        d = d.addDays(n);
    else if (part == QLatin1String("wk"))
        d = d.addDays(n * 7);
    else if (part == QLatin1String("hh"))
        d = d.addSecs(n * 3600);
    else if (part == QLatin1String("mi"))
        d = d.addSecs(n * 60);
    else if (part == QLatin1String("ss"))
        d = d.addSecs(n);
    else if (part == QLatin1String("ms"))
        d = d.addMSecs(n);
    else {
        resultError(ctx, QStringLiteral("Unknown date part '%1'").arg(part));
        return;
    }
    // Results outside years 1753 to 9999, or invalid ones, are reported as a datetime overflow.
    if (!d.isValid() || d.date().year() < 1753 || d.date().year() > 9999) {
        resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    // Unlike CONVERT, the sum is not rounded to ticks; milliseconds are kept as added.
    resultText(ctx, toStorageText(d));
}

void fnDatepart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Only a NULL date gives NULL here; the part text is read as given.
    if (isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = textOf(argv[0]);
    const auto date = dateArg(argv[1]);
    if (!date) {
        resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string "
                                        "'%1'.").arg(anyText(argv[1])));
        return;
    }
    const QDate d = date->date();
    const QTime t = date->time();
    qint64 v = 0;
    if (part == QLatin1String("yy"))
        v = d.year();
    else if (part == QLatin1String("qq"))
        v = (d.month() - 1) / 3 + 1;
    else if (part == QLatin1String("mm"))
        v = d.month();
    else if (part == QLatin1String("dy"))
        v = d.dayOfYear();
    else if (part == QLatin1String("dd"))
        v = d.day();
    else if (part == QLatin1String("wk")) {
        // Weeks start on Sunday; 1 January is in week 1.
        const QDate jan1(d.year(), 1, 1);
        // dayOfWeek is 1 for Monday to 7 for Sunday, so % 7 makes Sunday 0. If 1 January is a
        // Saturday (6), day 2 of the year gives (1 + 6) / 7 + 1 = 2: the first Sunday starts week
        // 2.
        const int jan1Dw = jan1.dayOfWeek() % 7;   // Sunday = 0
        v = (d.dayOfYear() - 1 + jan1Dw) / 7 + 1;
    } else if (part == QLatin1String("dw"))
        v = d.dayOfWeek() % 7 + 1;   // Sunday = 1 … Saturday = 7
    else if (part == QLatin1String("hh"))
        v = t.hour();
    else if (part == QLatin1String("mi"))
        v = t.minute();
    else if (part == QLatin1String("ss"))
        v = t.second();
    else if (part == QLatin1String("ms"))
        v = t.msec();
    else {
        resultError(ctx, QStringLiteral("Unknown date part '%1'").arg(part));
        return;
    }
    sqlite3_result_int64(ctx, v);
}

// Shared length check for LEFT, RIGHT and SUBSTRING: a negative or non-numeric length reports the
// server's invalid-length error and returns false, after which the caller must return at once.
bool lengthArg(sqlite3_context *ctx, sqlite3_value *v, const char *fn, qint64 &out)
{
    const auto n = numberArg(v);
    if (!n || *n < 0) {
        resultError(ctx, QStringLiteral("Invalid length parameter passed to the %1 function.").arg(QLatin1String(fn)));
        return false;
    }
    out = clampCount(*n);
    return true;
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 n = 0;
    if (!lengthArg(ctx, argv[1], "right", n))
        return;
    // QString::right with a count beyond the text returns the whole text, so RIGHT('ab', 5) is
    // 'ab'.
    resultText(ctx, anyText(argv[0]).right(n));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 n = 0;
    if (!lengthArg(ctx, argv[1], "left", n))
        return;
    // As with RIGHT, a count larger than the text gives the whole text and 0 gives an empty text.
    resultText(ctx, anyText(argv[0]).left(n));
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = anyText(argv[0]);
    qsizetype n = s.size();
    // Only U+0020 blanks are dropped; tabs or other trailing whitespace still count, and leading
    // blanks always count.
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    sqlite3_result_int64(ctx, n);
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL start position in the three-argument form makes the result NULL, as do NULL texts.
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString find = anyText(argv[0]);
    const QString in = anyText(argv[1]);
    qint64 start = 1;
    if (argc > 2) {
        const auto n = numberArg(argv[2]);
        // A non-numeric start counts as 1, and starts below 1 are raised to 1.
        start = n ? clampCount(*n) : 1;
        if (start < 1)
            start = 1;
    }
    // An empty search text always gives 0, whatever the start.
    if (find.isEmpty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // indexOf is zero-based while the result is one-based: finding "b" in "abc" gives 1, returned
    // as 2; not found gives 0.
    const qsizetype at = in.indexOf(find, start - 1, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = anyText(argv[0]);
    const auto startArg = numberArg(argv[1]);
    qint64 length = 0;
    if (!startArg) {
        resultError(ctx, QStringLiteral("SUBSTRING needs a number as its start"));
        return;
    }
    if (!lengthArg(ctx, argv[2], "substring", length))
        return;
    // Characters start … start+length-1 (1-based), clipped to the text.
    const qint64 start = clampCount(*startArg);
    // Example: 'abcdef' with start 0 and length 3 gives from 1 and to 2, so 'ab'. With start -1
    // and length 2, to is 0 and the result is empty.
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = std::min<qint64>(start + length - 1, s.size());
    resultText(ctx, to >= from ? s.mid(from - 1, to - from + 1) : QString());
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Case mapping follows Qt's Unicode rules, applied to the value's text form.
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, anyText(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, anyText(argv[0]).toLower());
}

void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = anyText(argv[0]);
    const QString find = anyText(argv[1]);
    // An empty search text leaves the value unchanged. Matching ignores case, so REPLACE('Abab',
    // 'a', 'x') gives 'xbxb'.
    if (!find.isEmpty())
        s.replace(find, anyText(argv[2]), Qt::CaseInsensitive);
    resultText(ctx, s);
}

// Collects the pattern's literal head, up to the first %, _ or [, upper-cased to match the
// upper-casing collation; 'smi%th' gives 'SMI'. An escape character is not recognized here.
QString likePrefix(const QString &pattern)
{
    QString prefix;
    for (QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            break;
        prefix += c.toUpper();
    }
    return prefix;
}

void fnLikeLo(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // The lower bound for a LIKE range: every text starting with the prefix sorts at or above it
    // in the upper-casing collation.
    resultText(ctx, likePrefix(anyText(argv[0])));
}

// The smallest text above every text that starts with the pattern's prefix, in the TSQL
// collation (upper-cased code units, trailing blanks ignored). When no text is above them all
// (an empty prefix), a blob: SQLite sorts every blob after every text.
void fnLikeHi(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString p = likePrefix(anyText(argv[0]));
    // Trailing blanks are dropped first because the collation ignores them; raising a blank would
    // give a bound that is too tight.
    while (!p.isEmpty() && p.back() == QLatin1Char(' '))
        p.chop(1);
    while (!p.isEmpty()) {
        const char16_t last = p.back().unicode();
        // A unit already at 0xFFFF cannot be raised, so it is removed and the unit before it is
        // raised instead.
        if (last == 0xFFFF) {
            p.chop(1);
            continue;
        }
        char16_t next = char16_t(last + 1);
        // Example: after 0xD7FF comes 0xE000. Inside a surrogate pair the unit is simply raised.
        if (next >= 0xD800 && next <= 0xDFFF && !(last >= 0xD800 && last <= 0xDFFF))
            next = 0xE000;   // step over the surrogates: no text unit sorts between
        p[p.size() - 1] = QChar(next);
        // The collation upper-cases: a raised lower-case letter must stay above its upper case.
        if (p.back().toUpper() != p.back() && p.back().toUpper().unicode() <= last) {
            p.chop(1);
            continue;
        }
        resultText(ctx, p);
        return;
    }
    // An empty or fully dropped prefix yields a zero-length blob, which sorts above every text.
    sqlite3_result_zeroblob(ctx, 0);
}

// `a + b` where neither side is known: numbers add, texts join, NULL gives NULL.
void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Two texts are joined even when both look like numbers, so '1' + '2' is '12'.
    const bool textA = sqlite3_value_type(argv[0]) == SQLITE_TEXT;
    const bool textB = sqlite3_value_type(argv[1]) == SQLITE_TEXT;
    if (textA && textB) {
        resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
        return;
    }
    bool intA = false, intB = false;
    const auto a = numberArg(argv[0], &intA);
    const auto b = numberArg(argv[1], &intB);
    // The message names the side that failed: the first when it is not a number, otherwise the
    // second.
    if (!a || !b) {
        resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to a number.")
                             .arg(anyText(a ? argv[1] : argv[0])));
        return;
    }
    // Two stored integers are added in 64 bits, and an overflow past int64 reports a bigint
    // overflow.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        qint64 sum = 0;
        if (__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum))
            resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
        else
            sqlite3_result_int64(ctx, sum);
    } else if (intA && intB && std::abs(*a) < 9.0e15 && std::abs(*b) < 9.0e15) {
        // Whole numbers from text are added as integers while both stay below 9e15, close to the
        // 2^53 limit where doubles stop holding every integer exactly.
        sqlite3_result_int64(ctx, qint64(*a) + qint64(*b));
    } else {
        // Any real operand makes the sum a double: 1 + '2.5' gives 3.5.
        sqlite3_result_double(ctx, *a + *b);
    }
}

// Text compared with a date-time: date-like text becomes the stored form, other values stay.
void fnDatetext(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // Blank text is left as it is even if parseDateText would accept it.
        if (const auto d = parseDateText(textOf(argv[0])); d && !textOf(argv[0]).trimmed().isEmpty()) {
            resultText(ctx, toStorageText(*d));
            return;
        }
    }
    // Numbers, NULL, blobs and text that is not a date pass through unchanged.
    sqlite3_result_value(ctx, argv[0]);
}

// --- LIKE as the server matches it --------------------------------------------------------------------

// Whether the one-character element of the pattern at `pi` (a letter, _, [set], [^set] or an
// escaped character) matches `ch`; `length` is the element's length in the pattern.
bool matchOne(const QString &p, int pi, QChar ch, QChar escape, int &length)
{
    // Both sides are compared upper-cased, so every element, ranges included, ignores case.
    const QChar c = p.at(pi);
    const QChar up = ch.toUpper();
    // An escape character followed by any character matches that character literally; an escape at
    // the end of the pattern matches nothing.
    if (!escape.isNull() && c == escape) {
        if (pi + 1 >= p.size())
            return false;
        length = 2;
        return up == p.at(pi + 1).toUpper();
    }
    length = 1;
    if (c == QLatin1Char('_'))
        return true;
    if (c == QLatin1Char('[')) {
        // The search for ']' starts at pi + 2, so a ']' right after '[' (or '[^') is a member of
        // the set: '[]]' matches ']'.
        const int close = int(p.indexOf(QLatin1Char(']'), pi + 2));
        // With no closing ']', execution falls through to the final comparison and '[' matches
        // only a literal '['.
        if (close > pi) {
            length = close - pi + 1;
            int k = pi + 1;
            bool negate = false;
            if (p.at(k) == QLatin1Char('^')) {
                negate = true;
                ++k;
            }
            bool found = false;
            for (; k < close; ++k) {
                const QChar lo = p.at(k).toUpper();
                // 'a-z' is a range only when a character follows the '-' inside the brackets;
                // '[a-]' holds 'a' and '-' as plain members.
                if (k + 2 < close && p.at(k + 1) == QLatin1Char('-')) {
                    if (up >= lo && up <= p.at(k + 2).toUpper())
                        found = true;
                    k += 2;
                } else if (up == lo) {
                    found = true;
                }
            }
            // found != negate flips the answer for '[^...]': a member fails and a non-member
            // matches.
            return found != negate;
        }
    }
    // A plain character: case-insensitive equality.
    return up == c.toUpper();
}

// Every element but % matches one character, so only the last % needs to take more characters
// when the rest fails: linear in practice, never exponential.
bool likeMatch(const QString &p, const QString &s, QChar escape)
{
    // starP is the pattern position just after the latest run of %, and starS the text position
    // that run has consumed up to; -1 means no % has been met yet.
    int pi = 0, si = 0;
    int starP = -1, starS = -1;
    while (si < s.size()) {
        if (pi < p.size()) {
            // A run of % is skipped as one, and matching carries on with % taking nothing. When %
            // is the escape character, '%' is handled by matchOne instead.
            if (p.at(pi) == QLatin1Char('%') && !(escape == QLatin1Char('%'))) {
                while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
                    ++pi;
                starP = pi;
                starS = si;
                continue;
            }
            int length = 1;
            if (matchOne(p, pi, s.at(si), escape, length)) {
                pi += length;
                ++si;
                continue;
            }
        }
        // Without an earlier %, any mismatch or a pattern that ends first means no match.
        if (starP < 0)
            return false;
        // Backtrack: the latest % takes one more character. Example: '%ab' against 'aab' fails at
        // the second 'a' against 'b', retries from text position 1 and then matches.
        pi = starP;
        si = ++starS;
    }
    // Once the text is used up, the rest of the pattern matches only if it is all %: 'ab%' matches
    // 'ab', 'ab_' does not.
    while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

// like(pattern, value [, escape]): case-insensitive, with [set] and [^set], trailing blanks of the
// value ignored.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Registered as like() with two and three arguments, which SQLite uses for the LIKE operator;
    // argument 0 is the pattern and argument 1 the value.
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = anyText(argv[0]);
    QString value = anyText(argv[1]);
    QChar escape;
    if (argc > 2) {
        const QString e = anyText(argv[2]);
        // An ESCAPE text must have exactly one character; an empty one is an error as well.
        if (e.size() != 1) {
            resultError(ctx, QStringLiteral("The ESCAPE clause needs one character"));
            return;
        }
        escape = e.at(0);
    }
    // Trailing blanks are dropped only when the pattern does not end in a blank, so 'abc  ' LIKE
    // 'abc' is true while LIKE 'abc ' compares the blanks.
    while (!value.isEmpty() && value.back() == QLatin1Char(' ') && !pattern.endsWith(QLatin1Char(' ')))
        value.chop(1);
    sqlite3_result_int(ctx, likeMatch(pattern, value, escape) ? 1 : 0);
}


// --- SQL Server's type rules, written in by the front end --------------------------------------------

const QString kDivideByZero = QStringLiteral("Divide by zero error encountered.");
// Shared messages reported with error 8115 by the int and decimal functions below.
const QString kIntOverflow = QStringLiteral("Arithmetic overflow error converting expression to data type int.");
const QString kNumericOverflow = QStringLiteral("Arithmetic overflow error converting numeric to data type numeric.");

// A value's exact decimal digits: integers as they are, reals by their 15 significant digits
// (how they were written), texts as written.
bool decimalArg(sqlite3_value *v, Decimal *out)
{
    // Integers become units with scale 0; every other value, reals included, is parsed from its
    // SQLite text form, so a text that is not a number returns false.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        out->units = sqlite3_value_int64(v);
        out->scale = 0;
        return true;
    }
    // For example, a real 12.5 is read from its text as units 125 with scale 1.
    return parseDecimal(textOf(v), out);
}

void resultDecimal(sqlite3_context *ctx, const Decimal &d)
{
    // The integer digits plus the scale may not exceed 38, the largest decimal precision.
    if (integerDigits(d) > 38 - d.scale) {
        resultError(ctx, 8115, kNumericOverflow);
        return;
    }
    // Scale 0 values that fit 64 bits go back as integers, so whole decimal results stay exact;
    // others are returned as doubles.
    if (d.scale == 0 && d.units <= std::numeric_limits<qint64>::max() && d.units >= std::numeric_limits<qint64>::min())
        sqlite3_result_int64(ctx, qint64(d.units));
    else
        sqlite3_result_double(ctx, decimalToDouble(d));
}

// tsql_todatetime(v): a value written to or compared with a date-time column.
void fnTodatetime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Text, NULL and numbers are handled separately; numbers and blobs take the default branch.
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_TEXT: {
        const QString text = textOf(v);
        // A 23-character ISO text is taken as already in stored form and returned as it is,
        // without reformatting.
        if (text.size() == 23 && parseIsoDateTime(text)) {
            sqlite3_result_value(ctx, v);   // already a stored date-time
            return;
        }
        QString stored;
        // Other text is converted into stored form, or reported with the conversion's own error
        // number.
        const ConversionResult r = convertTextToDateTime(text, &stored);
        if (r.number != 0)
            resultError(ctx, r.number, r.message);
        else
            resultText(ctx, stored);
        return;
    }
    default: {
        // Numbers are day counts from the base date; a count outside the datetime range reports an
        // arithmetic overflow, as the server does for such numbers.
        const auto d = dateArg(v);
        if (!d || !inDateTimeRange(*d)) {
            resultError(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type datetime."));
            return;
        }
        resultText(ctx, toStorageText(roundToTicks(*d)));
        return;
    }
    }
}

// tsql_tonum(v, kind, precision, scale): a value converted to a number of a column's type.
void fnTonum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Arguments are value, kind, precision and scale; precision and scale are read only for
    // decimal.
    sqlite3_value *v = argv[0];
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    // kind is int, bit, money or decimal; any other text is treated as float.
    const QString kind = textOf(argv[1]);
    SqlType type;
    if (kind == QLatin1String("int"))
        type = SqlType::of(SqlType::Kind::Int);
    else if (kind == QLatin1String("bit"))
        type = SqlType::of(SqlType::Kind::Bit);
    else if (kind == QLatin1String("money"))
        type = SqlType::of(SqlType::Kind::Money);
    else if (kind == QLatin1String("decimal"))
        type = SqlType::decimal(sqlite3_value_int(argv[2]), sqlite3_value_int(argv[3]));
    else
        type = SqlType::of(SqlType::Kind::Float);
    // Text goes through the same text-to-number conversion that CONVERT uses; other values are
    // handled by kind below.
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_TEXT) {
        QString out;
        const ConversionResult r = convertTextToNumber(textOf(v), type, &out);
        if (r.number != 0) {
            resultError(ctx, r.number, r.message);
            return;
        }
        // Int, bit and scale-0 decimals are returned as integers; money and scaled decimals as
        // doubles.
        if (type.kind == SqlType::Kind::Int || type.kind == SqlType::Kind::Bit
            || (type.isExactDecimal() && type.scale == 0))
            sqlite3_result_int64(ctx, out.toLongLong());
        else
            sqlite3_result_double(ctx, out.toDouble());
        return;
    }
    switch (type.kind) {
    case SqlType::Kind::Bit:
        // A blob or number reads as a double here; any nonzero value becomes 1.
        sqlite3_result_int(ctx, sqlite3_value_double(v) != 0 ? 1 : 0);
        return;
    case SqlType::Kind::Int: {
        // Reals are truncated toward zero before the 32-bit range check, so 2147483647.5 is
        // accepted as 2147483647.
        const double d = vt == SQLITE_INTEGER ? double(sqlite3_value_int64(v)) : std::trunc(sqlite3_value_double(v));
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
            resultError(ctx, 8115, kIntOverflow);
            return;
        }
        sqlite3_result_int64(ctx, qint64(d));
        return;
    }
    case SqlType::Kind::Decimal:
    case SqlType::Kind::Money: {
        Decimal d;
        if (!decimalArg(v, &d)) {
            resultError(ctx, 8114, QStringLiteral("Error converting data type varchar to numeric."));
            return;
        }
        // The value is first brought to the column's scale, then its integer digits are checked
        // against precision minus scale: decimal(5,2) leaves three integer digits, so 1234.5
        // overflows.
        const Decimal r = rescale(d, type.scale);
        if (integerDigits(r) > type.precision - type.scale) {
            resultError(ctx, 8115, kNumericOverflow);
            return;
        }
        resultDecimal(ctx, r);
        return;
    }
    default:
        // Float and real columns take the value as a double.
        sqlite3_result_double(ctx, sqlite3_value_double(v));
        return;
    }
}

// tsql_varchar(v, length, table, column): a text written to a varchar(length) column.
void fnVarchar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = anyText(argv[0]);
    const int length = sqlite3_value_int(argv[1]);
    // A length of 0 or below skips the check; shorter or equal texts are left alone.
    if (length > 0 && s.size() > length) {
        // Cutting is allowed only when everything past the length is whitespace: 'abc  ' into
        // varchar(3) gives 'abc'.
        if (s.mid(length).trimmed().isEmpty()) {
            resultText(ctx, s.left(length));   // only blanks are cut, as the server does
            return;
        }
        // Otherwise error 2628 reports the table and column names passed in arguments 2 and 3, and
        // the first length characters.
        resultError(ctx, 2628, QStringLiteral("String or binary data would be truncated in table '%1', column '%2'. "
                                              "Truncated value: '%3'.")
                                   .arg(textOf(argv[2]), textOf(argv[3]), s.left(length)));
        return;
    }
    // The original value is returned, not its text form, so numbers stay numbers.
    sqlite3_result_value(ctx, argv[0]);
}

// True only when both operands are stored as SQLite integers; text holding digits does not count.
bool bothIntegers(sqlite3_value **argv)
{
    return sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER;
}

// Any NULL among the arguments gives a NULL result in the functions that use this.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

// tsql_div(a, b), tsql_mod(a, b): division by zero is an error; whole numbers divide whole.
void fnDiv(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Integers divide as integers and anything else as doubles; a zero divisor is error 8134
    // either way.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (bothIntegers(argv)) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        // C++ integer division truncates toward zero: -7 / 2 is -3. The minimum int64 divided by
        // -1 has no int64 result, so it is reported as an overflow.
        if (b == 0)
            resultError(ctx, 8134, kDivideByZero);
        else if (a == std::numeric_limits<qint64>::min() && b == -1)
            resultError(ctx, 8115, kIntOverflow);
        else
            sqlite3_result_int64(ctx, a / b);
        return;
    }
    // Mixed or text operands are read as doubles, so 7 / 2.0 gives 3.5.
    const double b = sqlite3_value_double(argv[1]);
    if (b == 0.0)
        resultError(ctx, 8134, kDivideByZero);
    else
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / b);
}

void fnMod(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (bothIntegers(argv)) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        // A divisor of -1 always leaves remainder 0, so that case is answered without the %
        // operation, whose int64 minimum by -1 case is undefined.
        if (b == 0)
            resultError(ctx, 8134, kDivideByZero);
        else if (b == -1)
            sqlite3_result_int64(ctx, 0);
        else
            sqlite3_result_int64(ctx, a % b);
        return;
    }
    const double b = sqlite3_value_double(argv[1]);
    if (b == 0.0)
        resultError(ctx, 8134, kDivideByZero);
    else
        sqlite3_result_double(ctx, std::fmod(sqlite3_value_double(argv[0]), b));
}

// tsql_intadd/intsub/intmul(a, b): int arithmetic, an error past the int range.
template <int Op>
void fnIntArith(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Op 0 adds, 1 subtracts and 2 multiplies, chosen at registration as tsql_intadd, tsql_intsub
    // and tsql_intmul.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (bothIntegers(argv)) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        qint64 r = 0;
        // The builtins detect 64-bit overflow, which the 32-bit range check alone could miss for
        // products.
        const bool overflow = Op == 0 ? __builtin_add_overflow(a, b, &r)
            : Op == 1                 ? __builtin_sub_overflow(a, b, &r)
                                      : __builtin_mul_overflow(a, b, &r);
        // The 64-bit result must then fit an int: 2147483647 + 1 reports error 8115.
        if (overflow || r > 2147483647LL || r < -2147483648LL)
            resultError(ctx, 8115, kIntOverflow);
        else
            sqlite3_result_int64(ctx, r);
        return;
    }
    // Non-integer operands are combined as doubles, with no range check.
    const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    sqlite3_result_double(ctx, Op == 0 ? a + b : Op == 1 ? a - b : a * b);
}

// tsql_decadd/decsub/decmul/decdiv(a, b, scale): money and decimal arithmetic, exact, rounded to
// the result's scale.
template <int Op>
void fnDecArith(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Op 0 to 3 are add, subtract, multiply and divide; argument 2 is the result's scale.
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Decimal a, b;
    if (!decimalArg(argv[0], &a) || !decimalArg(argv[1], &b)) {
        resultError(ctx, 8114, QStringLiteral("Error converting data type varchar to numeric."));
        return;
    }
    const int scale = sqlite3_value_int(argv[2]);
    // Each operand must fit 38 digits in all before any arithmetic.
    if (integerDigits(a) + a.scale > 38 || integerDigits(b) + b.scale > 38) {
        resultError(ctx, 8115, kNumericOverflow);
        return;
    }
    Decimal r;
    // Addition and subtraction bring both sides to the larger scale: 1.5 + 0.25 becomes 150 + 25
    // at scale 2, which is 1.75.
    if (Op == 0 || Op == 1) {
        const int s = std::max(a.scale, b.scale);
        const Decimal x = rescale(a, s), y = rescale(b, s);
        r = Decimal{Op == 0 ? x.units + y.units : x.units - y.units, s};
    } else if (Op == 2) {
        // Keep the product within 38 digits: at most 18 decimals on each side.
        const Decimal x = rescale(a, std::min(a.scale, 18)), y = rescale(b, std::min(b.scale, 18));
        // The digits of both factors together, counting decimals, must stay within 38 before the
        // units are multiplied.
        if (integerDigits(x) + x.scale + integerDigits(y) + y.scale > 38) {
            resultError(ctx, 8115, kNumericOverflow);
            return;
        }
        // The product's scale is the sum of the factors' scales, for example 1.5 × 0.25 gives
        // units 375 with scale 3.
        r = Decimal{x.units * y.units, x.scale + y.scale};
    } else {
        if (b.units == 0) {
            resultError(ctx, 8134, kDivideByZero);
            return;
        }
        // a / b to scale + 1 digits, then rounded: a * 10^(scale + 1 + b.scale - a.scale) / b
        const int shift = scale + 1 + b.scale - a.scale;
        Decimal x = a;
        // A negative shift removes digits from the dividend by rescaling it to scale 0.
        if (shift >= 0) {
            x = rescale(Decimal{a.units, 0}, shift);
        } else {
            x = rescale(Decimal{a.units, -shift}, 0);
        }
        // The shifted dividend may have at most 37 digits.
        if (integerDigits(Decimal{x.units, 0}) > 37) {
            resultError(ctx, 8115, kNumericOverflow);
            return;
        }
        // Integer division truncates, and the one spare digit leaves the final rounding to
        // rescale.
        r = Decimal{x.units / b.units, scale + 1};
    }
    resultDecimal(ctx, rescale(r, scale));
}

// tsql_decout(v, scale): a money or decimal result as exact text with its scale, as the
// server's driver gives it.
void fnDecout(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Arguments are value and scale; NULL stays NULL.
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Decimal d;
    // A value that cannot be read as a decimal is returned unchanged rather than as an error.
    if (!decimalArg(argv[0], &d)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // The value is brought to the given scale before it becomes text, so 2.5 at scale 4 reaches
    // decimalText as units 25000 with scale 4.
    resultText(ctx, decimalText(rescale(d, sqlite3_value_int(argv[1]))));
}

// tsql_decsum(x, scale): SUM of money or decimals, exact.
// SQLite's aggregate memory is 8-byte aligned: the 128-bit sum is kept as bytes.
struct DecSum {
    // The running sum's 128-bit units, read and written only through loadUnits and storeUnits with
    // memcpy, so no aligned __int128 access is made.
    unsigned char units[sizeof(__int128)];
    // The scale of the sum, taken from the last row's argument 1; every row's value is rescaled to
    // it before it is added.
    int scale;
    // Set once a non-NULL value has been added; while it is false, the final result is NULL.
    bool any;
    // Set when a row's value cannot be read as a decimal; later rows are then skipped.
    bool failed;
};

// Copies the bytes into a local __int128, which has its own alignment.
__int128 loadUnits(const DecSum *acc)
{
    __int128 v;
    std::memcpy(&v, acc->units, sizeof v);
    return v;
}

void storeUnits(DecSum *acc, __int128 v)
{
    std::memcpy(acc->units, &v, sizeof v);
}

void decsumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The first call for a group allocates the memory, which SQLite zero-fills, so the sum starts
    // at 0 with any and failed false.
    auto *acc = static_cast<DecSum *>(sqlite3_aggregate_context(ctx, sizeof(DecSum)));
    if (!acc || isNull(argv[0]) || acc->failed)
        return;
    Decimal d;
    // The scale is rewritten on each row; the front end passes the same scale for every row of a
    // column.
    acc->scale = sqlite3_value_int(argv[1]);
    if (!decimalArg(argv[0], &d)) {
        acc->failed = true;
        return;
    }
    // Each value is rescaled to the sum's scale, so 1.5 and 2.25 at scale 2 add as 150 + 225.
    storeUnits(acc, loadUnits(acc) + rescale(d, acc->scale).units);
    acc->any = true;
}

void decsumFinal(sqlite3_context *ctx)
{
    // Size 0 asks for existing memory only; a group that never saw a row gets null, which gives
    // NULL.
    auto *acc = static_cast<DecSum *>(sqlite3_aggregate_context(ctx, 0));
    if (!acc || !acc->any) {
        sqlite3_result_null(ctx);
        return;
    }
    if (acc->failed) {
        resultError(ctx, 8117, QStringLiteral("Operand data type varchar is invalid for sum operator."));
        return;
    }
    // resultDecimal applies the 38-digit check and returns an integer for scale 0.
    resultDecimal(ctx, Decimal{loadUnits(acc), acc->scale});
}

// tsql_intavg(avg): AVG of whole numbers is a whole number (toward zero).
void fnIntavg(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The argument is the average SQLite computed; it is truncated toward zero, so -2.5 gives -2.
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, qint64(std::trunc(sqlite3_value_double(argv[0]))));
}

// tsql_round(x, n), tsql_round3(x, n, f): ROUND on the value's decimal digits; with f not 0 the
// digits are cut instead.
void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // tsql_round passes two arguments and tsql_round3 three; a NULL in any of them gives NULL.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // n is the number of decimals to keep; negative n rounds to tens, hundreds and so on.
    const int n = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    Decimal d;
    if (!decimalArg(argv[0], &d)) {
        resultError(ctx, 8114, QStringLiteral("Error converting data type varchar to float."));
        return;
    }
    // Rounding to at least as many decimals as the value has changes nothing, and n below -38 is
    // left alone as well; either way the original value is returned.
    if (n >= d.scale || n < -38) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // Units of 10^-n (n may be negative: tens, hundreds …)
    const int drop = d.scale - n;
    // f is 10 raised to the number of dropped digits, with at most 40 multiplications.
    __int128 f = 1;
    for (int i = 0; i < drop && i < 40; ++i)
        f *= 10;
    // Division truncates toward zero, and r keeps the sign of the value.
    __int128 q = d.units / f;
    const __int128 r = d.units % f;
    // Half away from zero: 12.345 to 2 decimals has q 1234 and r 5, and 2 × 5 ≥ 10 gives 1235; for
    // -12.345, r is -5 and q becomes -1235.
    if (!truncate) {
        if (r * 2 >= f)
            ++q;
        else if (r * 2 <= -f)
            --q;
    }
    // The dropped digits come back as zeros at the original scale: 12.345 becomes 12.350.
    const Decimal out{q * f, d.scale};
    // Integer input stays integer: 1234 rounded with n -2 gives 1200.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, qint64(out.units));
    else
        sqlite3_result_double(ctx, decimalToDouble(out));
}

// CEILING when Ceiling is true, FLOOR otherwise. Integers pass through unchanged; numbers and
// numeric text are rounded, so ceiling -1.5 is -1 and floor -1.5 is -2.
template <bool Ceiling>
void fnCeilFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto n = numberArg(argv[0]);
    if (!n) {
        // Text that is not a number reports error 8114.
        resultError(ctx, 8114, QStringLiteral("Error converting data type varchar to float."));
        return;
    }
    const double r = Ceiling ? std::ceil(*n) : std::floor(*n);
    // Results within ±9e18 are returned as integers; larger ones stay doubles because they would
    // not fit int64.
    if (std::abs(r) < 9.0e18)
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}

// Julian day numbers make the day difference between two dates a plain subtraction.
qint64 dayNumber(const QDate &d)
{
    return d.toJulianDay();
}

// tsql_datediff(part, start, end): the part's boundaries crossed from start to end.
void fnDatediff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Arguments are part, start and end; the result is positive when end is later.
    if (isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = textOf(argv[0]);
    const auto a = dateArg(argv[1]);
    const auto b = dateArg(argv[2]);
    if (!a || !b) {
        resultError(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
        return;
    }
    const QDate da = a->date(), db = b->date();
    // Day boundaries crossed ignore the time of day: 23:59 one day to 00:00 the next is 1.
    const qint64 days = dayNumber(db) - dayNumber(da);
    auto secsOfDay = [](const QTime &t) { return qint64(t.msecsSinceStartOfDay()); };
    qint64 v = 0;
    // Each part counts boundaries, not elapsed time: December of one year to January of the next
    // is 1 yy, and 10:59 to 11:00 is 1 hh.
    if (part == QLatin1String("yy"))
        v = db.year() - da.year();
    else if (part == QLatin1String("qq"))
        v = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    else if (part == QLatin1String("mm"))
        v = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    else if (part == QLatin1String("dd") || part == QLatin1String("dy") || part == QLatin1String("dw"))
        v = days;
    else if (part == QLatin1String("wk")) {
        // Weeks start on Sunday: the Sundays crossed.
        const qint64 sa = dayNumber(da) - (da.dayOfWeek() % 7), sb = dayNumber(db) - (db.dayOfWeek() % 7);
        // sa and sb are the day numbers of the Sundays that start each date's week, so their
        // difference is a whole number of weeks: Saturday to the next Sunday is 1.
        v = (sb - sa) / 7;
    } else if (part == QLatin1String("hh"))
        v = days * 24 + b->time().hour() - a->time().hour();
    else if (part == QLatin1String("mi"))
        v = (days * 24 + b->time().hour() - a->time().hour()) * 60 + b->time().minute() - a->time().minute();
    else if (part == QLatin1String("ss"))
        v = days * 86400 + (secsOfDay(b->time()) / 1000 - secsOfDay(a->time()) / 1000);
    else if (part == QLatin1String("ms"))
        v = days * 86400000 + secsOfDay(b->time()) - secsOfDay(a->time());
    else {
        resultError(ctx, 155, QStringLiteral("'%1' is not a recognized datediff option.").arg(part));
        return;
    }
    // The result must fit an int; a millisecond difference of about 25 days or more exceeds it and
    // reports error 535.
    if (v > 2147483647LL || v < -2147483648LL) {
        resultError(ctx, 535, QStringLiteral("The datediff function resulted in an overflow."));
        return;
    }
    sqlite3_result_int64(ctx, v);
}

// tsql_datename(part, d): month and weekday by name, other parts as their number.
void fnDatename(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = textOf(argv[0]);
    const auto d = dateArg(argv[1]);
    if (!d) {
        resultError(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
        return;
    }
    static const char *const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    static const char *const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // Month and weekday give English names; dayOfWeek 1 is Monday, which indexes the days table
    // directly.
    if (part == QLatin1String("mm")) {
        resultText(ctx, QString::fromLatin1(months[d->date().month() - 1]));
        return;
    }
    if (part == QLatin1String("dw")) {
        resultText(ctx, QString::fromLatin1(days[d->date().dayOfWeek() - 1]));
        return;
    }
    // Other parts are computed as in DATEPART and returned as text.
    const QDate date = d->date();
    const QTime t = d->time();
    qint64 v = 0;
    if (part == QLatin1String("yy")) v = date.year();
    else if (part == QLatin1String("qq")) v = (date.month() - 1) / 3 + 1;
    else if (part == QLatin1String("dy")) v = date.dayOfYear();
    else if (part == QLatin1String("dd")) v = date.day();
    else if (part == QLatin1String("wk")) v = (date.dayOfYear() - 1 + QDate(date.year(), 1, 1).dayOfWeek() % 7) / 7 + 1;
    else if (part == QLatin1String("hh")) v = t.hour();
    else if (part == QLatin1String("mi")) v = t.minute();
    else if (part == QLatin1String("ss")) v = t.second();
    else if (part == QLatin1String("ms")) v = t.msec();
    resultText(ctx, QString::number(v));
}

// Texts made by STUFF, REPLICATE and SPACE stop at varchar's 8000 characters.
constexpr qint64 kMaxText = 8000;

// Arguments are text, start, length and replacement; any NULL gives NULL.
void fnStuff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = anyText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    // A start before the first or after the last character, or a negative length, gives NULL, as
    // on the server.
    if (start < 1 || start > s.size() || length < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // The deleted span is clipped to the text's end: STUFF('abcdef', 2, 3, 'XY') cuts 'bcd' and
    // gives 'aXYef'.
    const qint64 cut = std::min<qint64>(length, s.size() - start + 1);
    resultText(ctx, (s.left(start - 1) + anyText(argv[3]) + s.mid(start - 1 + cut)).left(kMaxText));
}

void fnReplicate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Any NULL gives NULL, and so does a negative count.
    const QString s = anyText(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // Copies stop once 8000 characters are reached, or at once for an empty text, so a huge count
    // does no extra work: 'ab' repeated 5000 times stops after 4000 copies.
    QString out;
    for (qint64 i = 0; i < n && out.size() < kMaxText && !s.isEmpty(); ++i)
        out += s;
    resultText(ctx, out.left(kMaxText));
}

void fnSpace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A negative count gives NULL; larger counts are capped at 8000 blanks.
    if (isNull(argv[0]) || sqlite3_value_int64(argv[0]) < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString(int(std::min<qint64>(sqlite3_value_int64(argv[0]), kMaxText)), QLatin1Char(' ')));
}

void fnChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Codes 0 to 255 map straight to the same Unicode code point; outside that range, or NULL, the
    // result is NULL.
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (isNull(argv[0]) || n < 0 || n > 255) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString(QChar(char16_t(n))));
}

void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // An empty text gives NULL; otherwise the result is the first UTF-16 unit's value, which can
    // exceed 255.
    const QString s = anyText(argv[0]);
    if (isNull(argv[0]) || s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, s.at(0).unicode());
}

void fnDatalength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    // Integers count as 4 bytes and reals as 8, whatever their value.
    case SQLITE_INTEGER:
        sqlite3_result_int(ctx, 4);
        return;
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, 8);
        return;
    case SQLITE_BLOB:
        sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
        return;
    default:
        sqlite3_result_int64(ctx, textOf(argv[0]).size());   // one byte a character, trailing blanks counted
        return;
    }
}

// The last rowid inserted on this connection; 0, meaning no insert yet, becomes NULL.
void fnScopeIdentity(sqlite3_context *ctx, int, sqlite3_value **)
{
    const sqlite3_int64 id = sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx));
    if (id == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, id);
}

void fnRowcount(sqlite3_context *ctx, int, sqlite3_value **)
{
    EmbeddedServer *server = serverOf(ctx);
    // The row count kept by the server; without a server it is 0.
    sqlite3_result_int64(ctx, server ? server->rowCount() : 0);
}

// tsql_adddays(d, days, sign): date-time ± a number of days (fractions of a day too).
void fnAdddays(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Arguments are date, days and sign; any NULL gives NULL.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto d = dateArg(argv[0]);
    const auto n = numberArg(argv[1]);
    if (!d || !n) {
        resultError(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
        return;
    }
    // The sign (+1 or -1) sets the direction: 1.5 with sign -1 moves back 36 hours.
    const double days = *n * sqlite3_value_int(argv[2]);
    // Four million days or more, and NaN, are refused before the millisecond cast.
    if (!(std::abs(days) < 4.0e6)) {
        resultError(ctx, 517, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    // The shifted value is rounded to ticks, then range-checked, so a result just inside the limit
    // is judged after rounding.
    const QDateTime r = roundToTicks(d->addMSecs(qint64(std::llround(days * 86400000.0))));
    if (!inDateTimeRange(r)) {
        resultError(ctx, 517, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    resultText(ctx, toStorageText(r));
}

// Registers a scalar function with UTF-8 text. Deterministic functions let SQLite reuse results
// for the same arguments; functions whose result depends on time or connection state are
// registered without the flag.
void add(sqlite3 *db, const char *name, int args, bool deterministic, void *data,
         void (*fn)(sqlite3_context *, int, sqlite3_value **))
{
    int flags = SQLITE_UTF8;
    if (deterministic)
        flags |= SQLITE_DETERMINISTIC;
    // The three null pointers are the step and final callbacks, used only by aggregates, and the
    // user data destructor: the server pointer is not released by SQLite.
    sqlite3_create_function_v2(db, name, args, flags, data, fn, nullptr, nullptr, nullptr);
}

} // namespace

// Must run on each connection before translated statements using these names are prepared. The
// server pointer goes only to tsql_getdate, host_name and tsql_rowcount, and may be null.
void registerRuntimeFunctions(sqlite3 *db, server::EmbeddedServer *server)
{
    add(db, "tsql_getdate", 0, false, server, fnGetdate);
    add(db, "host_name", 0, false, server, fnHostName);
    add(db, "tsql_convert", 4, true, nullptr, fnConvert);
    add(db, "tsql_dateadd", 3, true, nullptr, fnDateadd);
    add(db, "tsql_datepart", 2, true, nullptr, fnDatepart);
    add(db, "tsql_right", 2, true, nullptr, fnRight);
    add(db, "tsql_left", 2, true, nullptr, fnLeft);
    add(db, "tsql_len", 1, true, nullptr, fnLen);
    // CHARINDEX is registered once for each of its two arities, with the same C function reading
    // argc.
    add(db, "tsql_charindex", 2, true, nullptr, fnCharindex);
    add(db, "tsql_charindex", 3, true, nullptr, fnCharindex);
    add(db, "tsql_substring", 3, true, nullptr, fnSubstring);
    add(db, "tsql_upper", 1, true, nullptr, fnUpper);
    add(db, "tsql_lower", 1, true, nullptr, fnLower);
    add(db, "tsql_replace", 3, true, nullptr, fnReplace);
    add(db, "tsql_like_lo", 1, true, nullptr, fnLikeLo);
    add(db, "tsql_like_hi", 1, true, nullptr, fnLikeHi);
    add(db, "tsql_add", 2, true, nullptr, fnAdd);
    add(db, "tsql_datetext", 1, true, nullptr, fnDatetext);
    // Registering like() replaces SQLite's own LIKE for both arities, so every LIKE on this
    // connection uses the server's rules.
    add(db, "like", 2, true, nullptr, fnLike);
    add(db, "like", 3, true, nullptr, fnLike);
    add(db, "tsql_todatetime", 1, true, nullptr, fnTodatetime);
    add(db, "tsql_tonum", 4, true, nullptr, fnTonum);
    add(db, "tsql_varchar", 4, true, nullptr, fnVarchar);
    add(db, "tsql_div", 2, true, nullptr, fnDiv);
    add(db, "tsql_mod", 2, true, nullptr, fnMod);
    add(db, "tsql_intadd", 2, true, nullptr, fnIntArith<0>);
    add(db, "tsql_intsub", 2, true, nullptr, fnIntArith<1>);
    add(db, "tsql_intmul", 2, true, nullptr, fnIntArith<2>);
    add(db, "tsql_decadd", 3, true, nullptr, fnDecArith<0>);
    add(db, "tsql_decsub", 3, true, nullptr, fnDecArith<1>);
    add(db, "tsql_decmul", 3, true, nullptr, fnDecArith<2>);
    add(db, "tsql_decdiv", 3, true, nullptr, fnDecArith<3>);
    add(db, "tsql_decout", 2, true, nullptr, fnDecout);
    // The aggregate passes null for the scalar callback and gives step and final callbacks
    // instead.
    sqlite3_create_function_v2(db, "tsql_decsum", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, decsumStep,
                               decsumFinal, nullptr);
    add(db, "tsql_intavg", 1, true, nullptr, fnIntavg);
    add(db, "tsql_round", 2, true, nullptr, fnRound);
    add(db, "tsql_round3", 3, true, nullptr, fnRound);
    add(db, "tsql_ceiling", 1, true, nullptr, fnCeilFloor<true>);
    add(db, "tsql_floor", 1, true, nullptr, fnCeilFloor<false>);
    add(db, "tsql_datediff", 3, true, nullptr, fnDatediff);
    add(db, "tsql_datename", 2, true, nullptr, fnDatename);
    add(db, "tsql_stuff", 4, true, nullptr, fnStuff);
    add(db, "tsql_replicate", 2, true, nullptr, fnReplicate);
    add(db, "tsql_space", 1, true, nullptr, fnSpace);
    add(db, "tsql_char", 1, true, nullptr, fnChar);
    add(db, "tsql_ascii", 1, true, nullptr, fnAscii);
    add(db, "tsql_datalength", 1, true, nullptr, fnDatalength);
    // Not deterministic: its result changes after each insert.
    add(db, "tsql_scope_identity", 0, false, nullptr, fnScopeIdentity);
    add(db, "tsql_rowcount", 0, false, server, fnRowcount);
    add(db, "tsql_adddays", 3, true, nullptr, fnAdddays);
}

} // namespace server::tsql
