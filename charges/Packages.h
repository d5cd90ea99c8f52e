#pragma once

// Out-patient packages: the list of packages, a package's items with their selected/unused
// state, the stock check of "Accept ", and the lines the used items become in the charge grid.
// No widgets.
//
// An item's amount (Build_File..tbCoAdmPackage_Items.Amount) is the amount of the item's whole
// quantity: it is posted as the line amount exactly, with a unit amount of amount / quantity, and
// a save's check compares the line amount with it.

#include "charges/ChargeGrid.h"
#include "charges/ChargeItems.h"
#include "db/Money.h"

#include <QList>
#include <functional>
#include <QString>

namespace db { class Connection; }

namespace charges {

struct AdmPackage {
    QString code;
    QString description;
    db::Money gross;
};

// STATION..sp_Get_AdmPackages 10: the active out-patient packages. Throws db::DbError.
QList<AdmPackage> listPackages(db::Connection &connection);

struct PackageItem {
    QString code;          // exam or stock item code
    QString revenueId;
    QString description;
    QString locationId;    // a medicine or supply: its stock location
    QString specimenId;
    QString labSection;
    QString packageId;
    db::Money quantity;
    db::Money amount;      // for the whole quantity
    bool used = true;      // "1" selected, "2" unused

    // amount / quantity to the ten-thousandth, half away from zero; the amount itself when the
    // quantity is 0 (never a division by zero).
    db::Money unitAmount() const;
    bool stockItem() const { return !locationId.trimmed().isEmpty(); }
};

// STATION..sp_Get_ADMPackage_Items code: the items, every one selected. Throws db::DbError.
QList<PackageItem> packageItems(db::Connection &connection, const QString &packageId);

// What "Accept " decides: a refusal (nothing to post, no package state), or the used and unused
// items of the package.
struct PackageChoice {
    QString refusal;
    QString title;
    QString packageId;
    QList<PackageItem> used;
    QList<PackageItem> unused;
    bool accepted() const { return refusal.isEmpty() && !used.isEmpty(); }
};

// "Please select Package Items!" when every item is unused; with `allowZeroOnHand`, the first
// used stock item whose location holds less than its quantity gives "<Description> has <n>
// stock/s left. The system can't process the specified item." (each item checked on its own).
// Throws db::DbError.
PackageChoice acceptPackage(db::Connection &connection, const QString &packageId, const QList<PackageItem> &items,
                            bool allowZeroOnHand);

// The laboratory items of an accepted choice, with the hospital's specimen entry on: each takes the
// specimen `chooseSpecimen` gives for its exam (kept when it gives ""), and its laboratory section
// from Build_File..tbcoLabExam when the package names none. Throws db::DbError.
void completeLaboratoryItems(db::Connection &connection, QList<PackageItem> &used,
                             const std::function<QString(const QString &examId)> &chooseSpecimen);

// The charge line of a used item: its amount stands (no mark-up, no discount), the unit price
// shows amount / quantity, and it carries the package, specimen and laboratory section.
ChargeLine chargeLineOf(const PackageItem &item);
// The record of an unused item (STATION..sp_Save_PackageItems_Unused at the save).
PackageComponent unusedComponentOf(const PackageItem &item);

// Posts the used items into the grid: into the first row when it is the only row and blank,
// appended otherwise; one pricing pass at the end. Returns the rows posted.
int postIntoChargeGrid(ChargeGrid &grid, const QList<PackageItem> &used);

// The save's check of a line posted from a package: the package lists the item in that
// department for that quantity at that amount (for the whole quantity). Throws db::DbError.
bool packageItemListed(db::Connection &connection, const QString &packageId, const QString &revenueId,
                       const QString &itemId, db::Money quantity, db::Money amount);

} // namespace charges
