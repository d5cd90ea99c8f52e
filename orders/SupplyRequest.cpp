/*
 * Holds the request windows' item look-ups, the editable line model and the save into the nurse
 * log book. supplySettings fixes the department, stock location and texts for each kind.
 * SupplyCatalog runs the reads for the window's location and department. SupplyLines keeps the
 * lines and checks each cell's typed value through the catalog, the visit's SupplyContext and the
 * window's choosers, returning a CellResult that says whether the cursor moves on. The window
 * sends the complete lines to saveSupplyRequest, which writes them and one audit row in a single
 * transaction.
 */
#include "orders/SupplyRequest.h"

#include "charges/ChargeItems.h"
#include "components/LookupComponent.h"
#include "core/Audit.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QVariantMap>

namespace orders {

using db::Money;

namespace {

// The title defaults to "Message". Stock warnings pass "Notification" instead.
Message message(const QString &text, core::MsgIcon icon, const QString &title = QStringLiteral("Message"))
{
    return Message{text, title, icon};
}

} // namespace

// A stock figure as the messages show it: "12", "2.50".
QString stockText(const Money &m)
{
    // A whole number of units prints without decimals. Any fraction prints with two decimals.
    return m.units() % Money::Scale == 0 ? QString::number(m.units() / Money::Scale) : m.toString(2);
}


SupplySettings supplySettings(SupplyKind kind)
{
    SupplySettings s;
    s.kind = kind;
    if (kind == SupplyKind::Pharmacy) {
        s.caption = QStringLiteral("Pharmacy Request Entry");
        s.department = QStringLiteral("PH");
        s.location = QStringLiteral("20");
        s.duplicateMessage = QStringLiteral("Can't Request the Same Medicine!");
        s.logBookFlag = QStringLiteral("Y");
        // The amount of a free item is typed: ten characters ("1500.00"), not three.
        s.maxLengths = {10, 35, 8, 3, 10, 30};
    } else {
        s.caption = QStringLiteral("Central Supply Request Entry");
        s.department = QStringLiteral("CS");
        s.location = QStringLiteral("21");
        s.duplicateMessage = QStringLiteral("Can't Request the Same Supply!");
        s.logBookFlag = QStringLiteral("N");
        // The supply codes of the stock master are longer than four characters (CS0001): the
        // code column takes ten, as the pharmacy's does.
        s.maxLengths = {10, 35, 8, 3, 10, 30};
    }
    return s;
}

// ---- Look-ups ----------------------------------------------------------------------------------

std::optional<StockItem> SupplyCatalog::findItem(const QString &code)
{
    return components::findDrug(connection_, code, settings_.location, settings_.department);
}

QList<StockItem> SupplyCatalog::searchItems(const QString &text, int limit)
{
    return components::searchDrugs(connection_, text, settings_.location, settings_.department, limit);
}

std::optional<GenericItem> SupplyCatalog::findGeneric(const QString &code)
{
    return components::findGeneric(connection_, code);
}

QList<Dosage> SupplyCatalog::searchDosages(const QString &text, int limit)
{
    QList<Dosage> out;
    // Each listing row becomes a Dosage. A Frequency that is not an integer reads as 0 through
    // QString::toInt, which later leaves the quantity empty.
    for (const components::Record &r : components::searchListing(connection_, components::listings::Dosage, text, limit))
        out << Dosage{r.text(QStringLiteral("ResultCode")), r.text(QStringLiteral("Dosage")),
                      r.text(QStringLiteral("Frequency")).toInt()};
    return out;
}

std::optional<Money> SupplyCatalog::veteranRate(const QString &accountNum, const QString &code)
{
    const QString account = accountNum.trimmed();
    // The rate is asked for only after the account check procedure returns a row. A blank account
    // or no row gives nullopt. A missing rate row gives zero, which enterCode replaces with the
    // out price.
    if (account.isEmpty()
        || connection_.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_CheckVAAccount"), {account}).eof())
        return std::nullopt;
    db::Recordset r = connection_.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_GetVARate"),
                                                {account, settings_.department, code.trimmed(), settings_.location});
    return r.eof() ? Money() : r.field(QStringLiteral("VARate")).toMoney();
}

SupplyContext loadSupplyContext(db::Connection &connection, const QString &idNum)
{
    SupplyContext c;
    c.allowZeroOnHand = core::hospitalSettings().AllowZeroOnHand;
    c.byGeneric = core::hospitalSettings().Bygeneric;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT isnull(AccountNum, '') AS AccountNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
        {idNum.trimmed()});
    // A visit without an outpatient row keeps an empty account, so no veterans' rate applies.
    if (!rs.eof())
        c.accountNum = rs.field(0).toString().trimmed();
    return c;
}

