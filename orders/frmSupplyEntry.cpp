/*
 * Runs the modal request-entry dialog for one visit, shared by the pharmacy and central-supply
 * variants, which differ only through the SupplySettings chosen by kind and the object name. The
 * constructor builds a SupplyCatalog and a SupplyLines model from the settings and the visit's
 * account context. It then connects the ItemEntryGrid's signals to enterCell, deleteLineKey and
 * showStock. Every edit goes to SupplyLines first and is followed by refresh, which rebuilds the
 * whole grid, the total and the stock label from the model. save gathers the complete lines into
 * one SupplyRequest and closes the dialog only when saveSupplyRequest returns without throwing.
 */
#include "orders/frmSupplyEntry.h"

#include "components/LookupComponent.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "orders/ItemEntryGridUi.h"
#include "shell/SharedProcedures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orders {

// Builds one lookup row per item in the same order as items, so the index the lookup list returns
// maps straight back into items. The price column shows priceIn for pharmacy and priceOut
// otherwise, to two decimals.
QString chooseStockItem(const QList<StockItem> &items, const QString &typed, bool pharmacy, QWidget *parent)
{
    (void)parent;
    QList<components::Record> rows;
    for (const StockItem &i : items) {
        components::Record r;
        r.set(QStringLiteral("Code"), i.code);
        r.set(QStringLiteral("Name"), i.name);
        r.set(QStringLiteral("Generic"), i.genericName);
        r.set(QStringLiteral("Price"), (pharmacy ? i.priceIn : i.priceOut).toString(2));
        r.set(QStringLiteral("OnHand"), stockText(i.onHand));
        rows << r;
    }
    // The first list gives the record keys and the second the captions shown for them. typed is
    // passed on as the text already entered, and the window title follows the kind.
    const int index = components::showLookupList(rows, {"Code", "Name", "Generic", "Price", "OnHand"},
                                                 {"Code", "Item Description", "Generic Name", "Price", "On Hand"}, typed,
                                                 pharmacy ? QStringLiteral("Medicines") : QStringLiteral("Supplies"));
    // A negative index or one past the end yields an empty code; with 3 items, an index of 3 or -1
    // gives "".
    return index < 0 || index >= items.size() ? QString() : items.at(index).code;
}

// Returns the lookup list's index as it is, to be read against dosages in the same order. The
// Frequency field is shown under the caption Quantity.
int chooseDosage(const QList<Dosage> &dosages, const QString &typed, QWidget *parent)
{
    (void)parent;
    QList<components::Record> rows;
    for (const Dosage &d : dosages) {
        components::Record r;
        r.set(QStringLiteral("Code"), d.code);
        r.set(QStringLiteral("Dosage"), d.text);
        r.set(QStringLiteral("Frequency"), QString::number(d.frequency));
        rows << r;
    }
    return components::showLookupList(rows, {"Code", "Dosage", "Frequency"}, {"Code", "Dosage", "Quantity"}, typed,
                                      QStringLiteral("Dosages"));
}

