/*
 * Lists a cash assessment's items so some can be marked for a credit memo, then saves and prints
 * that memo. `reload` fills `lines_` from the store and `showLines` redraws the grid from it.
 * Clicks change only the in-memory `selected` flags. `saveAndPrint` hands the whole list to
 * `saveCreditMemo`, reloads, prints the slip under the returned number and closes. When `printer_`
 * is set, it replaces both the report path and the reprint menu.
 */
#include "assessment/frmCashCM.h"

#include "components/ComponentSet.h"
#include "core/MessageService.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"
#include "shell/SharedProcedures.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace assessment {

namespace {
const QColor kSelected(0, 128, 0);     // 32768
const QColor kPending(0xC0, 0xC0, 0);  // 49344: dark yellow
}

// With only CustomizeWindowHint and WindowTitleHint, the title bar shows no close button, so the
// Exit button is the visible way out. The grid is filled only by the final `reload`, once every
// widget exists.
frmCashCM::frmCashCM(db::Connection &connection, const CreditMemoFor &memo, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), connection_(connection), memo_(memo)
{
    setObjectName(QStringLiteral("frmCashCM"));
    setWindowTitle(QStringLiteral("Cash Credit Memo"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    // The name label gets stretch factor 1, so the status label stays pushed to the right edge.
    for (int i = 0; i < 2; ++i) {
        lblPatient[i] = new QLabel(this);
        lblPatient[i]->setObjectName(QStringLiteral("lblPatient%1").arg(i));
        QFont f = lblPatient[i]->font();
        f.setBold(true);
        lblPatient[i]->setFont(f);
        header->addWidget(lblPatient[i], i == 0 ? 1 : 0);
    }
    lblPatient[0]->setText(memo.patientName.trimmed());
    lblPatient[1]->setText(memo.statusValue.trimmed());
    layout->addLayout(header);
    mshFlexCashCM = new QTableWidget(0, 6, this);
    mshFlexCashCM->setObjectName(QStringLiteral("mshFlexCashCM"));
    mshFlexCashCM->setHorizontalHeaderLabels({QString(), QStringLiteral("Dept."), QStringLiteral("Code"),
                                              QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Amount")});
    // The grid is read-only and selects one whole row at a time. A line's state lives in `lines_`,
    // not in the widget.
    mshFlexCashCM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mshFlexCashCM->setSelectionBehavior(QAbstractItemView::SelectRows);
    mshFlexCashCM->setSelectionMode(QAbstractItemView::SingleSelection);
    mshFlexCashCM->setColumnWidth(0, 28);
    mshFlexCashCM->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    mshFlexCashCM->verticalHeader()->hide();
    layout->addWidget(mshFlexCashCM, 1);
    auto *legend = new QHBoxLayout;
    // Captures `legend` by reference, so it is valid only while the constructor runs.
    auto swatch = [&](const QString &text, const QColor &color) {
        auto *l = new QLabel(QStringLiteral("■ ") + text, this);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        legend->addWidget(l);
    };
    swatch(QStringLiteral("Selected Item"), kSelected);
    swatch(QStringLiteral("Processed CM by Cashier"), Qt::red);
    swatch(QStringLiteral("Pending CM"), kPending);
    legend->addStretch(1);
    // Index 0 is Exit and index 1 is Save/Print. They are added in reverse so that Save/Print sits
    // left of Exit.
    lblExit[0] = new QPushButton(QStringLiteral("Exit"), this);
    lblExit[0]->setObjectName(QStringLiteral("lblExit0"));
    lblExit[1] = new QPushButton(QStringLiteral("Save/Print"), this);
    lblExit[1]->setObjectName(QStringLiteral("lblExit1"));
    legend->addWidget(lblExit[1]);
    legend->addWidget(lblExit[0]);
    layout->addLayout(legend);
    connect(mshFlexCashCM, &QTableWidget::cellClicked, this, [this](int row, int) { clickLine(row); });
    connect(mshFlexCashCM, &QTableWidget::cellActivated, this, [this](int row, int) { clickLine(row); });
    // The transaction user is revalidated before the dialog is rejected.
    connect(lblExit[0], &QPushButton::clicked, this, [this] {
        shell::RevalidateTransactionUser();
        reject();
    });
    connect(lblExit[1], &QPushButton::clicked, this, &frmCashCM::saveAndPrint);
    resize(760, 420);
    reload();
}

void frmCashCM::reload()
{
    try {
        // On a read failure the list is emptied, so the grid shows no rows rather than stale ones.
        lines_ = creditMemoLines(connection_, memo_);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to read the items of assessment %1.").arg(memo_.assessNum), e, this);
        lines_.clear();
    }
    showLines();
}

void frmCashCM::showLines()
{
    // Every item is rebuilt on each call. `setItem` replaces the previous item in each cell.
    mshFlexCashCM->setRowCount(int(lines_.size()));
    for (int r = 0; r < lines_.size(); ++r) {
        const CreditMemoLine &l = lines_.at(r);
        // Processed beats selected for the mark. For colour the order is processed, then pending,
        // then selected. A selected pending line therefore shows a tick drawn in the pending
        // colour.
        const QString mark = l.processed() ? QStringLiteral("✘") : l.selected ? QStringLiteral("✔") : QString();
        const QStringList texts{mark, l.revenueId, l.itemId, l.description, l.quantity.toString(0), l.amount.toString(2)};
        const QColor color = l.processed() ? QColor(Qt::red) : l.pending() ? kPending : l.selected ? kSelected : QColor(Qt::black);
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            item->setForeground(color);
            if (l.processed()) {
                QFont f = item->font();
                f.setStrikeOut(true);
                item->setFont(f);
            }
            // Columns 4 and 5 hold quantity and amount, so they are right-aligned.
            if (c >= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            mshFlexCashCM->setItem(r, c, item);
        }
    }
}

void frmCashCM::clickLine(int row)
{
    // Rows outside `lines_` are ignored, for example a stale signal fired after a reload shrank
    // the list.
    if (row < 0 || row >= lines_.size())
        return;
    CreditMemoLine &l = lines_[row];
    // Only open lines toggle. Pending lines offer a reprint, and any other line, such as a
    // processed one, does nothing.
    if (l.open()) {
        l.selected = !l.selected;
        showLines();
        return;
    }
    if (l.pending()) {
        QMenu menu(this);
        QAction *reprint = menu.addAction(QStringLiteral("Re-print CM"));
        // When `printer_` is set, the `||` short-circuits, so no menu opens and the slip prints at
        // once.
        if (printer_ || menu.exec(QCursor::pos()) == reprint)
            printSlip(l.adviseNum);
    }
}

void frmCashCM::printSlip(const QString &advice)
{
    try {
        if (printer_) {
            printer_(memo_.statusValue, advice);
            return;
        }
        // The report receives the trimmed status value and the advice number as its two
        // parameters.
        reports::PrepareReport(QStringLiteral("\\Reports\\") + creditMemoReport(), {memo_.statusValue.trimmed(), advice});
        reports::ShowReport(false, QStringLiteral("CASH CREDIT MEMO PRINTING"), false, this);
    } catch (const std::exception &e) {
        // The message says the memo is saved, and it is shown for reprints as well as for the slip
        // printed after a save.
        core::showError(QStringLiteral("Credit memo %1 is saved, but its slip could not be printed. Reprint it from this window.")
                            .arg(advice),
                        e, this);
    }
}

bool frmCashCM::saveAndPrint()
{
    shell::RevalidateTransactionUser();
    try {
        // The employee code is trimmed before it goes to the save.
        saved_ = saveCreditMemo(connection_, memo_, lines_, components::currentEmployeeCode().trimmed());
    } catch (const CreditMemoRefused &e) {
        // After a refusal the lines are reloaded, so the grid shows the state the store now holds.
        // Returning false keeps the window open.
        core::MsgBox(e.message(), core::MsgIcon::Information, e.title(), core::MsgButtons::OK, this);
        reload();
        return false;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The credit memo was not saved; nothing was written."), e, this);
        return false;
    }
    core::MsgBox(QStringLiteral("Item(s) Successfully Saved!"), core::MsgIcon::Information, QStringLiteral("Message"),
                 core::MsgButtons::OK, this);
    reload();
    printSlip(saved_);   // after the commit
    // The dialog is accepted only after a save that did not throw. A print failure is reported but
    // does not block this.
    accept();
    return true;
}

void showCashCreditMemo(db::Connection &connection, const StatusRow &row, QWidget *parent)
{
    // The memo is built positionally from assessment number, status, patient name and OR number.
    // Its field order must match `CreditMemoFor`.
    frmCashCM w(connection, {row.assessNum, row.status, row.patientName, row.orNumber}, parent);
    w.exec();
}

} // namespace assessment
