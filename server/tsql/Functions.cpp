#include "server/tsql/Functions.h"

#include "server/Clock.h"
#include "server/EmbeddedServer.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstdio>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <optional>

// SQL functions that translated statements call. Each keeps the meaning the function has on the
// hospital's server: LEN ignores trailing blanks, CHARINDEX ignores case, CONVERT writes dates in
// the server's styles, DATEPART(dw) counts Sunday as 1, and so on.

namespace server::tsql {

namespace {

QString textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

QDateTime baseDate()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

int twelveHour(int h)
{
    const int x = h % 12;
    return x == 0 ? 12 : x;
}

std::optional<QDateTime> makeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

int hour12to24(int h, const QString &ampm)
{
    if (ampm.isEmpty())
        return h;
    const bool pm = ampm.at(0).toUpper() == QLatin1Char('P');
    if (h == 12)
        return pm ? 12 : 0;
    return pm ? h + 12 : h;
}

int millis(const QString &frac)
{
    if (frac.isEmpty())
        return 0;
    return (frac + QStringLiteral("00")).left(3).toInt();
}

// Text in the storage or ISO form "yyyy-mm-dd hh:mm[:ss[.fff]]" (with blank or T).
std::optional<QDateTime> parseIsoDateTime(const QString &s)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?$)"));
    const auto m = re.match(s.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return makeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                    m.captured(5).toInt(), m.captured(6).toInt(), millis(m.captured(7)));
}

int monthFromName(const QString &name)
{
    static const QStringList names = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                      QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                      QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                      QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return int(names.indexOf(name.left(3).toLower())) + 1;
}

int fullYear(const QString &y)
{
    if (y.size() > 2)
        return y.toInt();
    const int v = y.toInt();
    return v < 50 ? 2000 + v : 1900 + v;   // the server's two-digit year cut-off (2049)
}

// Reads date-time text as the server does with its default (us_english, mdy) settings, and the
// storage form: "yyyy-mm-dd hh:mm:ss.zzz", "yyyy-mm-dd", "yyyy/mm/dd", "yyyymmdd",
// "mm/dd/yyyy [hh:mm[:ss[.fff]] [AM|PM]]", "mon dd yyyy [hh:mm[:ss] [AM|PM]]", "hh:mm[:ss] [AM|PM]"
// (on 1900-01-01) and "" (1900-01-01).
std::optional<QDateTime> parseDateText(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return baseDate();
    if (auto iso = parseIsoDateTime(s))
        return iso;
    static const QString time = QStringLiteral(
        R"((?:\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*([AaPp][Mm])?|\s*([AaPp][Mm]))?)");
    static const QRegularExpression ymd(QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2}))") + time
                                        + QStringLiteral("$"));
    static const QRegularExpression mdy(QStringLiteral(R"(^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4}|\d{2}))") + time
                                        + QStringLiteral("$"));
    static const QRegularExpression named(QStringLiteral(R"(^([A-Za-z]{3,9})\s+(\d{1,2}),?\s+(\d{4}))") + time
                                          + QStringLiteral("$"));
    static const QRegularExpression basic(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})$)"));
    static const QRegularExpression timeOnly(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*([AaPp][Mm])?$)"));

    auto withTime = [](const QRegularExpressionMatch &m, int y, int mo, int d) -> std::optional<QDateTime> {
        const QString ampm = m.captured(8).isEmpty() ? m.captured(9) : m.captured(8);
        int h = m.captured(4).toInt();
        if (!ampm.isEmpty() && (h < 1 || h > 12) && !m.captured(4).isEmpty())
            return std::nullopt;
        h = m.captured(4).isEmpty() ? 0 : hour12to24(h, ampm);
        return makeDate(y, mo, d, h, m.captured(5).toInt(), m.captured(6).toInt(), millis(m.captured(7)));
    };
    QRegularExpressionMatch m = ymd.match(s);
    if (m.hasMatch())
        return withTime(m, m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = mdy.match(s);
    if (m.hasMatch())
        return withTime(m, fullYear(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt());
    m = named.match(s);
    if (m.hasMatch()) {
        const int month = monthFromName(m.captured(1));
        if (month == 0)
            return std::nullopt;
        return withTime(m, m.captured(3).toInt(), month, m.captured(2).toInt());
    }
    m = basic.match(s);
    if (m.hasMatch())
        return makeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = timeOnly.match(s);
    if (m.hasMatch()) {
        int h = m.captured(1).toInt();
        if (!m.captured(5).isEmpty() && (h < 1 || h > 12))
            return std::nullopt;
        h = hour12to24(h, m.captured(5));
        return makeDate(1900, 1, 1, h, m.captured(2).toInt(), m.captured(3).toInt(), millis(m.captured(4)));
    }
    return std::nullopt;
}

// A date-time argument: text in any form above, or a number of days since 1900-01-01.
std::optional<QDateTime> dateArg(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = sqlite3_value_double(v);
        if (!(std::abs(days) < 3.0e6))
            return std::nullopt;
        return baseDate().addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    case SQLITE_TEXT:
        return parseDateText(textOf(v));
    default:
        return std::nullopt;
    }
}

