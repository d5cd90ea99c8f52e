// Lenient readers of procedure arguments, converting the way SQL Server converts a quoted
// argument to the parameter's declared type.

#include "server/Clock.h"
#include "server/Procedures.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace server::args {

namespace {

// Out-of-range indexes return a shared empty QVariant, so every reader treats a missing argument
// exactly like a null one.
const QVariant &at(const QVariantList &a, int i)
{
    static const QVariant missing;
    if (i < 0 || i >= a.size())
        return missing;
    return a.at(i);
}

// Both an invalid QVariant (missing) and a typed null count as null.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Text of a number or a bit as SQL Server would convert it to varchar.
QString numberText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Whole doubles below 1e15 print without a fraction, so 3.0 gives "3". Others use 15
        // significant digits, so 0.1 gives "0.1" and 1e15 gives "1e+15".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qlonglong>(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return v.toString();
    }
}

// Parses "1,234.50", " 12 ", "1E-05", "$5"; false when the text is not a number.
bool parseNumber(QString text, double *out)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('$')))
        text = text.mid(1).trimmed();
    // Thousands separators, as the money conversion accepts them.
    static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    // Commas are removed only when they group by thousands: "1,234.50" becomes 1234.5, while
    // "12,34" keeps its comma and then fails to parse.
    if (grouped.match(text).hasMatch())
        text.remove(QLatin1Char(','));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

int monthFromName(const QString &name)
{
    static const QStringList names = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                      QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                      QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                      QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // Only the first three letters are compared: "March" gives "mar", index 2, month 3. An unknown
    // name gives indexOf's -1, hence 0.
    return static_cast<int>(names.indexOf(name.left(3).toLower())) + 1;
}

// Builds the time of day from the captured parts; invalid when out of range.
QTime timeOf(const QString &h, const QString &m, const QString &s, const QString &ms, const QString &ampm)
{
    // With no hour captured, the text had no time part, so the day starts at midnight.
    if (h.isEmpty())
        return QTime(0, 0);
    int hour = h.toInt();
    const int minute = m.toInt();
    const int second = s.isEmpty() ? 0 : s.toInt();
    int millis = 0;
    if (!ms.isEmpty())
        millis = QString(ms + QStringLiteral("00")).left(3).toInt();
    if (!ampm.isEmpty()) {
        if (hour < 1 || hour > 12)
            return QTime();
        const bool pm = ampm.toUpper().startsWith(QLatin1Char('P'));
        // 12 AM maps to hour 0, 12 PM stays 12, 2 PM becomes 14, and an hour outside 1..12 with
        // AM/PM was already refused.
        if (hour == 12)
            hour = pm ? 12 : 0;
        else if (pm)
            hour += 12;
    }
    return QTime(hour, minute, second, millis);   // invalid when out of range
}

QDateTime combine(int year, int month, int day, const QTime &time)
{
    // An impossible date such as 02/30/2024, or an invalid time, makes the whole value invalid
    // rather than rolled over.
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QDateTime parseDateTime(const QString &raw)
{
    const QString text = raw.simplified();   // "mm/dd/yyyy  hh:mm:ss AM" has two blanks
    if (text.isEmpty())
        return {};

    // The server's own storage text is tried before the looser formats.
    const QDateTime stored = fromStorageText(text);
    if (stored.isValid())
        return stored;

    static const QString timePart = QStringLiteral(
        "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?\\s?([AaPp][Mm])?)?");

    // mm/dd/yyyy [time], also with dashes or dots
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})") + timePart
                                        + QStringLiteral("$"));
    // yyyy/mm/dd, yyyy-mm-dd (ISO, with T or a blank) [time]
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})") + timePart
                                        + QStringLiteral("$"));
    // "Mar 15 2024  2:05PM" (style 100)
    static const QRegularExpression mon(QStringLiteral("^([A-Za-z]{3,9}) (\\d{1,2}),? (\\d{4})") + timePart
                                        + QStringLiteral("$"));
    // A time alone falls on the base date 01/01/1900.
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?\\s?([AaPp][Mm])?$"));

    // Month-first order is chosen for slash dates, so "03/04/2024" is March 4. A four-digit year
    // first can only match the ymd pattern.
    QRegularExpressionMatch m = mdy.match(text);
    if (m.hasMatch())
        return combine(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt(),
                       timeOf(m.captured(4), m.captured(5), m.captured(6), m.captured(7), m.captured(8)));
    m = ymd.match(text);
    if (m.hasMatch())
        return combine(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                       timeOf(m.captured(4), m.captured(5), m.captured(6), m.captured(7), m.captured(8)));
    m = mon.match(text);
    if (m.hasMatch()) {
        const int month = monthFromName(m.captured(1));
        // A name that is not a month rejects the text instead of trying later patterns.
        if (month == 0)
            return {};
        return combine(m.captured(3).toInt(), month, m.captured(2).toInt(),
                       timeOf(m.captured(4), m.captured(5), m.captured(6), m.captured(7), m.captured(8)));
    }
    m = timeOnly.match(text);
    // "14:30" gives 01/01/1900 14:30.
    if (m.hasMatch())
        return combine(1900, 1, 1, timeOf(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5)));
    return {};
}

} // namespace

bool isNull(const QVariantList &a, int i)
{
    return isNullValue(at(a, i));
}

QString text(const QVariantList &a, int i)
{
    const QVariant &v = at(a, i);
    if (isNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        // Dates become the server's storage text, byte arrays are read as UTF-8, and everything
        // else goes through numberText, so 5.0 reads as "5".
        return toStorageText(v.toDateTime());
    case QMetaType::QDate:
        return toStorageText(v.toDate().startOfDay());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return numberText(v);
    }
}

double number(const QVariantList &a, int i)
{
    const QVariant &v = at(a, i);
    if (isNullValue(v))
        return 0.0;
    // Typed numbers and bits convert directly. Text is parsed leniently.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    double d = 0.0;
    if (parseNumber(t, &d))
        return d;
    // "true" in any case reads as 1. Any other non-number, such as "abc", reads as 0.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1.0;
    return 0.0;
}

qlonglong integer(const QVariantList &a, int i)
{
    const QVariant &v = at(a, i);
    // Integer types return as they are, keeping all 64 bits that a trip through double would
    // round.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        break;
    }
    // Everything else, null included, goes through number(), which gives 0 for null.
    const double d = number(a, i);
    // Magnitudes past 9e18 would overflow qlonglong, whose limit is about 9.22e18, so they read as
    // 0. Others truncate toward zero: "-2.7" gives -2.
    if (std::fabs(d) > 9.0e18)
        return 0;
    return static_cast<qlonglong>(std::trunc(d));   // decimal to int truncates
}

QDateTime dateTime(const QVariantList &a, int i)
{
    const QVariant &v = at(a, i);
    if (isNullValue(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QString:
        return parseDateTime(v.toString());
    // Numbers and other types do not convert to a date-time and give an invalid value.
    default:
        return {};
    }
}

} // namespace server::args
