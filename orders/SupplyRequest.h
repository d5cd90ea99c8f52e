#pragma once

// Medicine and supply requests of a visit ("Pharmacy Request Entry", "Central Supply Request
// Entry"): the item look-ups (by code, by name, generics, dosages, stock on hand), the lines as
// the nurse edits them, and the save of the complete lines into the nurse log book.
//
// The line model knows nothing of widgets: the windows pass what was typed into a cell and show
// what the model holds. The amount of a line is always its quantity times its unit price,
// whatever order the cells are edited in.

#include "clinical/ClinicalVisit.h"
#include "components/DrugComponents.h"
#include "db/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace db { class Connection; }

namespace orders {

using clinical::Message;

enum class SupplyKind { Pharmacy, CentralSupply };

// What differs between the two windows.
struct SupplySettings {
    SupplyKind kind = SupplyKind::Pharmacy;
    QString caption;             // "Pharmacy Request Entry"
    QString department;          // "PH" / "CS": the log book's department
    QString location;            // the stock location: "20" / "21"
    QString duplicateMessage;    // "Can't Request the Same Medicine!"
    QString logBookFlag;         // "Y" / "N"
    QList<int> maxLengths;       // columns 1 to 6
    bool pharmacy() const { return kind == SupplyKind::Pharmacy; }
};
SupplySettings supplySettings(SupplyKind kind);

// The grid's columns.
namespace columns {
constexpr int Number = 0, Code = 1, Description = 2, Dosage = 3, Quantity = 4, Amount = 5, Remarks = 6, Generic = 7;
}

// ---- Look-ups ----------------------------------------------------------------------------------

// An item of the stock master with its stock at the window's location, and a generic name
// (components/DrugComponents.h holds their statements).
using StockItem = components::DrugRow;
using GenericItem = components::GenericRow;

struct Dosage {
    QString code, text;
    int frequency = 0;
};

// The reads of the request windows, on the shared connection. Every value is bound. Throws
// db::DbError.
class SupplyCatalog {
public:
    SupplyCatalog(db::Connection &connection, const SupplySettings &settings)
        : connection_(connection), settings_(settings) {}

    // The item of that code of the window's department (medicines or supplies), active or not,
    // with its stock on hand at the window's location (shown; checked only with AllowZeroOnHand).
    std::optional<StockItem> findItem(const QString &code);
    // The pick list by name: the department's active items whose name, generic name or code
    // begins with `text`, by name, at most `limit`.
    QList<StockItem> searchItems(const QString &text, int limit = 200);
    // An active generic of that code, with its classification's name.
    std::optional<GenericItem> findGeneric(const QString &code);
    // Active dosages whose code is `text`, or whose code or text begins with it.
    QList<Dosage> searchDosages(const QString &text, int limit = 200);
    // The veterans' rate of an item for an account; nullopt when the account is not a veterans'
    // account, 0 when it has no rate for the item.
    std::optional<db::Money> veteranRate(const QString &accountNum, const QString &code);

private:
    db::Connection &connection_;
    SupplySettings settings_;
};

// ---- The lines ---------------------------------------------------------------------------------

struct SupplyLine {
    QString code;
    QString description;
    QString dosage;
    QString quantity;            // as accepted ("2", "1.5"); empty until entered
    db::Money unitPrice;
    bool priced = false;         // a unit price is known (looked up or typed)
    QString remarks;
    QString genericFlag = QStringLiteral("0");
    db::Money onHand;            // stock of the item at the location when it was looked up
    bool brandByGeneric = false; // a brand found while the hospital requests by generic

