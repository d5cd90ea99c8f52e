/*
 * Implements Money's text and number conversions and its rounding, all on whole ten-thousandths
 * (units). parse reads signed decimal text digit by digit into units. toString, toDisplay and
 * rounded all round through roundDiv, half away from zero.
 */
#include "db/Money.h"

#include <QLocale>

#include <cmath>

namespace db {

namespace {
qint64 roundDiv(qint64 value, qint64 divisor)
{
    // Half away from zero.
    const qint64 q = value / divisor;
    const qint64 r = value % divisor;
    // roundDiv(-15, 10) gives q -1 and r -5; twice 5 reaches 10, so the result is -2.
    if (2 * (r < 0 ? -r : r) >= divisor)
        return q + (value < 0 ? -1 : 1);
    return q;
}

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
}

std::optional<Money> Money::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool digits = false;
    bool point = false;
    int roundDigit = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit()) {
            digits = true;
            if (!point) {
                if (whole > (std::numeric_limits<qint64>::max() / Scale) / 10)
                    return std::nullopt;   // too large for the server's money type
                whole = whole * 10 + c.digitValue();
            } else if (fractionDigits < 4) {
                fraction = fraction * 10 + c.digitValue();
                ++fractionDigits;
            } else if (roundDigit < 0) {
                roundDigit = c.digitValue();
            }
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c == QLatin1Char(',') && !point) {
            continue;   // thousands separator
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    // The fraction is padded to four digits: "0.5" reads as 5 and becomes 5000 units.
    while (fractionDigits < 4) {
        fraction *= 10;
        ++fractionDigits;
    }
    qint64 units = whole * Scale + fraction;
    // Rounding adds to the magnitude before the sign is applied, so "-0.00005" gives -1 unit.
    if (roundDigit >= 5)
        ++units;
    return fromUnits(negative ? -units : units);
}

Money Money::fromDouble(double value)
{
    // 1.23456 times Scale is about 12345.6, which llround makes 12346 units.
    return fromUnits(qint64(std::llround(value * Scale)));
}

Money Money::fromVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return Money();
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    // Integer and boolean types are whole amounts. Anything else, such as decimal text from a
    // high-precision driver, is parsed leniently and reads as 0 when it is not a number.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default:
        return fromText(value.toString());
    }
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    // 12345678 units with 2 decimals: roundDiv by 100 gives 123457, which is printed as 1234 and
    // 57, "1234.57".
    const qint64 scaled = roundDiv(units_, pow10(4 - decimals));
    const qint64 p = pow10(decimals);
    const qint64 absolute = scaled < 0 ? -scaled : scaled;
    QString s = QString::number(absolute / p);
    if (decimals > 0)
        s += QLatin1Char('.') + QString::number(absolute % p).rightJustified(decimals, QLatin1Char('0'));
    return scaled < 0 ? QLatin1Char('-') + s : s;
}

QString Money::toDisplay(int decimals) const
{
    QString s = toString(decimals);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    int point = int(s.indexOf(QLatin1Char('.')));
    if (point < 0)
        point = int(s.size());
    // Commas go in from the right of the whole part: "1234567.50" gets one at 4 and one at 1,
    // giving "1,234,567.50".
    for (int i = point - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + s : s;
}

Money Money::times(double factor) const
{
    return fromUnits(qint64(std::llround(double(units_) * factor)));
}

Money Money::rounded(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    const qint64 p = pow10(4 - decimals);
    // rounded(2) of 12345678 units gives 123457 times 100, which is 12345700.
    return fromUnits(roundDiv(units_, p) * p);
}

} // namespace db
