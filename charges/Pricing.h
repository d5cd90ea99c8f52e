#pragma once

// Charge pricing: the rate a visit's items are charged at and the mark-up engine (holiday,
// after-five and weekend rates) shared by the charge and assessment windows. No widgets.
//
// A line is a value: its base price (the rate of the visit's class, the Veldana, company or
// veterans' rate, or the stock price), its quantity, any unit price or amount the clerk typed,
// and the facts of its item that decide its mark-up. Its unit price, gross, discount and amount
// are computed from those and the pricing context of the pass, never accumulated, so pricing a
// grid again with the same inputs gives the same figures.

#include "db/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace db { class Connection; }

namespace charges {

// The switches, rates and weekend windows of the mark-up engine (Patient_Data..tbOPD_settings).
struct MarkUpSettings {
    bool hasRow = false;                  // no settings row: no weekend rate, every rate 0
    bool isAllowAfterFivePMRate = false;
    bool isAllowAfterFiveAllRevenues = false;
    bool isAllowAfterFiveLabChemOnly = false;
    bool isAllowWeekendRate = false;
    bool isAllowNewOPStatRate = false;
    bool isPostChargeMarkUp = false;
    QString weekendStart = QStringLiteral("00:00:00"), weekendEnd = QStringLiteral("12:00:00");     // Saturday
    QString weekendStart2 = QStringLiteral("00:00:00"), weekendEnd2 = QStringLiteral("12:00:00");   // Sunday
    // Percentages.
    db::Money holidayRate, afterFiveRate, weekendRate, weekendAfterFiveRate, holidayAndWeekendRate,
        holidayAndAfterFiveRate, maxMarkUpRate;

    // The post-charge mark-up runs (the charge window's pass).
    bool postChargeMarkUp() const { return isAllowNewOPStatRate && isPostChargeMarkUp; }
};

// What one pricing pass knows: the settings, the server's date and time and whether the server's
// date is a holiday, each read once per pass.
struct PricingContext {
    MarkUpSettings settings;
    QDateTime serverNow;
    bool holidayToday = false;

    // Reads the settings with the server time in one statement, then the holiday of the server's
    // date. Throws db::DbError.
    static PricingContext read(db::Connection &connection);
};

// The mark-up conditions, first match wins.
enum class MarkUpCondition { None, Holiday, AfterFive, Weekend, WeekendAfterFive, HolidayWeekend, HolidayAfterFive, All };
// "X", "1" … "7".
QString conditionCode(MarkUpCondition condition);

// What decides a line's mark-up besides the context: its department and, for a laboratory exam,
// its section and automatic mark-up flag.
struct MarkUpItem {
    QString revenueId;
    QString labSection;          // "" for any other department
    bool labAutoMarkUp = false;  // an exam without a laboratory row is not marked up automatically
};

bool isAfterFiveMarkUp(const PricingContext &context, const MarkUpItem &item);
bool isWeekendMarkUp(const PricingContext &context, const MarkUpItem &item);
MarkUpCondition markUpCondition(const PricingContext &context, const MarkUpItem &item);
db::Money markUpRate(const MarkUpSettings &settings, MarkUpCondition condition);

// price × (1 + rate/100), rounded half away from zero to the cent.
db::Money markedUpPrice(db::Money price, db::Money ratePercent);
// amount × rate/100, rounded half away from zero to the cent.
db::Money percentOf(db::Money amount, db::Money ratePercent);
// quantity × unit price, rounded half away from zero to the cent.
db::Money lineAmount(db::Money quantity, db::Money unitPrice);

// The rate column of a rate class: "A"→RateA … "H"→RateH, "I"→RateI, "SA"→RateSA, anything else
// RateA.
QString rateMember(const QString &rateClass);

// One line of the charge grid.
struct ChargeLine {
    QString revenueId;
    QString itemId;
    QString description;
    QString locationId;          // stock location of a medicine or supply
    QString specimenId;
    QString packageId;
    bool stockItem = false;      // medicine or supply
    bool patientCard = false;    // earns loyalty points
    bool variablePrice = false;  // FixRate 'N': the clerk may type the unit price
    bool vaWithoutRate = false;  // a veterans' visit whose item has no veterans' rate (priced 0)
    MarkUpItem markUp;           // revenueId repeated, laboratory section and flag
    db::Money basePrice;         // before any mark-up
    std::optional<db::Money> typedUnitPrice;
    std::optional<db::Money> typedAmount;
    db::Money quantity;          // 0: not entered yet

    bool isDoctorFee() const { return revenueId.compare(QLatin1String("MD"), Qt::CaseInsensitive) == 0; }
    // RevenueID, Description, Quantity and Amount are all there.
    bool isComplete() const;
};

// The discount of the window: applied once "&Save" of the discount frame took a type and a rate.
struct Discount {
    bool applied = false;
    QString type;
    db::Money ratePercent = db::Money::fromInt(20);
};

struct PricedLine {
    db::Money unitPrice;         // shown: marked up, or as typed
    db::Money gross;             // quantity × unit price (or the typed amount)
    db::Money discount;
    db::Money amount;            // gross − discount
    MarkUpCondition condition = MarkUpCondition::None;
    bool complete = false;
};

// Prices one line in a pass. A typed amount stands as typed (no mark-up, no discount); a doctor's
// fee is never marked up; every other line is marked up once from its base (or typed) unit price.
PricedLine priceLine(const ChargeLine &line, const PricingContext &context, const Discount &discount);

struct GridTotals {
    db::Money gross;
    db::Money discount;
    db::Money total;   // Σ amount of the complete lines
};

struct PricedGrid {
    QList<PricedLine> lines;
    GridTotals totals;
};

PricedGrid priceGrid(const QList<ChargeLine> &lines, const PricingContext &context, const Discount &discount);

// The first complete line of a veterans' visit without a veterans' rate, or -1. The save refuses
// the charge while there is one, whatever its row.
int firstLineWithoutVaRate(const QList<ChargeLine> &lines);

// Why a save must refuse the priced grid, or "" when it may go on: no complete line; a line of a
// veterans' visit without a veterans' rate (whatever its row); a complete line whose amount is not
// above zero.
QString saveRefusal(const QList<ChargeLine> &lines, const PricedGrid &priced);

// Loyalty points earned by one amount: points = whole part of (amount + remainder) / value;
// the new remainder = round(amount + remainder) mod value. A value of 0 earns nothing and keeps
// the remainder.
struct CardPoints {
    qint64 points = 0;
    db::Money remainder;
};
CardPoints cardPoints(db::Money amount, db::Money remainder, db::Money pointsValue);

} // namespace charges