QString pad2(int v, QChar fill = QLatin1Char('0'))
{
    return QStringLiteral("%1").arg(v, 2, 10, fill);
}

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
    const QString ampm = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    switch (style) {
    case 0:
    case 100:
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(monthAbbrev(d.month()), pad2(d.day(), QLatin1Char(' ')), QString::number(d.year()),
                 pad2(twelveHour(t.hour()), QLatin1Char(' ')), pad2(t.minute()), ampm);
    case 1:
        return QStringLiteral("%1/%2/%3").arg(pad2(d.month()), pad2(d.day()), pad2(d.year() % 100));
    case 101:
        return QStringLiteral("%1/%2/%3").arg(pad2(d.month()), pad2(d.day())).arg(d.year(), 4, 10, QLatin1Char('0'));
    case 103:
        return QStringLiteral("%1/%2/%3").arg(pad2(d.day()), pad2(d.month())).arg(d.year(), 4, 10, QLatin1Char('0'));
    case 110:
        return QStringLiteral("%1-%2-%3").arg(pad2(d.month()), pad2(d.day())).arg(d.year(), 4, 10, QLatin1Char('0'));
    case 112:
        return d.toString(QStringLiteral("yyyyMMdd"));
    case 108:
        return t.toString(QStringLiteral("HH:mm:ss"));
    case 22:
        return QStringLiteral("%1/%2/%3 %4:%5:%6 %7")
            .arg(pad2(d.month()), pad2(d.day()), pad2(d.year() % 100), pad2(twelveHour(t.hour()), QLatin1Char(' ')),
                 pad2(t.minute()), pad2(t.second()), ampm);
    case 23:
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    case 120:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 121:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        *ok = false;
        return {};
    }
}

QString numberText(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    return QString::number(sqlite3_value_double(v), 'g', 15);
}

// Any value as the server would show it as text.
QString anyText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return numberText(v);
    default:
        return textOf(v);
    }
}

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
        s.toLongLong(&ok);
        if (ok) {
            if (isInteger)
                *isInteger = true;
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
    if (!(v > -1.0e12))
        return qint64(-1.0e12);
    if (!(v < 1.0e12))
        return qint64(1.0e12);
    return qint64(v);
}

EmbeddedServer *serverOf(sqlite3_context *ctx)
{
    return static_cast<EmbeddedServer *>(sqlite3_user_data(ctx));
}

// --- The functions -------------------------------------------------------------------------------------

void fnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    EmbeddedServer *server = serverOf(ctx);
    resultText(ctx, toStorageText(server ? server->clock().now() : QDateTime::currentDateTime()));
}

