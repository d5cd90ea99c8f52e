/*
 * Prices charge lines: PricingContext::read takes the server clock, the OPD settings row and
 * whether today is a holiday, and markUpCondition combines the holiday, after-five and weekend
 * tests into one condition. markUpRate turns that condition into a percent, which priceWith
 * applies to the unit price before quantity and discount. Products are worked in 128-bit integers
 * and rounded half away from zero to the cent. priceGrid prices a whole grid, working out each
 * condition once and summing only complete lines; saveRefusal and cardPoints work from those
 * results.
 */
#include "charges/Pricing.h"

#include "db/Connection.h"
#include "db/Recordset.h"

namespace charges {

namespace {

using db::Money;

// n / d rounded half away from zero (d > 0).
qint64 divRound(__int128 n, __int128 d)
{
    // Adding or subtracting half the divisor before the truncating division rounds halves away
    // from zero: 5/2 gives 3 and -5/2 gives -3.
    const __int128 q = (n >= 0 ? n + d / 2 : n - d / 2) / d;
    return qint64(q);
}

// a × b where both carry ten-thousandths, rounded to the cent.
Money productToCent(qint64 a, qint64 b, qint64 extraDivisor)
{
    // a×b carries Scale² units; a cent is Scale/100 units.
    const __int128 n = __int128(a) * __int128(b);
    // The divisor removes one Scale and converts the rest to cents; extraDivisor folds a percent's
    // division by 100 into the same rounding. Quantity 3 × 33.3333 is 9,999,990,000 over
    // 1,000,000, which rounds to 10000 cents, so 100.00.
    const __int128 d = __int128(Money::Scale) * 100 * extraDivisor;
    return Money::fromUnits(divRound(n, d) * (Money::Scale / 100));
}

// Zero-padded HH:mm:ss text sorts in time order as a plain string, which the after-five and
// weekend comparisons rely on.
QString timeText(const QDateTime &moment) { return moment.time().toString(QStringLiteral("HH:mm:ss")); }

// A window bound as "HH:MM:SS" text: a stored time or date-time keeps its time part.
QString windowText(const db::Field &field, const QString &fallback)
{
    if (field.isNull())
        return fallback;
    const QString text = field.toString().trimmed();
    // Text longer than eight characters is taken as a stored date-time and cut to its time; if it
    // does not parse, its first eight characters are used.
    if (text.size() > 8) {
        const QDateTime dt = field.toDateTime();
        if (dt.isValid())
            return dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return text.isEmpty() ? fallback : text.left(8);
}

bool qualifyingLabLine(const MarkUpSettings &s, const MarkUpItem &item)
{
    // This test picks the lab-only path of both mark-up tests and which of the two cached
    // conditions priceGrid uses for a line.
    return s.isAllowAfterFiveLabChemOnly && item.labAutoMarkUp
           && item.revenueId.compare(QLatin1String("LB"), Qt::CaseInsensitive) == 0
           && (item.labSection == QLatin1String("2") || item.labSection.compare(QLatin1String("H"), Qt::CaseInsensitive) == 0);
}

} // namespace

PricingContext PricingContext::read(db::Connection &connection)
{
    PricingContext c;
    // Server time comes from the same query as the settings, so every mark-up test runs on the
    // database clock rather than the station's.
    db::Recordset rs = connection.openRecordset(QStringLiteral(
        "SELECT top 1 getdate() AS ServerTime, isnull(isAllowAfterFivePMRate, 0) AS isAllowAfterFivePMRate, "
        "isnull(isAllowAfterFiveAllRevenues, 0) AS isAllowAfterFiveAllRevenues, "
        "isnull(isAllowAfterFiveLabChemOnly, 0) AS isAllowAfterFiveLabChemOnly, "
        "isnull(isAllowWeekendRate, 0) AS isAllowWeekendRate, isnull(isAllowNewOPStatRate, 0) AS isAllowNewOPStatRate, "
        "isnull(isPostChargeMarkUp, 0) AS isPostChargeMarkUp, dtWeekendStartMarkup, dtWeekendEndMarkup, "
        "dtWeekendStartMarkup2, dtWeekendEndMarkup2, isnull(HolidayRate, 0) AS HolidayRate, "
        "isnull(AfterFivePmRate, 0) AS AfterFivePmRate, isnull(WeekendRate, 0) AS WeekendRate, "
        "isnull(WeekendAfterFive, 0) AS WeekendAfterFive, isnull(HolidayAndWeekend, 0) AS HolidayAndWeekend, "
        "isnull(HolidayAndAfterFivePmRate, 0) AS HolidayAndAfterFivePmRate, isnull(MaxMarkupRate, 0) AS MaxMarkupRate "
        "FROM Patient_Data..tbOPD_settings"));
    MarkUpSettings &s = c.settings;
    if (!rs.eof()) {
        // By position, in the order of the statement.
        s.hasRow = true;
        c.serverNow = rs.field(0).toDateTime();
        s.isAllowAfterFivePMRate = rs.field(1).toBool();
        s.isAllowAfterFiveAllRevenues = rs.field(2).toBool();
        s.isAllowAfterFiveLabChemOnly = rs.field(3).toBool();
        s.isAllowWeekendRate = rs.field(4).toBool();
        s.isAllowNewOPStatRate = rs.field(5).toBool();
        s.isPostChargeMarkUp = rs.field(6).toBool();
        // A null window keeps the value the settings already hold.
        s.weekendStart = windowText(rs.field(7), s.weekendStart);
        s.weekendEnd = windowText(rs.field(8), s.weekendEnd);
        s.weekendStart2 = windowText(rs.field(9), s.weekendStart2);
        s.weekendEnd2 = windowText(rs.field(10), s.weekendEnd2);
        s.holidayRate = rs.field(11).toMoney();
        s.afterFiveRate = rs.field(12).toMoney();
        s.weekendRate = rs.field(13).toMoney();
        s.weekendAfterFiveRate = rs.field(14).toMoney();
        s.holidayAndWeekendRate = rs.field(15).toMoney();
        s.holidayAndAfterFiveRate = rs.field(16).toMoney();
        s.maxMarkUpRate = rs.field(17).toMoney();
    } else {
        // With no settings row every flag keeps its default, and only the server time is read.
        db::Recordset now = connection.openRecordset(QStringLiteral("SELECT getdate() AS ServerTime"));
        c.serverNow = now.field(0).toDateTime();
    }
    db::Recordset holiday = connection.callProcedure(QStringLiteral("Build_file..Build_GetHolidayToday"), {});
    // Any row from the holiday procedure marks today as a holiday; its contents are not read.
    c.holidayToday = !holiday.eof();
    return c;
}

QString conditionCode(MarkUpCondition condition)
{
    switch (condition) {
    case MarkUpCondition::All: return QStringLiteral("7");
    case MarkUpCondition::HolidayAfterFive: return QStringLiteral("6");
    case MarkUpCondition::HolidayWeekend: return QStringLiteral("5");
    case MarkUpCondition::WeekendAfterFive: return QStringLiteral("4");
    case MarkUpCondition::Weekend: return QStringLiteral("3");
    case MarkUpCondition::AfterFive: return QStringLiteral("2");
    case MarkUpCondition::Holiday: return QStringLiteral("1");
    case MarkUpCondition::None: break;
    }
    // None, or any value outside the enumeration, gives "X".
    return QStringLiteral("X");
}

bool isAfterFiveMarkUp(const PricingContext &context, const MarkUpItem &item)
{
    const MarkUpSettings &s = context.settings;
    if (!s.isAllowAfterFivePMRate || !context.serverNow.isValid())
        return false;
    // Lateness starts one second after 17:00:00, so 17:00:00 itself is not late.
    const bool late = timeText(context.serverNow) >= QLatin1String("17:00:01");
    // With the all-revenues setting every line can be late; otherwise only a qualifying laboratory
    // line.
    if (s.isAllowAfterFiveAllRevenues)
        return late;
    return qualifyingLabLine(s, item) && late;
}

bool isWeekendMarkUp(const PricingContext &context, const MarkUpItem &item)
{
    const MarkUpSettings &s = context.settings;
    if (!s.isAllowWeekendRate || !s.hasRow || !context.serverNow.isValid())
        return false;
    QString start, end;
    // Saturday uses the first window pair and Sunday the second; weekdays never take a weekend
    // rate.
    switch (context.serverNow.date().dayOfWeek()) {
    case Qt::Saturday: start = s.weekendStart; end = s.weekendEnd; break;
    case Qt::Sunday: start = s.weekendStart2; end = s.weekendEnd2; break;
    default: return false;
    }
    const QString now = timeText(context.serverNow);
    // A qualifying laboratory line must fall within its day's window, both bounds included.
    if (qualifyingLabLine(s, item))
        return start <= now && now <= end;
    if (!s.isAllowAfterFiveAllRevenues)
        return false;
    return now >= start || now <= end;
}

MarkUpCondition markUpCondition(const PricingContext &context, const MarkUpItem &item)
{
    const bool h = context.holidayToday;
    const bool a = isAfterFiveMarkUp(context, item);
    const bool w = isWeekendMarkUp(context, item);
    // Tests run from all three conditions down to single ones, so the widest combination wins; the
    // holiday flag needs no enabling setting.
    if (h && a && w) return MarkUpCondition::All;
    if (h && a) return MarkUpCondition::HolidayAfterFive;
    if (h && w) return MarkUpCondition::HolidayWeekend;
    if (w && a) return MarkUpCondition::WeekendAfterFive;
    if (w) return MarkUpCondition::Weekend;
    if (a) return MarkUpCondition::AfterFive;
    if (h) return MarkUpCondition::Holiday;
    return MarkUpCondition::None;
}

db::Money markUpRate(const MarkUpSettings &s, MarkUpCondition condition)
{
    switch (condition) {
    // Each combination has its own stored rate; rates are not added, so weekend after five uses
    // weekendAfterFiveRate alone.
    case MarkUpCondition::All: return s.maxMarkUpRate;
    case MarkUpCondition::HolidayAfterFive: return s.holidayAndAfterFiveRate;
    case MarkUpCondition::HolidayWeekend: return s.holidayAndWeekendRate;
    case MarkUpCondition::WeekendAfterFive: return s.weekendAfterFiveRate;
    case MarkUpCondition::Weekend: return s.weekendRate;
    case MarkUpCondition::AfterFive: return s.afterFiveRate;
    case MarkUpCondition::Holiday: return s.holidayRate;
    case MarkUpCondition::None: break;
    }
    return Money();
}

// For 200.00 at 20 percent, 2,000,000 units times 1,200,000 over 100,000,000 is 24000 cents, so
// 240.00.
Money markedUpPrice(Money price, Money ratePercent)
{
    // price × (100 + rate) / 100
    return productToCent(price.units(), Money::fromInt(100).units() + ratePercent.units(), 100);
}

// The share rounds to the cent: 10 percent of 33.35 is 3.335, which becomes 3.34.
Money percentOf(Money amount, Money ratePercent) { return productToCent(amount.units(), ratePercent.units(), 100); }

Money lineAmount(Money quantity, Money unitPrice) { return productToCent(quantity.units(), unitPrice.units(), 1); }

// Blank or unknown classes fall back to A: " sa " gives RateSA and "Z" gives RateA.
QString rateMember(const QString &rateClass)
{
    const QString c = rateClass.trimmed().toUpper();
    static const QStringList known = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                      QStringLiteral("E"), QStringLiteral("H"), QStringLiteral("I"), QStringLiteral("SA")};
    return QStringLiteral("Rate") + (known.contains(c) ? c : QStringLiteral("A"));
}

namespace {
bool blank(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}
} // namespace

bool ChargeLine::isComplete() const
{
    if (blank(revenueId) || blank(description))
        return false;
    // A typed amount makes a described line complete even when its quantity is zero or negative.
    if (typedAmount)
        return true;
    return quantity > Money();
}

namespace {

// Prices a line whose mark-up condition is known (`condition` is only asked for a line the
// mark-up pass covers).
template <typename ConditionOf>
PricedLine priceWith(const ChargeLine &line, const PricingContext &context, const Discount &discount, ConditionOf conditionOf)
{
    PricedLine p;
    p.complete = line.isComplete();
    const Money unit = line.typedUnitPrice.value_or(line.basePrice);
    p.unitPrice = unit;
    // A typed amount stands as it is: no mark-up and no discount, and unitPrice stays unmarked.
    if (line.typedAmount) {
        p.gross = *line.typedAmount;
        p.amount = p.gross;
        return p;
    }
    // Doctor fees are never marked up, and the condition is asked for only when the settings turn
    // posting mark-up on.
    if (!line.isDoctorFee() && context.settings.postChargeMarkUp()) {
        p.condition = conditionOf(line);
        if (p.condition != MarkUpCondition::None)
            p.unitPrice = markedUpPrice(unit, markUpRate(context.settings, p.condition));
    }
    // A line without a positive quantity keeps zero gross and amount but still shows its unit
    // price.
    if (line.quantity <= Money())
        return p;
    p.gross = lineAmount(line.quantity, p.unitPrice);
    // The discount is a percent of the marked-up gross and skips doctor fees.
    if (discount.applied && !line.isDoctorFee())
        p.discount = percentOf(p.gross, discount.ratePercent);
    p.amount = p.gross - p.discount;
    return p;
}

MarkUpItem markUpItemOf(const ChargeLine &line)
{
    MarkUpItem item = line.markUp;
    item.revenueId = line.revenueId;
    return item;
}

} // namespace

PricedLine priceLine(const ChargeLine &line, const PricingContext &context, const Discount &discount)
{
    return priceWith(line, context, discount,
                     [&context](const ChargeLine &l) { return markUpCondition(context, markUpItemOf(l)); });
}

PricedGrid priceGrid(const QList<ChargeLine> &lines, const PricingContext &context, const Discount &discount)
{
    // Within one pass a line's condition depends only on whether it is a qualifying laboratory
    // exam: each of the two is worked out once.
    std::optional<MarkUpCondition> qualifying, other;
    // The cache holds because server time and holiday are fixed for the pass; only the
    // qualifying-lab test varies per line.
    auto conditionOf = [&](const ChargeLine &l) {
        const MarkUpItem item = markUpItemOf(l);
        std::optional<MarkUpCondition> &known = qualifyingLabLine(context.settings, item) ? qualifying : other;
        if (!known)
            known = markUpCondition(context, item);
        return *known;
    };
    PricedGrid g;
    g.lines.reserve(lines.size());
    for (const ChargeLine &line : lines) {
        const PricedLine p = priceWith(line, context, discount, conditionOf);
        // Only complete lines add to the totals; incomplete ones are still priced so rows and
        // priced lines stay aligned by index.
        if (p.complete) {
            g.totals.gross += p.gross;
            g.totals.discount += p.discount;
            g.totals.total += p.amount;
        }
        g.lines << p;
    }
    return g;
}

int firstLineWithoutVaRate(const QList<ChargeLine> &lines)
{
    // Incomplete veterans' lines are skipped, so a blank row does not block the save.
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).vaWithoutRate && lines.at(i).isComplete())
            return i;
    return -1;
}

