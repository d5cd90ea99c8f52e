#pragma once

// Saving a visit's charges and cancelling a charged item. No widgets.
//
// A save is one transaction on the station's connection: the charge-slip number is drawn inside
// it, then every line goes to billing, the stock card or its department's request table, with
// the discount details, card points, the discount credit line, the unused package items, the
// remarks, the approval number and the audit row. Any failure rolls all of it back; the caller's
// grid is untouched, so the clerk can save again and each line is written once. The slip is
// printed after the commit.
//
// A cancel is one transaction too: its checks (already cancelled, with a result, nothing left)
// run inside it, so two stations or a double-click cancel an item once.

#include "charges/ChargeItems.h"
#include "charges/Pricing.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace db { class Connection; }

namespace charges {

// A save or cancel refused with a message for the clerk; nothing was written.
class ChargeRefused : public std::runtime_error {
public:
    ChargeRefused(const QString &message, const QString &title)
        : std::runtime_error(message.toStdString()), message_(message), title_(title) {}
    QString message() const { return message_; }
    QString title() const { return title_; }

private:
    QString message_;
    QString title_;
};

struct ChargeSaveRequest {
    QString hospNum;
    QString idNum;
    QString requestDept = QStringLiteral("OPD");   // the window's department code
    QString doctorId;                               // requesting doctor
    QString room = QStringLiteral("ER/OPD");
    QString remarks;
    std::optional<QString> approvalNum;             // stored when the hospital asks for it
    QString cardNumber;                             // the card presented, "" for none
    QString discountDescription;                    // the discount type's name
    QList<ChargeLine> lines;
    PricedGrid priced;                              // the grid's prices, as shown
    Discount discount;
    QList<PackageComponent> unusedPackageItems;
};

struct ChargeSaveResult {
    QString refNum;          // "C" + number + "V"
    int lines = 0;           // complete lines written
    db::Money total;         // what the slip charges: gross less discount
};

// "C123V" for counter value 123.
QString slipReference(qlonglong number);

// Why the request cannot be saved, or "" (checked before anything is written): no complete line,
// a zero, blank or negative amount on any complete line, a veterans' line without its rate, a
// requesting doctor that is not on file (unless the client lets it be empty), an approval number
// asked for and blank.
QString chargeSaveRefusal(db::Connection &connection, const ChargeSaveRequest &request);

// The posted-items check of the hospitals that ask for it: the first complete line whose
// department and item are not on file, or whose price is not the one the visit's rates give the
// item (a price the clerk typed on a variable-price item, a doctor's fee and a package-department
// line stand as entered; a line posted from an out-patient package must be listed in the package
// at its amount); -1 when every line passes. A database error fails the check (it throws).
int firstInvalidLine(db::Connection &connection, const ChargeVisit &visit, const QList<ChargeLine> &lines);

// Saves the request as one charge slip. Throws ChargeRefused (nothing written) or db::DbError
// (rolled back).
ChargeSaveResult saveCharges(db::Connection &connection, const ChargeSaveRequest &request);

// A charged item as the lists show it.
struct ChargedItem {
    QString hospNum;
    QString idNum;
    QString refNum;
    QString revenueId;
    QString itemId;
    QString locationId;      // a medicine or supply: its stock location
    QString packageId;
    db::Money quantity;
    db::Money amount;
};

// The reason the item cannot be cancelled ("You have already Cancelled this item!", "You can't
// cancel exam with result.", "Can't Cancel this Charges. The Total Amount is already Zero!"), or
// "" when it can. Reads only.
QString cancelRefusal(db::Connection &connection, const ChargedItem &item);

// Cancels what is left of the item with one negative row (billing, or the stock card for a
// medicine or supply), gives back its discount and card points, and audits it. Throws
// ChargeRefused when the checks refuse it (another station was first), db::DbError on failure.
void cancelCharge(db::Connection &connection, const ChargedItem &item, const QString &room = QStringLiteral("ER/OPD"));

// True when the slip has a discount credit line (a reprint then takes the discount layout).
bool slipDiscounted(db::Connection &connection, const QString &refNum, const QString &idNum);

} // namespace charges
