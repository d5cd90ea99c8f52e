/*
 * Converts text into the forms SQL Server stores. Date-time text is read from several layouts,
 * rounded to 1/300-second ticks, checked against the datetime year range and written as
 * "yyyy-MM-dd HH:mm:ss.zzz". Numeric text is checked against the target SqlType and normalised.
 * Decimals are held as a 128-bit integer count of units plus a scale: parseDecimal builds them,
 * rescale rounds them and decimalText prints them. Every converter returns a ConversionResult
 * carrying SQL Server's error number and message on failure, or an empty result after writing the
 * converted text through its output pointer.
 */
#include "server/tsql/Values.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace server::tsql {

namespace {

// Returns nullopt whenever QDate or QTime rejects the parts (February 30, hour 25), so the parsers
// need no range checks of their own.
std::optional<QDateTime> makeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// Only the first letter of ampm counts. 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15; without
// ampm the hour is returned unchanged.
int hour12to24(int h, const QString &ampm)
{
    if (ampm.isEmpty())
        return h;
    const bool pm = ampm.at(0).toUpper() == QLatin1Char('P');
    if (h == 12)
        return pm ? 12 : 0;
    return pm ? h + 12 : h;
}

// Reads the digits as a fraction of a second, padding right and keeping three: "5" becomes "500",
// or 500 ms, and "1234" gives 123, truncated rather than rounded.
int millis(const QString &frac)
{
    if (frac.isEmpty())
        return 0;
    return (frac + QStringLiteral("00")).left(3).toInt();
}

// Text in the storage or ISO form "yyyy-mm-dd hh:mm[:ss[.fff]]" (with blank or T).
std::optional<QDateTime> parseIsoImpl(const QString &s)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?$)"));
    // Seconds and fraction are optional; an absent capture converts to 0.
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
    // Matches on the first three letters in any case, so "September" and "sep" both give 9. An
    // unknown name makes indexOf return -1, giving 0, which the caller refuses.
    return int(names.indexOf(name.left(3).toLower())) + 1;
}

int fullYear(const QString &y)
{
    if (y.size() > 2)
        return y.toInt();
    const int v = y.toInt();
    // Two-digit years: 49 gives 2049 and 50 gives 1950. Longer years are taken as written.
    return v < 50 ? 2000 + v : 1900 + v;   // the server's two-digit year cut-off (2049)
}

// Reads date-time text as the server does with its default (us_english, mdy) settings, and the
// storage form: "yyyy-mm-dd hh:mm:ss.zzz", "yyyy-mm-dd", "yyyy/mm/dd", "yyyymmdd",
// "mm/dd/yyyy [hh:mm[:ss[.fff]] [AM|PM]]", "mon dd yyyy [hh:mm[:ss] [AM|PM]]", "hh:mm[:ss] [AM|PM]"
// (on 1900-01-01) and "" (1900-01-01).
std::optional<QDateTime> parseDateTextImpl(const QString &text)
{
    const QString s = text.trimmed();
    // Empty text becomes 1900-01-01 midnight rather than an error.
    if (s.isEmpty())
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    if (auto iso = parseIsoImpl(s))
        return iso;
    // Shared time suffix appended after the three date groups, so its groups are 4 to 9: hour,
    // minute, second, fraction, AM/PM after a time, and AM/PM standing alone.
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

    // AM/PM may come from either group. A written hour outside 1..12 with AM/PM is refused; with
    // no hour the time is midnight even if a bare AM/PM follows.
    auto withTime = [](const QRegularExpressionMatch &m, int y, int mo, int d) -> std::optional<QDateTime> {
        const QString ampm = m.captured(8).isEmpty() ? m.captured(9) : m.captured(8);
        int h = m.captured(4).toInt();
        if (!ampm.isEmpty() && (h < 1 || h > 12) && !m.captured(4).isEmpty())
            return std::nullopt;
        h = m.captured(4).isEmpty() ? 0 : hour12to24(h, ampm);
        return makeDate(y, mo, d, h, m.captured(5).toInt(), m.captured(6).toInt(), millis(m.captured(7)));
    };
    // ymd is tried before mdy because it needs a leading four-digit year. mdy takes two or four
    // year digits: "3/4/25 2:05 PM" gives 2025-03-04 14:05.
    QRegularExpressionMatch m = ymd.match(s);
    if (m.hasMatch())
        return withTime(m, m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = mdy.match(s);
    if (m.hasMatch())
        return withTime(m, fullYear(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt());
    // Accepts "Mar 4 2025" and "March 4, 2025"; the comma is optional.
    m = named.match(s);
    if (m.hasMatch()) {
        const int month = monthFromName(m.captured(1));
        if (month == 0)
            return std::nullopt;
        return withTime(m, m.captured(3).toInt(), month, m.captured(2).toInt());
    }
    // "20250304" form: a date only, with no time part.
    m = basic.match(s);
    if (m.hasMatch())
        return makeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A bare time is placed on 1900-01-01.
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


// Computes 10^n by repeated multiplication in 128 bits; 10^38 still fits, since 2^127 is about
// 1.7e38.
__int128 pow10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Bound for 38 digits, the largest decimal precision.
const __int128 kDecimalLimit = pow10(38);

} // namespace

std::optional<QDateTime> parseDateText(const QString &text)
{
    return parseDateTextImpl(text);
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    return parseIsoImpl(text);
}

// Checks only the shape, not the values. "2025-13-45" has a date's shape but fails to parse, so
// the caller reports 242 (out of range) instead of 241 (unreadable).
bool looksLikeDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^\s*(\d{1,4}[-/.]\d{1,2}[-/.]\d{1,4}|\d{8}|[A-Za-z]{3,9}\s+\d{1,2},?\s+\d{4})(\s.*)?$)"));
    return shape.match(text).hasMatch();
}