void fnHostName(sqlite3_context *ctx, int, sqlite3_value **)
{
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
    if (sqlite3_value_type(argv[3]) != SQLITE_TEXT || sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return false;
    const int n = sqlite3_value_bytes(argv[3]);
    if (n != 23 && n != 19)
        return false;
    const auto *v = reinterpret_cast<const char *>(sqlite3_value_text(argv[3]));
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (v[i] < '0' || v[i] > '9')
            return false;
    if (v[4] != '-' || v[7] != '-' || v[10] != ' ' || v[13] != ':' || v[16] != ':')
        return false;
    const int year = (v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
    const int month = (v[5] - '0') * 10 + (v[6] - '0');
    const int day = (v[8] - '0') * 10 + (v[9] - '0');
    const int hour = (v[11] - '0') * 10 + (v[12] - '0');
    if (!QDate::isValid(year, month, day) || hour > 23 || v[14] > '5' || v[17] > '5')
        return false;
    const QByteArray type = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).toLower();
    const bool fixed = type == "char";
    if (!fixed && type != "varchar")
        return false;
    const int style = sqlite3_value_type(argv[2]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[2]);
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    const char *ampm = hour < 12 ? "AM" : "PM";
    char out[40];
    int len;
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
    const int size = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 30 : sqlite3_value_int(argv[1]);
    if (size <= 0)
        return false;
    if (len > size)
        len = size;
    QByteArray text(out, len);
    if (fixed && len < size)
        text.append(QByteArray(size - len, ' '));
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    return true;
}

void fnConvert(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (convertStoredDateFast(ctx, argv))
        return;
    const QString type = textOf(argv[0]).toLower();
    sqlite3_value *value = argv[3];
    if (isNull(value)) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool hasSize = !isNull(argv[1]);
    const int size = hasSize ? sqlite3_value_int(argv[1]) : -1;
    const bool hasStyle = !isNull(argv[2]);
    const int style = hasStyle ? sqlite3_value_int(argv[2]) : 0;

    const bool fixed = type == QLatin1String("char") || type == QLatin1String("nchar");
    if (fixed || type == QLatin1String("varchar") || type == QLatin1String("nvarchar")
        || type == QLatin1String("text") || type == QLatin1String("ntext")) {
        QString out;
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
            const QString s = textOf(value);
            const auto date = parseIsoDateTime(s);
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
            out = anyText(value);
        }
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
        const auto date = dateArg(value);
        if (!date) {
            resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character "
                                            "string '%1'.").arg(anyText(value)));
            return;
        }
        QDateTime dt = *date;
        if (type == QLatin1String("date"))
            dt.setTime(QTime(0, 0));
        resultText(ctx, toStorageText(dt));
        return;
    }

    if (type == QLatin1String("bit") && sqlite3_value_type(value) == SQLITE_TEXT) {
        const QString s = textOf(value).trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("false")) {
            sqlite3_result_int(ctx, s == QLatin1String("true") ? 1 : 0);
            return;
        }
    }

    bool integer = false;
    const auto number = numberArg(value, &integer);
    if (!number) {
        resultError(ctx, QStringLiteral("Conversion failed when converting the value '%1' to data type %2.")
                             .arg(anyText(value), type));
        return;
    }
    if (type == QLatin1String("int") || type == QLatin1String("integer") || type == QLatin1String("bigint")
        || type == QLatin1String("smallint") || type == QLatin1String("tinyint")) {
        if (!integer && sqlite3_value_type(value) == SQLITE_TEXT) {
            resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data "
                                            "type %2.").arg(textOf(value), type));
            return;
        }
        if (!(std::abs(*number) < 9.2e18)) {
            resultError(ctx, QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                 .arg(anyText(value), type));
            return;
        }
        sqlite3_result_int64(ctx, qint64(std::trunc(*number)));
    } else if (type == QLatin1String("bit")) {
        sqlite3_result_int(ctx, *number != 0 ? 1 : 0);
    } else if (type == QLatin1String("decimal") || type == QLatin1String("numeric")) {
        const int scale = hasSize ? size : 0;
        const double f = std::pow(10.0, scale);
        const double r = std::round(*number * f) / f;
        if (scale == 0)
            sqlite3_result_int64(ctx, qint64(r));
        else
            sqlite3_result_double(ctx, r);
    } else if (type == QLatin1String("money") || type == QLatin1String("smallmoney")) {
        sqlite3_result_double(ctx, std::round(*number * 10000.0) / 10000.0);
    } else if (type == QLatin1String("float") || type == QLatin1String("real")) {
        sqlite3_result_double(ctx, *number);
    } else {
        resultError(ctx, QStringLiteral("Conversion to %1 is not supported").arg(type));
    }
}