frmSupplyEntry::frmSupplyEntry(db::Connection &connection, SupplyKind kind, const SupplyVisit &visit, QWidget *parent)
    : QDialog(parent), connection_(connection), settings_(supplySettings(kind)), visit_(visit)
{
    setObjectName(kind == SupplyKind::Pharmacy ? QStringLiteral("frmPHEntry") : QStringLiteral("frmCSREntry"));
    setWindowTitle(settings_.caption);
    setModal(true);
    resize(900, 480);

    // The catalog is passed to SupplyLines by reference. catalog_ is declared before lines_, so
    // the model is destroyed before the catalog.
    catalog_ = std::make_unique<SupplyCatalog>(connection_, settings_);
    SupplyContext context;
    // A failed read of the visit's account is reported but does not stop the dialog; it carries on
    // with a default-constructed context.
    try {
        context = loadSupplyContext(connection_, visit_.idNum);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to read the visit's account."), e, this);
    }
    lines_ = std::make_unique<SupplyLines>(settings_, *catalog_, context);
    const bool pharmacy = settings_.pharmacy();
    // pharmacy is copied into the lambda, so the price column each pick list shows is fixed when
    // the dialog is built.
    setChoosers({[this, pharmacy](const QList<StockItem> &items, const QString &typed) {
                     return chooseStockItem(items, typed, pharmacy, this);
                 },
                 [this](const QList<Dosage> &dosages, const QString &typed) { return chooseDosage(dosages, typed, this); }});

    auto *layout = new QVBoxLayout(this);
    // Shows the name and then the admission number, or only the admission number when the name is
    // empty.
    auto *patient = new QLabel(visit_.patientName.isEmpty() ? visit_.idNum
                                                            : visit_.patientName + QStringLiteral("   ") + visit_.idNum,
                               this);
    patient->setObjectName(QStringLiteral("lblPatient"));
    layout->addWidget(patient);
    grid_ = new ItemEntryGrid(this);
    grid_->setFormat(pharmacy ? QStringLiteral("<# |<Code |<Item Description    |<Dosage |<Quantity|<Amount |<Remarks    |")
                              : QStringLiteral("<# |<Code |<Item Description    |<Dosage |<Quantity|<Amount |<Remarks "));
    const int widths[] = {30, 90, 300, 70, 70, 90, 200, 0};
    // For pharmacy the loop also sizes an eighth column, which the trailing separator in its
    // format provides, and gives it width 0.
    for (int c = 0; c < (pharmacy ? 8 : 7); ++c)
        grid_->setColumnWidth(c, widths[c]);
    // Grid columns 1 to 6 take their limits from maxLengths entries 0 to 5; a missing entry gives
    // 0 through QList::value.
    for (int c = 1; c <= 6; ++c)
        grid_->setMaxLength(c, settings_.maxLengths.value(c - 1));
    grid_->setNumeric(columns::Quantity);
    grid_->setNumeric(columns::Amount);
    grid_->setHelp(columns::Code, QStringLiteral("Type Item Code or first 4 letters of Item Name then Press <Enter>...."));
    grid_->setHelp(columns::Dosage, QStringLiteral("Type Dosage Code or first letters of Dosage Name then Press <Enter>...."));
    grid_->setHelp(columns::Quantity, QStringLiteral("Type Quantity to request then Press <Enter>...."));
    grid_->setHelp(columns::Remarks, QStringLiteral("Type Addition Remarks and then Press <Enter>...."));
    // The grid asks the model which cells to pass over, so the skip rules live in SupplyLines
    // alone.
    grid_->setSkipped([this](int row, int column) { return lines_->skipped(row, column); });
    layout->addWidget(grid_, 1);
    connect(grid_, &ItemEntryGrid::cellEntered, this, &frmSupplyEntry::enterCell);
    connect(grid_, &ItemEntryGrid::deleteLine, this, &frmSupplyEntry::deleteLineKey);
    connect(grid_, &ItemEntryGrid::currentCellChanged, this, &frmSupplyEntry::showStock);

    auto *bottom = new QHBoxLayout;
    lblTotal_ = new QLabel(this);
    lblTotal_->setObjectName(QStringLiteral("lblTotal"));
    bottom->addWidget(lblTotal_);
    lblStock_ = new QLabel(this);
    lblStock_->setObjectName(QStringLiteral("lblStock"));
    bottom->addSpacing(24);
    bottom->addWidget(lblStock_);
    bottom->addStretch(1);
    auto *cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdSave_ = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    auto *cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // autoDefault is off for each button so that Enter pressed in the grid is not taken as a
    // button click.
    for (QPushButton *b : {cmdDelete, cmdSave_, cmdCancel}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(cmdDelete, &QPushButton::clicked, this, &frmSupplyEntry::deleteLine);
    connect(cmdSave_, &QPushButton::clicked, this, &frmSupplyEntry::save);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSupplyEntry::cancel);

    // refresh runs before moveTo so the grid already has its rows when the cursor is placed on row
    // 0.
    refresh();
    grid_->moveTo(0, columns::Code);
}

frmSupplyEntry::~frmSupplyEntry() = default;

void frmSupplyEntry::setChoosers(SupplyChoosers choosers)
{
    lines_->setChoosers(std::move(choosers));
}

void frmSupplyEntry::refresh()
{
    QList<QStringList> rows;
    // Copies every model line into the grid, columns 0 through columns::Generic, replacing all
    // rows. The total and the stock line for the current row are then updated.
    for (int r = 0; r < lines_->count(); ++r) {
        QStringList cells;
        for (int c = 0; c <= columns::Generic; ++c)
            cells << lines_->cellText(r, c);
        rows << cells;
    }
    grid_->setRows(rows);
    lblTotal_->setText(QStringLiteral("Total Amount: ") + lines_->total().toDisplay(2));
    showStock();
}

void frmSupplyEntry::showStock()
{
    // Runs on every current-cell change and after every refresh, so the label follows the cursor.
    lblStock_->setText(lines_->stockText(grid_->currentRow()));
}

void frmSupplyEntry::showMessage(const Message &m)
{
    core::MsgBox(m.text, m.icon, m.title, core::MsgButtons::OK, this);
}

