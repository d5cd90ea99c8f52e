/*
 * Runs exam entry for one department as a grid over an ExamEntryLines model built on the caller's
 * orders and profile list. Each code typed in column 1 goes to the model's enterCode, with ask_
 * supplying the lookup list and the yes/no questions. An accepted exam may open the
 * request-details dialog, then gets a fresh blank line after it. The grid only displays: every
 * change goes through lines_ first, and refresh redraws all rows and the total after it.
 */
#include "clinical/frmRequest.h"

#include "clinical/frmRemarks.h"
#include "components/LookupComponent.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "orders/ItemEntryGridUi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinical {

namespace {

void showMessage(const Message &m, QWidget *parent)
{
    core::MsgBox(m.text, m.icon, m.title, core::MsgButtons::OK, parent);
}

} // namespace

frmRequest::frmRequest(db::Connection &connection, const QString &department, const QString &idNum,
                       const ExamPricing &pricing, QList<RequestOrder> &orders, QList<ProfileMember> &profileList,
                       QWidget *parent)
    : QDialog(parent), connection_(connection), idNum_(idNum)
{
    setObjectName(QStringLiteral("frmRequest"));
    setWindowTitle(examEntryCaption(department));
    setModal(true);
    resize(860, 440);
    // The model is built before the grid and before refresh, since the grid's rows come only from
    // it; it also takes the hospital setting for multiple requests.
    lines_ = std::make_unique<ExamEntryLines>(connection, department, idNum, pricing,
                                              core::hospitalSettings().isAllowMultipleRequest, orders, profileList);
    // Offers the matching catalogue rows as Code and Examination columns under this window's
    // title, starting from the typed text; the pick is whatever the lookup list returns.
    ask_.choose = [this](const QList<CatalogueEntry> &rows, const QString &typed) {
        QList<components::Record> records;
        for (const CatalogueEntry &e : rows) {
            components::Record r;
            r.set(QStringLiteral("Code"), e.code);
            r.set(QStringLiteral("Exam"), e.description);
            records << r;
        }
        return components::showLookupList(records, {"Code", "Exam"}, {"Code", "Examination"}, typed, windowTitle());
    };
    ask_.ask = [this](const Message &q) {
        return core::MsgBox(q.text, q.icon, q.title, core::MsgButtons::YesNo, this) == core::MsgAnswer::Yes;
    };

    auto *layout = new QVBoxLayout(this);
    grid_ = new orders::ItemEntryGrid(this);
    grid_->setFormat(QStringLiteral(" |<CODE|<DESCRIPTION                                      |<QTY|<AMOUNT|<SECTION|STAT|"
                                    "<REMARKS|<SPECIMEN|<TRANSPLANT|<DIALYSIS|<AMPICKUP|<PROCEDURE REASON"));
    // Thirteen columns follow the format above; the last five, from specimen to procedure reason,
    // get width 0, so they are kept per line but not seen.
    const int widths[] = {30, 80, 320, 40, 80, 70, 45, 150, 0, 0, 0, 0, 0};
    for (int c = 0; c < 13; ++c)
        grid_->setColumnWidth(c, widths[c]);
    // The code column takes the longest exam code of the price list (PROTIME, CXRAPL).
    const int lengths[] = {10, 45, 1, 6, 3, 1, 100};
    for (int c = 1; c <= 7; ++c)
        grid_->setMaxLength(c, lengths[c - 1]);
    // The model fills description, quantity, amount and section (columns 2 to 5), so the cursor
    // passes over them.
    grid_->setSkipped([](int, int column) { return column >= 2 && column <= 5; });
    grid_->setHelp(1, QStringLiteral("Type Exam Code or first letters of Exam Name then Press <Enter>...."));
    layout->addWidget(grid_, 1);
    connect(grid_, &orders::ItemEntryGrid::cellEntered, this, &frmRequest::enterCell);
    connect(grid_, &orders::ItemEntryGrid::deleteLine, this, &frmRequest::deleteLineKey);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Total Amount"), this));
    txtGross = new QLineEdit(QStringLiteral("0.00"), this);
    txtGross->setObjectName(QStringLiteral("txtGross"));
    txtGross->setReadOnly(true);
    txtGross->setMaximumWidth(120);
    bottom->addWidget(txtGross);
    bottom->addStretch(1);
    auto *cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    auto *cmdAccept = new QPushButton(QStringLiteral("&Accept"), this);
    auto *cmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton *b : {cmdDelete, cmdAccept, cmdExit}) {
        // With auto-default off, Enter in the grid does not press Accept or any other button.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(cmdDelete, &QPushButton::clicked, this, &frmRequest::deleteLine);
    connect(cmdAccept, &QPushButton::clicked, this, &frmRequest::acceptLines);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    refresh();
    grid_->moveTo(0, 1);
}