void fnDateadd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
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
    if (!(std::abs(*number) < 1.0e9)) {
        resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    const qint64 n = qint64(std::trunc(*number));
    QDateTime d = *date;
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
    if (!d.isValid() || d.date().year() < 1753 || d.date().year() > 9999) {
        resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    resultText(ctx, toStorageText(d));
}

void fnDatepart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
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
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    sqlite3_result_int64(ctx, n);
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString find = anyText(argv[0]);
    const QString in = anyText(argv[1]);
    qint64 start = 1;
    if (argc > 2) {
        const auto n = numberArg(argv[2]);
        start = n ? clampCount(*n) : 1;
        if (start < 1)
            start = 1;
    }
    if (find.isEmpty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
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
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = std::min<qint64>(start + length - 1, s.size());
    resultText(ctx, to >= from ? s.mid(from - 1, to - from + 1) : QString());
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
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
    if (!find.isEmpty())
        s.replace(find, anyText(argv[2]), Qt::CaseInsensitive);
    resultText(ctx, s);
}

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
    while (!p.isEmpty() && p.back() == QLatin1Char(' '))
        p.chop(1);
    while (!p.isEmpty()) {
        const char16_t last = p.back().unicode();
        if (last == 0xFFFF) {
            p.chop(1);
            continue;
        }
        char16_t next = char16_t(last + 1);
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
    sqlite3_result_zeroblob(ctx, 0);
}

// `a + b` where neither side is known: numbers add, texts join, NULL gives NULL.
void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool textA = sqlite3_value_type(argv[0]) == SQLITE_TEXT;
    const bool textB = sqlite3_value_type(argv[1]) == SQLITE_TEXT;
    if (textA && textB) {
        resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
        return;
    }
    bool intA = false, intB = false;
    const auto a = numberArg(argv[0], &intA);
    const auto b = numberArg(argv[1], &intB);
    if (!a || !b) {
        resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to a number.")
                             .arg(anyText(a ? argv[1] : argv[0])));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        qint64 sum = 0;
        if (__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum))
            resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
        else
            sqlite3_result_int64(ctx, sum);
    } else if (intA && intB && std::abs(*a) < 9.0e15 && std::abs(*b) < 9.0e15) {
        sqlite3_result_int64(ctx, qint64(*a) + qint64(*b));
    } else {
        sqlite3_result_double(ctx, *a + *b);
    }
}

// Text compared with a date-time: date-like text becomes the stored form, other values stay.
void fnDatetext(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        if (const auto d = parseDateText(textOf(argv[0])); d && !textOf(argv[0]).trimmed().isEmpty()) {
            resultText(ctx, toStorageText(*d));
            return;
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

// --- LIKE as the server matches it --------------------------------------------------------------------

// Whether the one-character element of the pattern at `pi` (a letter, _, [set], [^set] or an
// escaped character) matches `ch`; `length` is the element's length in the pattern.
bool matchOne(const QString &p, int pi, QChar ch, QChar escape, int &length)
{
    const QChar c = p.at(pi);
    const QChar up = ch.toUpper();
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
        const int close = int(p.indexOf(QLatin1Char(']'), pi + 2));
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
                if (k + 2 < close && p.at(k + 1) == QLatin1Char('-')) {
                    if (up >= lo && up <= p.at(k + 2).toUpper())
                        found = true;
                    k += 2;
                } else if (up == lo) {
                    found = true;
                }
            }
            return found != negate;
        }
    }
    return up == c.toUpper();
}

// Every element but % matches one character, so only the last % needs to take more characters
// when the rest fails: linear in practice, never exponential.
bool likeMatch(const QString &p, const QString &s, QChar escape)
{
    int pi = 0, si = 0;
    int starP = -1, starS = -1;
    while (si < s.size()) {
        if (pi < p.size()) {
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
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

// like(pattern, value [, escape]): case-insensitive, with [set] and [^set], trailing blanks of the
// value ignored.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = anyText(argv[0]);
    QString value = anyText(argv[1]);
    QChar escape;
    if (argc > 2) {
        const QString e = anyText(argv[2]);
        if (e.size() != 1) {
            resultError(ctx, QStringLiteral("The ESCAPE clause needs one character"));
            return;
        }
        escape = e.at(0);
    }
    while (!value.isEmpty() && value.back() == QLatin1Char(' ') && !pattern.endsWith(QLatin1Char(' ')))
        value.chop(1);
    sqlite3_result_int(ctx, likeMatch(pattern, value, escape) ? 1 : 0);
}

void add(sqlite3 *db, const char *name, int args, bool deterministic, void *data,
         void (*fn)(sqlite3_context *, int, sqlite3_value **))
{
    int flags = SQLITE_UTF8;
    if (deterministic)
        flags |= SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, name, args, flags, data, fn, nullptr, nullptr, nullptr);
}

} // namespace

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
    add(db, "like", 2, true, nullptr, fnLike);
    add(db, "like", 3, true, nullptr, fnLike);
}

} // namespace server::tsql