// datetime keeps 1/300-second ticks. 5 ms is 1.5 ticks, rounded to 2 ticks, which is 6.67 ms and
// rounds to 7 ms. 999 ms rounds to 300 ticks, or 1000 ms, which addMSecs carries into the next
// second.
QDateTime roundToTicks(const QDateTime &dt)
{
    const int ms = dt.time().msec();
    const int ticks = int(std::lround(ms * 0.3));
    const int rounded = int(std::lround(ticks / 0.3));
    return dt.addMSecs(rounded - ms);
}

bool inDateTimeRange(const QDateTime &dt)
{
    return dt.isValid() && dt.date().year() >= 1753 && dt.date().year() <= 9999;
}

ConversionResult convertTextToDateTime(const QString &text, QString *stored)
{
    const auto d = parseDateText(text);
    if (!d) {
        if (looksLikeDate(text))
            return {242, QStringLiteral("The conversion of a varchar data type to a datetime data type resulted in an "
                                        "out-of-range value.")};
        return {241, QStringLiteral("Conversion failed when converting date and/or time from character string.")};
    }
    // Rounding comes before the range check, so 9999-12-31 23:59:59.999 rounds into year 10000 and
    // is refused with 242.
    const QDateTime r = roundToTicks(*d);
    if (!inDateTimeRange(r))
        return {242, QStringLiteral("The conversion of a varchar data type to a datetime data type resulted in an "
                                    "out-of-range value.")};
    *stored = r.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return {};
}

QString kindName(const SqlType &type)
{
    switch (type.kind) {
    case SqlType::Kind::Int: return QStringLiteral("int");
    case SqlType::Kind::Bit: return QStringLiteral("bit");
    case SqlType::Kind::Decimal: return QStringLiteral("decimal");
    case SqlType::Kind::Money: return QStringLiteral("money");
    case SqlType::Kind::Float: return QStringLiteral("float");
    default: return QStringLiteral("float");
    }
}

