/*
 * Prices the lines of a cash assessment without touching widgets. priceLines runs one pass over
 * every line, the settings-driven assessmentMarkUp when both switches in the context are on, else
 * the fixed-percentage statMarkUp. applyDiscount then fills the discount fields of that priced
 * list by index, using the rates readDiscountRates fetched, so it must run after priceLines on the
 * same line list. totals sums the priced list, and the banner helpers turn the current condition
 * into a message that RateBanner re-reads at most once a second.
 */
#include "assessment/AssessmentPricing.h"

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QHash>

namespace assessment {

using charges::MarkUpCondition;
using db::Money;

namespace {

bool isLabSection2OrH(const QString &section)
{
    // Section "2" must match exactly and "H" in either case; neither is trimmed, so " 2" does not
    // qualify.
    return section == QLatin1String("2") || section.compare(QLatin1String("H"), Qt::CaseInsensitive) == 0;
}

// The client name is trimmed and compared in any case, so " vrt " counts as VRT.
bool isVrt(const QString &client) { return client.trimmed().compare(QLatin1String("VRT"), Qt::CaseInsensitive) == 0; }

Money plainAmount(const AssessmentLine &line) { return charges::lineAmount(line.quantity, line.price); }

// Doctors' fees and direct amounts stand as typed, a package's item at its package amount.
std::optional<Money> typedFigure(const AssessmentLine &line)
{
    // A typed line without a typed amount prices at zero rather than falling back to quantity ×
    // price; nullopt sends the line on to the mark-up passes.
    if (line.isDoctorFee() || line.directAmount || line.fromPackage)
        return line.typedAmount.value_or(Money());
    return std::nullopt;
}

} // namespace

bool AssessmentLine::isDoctorFee() const
{
    return revenueId.compare(QLatin1String("MD"), Qt::CaseInsensitive) == 0
           || revenueId.compare(QLatin1String("RD"), Qt::CaseInsensitive) == 0;
}

bool AssessmentLine::isLaboratory() const { return revenueId.compare(QLatin1String("LB"), Qt::CaseInsensitive) == 0; }

// A direct amount needs only its department; any other line also needs an item code.
bool AssessmentLine::isPriced() const { return !revenueId.isEmpty() && (directAmount || !itemId.isEmpty()); }

bool isDirectAmountDepartment(const QString &revenueId, const QString &withItems, bool searchInventory)
{
    static const QStringList exams{QStringLiteral("LB"), QStringLiteral("XR"), QStringLiteral("CT"), QStringLiteral("US"),
                                   QStringLiteral("HS"), QStringLiteral("AU"), QStringLiteral("PA"), QStringLiteral("NU"),
                                   QStringLiteral("PT"), QStringLiteral("DA"), QStringLiteral("DZ"), QStringLiteral("MN"),
                                   QStringLiteral("UR")};
    const QString code = revenueId.trimmed().toUpper();
    // The code is trimmed and upper-cased first, so "lb" is still an exam department and returns
    // false, and a WithItems of "y" counts as flagged.
    return withItems.trimmed().toUpper() != QLatin1String("Y") && !searchInventory && code != QLatin1String("MD")
           && !exams.contains(code);
}

AssessmentContext AssessmentContext::read(db::Connection &connection)
{
    AssessmentContext c;
    c.base = charges::PricingContext::read(connection);
    db::Recordset rs = connection.openRecordset(QStringLiteral(
        "SELECT top 1 isnull(isAssesmentMarkUp, 0) AS isAssesmentMarkUp, isnull(OPDStatRate, 0) AS OPDStatRate, "
        "isnull(StatAndAfterFivePmRate, 0) AS StatAndAfterFivePmRate, isnull(StatAndWeekendRate, 0) AS StatAndWeekendRate "
        "FROM Patient_Data..tbOPD_settings"));
    // Without a settings row the assessment switch stays off, so settingsDriven() is false and the
    // fixed-percentage pass is used.
    if (!rs.eof()) {
        c.isAssesmentMarkUp = rs.field(0).toBool();
        c.opdStatRate = rs.field(1).toMoney();
        c.statAndAfterFiveRate = rs.field(2).toMoney();
        c.statAndWeekendRate = rs.field(3).toMoney();
    }
    return c;
}

PricedAssessmentLine statMarkUp(const AssessmentLine &line, const StatOptions &options)
{
    PricedAssessmentLine p;
    p.statCell = line.statCell;
    // An unpriced line keeps a default amount and its own Stat cell.
    if (!line.isPriced())
        return p;
    if (const auto typed = typedFigure(line)) {
        p.amount = *typed;
        return p;
    }
    if (!options.stat) {
        p.amount = plainAmount(line);
        return p;
    }
    // Example: percent 30 and client VRT gives 50; a laboratory exam for another client, section
    // "5", section switch on and Stat cell "N", gets rate 0, so the price is marked up by nothing.
    Money rate = isVrt(options.clientName) ? Money::fromInt(50) : options.percent;
    if (line.isLaboratory() && !isVrt(options.clientName)) {
        const bool marked = isLabSection2OrH(line.markUp.labSection) || !options.checkLabSection
                            || line.statCell.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
        if (!marked)
            rate = Money();
    }
    p.amount = charges::lineAmount(line.quantity, charges::markedUpPrice(line.price, rate));
    return p;
}

PricedAssessmentLine assessmentMarkUp(const AssessmentLine &line, bool stat, const AssessmentContext &context)
{
    PricedAssessmentLine p;
    // The Stat cell follows the assessment's tick, except that typed lines below keep their own
    // cell.
    p.statCell = stat ? QStringLiteral("Y") : QStringLiteral("N");
    if (!line.isPriced())
        return p;
    if (const auto typed = typedFigure(line)) {
        p.statCell = line.statCell;
        p.amount = *typed;
        return p;
    }
    // Only a laboratory exam carries its section and automatic mark-up into the condition.
    charges::MarkUpItem item;
    item.revenueId = line.revenueId;
    // Other departments leave the section and automatic mark-up empty, so only their department
    // can steer the condition.
    if (line.isLaboratory()) {
        item.labSection = line.markUp.labSection;
        item.labAutoMarkUp = line.markUp.labAutoMarkUp;
    }
    p.condition = charges::markUpCondition(context.base, item);
    const charges::MarkUpSettings &s = context.base.settings;
    if (stat) {
        Money rate;
        // Combined conditions and Holiday take the maximum mark-up rate; only None, AfterFive and
        // Weekend have their own stat rates.
        switch (p.condition) {
        case MarkUpCondition::None: rate = context.opdStatRate; break;
        case MarkUpCondition::AfterFive: rate = context.statAndAfterFiveRate; break;
        case MarkUpCondition::Weekend: rate = context.statAndWeekendRate; break;
        default: rate = s.maxMarkUpRate; break;
        }
        p.amount = charges::lineAmount(line.quantity, charges::markedUpPrice(line.price, rate));
        return p;
    }
    Money rate;
    switch (p.condition) {
    case MarkUpCondition::AfterFive:
        // A line never drops to 0 because of the condition: it keeps quantity × price unless it
        // takes the after-five rate.
        if (s.isAllowAfterFiveAllRevenues || (line.isLaboratory() && isLabSection2OrH(line.markUp.labSection)))
            rate = s.afterFiveRate;
        break;
    case MarkUpCondition::None: break;
    default: rate = charges::markUpRate(s, p.condition); break;
    }
    // The mark-up is added once, not per unit: quantity 3, price 100 and rate 20 give 300 + 20 =
    // 320.
    p.amount = plainAmount(line) + charges::percentOf(line.price, rate);
    return p;
}

QList<PricedAssessmentLine> priceLines(const QList<AssessmentLine> &lines, const StatOptions &options,
                                       const AssessmentContext &context)
{
    QList<PricedAssessmentLine> out;
    out.reserve(lines.size());
    // Read once, so every line of one call goes through the same pass.
    const bool settingsDriven = context.settingsDriven();
    for (const AssessmentLine &line : lines)
        out << (settingsDriven ? assessmentMarkUp(line, options.stat, context) : statMarkUp(line, options));
    return out;
}

void applyDiscount(const QList<AssessmentLine> &lines, QList<PricedAssessmentLine> &priced, const DiscountRates &rates)
{
    // Lines and priced entries are paired by index; the loop stops at the shorter list.
    for (int i = 0; i < lines.size() && i < priced.size(); ++i) {
        const AssessmentLine &line = lines.at(i);
        PricedAssessmentLine &p = priced[i];
        // Cleared before the skip below, so a line that stops qualifying loses any discount from
        // an earlier call.
        p.discountRate = Money();
        p.discount = Money();
        if (!line.isPriced() || line.isDoctorFee() || line.directAmount)
            continue;
        // A special laboratory exam gets rate 0 and so a zero discount, though it is still a
        // priced line.
        p.discountRate = line.specialLab ? Money() : rates(line.revenueId);
        p.discount = charges::percentOf(plainAmount(line), p.discountRate);
    }
}

DiscountRates readDiscountRates(db::Connection &connection, const QString &discountType, const QList<AssessmentLine> &lines)
{
    QHash<QString, Money> rates;
    for (const AssessmentLine &line : lines) {
        // One query per distinct department; repeated departments and unpriced lines issue none.
        if (!line.isPriced() || rates.contains(line.revenueId))
            continue;
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT isnull(Rate, 0) AS Rate FROM Build_File..tbcodiscountrates "
                           "WHERE DiscountType = ? AND RevenueID = ?"),
            {discountType.trimmed(), line.revenueId});
        rates.insert(line.revenueId, rs.eof() ? Money() : rs.field(0).toMoney());
    }
    // The lambda holds its own copy of the rates; a department it never read yields a default
    // Money, i.e. no discount.
    return [rates](const QString &revenueId) { return rates.value(revenueId); };
}

