#pragma once

// What the charge grid looks up: the visit's rate sources, the departments, the items of a
// department (exam listings, other revenue, medicines and supplies, doctors) with their base
// price, the stock of a line's own item, the charges already entered, and the reading of what
// the clerk types. No widgets; every typed value reaches the server bound.

#include "charges/Pricing.h"
#include "components/Components.h"

#include <QList>
#include <QString>

#include <optional>

namespace db { class Connection; }

namespace charges {

// The switches of the hospital that decide the visit's rate sources.
struct RateSwitches {
    bool isAllowVeldana = false;
    bool isAllowSpecializedCompanyRate = false;
    bool isAllowSocializeHMORate = false;
};

// The visit a charge window was opened for, read once when it opens and kept.
struct ChargeVisit {
    QString hospNum;
    QString idNum;
    QString accountNum;
    QString rateClass = QStringLiteral("A");   // "A", or "H"/"SA" for an HMO account
    bool veldana = false;                      // priced at the Veldana rate (RateF)
    bool specializedCompany = false;           // agreed company rates replace non-zero prices
    bool veteran = false;                      // priced at the veterans' rates
    bool found = false;

    // Throws db::DbError.
    static ChargeVisit load(db::Connection &connection, const QString &hospNum, const QString &idNum,
                            const RateSwitches &switches);
};

struct Department {
    QString code;
    QString name;
    QString locationId;
    bool searchInventory = false;   // medicines and supplies: items from the stock master
};

// The active out-patient department of that code; nullopt when it does not exist or is not
// active ("Department Code Not Exist!!!").
std::optional<Department> findDepartment(db::Connection &connection, const QString &code);

// True for the departments whose items are medicines and supplies.
bool isStockDepartment(const Department &department);
// The stock location of a medicine or supply department ("20" pharmacy, "21" central supply).
QString stockLocation(const Department &department);

// One candidate of a look-up: its code, description and the line it gives (priced, not yet
// quantified).
struct ItemChoice {
    QString code;
    QString description;
    ChargeLine line;
    std::optional<db::Money> sellingPriceIn;   // medicines and supplies
};

// Looks the typed code up in the department: for a medicine or supply department the stock
// master, for "MD" the doctors, for any other the other-revenue listing of the department first
// and then the department's exam listing. `exact`: the code itself (at most one choice);
// otherwise the items whose code or description begins with the text (the pick list).
// Each choice is priced by the visit's rate sources.
class ItemLookup {
public:
    ItemLookup(db::Connection &connection, const ChargeVisit &visit) : connection_(connection), visit_(visit) {}

    QList<ItemChoice> find(const Department &department, const QString &text, bool exact, int limit = 200);

    // The base price of a service item found in a listing record (class rate, then Veldana,
    // specialised company and veterans' rates) and the facts of its mark-up.
    void priceService(ChargeLine &line, const components::Record &record);

private:
    db::Connection &connection_;
    const ChargeVisit &visit_;
};

// Stock on hand of the item at the location (0 when it has no stock row).
db::Money stockOnHand(db::Connection &connection, const QString &itemId, const QString &locationId);

// The charges already entered for the visit (STATION..Opd_List_AllCharges).
struct EnteredCharge {
    QString revenueId, itemId, description, refNum, packageId, locationId;
    db::Money quantity, amount;
};
QList<EnteredCharge> enteredCharges(db::Connection &connection, const QString &hospNum, const QString &idNum);

// What the clerk typed, read strictly: nullopt and a message when it is not acceptable.
struct Reading {
    std::optional<db::Money> value;
    QString message;
};
// A quantity: a number above zero with at most two decimals.
Reading readQuantity(const QString &text);
// A unit price or an amount: a number, zero or above, with at most two decimals.
Reading readPrice(const QString &text);
// A code: at most `maxLength` characters; empty message when acceptable.
QString checkCode(const QString &text, int maxLength);

} // namespace charges

namespace charges {

// The discount types (credit revenue codes of the discount group).
struct DiscountType {
    QString code;
    QString description;
};
// The active revenue code of that code (the "..." check); nullopt when none.
std::optional<DiscountType> findDiscountType(db::Connection &connection, const QString &code);
// The active discount types, by description.
QList<DiscountType> discountTypes(db::Connection &connection);

} // namespace charges

namespace charges {
// The active out-patient departments ("CHARGING CODES"), by name.
QList<Department> activeDepartments(db::Connection &connection);
}

namespace charges {

// A stock component of a package charged as one line of a package department: issued from stock
// with the package.
struct PackageComponent {
    QString revenueId, summaryCode, itemId, locationId, packageId;
    db::Money quantity, amount;
};
// The components with a stock location of the package `packageId` when `revenueId` is a package
// department (tbCoRevenueCode.Ispackage); none for any other department.
QList<PackageComponent> packageStockComponents(db::Connection &connection, const QString &revenueId,
                                               const QString &packageId);

} // namespace charges

namespace charges {

// A professional fee of a doctor (tbCoDoctorBill, active rows), by description.
struct DoctorFee {
    QString description;
    db::Money amount;
};
QList<DoctorFee> doctorFees(db::Connection &connection, const QString &doctorId);

} // namespace charges