frmRequest::~frmRequest() = default;

// Rebuilds every row from the model, all 13 cells per line, and shows the total with two decimals.
void frmRequest::refresh()
{
    QList<QStringList> rows;
    for (int r = 0; r < lines_->count(); ++r) {
        QStringList cells;
        for (int c = 0; c < 13; ++c)
            cells << lines_->cellText(r, c);
        rows << cells;
    }
    grid_->setRows(rows);
    txtGross->setText(lines_->total().toString(2));
}

std::optional<RequestDetails> frmRequest::askDetails(const CatalogueEntry &exam)
{
    if (detailsProvider_)
        return detailsProvider_(exam);
    frmRemarks dialog(connection_, idNum_, exam.code, exam.department, this);
    if (!dialog.load())
        return std::nullopt;
    if (exam.department != QLatin1String("LB"))
        dialog.setSpecimenEnabled(false);
    // The dialog's own return value is not used: result() holds details only when Enter succeeded,
    // so closing the dialog any other way gives nullopt.
    dialog.exec();
    return dialog.result();
}

void frmRequest::enterCell(int row, int column, const QString &text)
{
    if (column != 1) {
        // The stat and remarks cells come from the request-details dialog: what is typed there
        // is not kept. After the remarks the cursor goes to the next line's code.
        grid_->moveTo(column >= 7 ? qMin(row + 1, lines_->count() - 1) : row, column >= 7 ? 1 : column + 1);
        return;
    }
    ExamEntryResult r;
    try {
        r = lines_->enterCode(row, text, ask_);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("FrmRequest_txtEntry: ") + QString::fromUtf8(e.what()), e, this);
        return;
    }
    if (r.refusal)
        showMessage(*r.refusal, this);
    for (const Message &m : r.notices)
        showMessage(m, this);
    // Profile members were taken out of the clinical window's orders, so that window must redraw
    // its grid.
    if (!r.removedOrders.isEmpty())
        emit ordersChanged();
    if (r.accepted && r.needsDetails) {
        // The row is capped at the last line before its exam is read, so a row beyond the model's
        // lines is never used.
        const int at = qMin(row, lines_->count() - 1);
        // Cancelling the dialog leaves the line without details, but the exam stays accepted.
        if (const std::optional<RequestDetails> d = askDetails(lines_->line(at).exam))
            lines_->setDetails(at, *d);
    }
    // Each accepted code gets a new blank line and the cursor goes there; after a refused code the
    // cursor stays on the same code cell.
    if (r.accepted)
        lines_->appendLine();
    refresh();
    if (r.accepted)
        grid_->moveTo(lines_->count() - 1, 1);
    else
        grid_->moveTo(row, 1);
}

void frmRequest::deleteLineKey(int row)
{
    // F3 removes the row without asking and puts the cursor on the last line.
    lines_->removeLine(row, true);
    refresh();
    grid_->moveTo(lines_->count() - 1, 1);
}

void frmRequest::deleteLine()
{
    const int row = grid_->currentRow();
    // A row out of range, or a line that is still blank, cannot be deleted.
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
    grid_->moveTo(qMin(row, lines_->count() - 1), 1);
}

void frmRequest::acceptLines()
{
    // The lines are accepted before ordersChanged is emitted, so a listener that redraws the
    // clinical window's grid reads the orders after the accept.
    lines_->accept();
    emit ordersChanged();
    accept();
}

} // namespace clinical