AssessmentTotals totals(const QList<PricedAssessmentLine> &priced)
{
    AssessmentTotals t;
    for (const PricedAssessmentLine &p : priced) {
        t.gross = t.gross + p.amount;
        t.discount = t.discount + p.discount;
    }
    // Net is gross less the summed discounts; an empty list gives all three as zero.
    t.net = t.gross - t.discount;
    return t;
}

QString bannerMessage(MarkUpCondition condition)
{
    switch (condition) {
    case MarkUpCondition::All: return QStringLiteral("Holiday Rate, Weekend Rate, and After 5PM Rate are activated.");
    case MarkUpCondition::HolidayAfterFive: return QStringLiteral("Holiday Rate and After 5PM Rate are activated.");
    case MarkUpCondition::HolidayWeekend: return QStringLiteral("Holiday Rate And Weekend Rate are activated.");
    case MarkUpCondition::WeekendAfterFive: return QStringLiteral("Weekend Rate and After 5PM Rate are activated.");
    case MarkUpCondition::Weekend: return QStringLiteral("Weekend Rate is activated.");
    case MarkUpCondition::AfterFive: return QStringLiteral("After 5PM Rate is activated.");
    case MarkUpCondition::Holiday: return QStringLiteral("Holiday Rate is activated.");
    // None, like any condition not listed, gives an empty message.
    case MarkUpCondition::None: break;
    }
    return QString();
}

MarkUpCondition bannerCondition(const AssessmentContext &context)
{
    // A laboratory exam of section "2" marked up automatically qualifies for every condition the
    // settings allow, so the banner shows the rates any line can take now.
    charges::MarkUpItem item;
    // The section must be "2" so that isLabSection2OrH-style rules admit the after-five condition
    // for this probe.
    item.revenueId = QStringLiteral("LB");
    item.labSection = QStringLiteral("2");
    item.labAutoMarkUp = true;
    return charges::markUpCondition(context.base, item);
}

RateBanner::RateBanner(Reader read, Clock clock) : read_(std::move(read)), clock_(std::move(clock))
{
    // Without an injected clock, elapsed time since construction is used, with the timer started
    // here.
    if (!clock_) {
        timer_.start();
        clock_ = [this] { return timer_.elapsed(); };
    }
}

QString RateBanner::text()
{
    const qint64 now = clock_();
    // The first call always reads; later calls read again only once 1000 ms have passed. Example:
    // read at 0, a call at 999 returns the kept text, a call at 1000 reads and counts a second
    // read.
    if (!lastRead_ || now - *lastRead_ >= 1000) {
        lastRead_ = now;
        ++reads_;
        text_ = read_();
    }
    return text_;
}

} // namespace assessment
