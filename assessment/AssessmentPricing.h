#pragma once

// Pricing of a cash assessment: its lines as values, the two pricing passes (the fixed "Stat"
// percentage and the settings-driven mark-up), the discount by type and department, the totals,
// and the rate banner. No widgets, no statements except PricingContext's read.
//
// The mark-up engine (conditions, rates, rounding) is the charges' (charges/Pricing.h). An
// assessment differs from a charge in three ways: "Stat" is one tick for the whole assessment,
// the unticked settings-driven mark-up is added once per line (quantity × price + price × rate),
// and a discount is taken from price × quantity before any mark-up.

#include "charges/Pricing.h"
#include "db/Money.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace db { class Connection; }

namespace assessment {

// One line of the assessment grid.
struct AssessmentLine {
    QString revenueId;
    QString itemId;
    QString description;       // the item's, or the department's name for a direct amount
    QString withItems;         // the department's WithItems flag
    QString locationId;        // the department's stock location (may be empty)
    QString specimenId;        // laboratory exams
    bool searchInventory = false;
    bool stockItem = false;    // medicine or supply, priced at its selling price
    bool variablePrice = false;
    bool directAmount = false; // a department without items: the amount is typed, no code
    bool specialLab = false;   // a special laboratory exam: never discounted
    QString statCell = QStringLiteral("N");   // the line's own "Stat" cell
    charges::MarkUpItem markUp;               // department, laboratory section, automatic mark-up
    db::Money price;           // unit price as looked up (RateA or RateG, selling price) or typed
    db::Money quantity;        // 0: not entered
    std::optional<db::Money> typedAmount;     // doctors' fees, direct amounts and package items
    bool fromPackage = false;  // posted from a package: its amount stands, never marked up

    bool isDoctorFee() const;
    bool isLaboratory() const;
    // A line that is priced: a department with a code, or a direct amount.
    bool isPriced() const;
    // A line shown in the grid at all (has a department or a description).
    bool isEntered() const { return !revenueId.isEmpty() || !description.isEmpty(); }
};

// A department without items of its own (not flagged WithItems, not a stock department, not a
// doctor's fee, not one of the exam departments): the clerk types its amount.
bool isDirectAmountDepartment(const QString &revenueId, const QString &withItems, bool searchInventory);

// What one pass reads: the charges' context (settings, server time, holiday) and the assessment's
// own switch and stat rates of Patient_Data..tbOPD_settings.
struct AssessmentContext {
    charges::PricingContext base;
    bool isAssesmentMarkUp = false;
    db::Money opdStatRate, statAndAfterFiveRate, statAndWeekendRate;

    // The settings-driven pass runs when both switches are on.
    bool settingsDriven() const { return base.settings.isAllowNewOPStatRate && isAssesmentMarkUp; }

    // Three statements. Throws db::DbError.
    static AssessmentContext read(db::Connection &connection);
};

// What the window decides: the "Stat" tick, its fixed percentage, the client and the laboratory
// section switch.
struct StatOptions {
    bool stat = false;
    db::Money percent = db::Money::fromInt(30);
    QString clientName;
    bool checkLabSection = false;   // IsAllowOPDCheckLabSection
};

struct PricedAssessmentLine {
    db::Money amount;
    QString statCell = QStringLiteral("N");
    charges::MarkUpCondition condition = charges::MarkUpCondition::None;
    db::Money discountRate;
    db::Money discount;
};

// The fixed-percentage pass (ApplyStatMarkUp): with "Stat" ticked every line but a doctor's fee
// is marked up by the percentage (50 for client VRT); a laboratory exam only when its section is
// "2" or "H", the section switch is off, or its own Stat cell reads "Y". Unticked: quantity × price.
PricedAssessmentLine statMarkUp(const AssessmentLine &line, const StatOptions &options);

// The settings-driven pass (ApplyAssessmentMarkUp). Ticked: quantity × the price marked up by the
// stat rate of the condition. Unticked: quantity × price + price × the rate of the condition, once
// per line. After five alone: the after-five rate for every line when the hospital puts all
// revenues under it, otherwise for a laboratory exam of section "2" or "H"; any other line keeps
// quantity × price (never 0).
PricedAssessmentLine assessmentMarkUp(const AssessmentLine &line, bool stat, const AssessmentContext &context);

// The pass the settings choose, over every line.
QList<PricedAssessmentLine> priceLines(const QList<AssessmentLine> &lines, const StatOptions &options,
                                       const AssessmentContext &context);

// The discount rate of a department for the chosen type (percent); the caller reads them.
using DiscountRates = std::function<db::Money(const QString &revenueId)>;
// Applies the discount to priced lines: price × quantity × rate / 100, rounded to the cent;
// 0 for a special laboratory exam and for lines without a price (doctors' fees, direct amounts).
void applyDiscount(const QList<AssessmentLine> &lines, QList<PricedAssessmentLine> &priced, const DiscountRates &rates);
// Reads the rate of each department from Build_File..tbcodiscountrates (0 without a row).
DiscountRates readDiscountRates(db::Connection &connection, const QString &discountType,
                                const QList<AssessmentLine> &lines);

struct AssessmentTotals {
    db::Money gross;
    db::Money discount;
    db::Money net;
};
AssessmentTotals totals(const QList<PricedAssessmentLine> &priced);

// The rate banner's message of a condition ("" for none).
QString bannerMessage(charges::MarkUpCondition condition);

// The rate banner of the window: asks the server (through `read`) at most once a second however
// often it is asked for the text; the window's timer may tick faster to type the message out.
class RateBanner {
public:
    using Reader = std::function<QString()>;
    using Clock = std::function<qint64()>;   // milliseconds, monotonic
    explicit RateBanner(Reader read, Clock clock = {});
    QString text();
    int reads() const { return reads_; }

private:
    Reader read_;
    Clock clock_;
    QElapsedTimer timer_;
    std::optional<qint64> lastRead_;
    QString text_;
    int reads_ = 0;
};

// The condition the banner shows: the condition of a line of any department (all revenues).
charges::MarkUpCondition bannerCondition(const AssessmentContext &context);

} // namespace assessment
