/*
 * VisitChargesWindow builds the shared header and grid, and reload fills them. The two subclasses
 * differ only in the receivable flag passed to listVisitCharges and in their buttons. Each
 * subclass constructor appends its buttons to the base's vertical layout and then calls reload.
 * cancelRow rebuilds a ChargedItem from the text of a grid row, checks it locally, asks
 * cancelRefusal, confirms with the clerk, cancels, and reloads. The total is summed from the
 * grid's Amount cells, so it always matches the rows shown.
 */
#include "charges/frmPreviousCharges.h"

#include "charges/ChargeSave.h"
#include "charges/VisitCharges.h"
#include "core/MessageService.h"
#include "db/Connection.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace charges {

namespace {

// Cells keep their default flags; the grid's NoEditTriggers is what keeps them from being edited.
QTableWidgetItem *cell(const QString &text, bool right = false)
{
    auto *item = new QTableWidgetItem(text);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QLineEdit *lockedBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

} // namespace

VisitChargesWindow::VisitChargesWindow(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                       bool receivable, QWidget *parent)
    : QDialog(parent), connection_(connection), hospNum_(hospNum.trimmed()), idNum_(idNum.trimmed()), receivable_(receivable)
{
    setWindowTitle(QStringLiteral("Previous Charges"));
    auto *root = new QVBoxLayout(this);
    auto *header = new QGridLayout;
    txtName = lockedBox(this, "txtName");
    txtId = lockedBox(this, "txtId");
    txtPno = lockedBox(this, "txtPno");
    txtConsDate = lockedBox(this, "txtConsDate");
    txtDoctor = lockedBox(this, "txtDoctor");
    header->addWidget(new QLabel(QStringLiteral("Patient Name"), this), 0, 0);
    header->addWidget(txtName, 0, 1, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("OutPatient#"), this), 1, 0);
    header->addWidget(txtId, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Hospital#"), this), 1, 2);
    header->addWidget(txtPno, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("Cons. Date"), this), 2, 0);
    header->addWidget(txtConsDate, 2, 1);
    header->addWidget(new QLabel(QStringLiteral("Admitting Dr."), this), 2, 2);
    header->addWidget(txtDoctor, 2, 3);
    root->addLayout(header);

    auto *frame = new QGroupBox(receivable ? QStringLiteral("LIST OF CHARGES") : QStringLiteral("LIST OF PREVIOUS CHARGES ENTERED"), this);
    auto *frameLayout = new QVBoxLayout(frame);
    grdPrevious = new QTableWidget(0, ColumnCount, frame);
    grdPrevious->setObjectName(QStringLiteral("grdPrevious"));
    grdPrevious->setHorizontalHeaderLabels({QString(), QStringLiteral("Dept."), QStringLiteral("Item. #"),
                                            QStringLiteral("Item   Description"), QStringLiteral("QTY"), QStringLiteral("Amount"),
                                            QStringLiteral("ChargeSlip #"), QString()});
    grdPrevious->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPrevious->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPrevious->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPrevious->setColumnWidth(ColBlank, 4);
    grdPrevious->setColumnWidth(ColDescription, 320);
    // The location column is hidden but still filled by reload, because cancelRow reads the item's
    // location from it.
    grdPrevious->setColumnHidden(ColLocation, true);
    frameLayout->addWidget(grdPrevious);
    lblTotal = new QLabel(frame);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight);
    frameLayout->addWidget(lblTotal);
    root->addWidget(frame, 1);
    resize(900, 560);
}

void VisitChargesWindow::loadHeader()
{
    // The header is looked up by the visit number only. The two numbers are shown even when no
    // header is found, while the name, date and doctor are left as they were.
    const VisitChargesHeader header = visitChargesHeader(connection_, idNum_);
    txtId->setText(idNum_);
    txtPno->setText(hospNum_);
    if (!header.found)
        return;
    txtName->setText(header.patientName);
    txtConsDate->setText(header.consultation.toString(QStringLiteral("MM/dd/yyyy")));
    txtDoctor->setText(header.doctorName);
}