    bool isFree() const { return code == QLatin1String("00"); }
    bool isGeneric() const { return genericFlag == QLatin1String("1"); }
    bool isEmpty() const;
    // The amount cell: the unit price until a quantity is entered, then quantity × unit price.
    QString amountText() const;
    db::Money amount() const;
};

// How the window answers the look-ups that need the user.
struct SupplyChoosers {
    // Picks an item from the pick list by name; returns its code, empty when cancelled.
    std::function<QString(const QList<StockItem> &items, const QString &typed)> item;
    // Picks a dosage; returns its index, -1 when cancelled.
    std::function<int(const QList<Dosage> &dosages, const QString &typed)> dosage;
};

// The visit and the hospital switches a line's checks follow.
struct SupplyContext {
    bool allowZeroOnHand = false;   // refuse items without stock (AllowZeroOnHand)
    bool byGeneric = false;         // medicines are requested by generic (Bygeneric)
    QString accountNum;             // the visit's account, for the veterans' rate
};

// The visit's account and the hospital's switches (AllowZeroOnHand, Bygeneric). Throws
// db::DbError.
SupplyContext loadSupplyContext(db::Connection &connection, const QString &idNum);

// What Enter in a cell did.
struct CellResult {
    bool accepted = false;          // the cell took the value; the cursor moves on
    std::optional<Message> message; // shown to the user (a refusal, or a warning)
    bool stay = false;              // the cursor stays on the cell
};

class SupplyLines {
public:
    SupplyLines(const SupplySettings &settings, SupplyCatalog &catalog, SupplyContext context, SupplyChoosers choosers = {});

    const SupplySettings &settings() const { return settings_; }
    const QList<SupplyLine> &lines() const { return lines_; }
    int count() const { return int(lines_.size()); }
    const SupplyLine &line(int row) const { return lines_.at(row); }
    void setChoosers(SupplyChoosers choosers) { choosers_ = std::move(choosers); }

    // Enter in a cell of the line.
    CellResult enterCode(int row, const QString &typed);
    CellResult enterDescription(int row, const QString &typed);   // free items
    CellResult enterDosage(int row, const QString &typed);        // medicines
    CellResult enterQuantity(int row, const QString &typed);
    CellResult enterAmount(int row, const QString &typed);        // free items: the unit price
    CellResult enterRemarks(int row, const QString &typed);
    CellResult enter(int row, int column, const QString &typed);

    // The text a cell shows.
    QString cellText(int row, int column) const;
    // The stock shown for the line's item at the window's location ("On hand: 2400"); empty for
    // an empty, free or generic line.
    QString stockText(int row) const;
    // Whether the editor passes over the column on that line.
    bool skipped(int row, int column) const;
    // The next column the cursor goes to after `column` (Remarks is the last; -1 past it).
    int nextColumn(int row, int column) const;
    int previousColumn(int row, int column) const;

    // A line is complete when code, dosage (medicines), quantity and amount are filled.
    bool isComplete(int row) const;
    // After Enter: a new empty line is appended when this line is complete and the last line is
    // not an incomplete one. True when a line was added.
    bool appendLineAfter(int row);
    // F3 and "&Delete": the first (or only) line is emptied, any other removed.
    void removeLine(int row, bool keepFirst);
    // Lines with something typed that are not complete (they are not sent), 0-based.
    QList<int> incompleteLines() const;
    QList<SupplyLine> completeLines() const;
    db::Money total() const;

private:
    void clearItem(SupplyLine &l);
    bool stockShort(const SupplyLine &l, const db::Money &quantity) const;
    Message shortMessage(const SupplyLine &l) const;

    SupplySettings settings_;
    SupplyCatalog &catalog_;
    SupplyContext context_;
    SupplyChoosers choosers_;
    QList<SupplyLine> lines_;
};

// ---- Saving ------------------------------------------------------------------------------------

struct SupplyRequest {
    QString hospNum, idNum;
    QString doctorId;            // the visit's attending doctor
    QString stationCode;         // "OPD"
    QList<SupplyLine> lines;     // the complete lines, in grid order
};

struct SavedSupplyRequest {
    QStringList requestNums;     // one per line, in order
};

// Saves every line for the logged-in employee in one transaction: one nurse log-book row per
// line (STATION..Nurse_AppendNurseLogBook, 18 values, each bound; the request time is the
// server's) and the audit row. Throws db::DbError with nothing written.
SavedSupplyRequest saveSupplyRequest(db::Connection &connection, const SupplySettings &settings,
                                     const SupplyRequest &request);

// A stock figure as the station shows it: "12", "2.50".
QString stockText(const db::Money &onHand);

// The message of a failed save.
QString saveErrorText(const QString &description);

} // namespace orders