// Reads an optional sign, digits with at most one point and an optional exponent. units holds
// every digit and scale counts the fraction digits: "-12.50" gives units -1250 at scale 2.
// "1.5E+2" gives units 15 at scale 1 - 2 = -1, which becomes 150 at scale 0.
bool parseDecimal(const QString &input, Decimal *out)
{
    const QString s = input.trimmed();
    int i = 0;
    const int n = int(s.size());
    bool negative = false;
    if (i < n && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    __int128 units = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        if (c.isDigit()) {
            // Refuses a digit once units reaches 10^37, keeping at most 38 significant digits;
            // leading zeros leave units at 0 and do not count.
            if (units >= kDecimalLimit / 10)
                return false;
            units = units * 10 + (c.unicode() - '0');
            ++digits;
            if (point)
                ++scale;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Text with no digits, such as "", "-" or ".", is refused.
    if (digits == 0)
        return false;
    if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        bool ok = false;
        const int exp = s.mid(i + 1).toInt(&ok);
        // The exponent must run to the end of the text, since toInt fails on trailing characters,
        // and must lie within ±40.
        if (!ok || exp > 40 || exp < -40)
            return false;
        scale -= exp;
        i = n;
        if (scale < 0) {
            units *= pow10(-scale);
            scale = 0;
        }
    }
    if (i != n)
        return false;
    // Only a negative exponent can push scale past 38 ("1e-40" gives scale 40); the value is then
    // rounded to 38 places.
    if (scale > 38) {
        Decimal d{negative ? -units : units, scale};
        *out = rescale(d, 38);
        return true;
    }
    out->units = negative ? -units : units;
    out->scale = scale;
    return true;
}

// Raising the scale multiplies. Lowering it divides and rounds half away from zero; C++ division
// truncates toward zero, so the remainder takes the sign of units. 125 at scale 2 to scale 1 gives
// q 12, r 5, and 10 >= 10 makes it 13. -125 gives -13.
Decimal rescale(const Decimal &d, int scale)
{
    if (scale == d.scale)
        return d;
    if (scale > d.scale)
        return Decimal{d.units * pow10(scale - d.scale), scale};
    const __int128 f = pow10(d.scale - scale);
    __int128 q = d.units / f;
    const __int128 r = d.units % f;
    if (r * 2 >= f)
        ++q;
    else if (r * 2 <= -f)
        --q;
    return Decimal{q, scale};
}

// Prints the absolute value, then left-pads it to scale + 1 digits so a leading zero comes before
// the point: units 5 at scale 3 goes "5", "0005", "0.005".
QString decimalText(const Decimal &d)
{
    __int128 v = d.units < 0 ? -d.units : d.units;
    QString digits;
    do {
        digits.prepend(QLatin1Char(char('0' + int(v % 10))));
        v /= 10;
    } while (v > 0);
    if (d.scale > 0) {
        while (digits.size() <= d.scale)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - d.scale, QLatin1Char('.'));
    }
    if (d.units < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// Counts the digits left of the point; a value below 1, such as 0.5, has 0.
int integerDigits(const Decimal &d)
{
    __int128 v = d.units < 0 ? -d.units : d.units;
    v /= pow10(d.scale);
    int n = 0;
    while (v > 0) {
        ++n;
        v /= 10;
    }
    return n;
}

// Goes through the exact decimal text so the double is parsed from that text.
double decimalToDouble(const Decimal &d)
{
    return decimalText(d).toDouble();
}

ConversionResult convertTextToNumber(const QString &text, const SqlType &type, QString *out)
{
    const QString s = text.trimmed();
    switch (type.kind) {
    case SqlType::Kind::Int:
    case SqlType::Kind::Bit: {
        // bit also takes the words true and false. Empty text is 0 for both int and bit.
        if (type.kind == SqlType::Kind::Bit) {
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                *out = QStringLiteral("1");
                return {};
            }
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                *out = QStringLiteral("0");
                return {};
            }
        }
        if (s.isEmpty()) {
            *out = QStringLiteral("0");
            return {};
        }
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok);
        if (!ok)
            return {245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                             .arg(text, type.kind == SqlType::Kind::Bit ? QStringLiteral("bit") : QStringLiteral("int"))};
        // The range is checked on the 64-bit value so overflow gives 248 rather than 245. For bit,
        // any nonzero value within range becomes 1.
        if (v > 2147483647LL || v < -2147483648LL)
            return {248, QStringLiteral("The conversion of the varchar value '%1' overflowed an int column.").arg(text)};
        *out = type.kind == SqlType::Kind::Bit ? QString::number(v != 0 ? 1 : 0) : QString::number(v);
        return {};
    }
    case SqlType::Kind::Money:
    case SqlType::Kind::Decimal: {
        const bool money = type.kind == SqlType::Kind::Money;
        Decimal d;
        // Empty text is 0 for money, but for decimal it reaches parseDecimal, which refuses it,
        // giving 8114.
        if (s.isEmpty() && money) {
            *out = QStringLiteral("0");
            return {};
        }
        // Money drops commas ("1,234.5") and keeps exponent notation; decimal refuses any text
        // containing e or E even though parseDecimal reads it.
        if (!parseDecimal(money ? QString(s).remove(QLatin1Char(',')) : s, &d)
            || (!money && (s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('E')))))
            return money ? ConversionResult{235, QStringLiteral("Cannot convert a char value to money. The char value "
                                                                "has incorrect syntax.")}
                         : ConversionResult{8114, QStringLiteral("Error converting data type varchar to numeric.")};
        // Rounds to the column's scale, then compares the integer digits with precision minus
        // scale. For decimal(5,2), "999.995" rounds to 1000.00, whose 4 integer digits exceed 3,
        // giving 8115.
        const Decimal r = rescale(d, type.scale);
        if (integerDigits(r) > type.precision - type.scale)
            return {8115, QStringLiteral("Arithmetic overflow error converting varchar to data type numeric.")};
        *out = decimalText(r);
        return {};
    }
    // Infinite and NaN results are refused. Seventeen significant digits are written, and ".0" is
    // added when the text has neither a point nor an exponent: "3" becomes "3.0", while 1e20 stays
    // "1e+20".
    default: {
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return {8114, QStringLiteral("Error converting data type varchar to float.")};
        *out = QString::number(v, 'g', 17);
        if (!out->contains(QLatin1Char('.')) && !out->contains(QLatin1Char('e')))
            *out += QStringLiteral(".0");
        return {};
    }
    }
}

} // namespace server::tsql