void VisitChargesWindow::reload()
{
    // The grid is emptied before any read, so a failed read leaves it empty and the total label
    // unchanged.
    grdPrevious->setRowCount(0);
    try {
        loadHeader();
        // Previous charges: the patient's, over all visits; receivable: the visit's, cancellable.
        const QList<ListedCharge> lines = listVisitCharges(connection_, hospNum_, idNum_, receivable_);
        grdPrevious->setRowCount(int(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            const ListedCharge &c = lines.at(i);
            grdPrevious->setItem(i, ColDept, cell(c.department));
            grdPrevious->setItem(i, ColItem, cell(c.item));
            grdPrevious->setItem(i, ColDescription, cell(c.description));
            grdPrevious->setItem(i, ColQuantity, cell(c.quantity.toString(2), true));
            grdPrevious->setItem(i, ColAmount, cell(c.amount.toString(2), true));
            grdPrevious->setItem(i, ColSlip, cell(c.slip));
            grdPrevious->setItem(i, ColLocation, cell(c.location));
        }
        lblTotal->setText(QStringLiteral("Total: ") + totalText());
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the charges of the visit."), e, this);
    }
}

QString VisitChargesWindow::totalText() const
{
    db::Money total;
    for (int i = 0; i < grdPrevious->rowCount(); ++i)
        if (const QTableWidgetItem *item = grdPrevious->item(i, ColAmount))
            total += db::Money::fromText(item->text());
    return total.toDisplay();
}

frmPreviousCharges::frmPreviousCharges(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent)
    : VisitChargesWindow(connection, hospNum, idNum, false, parent)
{
    setObjectName(QStringLiteral("frmPreviousCharges"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // layout() is the QVBoxLayout created as root in the base constructor, which is what makes
    // this cast hold.
    static_cast<QVBoxLayout *>(layout())->addWidget(close, 0, Qt::AlignRight);
    // reload runs last, after the buttons exist, so a failed read shows its error over a complete
    // window.
    reload();
}

frmReceivableCharges::frmReceivableCharges(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent)
    : VisitChargesWindow(connection, hospNum, idNum, true, parent)
{
    setObjectName(QStringLiteral("frmReceivableCharges"));
    auto *buttons = new QHBoxLayout;
    cmdCancel = new QPushButton(QStringLiteral("Cancel Charges"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    buttons->addWidget(close);
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // With no current row, currentRow() gives -1 and cancelRow returns false without a message.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelRow(grdPrevious->currentRow()); });
    connect(grdPrevious, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { cancelRow(row); });
    reload();
}

bool frmReceivableCharges::cancelRow(int row)
{
    if (row < 0 || row >= grdPrevious->rowCount())
        return false;
    // A missing cell reads as an empty string, which the check below treats as an already
    // cancelled line.
    auto text = [&](int col) { return grdPrevious->item(row, col) ? grdPrevious->item(row, col)->text().trimmed() : QString(); };
    ChargedItem item;
    item.hospNum = hospNum_;
    item.idNum = idNum_;
    item.revenueId = text(ColDept);
    item.itemId = text(ColItem);
    item.refNum = text(ColSlip);
    item.locationId = text(ColLocation);
    item.quantity = db::Money::fromText(text(ColQuantity));
    item.amount = db::Money::fromText(text(ColAmount));
    // A row with no slip, no item, or an amount of zero or less (for example 0.00 or -50.00) is
    // refused as already cancelled, before any database call.
    if (item.refNum.isEmpty() || item.itemId.isEmpty() || item.amount <= db::Money()) {
        core::MsgBox(QStringLiteral("You have already Cancelled this item!"), core::MsgIcon::Information, QStringLiteral("MESSAGE"),
                     core::MsgButtons::OK, this);
        return false;
    }
    try {
        // A non-empty answer is the reason the cancellation is refused; it is checked before the
        // question so the clerk is never asked to confirm a cancellation that cannot happen.
        const QString refused = cancelRefusal(connection_, item);
        if (!refused.isEmpty()) {
            core::MsgBox(refused, core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
            return false;
        }
        if (core::MsgBox(QStringLiteral("Are you sure you want to Cancel this Charge?"), core::MsgIcon::Question, QStringLiteral("Message"),
                         core::MsgButtons::YesNo, this)
            != core::MsgAnswer::Yes)
            return false;
        cancelCharge(connection_, item);
    } catch (const ChargeRefused &e) {
        core::MsgBox(e.message(), core::MsgIcon::Information, e.title(), core::MsgButtons::OK, this);
        reload();
        return false;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to cancel the charge."), e, this);
        return false;
    }
    // A successful cancellation reloads the grid so its rows and total come from the database
    // again.
    reload();
    return true;
}

} // namespace charges