void frmSupplyEntry::enterCell(int row, int column, const QString &text)
{
    CellResult r;
    try {
        // The model decides whether the text is accepted and whether to show a message. A thrown
        // error returns before refresh, leaving the grid and cursor as they were; central-supply
        // errors get a prefix.
        r = lines_->enter(row, column, text);
    } catch (const std::exception &e) {
        core::showError(settings_.pharmacy() ? QString::fromUtf8(e.what())
                                             : QStringLiteral("Error While Selecting Supply  ") + QString::fromUtf8(e.what()),
                        e, this);
        return;
    }
    if (r.message)
        showMessage(*r.message);
    // Runs for accepted and rejected entries alike, before the grid is rebuilt.
    lines_->appendLineAfter(row);
    refresh();
    if (!r.accepted) {
        // A rejected quantity on a pharmacy line with no dosage sends the cursor back to Dosage,
        // unless Dosage is skipped for that row. Any other rejection stays on the same cell.
        grid_->moveTo(row, column == columns::Quantity && settings_.pharmacy() && lines_->line(row).dosage.isEmpty()
                               && !lines_->skipped(row, columns::Dosage)
                           ? columns::Dosage
                           : column);
        return;
    }
    // nextColumn gives the next cell on the row. A negative value, or leaving Remarks, moves to
    // Code of the next row, capped at the last line; with 3 lines, leaving row 2 stays on row 2.
    const int next = lines_->nextColumn(row, column);
    if (next < 0 || column == columns::Remarks)
        grid_->moveTo(qMin(row + 1, lines_->count() - 1), columns::Code);
    else
        grid_->moveTo(row, next);
}

void frmSupplyEntry::deleteLineKey(int row)
{
    // Removes without asking, unlike deleteLine, and passes true where the button passes false.
    // The cursor then goes to Code of the last line.
    lines_->removeLine(row, true);
    refresh();
    grid_->moveTo(lines_->count() - 1, columns::Code);
}

void frmSupplyEntry::deleteLine()
{
    const int row = grid_->currentRow();
    // Refuses a row outside the model, or a line with nothing entered, before asking for
    // confirmation.
    if (row < 0 || row >= lines_->count() || lines_->line(row).isEmpty()) {
        core::MsgBox(QStringLiteral("Row cannot be deleted because there are no entries yet."), core::MsgIcon::Information,
                     QStringLiteral("MESSAGE"), core::MsgButtons::OK, this);
        return;
    }
    if (core::MsgBox(QStringLiteral("Are you sure to delete the request?"), core::MsgIcon::Question, QStringLiteral("MESSAGE"),
                     core::MsgButtons::YesNo, this)
        != core::MsgAnswer::Yes)
        return;
    lines_->removeLine(row, false);
    refresh();
    // Keeps the cursor on the same row number, or on the new last line; deleting row 4 of 5 leaves
    // 4 lines and lands on row 3.
    grid_->moveTo(qMin(row, lines_->count() - 1), columns::Code);
}

bool frmSupplyEntry::save()
{
    // Nothing is sent unless at least one line is complete.
    const QList<SupplyLine> complete = lines_->completeLines();
    if (complete.isEmpty()) {
        core::MsgBox(QStringLiteral("There is no complete line to send."), core::MsgIcon::Information,
                     QStringLiteral("Message"), core::MsgButtons::OK, this);
        return false;
    }
    const QList<int> left = lines_->incompleteLines();
    if (!left.isEmpty()) {
        QStringList numbers;
        // Incomplete lines are listed 1-based, so indexes 0 and 2 show as "1, 3". The clerk must
        // agree before they are left behind.
        for (int i : left)
            numbers << QString::number(i + 1);
        if (core::MsgBox(QStringLiteral("Line(s) %1 are not complete and will not be sent. Send the complete lines?")
                             .arg(numbers.join(QStringLiteral(", "))),
                         core::MsgIcon::Question, QStringLiteral("Message"), core::MsgButtons::YesNo, this)
            != core::MsgAnswer::Yes)
            return false;
    }
    shell::RevalidateTransactionUser();
    SupplyRequest request;
    request.hospNum = visit_.hospNum;
    request.idNum = visit_.idNum;
    request.doctorId = visit_.doctorId;
    // The station comes from the session; every other field comes from the visit the dialog was
    // opened for.
    request.stationCode = core::session().StationCode;
    request.lines = complete;
    try {
        saveSupplyRequest(connection_, settings_, request);
    } catch (const std::exception &e) {
        // Nothing was written; the lines stay for a retry.
        core::showError(saveErrorText(QString::fromUtf8(e.what())), e, this);
        return false;
    }
    // saved_ is set before accept(), so a caller reading saved() after the dialog returns sees
    // true.
    saved_ = true;
    accept();
    return true;
}

void frmSupplyEntry::cancel()
{
    // Closes with reject only on OK; Cancel leaves the dialog and its lines as they were.
    if (core::MsgBox(QStringLiteral("Are you sure to close this form?"), core::MsgIcon::Question,
                     QStringLiteral("Clinora System"), core::MsgButtons::OKCancel, this)
        == core::MsgAnswer::OK)
        reject();
}

} // namespace orders
