/*
 * The audit-trail dialog: the From, To, User ID and Hosp. Number boxes build an AuditFilter,
 * Search fills the grid from searchAuditTrail, and Verify reports the result of
 * db::verifyAuditTrail. The raw changes text of each row sits in a hidden last column. Moving the
 * current cell calls showChanges, which renders that text through auditChangesText into the
 * read-only box below the grid.
 */
#include "users/frmAuditTrail.h"

#include "core/MessageService.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace users {

namespace {
// The index of the hidden changes column, the last of the nine; the grid has ChangesColumn + 1
// columns, and the search copies fields 0 to ChangesColumn by position in the query's column
// order.
constexpr int ChangesColumn = 8;
}

frmAuditTrail::frmAuditTrail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAuditTrail"));
    setWindowTitle(QStringLiteral("Audit Trail"));
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QFormLayout;
    const QDate today = QDate::currentDate();
    // The range opens on the last seven days, up to and including today.
    dtpFrom_ = new QDateEdit(today.addDays(-7), this);
    dtpFrom_->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom_->setCalendarPopup(true);
    dtpFrom_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    dtpTo_ = new QDateEdit(today, this);
    dtpTo_->setObjectName(QStringLiteral("dtpTo"));
    dtpTo_->setCalendarPopup(true);
    dtpTo_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    txtUserID_ = new QLineEdit(this);
    txtUserID_->setObjectName(QStringLiteral("txtUserID"));
    txtHospNum_ = new QLineEdit(this);
    txtHospNum_->setObjectName(QStringLiteral("txtHospNum"));
    filters->addRow(QStringLiteral("From:"), dtpFrom_);
    filters->addRow(QStringLiteral("To:"), dtpTo_);
    filters->addRow(QStringLiteral("User ID:"), txtUserID_);
    filters->addRow(QStringLiteral("Hosp. Number :"), txtHospNum_);
    layout->addLayout(filters);

    grdTrail_ = new QTableWidget(0, ChangesColumn + 1, this);
    grdTrail_->setObjectName(QStringLiteral("grdTrail"));
    grdTrail_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("User"), QStringLiteral("Workstation"),
                                          QStringLiteral("Action"), QStringLiteral("Table"), QStringLiteral("Key"),
                                          QStringLiteral("Hospital #"), QStringLiteral("Admission#"), QStringLiteral("Changes")});
    // Hidden but still filled, so showChanges can read the raw text of the current row.
    grdTrail_->setColumnHidden(ChangesColumn, true);
    grdTrail_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrail_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrail_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTrail_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdTrail_, 1);

    layout->addWidget(new QLabel(QStringLiteral("Changes:"), this));
    txtChanges_ = new QPlainTextEdit(this);
    txtChanges_->setObjectName(QStringLiteral("txtChanges"));
    txtChanges_->setReadOnly(true);
    txtChanges_->setMaximumHeight(110);
    layout->addWidget(txtChanges_);

    auto *buttons = new QHBoxLayout;
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    buttons->addWidget(lblStatus_, 1);
    auto *search = new QPushButton(QStringLiteral("&Search"), this);
    search->setObjectName(QStringLiteral("cmdSearch"));
    auto *verify = new QPushButton(QStringLiteral("&Verify"), this);
    verify->setObjectName(QStringLiteral("cmdVerify"));
    auto *close = new QPushButton(QStringLiteral("E&xit"), this);
    close->setObjectName(QStringLiteral("cmdExit"));
    // No button is auto-default and Search is the default, so Enter in a filter box runs a search.
    for (QPushButton *b : {search, verify, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    search->setDefault(true);
    layout->addLayout(buttons);

    connect(search, &QPushButton::clicked, this, &frmAuditTrail::cmdSearch_Click);
    connect(verify, &QPushButton::clicked, this, &frmAuditTrail::cmdVerify_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Fires on every move of the current cell, including the one setCurrentCell makes after a
    // search.
    connect(grdTrail_, &QTableWidget::currentCellChanged, this, [this] { showChanges(); });
    resize(900, 560);
}

// The number of rows listed by the last search.
int frmAuditTrail::rowCount() const { return grdTrail_->rowCount(); }

void frmAuditTrail::cmdSearch_Click()
{
    AuditFilter filter{dtpFrom_->date(), dtpTo_->date(), txtUserID_->text(), txtHospNum_->text()};
    // QDateEdit always holds a valid date, so both dates always filter; only a reversed range is
    // refused.
    if (filter.from > filter.to) {
        core::MsgBox(QStringLiteral("The first day comes after the last."), core::MsgIcon::Warning, {}, core::MsgButtons::OK, this);
        dtpFrom_->setFocus();
        return;
    }
    db::Recordset rs;
    try {
        // On a database error the function returns before the grid is touched, so it keeps the
        // previous search's rows.
        rs = searchAuditTrail(core::session().connection(), filter);
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to read the audit trail."), e, this);
        return;
    }
    // Clearing to zero first drops every old item before the grid is resized to the new count.
    grdTrail_->setRowCount(0);
    grdTrail_->setRowCount(rs.recordCount());
    int row = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row) {
        for (int column = 0; column <= ChangesColumn; ++column) {
            const db::Field field = rs.field(column);
            // Only the date column is reformatted; every other field is shown as its text.
            const QString text = column == 0 ? field.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"))
                                             : field.toString();
            grdTrail_->setItem(row, column, new QTableWidgetItem(text));
        }
    }
    // A count that reaches AuditSearchLimit means the query's TOP may have cut older rows off, so
    // the label says so; 4999 rows simply reads "4999 rows".
    lblStatus_->setText(rs.recordCount() >= AuditSearchLimit
                            ? QStringLiteral("The newest %1 rows; narrow the search to see others.").arg(AuditSearchLimit)
                            : QStringLiteral("%1 rows").arg(rs.recordCount()));
    if (grdTrail_->rowCount() > 0) {
        grdTrail_->setCurrentCell(0, 0);
        grdTrail_->setFocus();
    }
    // Covers an empty result, where no current cell is set, by clearing the changes box.
    showChanges();
}

void frmAuditTrail::cmdVerify_Click()
{
    try {
        const db::AuditVerification check = db::verifyAuditTrail(core::session().connection());
        // On success the row count is shown; otherwise the broken row's id and the problem text
        // are shown.
        if (check.ok)
            core::MsgBox(QStringLiteral("The audit trail verifies: %1 rows, none altered or removed.").arg(check.rows),
                          core::MsgIcon::Information, {}, core::MsgButtons::OK, this);
        else
            core::MsgBox(QStringLiteral("The audit trail is broken at row %1: %2").arg(check.brokenId).arg(check.problem),
                          core::MsgIcon::Critical, {}, core::MsgButtons::OK, this);
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to read the audit trail."), e, this);
    }
}

void frmAuditTrail::showChanges()
{
    const int row = grdTrail_->currentRow();
    // No current row (-1) or a missing item leaves the box empty.
    const QTableWidgetItem *item = row >= 0 ? grdTrail_->item(row, ChangesColumn) : nullptr;
    txtChanges_->setPlainText(item ? auditChangesText(item->text()) : QString());
}

} // namespace users