// ---- Lines -------------------------------------------------------------------------------------

bool SupplyLine::isEmpty() const
{
    return code.isEmpty() && description.isEmpty() && dosage.isEmpty() && quantity.isEmpty() && !priced
           && remarks.isEmpty();
}

Money SupplyLine::amount() const
{
    // Before a quantity is typed, the amount is the unit price alone: 12.50 with quantity "2"
    // gives 25.00, and with no quantity gives 12.50.
    if (quantity.isEmpty())
        return unitPrice;
    return unitPrice.times(Money::fromText(quantity).toDouble());
}

QString SupplyLine::amountText() const
{
    if (!priced)
        return {};
    return amount().toString(2);
}

SupplyLines::SupplyLines(const SupplySettings &settings, SupplyCatalog &catalog, SupplyContext context,
                         SupplyChoosers choosers)
    : settings_(settings), catalog_(catalog), context_(std::move(context)), choosers_(std::move(choosers))
{
    lines_.append(SupplyLine());
}

void SupplyLines::clearItem(SupplyLine &l)
{
    // Remarks survive a new item on the line, and every other field goes back to its default.
    const QString remarks = l.remarks;
    l = SupplyLine();
    l.remarks = remarks;
}

bool SupplyLines::stockShort(const SupplyLine &l, const Money &quantity) const
{
    // Only listed brand items are checked, and only while the allowZeroOnHand switch is set: a
    // quantity of 3 with 2 on hand is short.
    return context_.allowZeroOnHand && !l.isFree() && !l.isGeneric() && quantity > l.onHand;
}

Message SupplyLines::shortMessage(const SupplyLine &l) const
{
    return message(QStringLiteral("There is no enough stock left for ") + l.description
                       + QStringLiteral(". Remaining stock is ") + orders::stockText(l.onHand)
                       + QStringLiteral(". The system can't process the specified item."),
                   core::MsgIcon::Critical, QStringLiteral("Notification"));
}

CellResult SupplyLines::enterCode(int row, const QString &typed)
{
    CellResult r;
    // stay starts true, so every early return keeps the cursor on the code cell.
    r.stay = true;
    if (row < 0 || row >= lines_.size())
        return r;
    SupplyLine &l = lines_[row];
    const QString text = typed.trimmed().toUpper();
    if (text.isEmpty())
        return r;
    // "00" makes the line a free item whose description, quantity and amount are typed by hand.
    if (text == QLatin1String("00")) {
        clearItem(l);
        l.code = text;
        r.accepted = true;
        r.stay = false;
        return r;
    }

    // A number is a code; other text is a code when an item has it, else the start of a name.
    QString code;
    bool picked = false;
    bool numeric = false;
    const double value = text.toDouble(&numeric);
    std::optional<StockItem> item;
    // A positive number is taken as a code without a look-up here. "0", negatives and other text
    // are first tried as codes.
    if (!(numeric && value > 0))
        item = catalog_.findItem(text);
    if ((numeric && value > 0) || item) {
        code = text;
    } else {
        // Text that is neither a positive number nor an item's code searches by name. The
        // chooser's code, or an empty code when there is no chooser or the pick is cancelled,
        // decides the line.
        const QList<StockItem> items = catalog_.searchItems(text);
        if (items.isEmpty()) {
            r.message = message(QStringLiteral("Code Not Exists!"), core::MsgIcon::Warning);
            return r;
        }
        code = choosers_.item ? choosers_.item(items, text) : QString();
        if (code.trimmed().isEmpty())
            return r;
        code = code.trimmed();
        picked = true;
    }

    // Requested by generic: a generic line is priced 0 and checked no further.
    if (settings_.pharmacy() && context_.byGeneric) {
        // When medicines are requested by generic, a code that names a generic makes a generic
        // line: its description is "name(classification)", its price is zero, and stock, activity
        // and duplicates are not checked.
        if (const std::optional<GenericItem> g = catalog_.findGeneric(code)) {
            clearItem(l);
            l.code = g->code;
            l.description = g->name + QLatin1Char('(') + g->classification + QLatin1Char(')');
            l.unitPrice = Money();
            l.priced = true;
            l.genericFlag = QStringLiteral("1");
            r.accepted = true;
            r.stay = false;
            return r;
        }
    }

    // Looks the item up again when it came from a pick list or a typed number, so the checks below
    // always use the row of the final code.
    if (!item || item->code.compare(code, Qt::CaseInsensitive) != 0)
        item = catalog_.findItem(code);
    if (!item) {
        r.message = message(QStringLiteral("Code Not Exists!"), core::MsgIcon::Warning);
        return r;
    }
    if (item->inactive) {
        r.message = message(QStringLiteral("Record is inactive...please reenter..."), core::MsgIcon::Warning);
        return r;
    }
    const Money onHand = item->onHand;
    // With the switch set, an item with nothing on hand clears the line's earlier item as well as
    // refusing the new one.
    if (context_.allowZeroOnHand) {
        if (onHand <= Money()) {
            clearItem(l);
            r.message = message(item->name + QStringLiteral(" has no stocks left. The system can't process the specified item."),
                                core::MsgIcon::Information);
            return r;
        }
    }
    // Another line with the same item code refuses this one. The row being edited may keep its own
    // code.
    for (int i = 0; i < lines_.size(); ++i) {
        if (i != row && lines_.at(i).code.compare(item->code, Qt::CaseInsensitive) == 0) {
            r.message = message(settings_.duplicateMessage, core::MsgIcon::Warning);
            return r;
        }
    }

    clearItem(l);
    l.code = item->code;
    l.description = item->name;
    l.onHand = onHand;
    // Pharmacy lines take priceIn and central supply lines take priceOut.
    l.unitPrice = settings_.pharmacy() ? item->priceIn : item->priceOut;
    l.priced = true;
    l.genericFlag = QStringLiteral("0");
    // By generic, a brand line starts with dosage "PRN" and quantity 1. Both are cleared again
    // when one unit is already more than the stock on hand.
    if (settings_.pharmacy() && context_.byGeneric) {
        l.brandByGeneric = true;
        l.dosage = QStringLiteral("PRN");
        l.quantity = QStringLiteral("1");
        if (stockShort(l, Money::fromInt(1))) {
            l.dosage.clear();
            l.quantity.clear();
        }
    }
    // The veterans' rate applies to items picked by name, and to every central supply item. A zero
    // rate falls back to priceOut, and no rate keeps the price set above.
    if (picked || !settings_.pharmacy()) {
        if (const std::optional<Money> va = catalog_.veteranRate(context_.accountNum, l.code))
            l.unitPrice = va->isZero() ? item->priceOut : *va;
    }
    r.accepted = true;
    r.stay = false;
    return r;
}