QString saveRefusal(const QList<ChargeLine> &lines, const PricedGrid &priced)
{
    // The veterans' rate check runs before the amount check, so its message wins when both apply.
    if (const int va = firstLineWithoutVaRate(lines); va >= 0)
        return QStringLiteral("%1 has no rate for the patient's veterans' account. Please remove it from the charge.")
            .arg(lines.at(va).description);
    bool any = false;
    // Lines and priced lines are paired by index, up to the shorter list.
    for (int i = 0; i < lines.size() && i < priced.lines.size(); ++i) {
        if (!priced.lines.at(i).complete)
            continue;
        any = true;
        if (priced.lines.at(i).amount <= Money())
            return QStringLiteral("The amount of %1 should be greater than Zero!").arg(lines.at(i).description);
    }
    return any ? QString() : QStringLiteral("There is no charge to save.");
}

CardPoints cardPoints(Money amount, Money remainder, Money pointsValue)
{
    CardPoints out;
    out.remainder = remainder;
    // A zero or negative point value gives no points and returns the carried remainder unchanged.
    if (pointsValue <= Money())
        return out;
    const Money total = amount + remainder;
    // Points count whole point values in amount plus remainder; the new remainder is the rounded
    // whole part modulo the rounded point value. 250.00 plus 30.00 at 100.00 a point gives 2
    // points and remainder 80.
    out.points = total.units() / pointsValue.units();
    const qint64 whole = divRound(total.units(), Money::Scale);
    const qint64 value = divRound(pointsValue.units(), Money::Scale);
    out.remainder = value > 0 ? Money::fromInt(whole % value) : Money();
    return out;
}

} // namespace charges