CellResult SupplyLines::enterDescription(int row, const QString &typed)
{
    CellResult r;
    if (row < 0 || row >= lines_.size())
        return r;
    lines_[row].description = typed.trimmed();
    r.accepted = true;
    return r;
}

CellResult SupplyLines::enterDosage(int row, const QString &typed)
{
    CellResult r;
    r.stay = true;
    if (row < 0 || row >= lines_.size())
        return r;
    SupplyLine &l = lines_[row];
    const QString text = typed.trimmed().toUpper();
    if (text.isEmpty())
        return r;
    const QList<Dosage> found = catalog_.searchDosages(text);
    int index = -1;
    // An exact code match wins, and with several matches the last one is used. Otherwise a single
    // result is taken and several go to the chooser.
    for (int i = 0; i < found.size(); ++i)
        if (found.at(i).code.compare(text, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0 && !found.isEmpty())
        index = found.size() == 1 ? 0 : (choosers_.dosage ? choosers_.dosage(found, text) : -1);
    if (found.isEmpty()) {
        r.message = message(QStringLiteral("Dosage Code Does not Exist !"), core::MsgIcon::Warning);
        return r;
    }
    if (index < 0 || index >= found.size())
        return r;
    const Dosage &d = found.at(index);
    // The dosage's frequency becomes the quantity and is stock-checked as one: frequency 3 with 2
    // on hand is refused. A frequency of 0 leaves the quantity empty.
    const Money quantity = Money::fromInt(d.frequency);
    if (stockShort(l, quantity)) {
        l.dosage.clear();
        l.quantity.clear();
        r.message = shortMessage(l);
        return r;
    }
    l.dosage = d.code;
    l.quantity = d.frequency > 0 ? QString::number(d.frequency) : QString();
    r.accepted = true;
    r.stay = false;
    return r;
}

CellResult SupplyLines::enterQuantity(int row, const QString &typed)
{
    CellResult r;
    r.stay = true;
    if (row < 0 || row >= lines_.size())
        return r;
    SupplyLine &l = lines_[row];
    const charges::Reading q = charges::readQuantity(typed);
    if (!q.value) {
        // The refusal text depends on the input. "-2" parses to a value not above zero and gets
        // the "greater than zero" text, while "abc" does not parse, counts as 1 and gets the
        // "number" text.
        const bool notAbove = q.message.contains(QLatin1String("greater than"), Qt::CaseInsensitive)
                              || Money::parse(typed.trimmed()).value_or(Money::fromInt(1)) <= Money();
        r.message = message(notAbove ? QStringLiteral("Quantity should be greater than zero!")
                                     : QStringLiteral("Quantity should be a number!"),
                            core::MsgIcon::Warning);
        return r;
    }
    if (stockShort(l, *q.value)) {
        // A short pharmacy line also loses its dosage, because the dosage had set the quantity.
        if (settings_.pharmacy())
            l.dosage.clear();
        l.quantity.clear();
        r.message = shortMessage(l);
        return r;
    }
    // The amount is worked out from the unit price each time: entering a quantity again never
    // multiplies an amount that was already multiplied.
    l.quantity = orders::stockText(*q.value);
    r.accepted = true;
    r.stay = false;
    return r;
}

CellResult SupplyLines::enterAmount(int row, const QString &typed)
{
    CellResult r;
    r.stay = true;
    if (row < 0 || row >= lines_.size())
        return r;
    SupplyLine &l = lines_[row];
    if (!l.isFree()) {
        r.accepted = true;    // the price of a listed item is not typed
        r.stay = false;
        return r;
    }
    // Only a free item's typed amount is read, and it becomes the unit price that amount()
    // multiplies by the quantity.
    const charges::Reading p = charges::readPrice(typed);
    if (!p.value) {
        r.message = message(p.message.isEmpty() ? QStringLiteral("The amount must be a number.") : p.message,
                            core::MsgIcon::Warning);
        return r;
    }
    l.unitPrice = *p.value;
    l.priced = true;
    r.accepted = true;
    r.stay = false;
    return r;
}

CellResult SupplyLines::enterRemarks(int row, const QString &typed)
{
    CellResult r;
    if (row < 0 || row >= lines_.size())
        return r;
    lines_[row].remarks = typed.trimmed();
    r.accepted = true;
    return r;
}

CellResult SupplyLines::enter(int row, int column, const QString &typed)
{
    switch (column) {
    case columns::Code: return enterCode(row, typed);
    case columns::Description: return enterDescription(row, typed);
    case columns::Dosage: return enterDosage(row, typed);
    case columns::Quantity: return enterQuantity(row, typed);
    case columns::Amount: return enterAmount(row, typed);
    case columns::Remarks: return enterRemarks(row, typed);
    // Other columns return a default result: not accepted, no message, and the cursor not held.
    default: return {};
    }
}

QString SupplyLines::cellText(int row, int column) const
{
    if (row < 0 || row >= lines_.size())
        return {};
    const SupplyLine &l = lines_.at(row);
    switch (column) {
    case columns::Number: return QString::number(row + 1);
    case columns::Code: return l.code;
    case columns::Description: return l.description;
    case columns::Dosage: return l.dosage;
    case columns::Quantity: return l.quantity;
    case columns::Amount: return l.amountText();
    case columns::Remarks: return l.remarks;
    // The generic flag is shown only in the pharmacy window.
    case columns::Generic: return settings_.pharmacy() ? l.genericFlag : QString();
    default: return {};
    }
}

QString SupplyLines::stockText(int row) const
{
    if (row < 0 || row >= lines_.size())
        return {};
    const SupplyLine &l = lines_.at(row);
    if (l.code.isEmpty() || l.isFree() || l.isGeneric())
        return {};
    return QStringLiteral("On hand: ") + orders::stockText(l.onHand);
}

bool SupplyLines::skipped(int row, int column) const
{
    // The number column and anything past Remarks, including Generic, are never edited. On a free
    // line every column from Code to Remarks is open.
    if (column <= columns::Number || column > columns::Remarks)
        return true;
    if (row < 0 || row >= lines_.size())
        return false;
    const SupplyLine &l = lines_.at(row);
    if (l.isFree())
        return false;
    // Pharmacy skips Amount, and skips Description once a code is set. Central supply always skips
    // Description, Dosage and Amount.
    if (settings_.pharmacy())
        return column == columns::Amount || (column == columns::Description && !l.code.isEmpty());
    return column == columns::Description || column == columns::Dosage || column == columns::Amount;
}

int SupplyLines::nextColumn(int row, int column) const
{
    for (int c = column + 1; c <= columns::Remarks; ++c)
        if (!skipped(row, c))
            return c;
    return -1;
}

int SupplyLines::previousColumn(int row, int column) const
{
    for (int c = column - 1; c >= columns::Code; --c)
        if (!skipped(row, c))
            return c;
    // Falls back to Code, which skipped never passes over, when nothing editable lies to the left.
    return columns::Code;
}

bool SupplyLines::isComplete(int row) const
{
    if (row < 0 || row >= lines_.size())
        return false;
    const SupplyLine &l = lines_.at(row);
    // A free line also needs a description, and a pharmacy line a dosage. Central supply does not
    // check the dosage.
    if (l.code.isEmpty() || l.quantity.isEmpty() || !l.priced)
        return false;
    if (l.isFree() && l.description.isEmpty())
        return false;
    return !settings_.pharmacy() || !l.dosage.isEmpty();
}

bool SupplyLines::appendLineAfter(int row)
{
    if (!isComplete(row))
        return false;
    const int last = int(lines_.size()) - 1;
    // With 3 lines, a complete row 0 and an empty last row 2, nothing is appended, so empty lines
    // do not pile up at the end.
    if (last != row && !isComplete(last))
        return false;
    lines_.append(SupplyLine());
    return true;
}

void SupplyLines::removeLine(int row, bool keepFirst)
{
    if (row < 0 || row >= lines_.size())
        return;
    // The only line, or row 0 when keepFirst is set, is reset instead of removed, so the grid
    // always has a line.
    if (lines_.size() == 1 || (keepFirst && row == 0)) {
        lines_[row] = SupplyLine();
        return;
    }
    lines_.removeAt(row);
}

QList<int> SupplyLines::incompleteLines() const
{
    QList<int> out;
    for (int i = 0; i < lines_.size(); ++i)
        if (!lines_.at(i).isEmpty() && !isComplete(i))
            out << i;
    return out;
}

QList<SupplyLine> SupplyLines::completeLines() const
{
    QList<SupplyLine> out;
    for (int i = 0; i < lines_.size(); ++i)
        if (isComplete(i))
            out << lines_.at(i);
    return out;
}

Money SupplyLines::total() const
{
    Money t;
    // Unpriced lines add nothing. A priced line without a quantity adds its unit price.
    for (const SupplyLine &l : lines_)
        if (l.priced)
            t += l.amount();
    return t;
}

// ---- Saving ------------------------------------------------------------------------------------

QString saveErrorText(const QString &description)
{
    return QStringLiteral("Error While Saving Pharmacy Requests  ") + description;
}

SavedSupplyRequest saveSupplyRequest(db::Connection &connection, const SupplySettings &settings,
                                     const SupplyRequest &request)
{
    const QString user = core::session().EmployeeCode.trimmed();
    const QString hospNum = request.hospNum.trimmed();
    const QString idNum = request.idNum.trimmed();
    // A blank station code is saved as "OPD".
    const QString station = request.stationCode.trimmed().isEmpty() ? QStringLiteral("OPD") : request.stationCode.trimmed();
    SavedSupplyRequest saved;

    db::Transaction transaction(connection);
    // The request time is the server's (the procedure stamps each row with it as well).
    const QDateTime now = connection.openRecordset(QStringLiteral("SELECT getdate()")).field(0).toDateTime();
    QStringList items;
    for (const SupplyLine &l : request.lines) {
        const QVariantList values{hospNum, idNum, QStringLiteral("O"), l.code.trimmed(), l.amount().toString(2),
                                  l.quantity.trimmed(), l.dosage.trimmed(), QStringLiteral(" "), now,
                                  settings.department, request.doctorId.trimmed(), QStringLiteral(" "), user, l.remarks,
                                  l.description, station, settings.logBookFlag,
                                  settings.pharmacy() ? l.genericFlag.trimmed() : QStringLiteral("0")};
        db::Recordset r = connection.callProcedure(QStringLiteral("STATION..Nurse_AppendNurseLogBook"), values);
        // A procedure call that returns no row leaves an empty request number in that line's
        // place, so the numbers stay in step with the lines.
        saved.requestNums.append(r.eof() ? QString() : r.field(0).toString());
        // The audit lists each line as "code quantity", joined by ", ", with the request numbers
        // in the same order.
        items.append(l.code.trimmed() + QLatin1Char(' ') + l.quantity.trimmed());
    }
    const QVariantMap after{{QStringLiteral("Department"), settings.department},
                            {QStringLiteral("Items"), items.join(QStringLiteral(", "))},
                            {QStringLiteral("RequestNum"), saved.requestNums.join(QStringLiteral(", "))}};
    core::audit(connection,
                settings.pharmacy() ? QStringLiteral("Pharmacy requests sent") : QStringLiteral("Central supply requests sent"),
                QStringLiteral("Station..tbNurseLogBook"), saved.requestNums.value(0), {}, after, {hospNum, idNum});
    // The commit comes only after every log-book row and the audit row are written.
    transaction.commit();
    return saved;
}

} // namespace orders
