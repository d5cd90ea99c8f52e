/*
 * Lists the assessment lines of a visit in a single-selection table and acts on the chosen one:
 * reprint its slip, revoke it while pending, or hand a paid row to the credit memo callback. The
 * list comes from statusOfVisit when the dialog shows and on refresh, and from searchStatus when a
 * filter box changes. showRows fills rows_ and the table in the same order, so current() maps the
 * table's current row straight into rows_. Each selection change runs rowChosen, which decides
 * which of the revoke and credit memo buttons is shown and enabled.
 */
#include "assessment/frmAssessStatus.h"

#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Error.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace assessment {

namespace {

// Column order matches the cells built in showRows; the constructor's widths array has one entry
// per header.
const QStringList kHeaders{QStringLiteral("Patient Name"), QStringLiteral("Particular"), QStringLiteral("Ref. No."),
                           QStringLiteral("Amount"), QStringLiteral("Status"), QStringLiteral("O.R. No."),
                           QStringLiteral("Admission #")};

} // namespace

frmAssessStatus::frmAssessStatus(db::Connection &connection, const QString &search, QWidget *parent)
    : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("frmAssessStatus"));
    setWindowTitle(QStringLiteral("Assessment Status"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    resize(980, 480);
    auto *layout = new QVBoxLayout(this);

    // The hidden box only carries the search the window was opened with; showEvent reads it, so
    // the list follows whatever it holds when the dialog shows.
    txtSearch = new QLineEdit(search.trimmed(), this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setVisible(false);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Reference Number:"), this));
    txtSearchrRefNum = new QLineEdit(this);
    txtSearchrRefNum->setObjectName(QStringLiteral("txtSearchrRefNum"));
    filters->addWidget(txtSearchrRefNum);
    filters->addWidget(new QLabel(QStringLiteral("Description:"), this));
    txtDescription = new QLineEdit(this);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    filters->addWidget(txtDescription, 1);
    layout->addLayout(filters);

    grdTable = new QTableWidget(0, kHeaders.size(), this);
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->setHorizontalHeaderLabels(kHeaders);
    grdTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTable->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTable->verticalHeader()->setDefaultSectionSize(20);
    const int widths[] = {260, 220, 85, 80, 85, 85, 90};
    for (int i = 0; i < kHeaders.size(); ++i)
        grdTable->setColumnWidth(i, widths[i]);
    grdTable->installEventFilter(this);
    layout->addWidget(grdTable, 1);
    auto *hint = new QLabel(QStringLiteral("* Double-Click on the List to Revoke the Item."), this);
    layout->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    cmdRefresh = button(QStringLiteral("Re&fresh"), "cmdRefresh");
    cmdReprint = button(QStringLiteral("Re&Print"), "cmdReprint");
    cmdRevoke = button(QStringLiteral("&Revoke"), "cmdRevoke");
    cmdCreditMemo = button(QStringLiteral("&Cash Credit Memo"), "cmdCreditMemo");
    // Hidden and disabled until rowChosen finds a paid row.
    cmdCreditMemo->setVisible(false);
    cmdCreditMemo->setEnabled(false);
    buttons->addStretch(1);
    cmdClose = button(QStringLiteral("&Close"), "cmdClose");
    layout->addLayout(buttons);

    connect(txtSearchrRefNum, &QLineEdit::textChanged, this, &frmAssessStatus::filter);
    connect(txtDescription, &QLineEdit::textChanged, this, &frmAssessStatus::filter);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmAssessStatus::refresh);
    connect(cmdRevoke, &QPushButton::clicked, this, &frmAssessStatus::revoke);
    connect(cmdReprint, &QPushButton::clicked, this, &frmAssessStatus::reprint);
    // Without an openCreditMemo callback the button only shows a message.
    connect(cmdCreditMemo, &QPushButton::clicked, this, [this] {
        const StatusRow *row = current();
        if (!row)
            return;
        if (openCreditMemo)
            openCreditMemo(*row, this);
        else
            core::MsgBox(QStringLiteral("The cash credit memo window is not available on this station."),
                         core::MsgIcon::Information, QStringLiteral("Assessment Status"), core::MsgButtons::OK, this);
    });
    connect(cmdClose, &QPushButton::clicked, this, &frmAssessStatus::reject);
    connect(grdTable, &QTableWidget::itemSelectionChanged, this, &frmAssessStatus::rowChosen);
    // A double-click revokes only while the revoke button is enabled, that is while a pending row
    // is chosen.
    connect(grdTable, &QTableWidget::cellDoubleClicked, this, [this] {
        if (cmdRevoke->isEnabled())
            revoke();
    });
}

void frmAssessStatus::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // searched_ is fixed here and reused by filter and refresh, so later edits to txtSearch change
    // nothing until the dialog is shown again.
    searched_ = txtSearch->text().trimmed();
    try {
        showRows(statusOfVisit(connection_, searched_));
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the assessments."), e, this);
    }
}

void frmAssessStatus::showRows(const QList<StatusRow> &rows)
{
    // rows_ is replaced before the table so any selection signal raised while refilling resolves
    // against the new rows.
    rows_ = rows;
    // Dropping to zero rows first discards every old item before the new count is set.
    grdTable->setRowCount(0);
    grdTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const StatusRow &s = rows.at(r);
        const QStringList cells{s.patientName, s.description, s.assessNum, s.amount.toDisplay(2), s.status, s.orNumber, s.idNum};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdTable->setItem(r, c, item);
        }
    }
    // The revoke button starts disabled; selecting row 0 raises itemSelectionChanged, and
    // rowChosen then enables what that row allows. An empty list leaves no row selected.
    cmdRevoke->setEnabled(false);
    if (!rows.isEmpty())
        grdTable->selectRow(0);
}

void frmAssessStatus::filter()
{
    // After a confirmed close, text changes no longer query the server.
    if (closing_)
        return;
    try {
        // Passes the typed reference number, the search the window was opened with and the typed
        // description to searchStatus.
        showRows(searchStatus(connection_, txtSearchrRefNum->text(), searched_, txtDescription->text()));
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the assessments."), e, this);
    }
}

void frmAssessStatus::refresh()
{
    // The chosen row is remembered by assessment number and line id, because its index may change
    // after reloading.
    const QString keepNumber = current() ? current()->assessNum : QString();
    const qlonglong keepLine = current() ? current()->lineId : 0;
    try {
        // The full list is reloaded regardless of the filter boxes, which are then cleared to
        // match it.
        showRows(statusOfVisit(connection_, searched_));
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the assessments."), e, this);
        return;
    }
    {
        // Signals are blocked so clearing the boxes does not run filter and replace the list just
        // loaded.
        const QSignalBlocker a(txtSearchrRefNum), b(txtDescription);
        txtSearchrRefNum->clear();
        txtDescription->clear();
    }
    // A row matching both keys is selected, the last match winning; with none, the row 0 chosen by
    // showRows stays selected.
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_.at(r).lineId == keepLine && rows_.at(r).assessNum == keepNumber)
            grdTable->selectRow(r);
}

const StatusRow *frmAssessStatus::current() const
{
    const int r = grdTable->currentRow();
    // Null when nothing is current (row -1) or the index lies past rows_.
    return r >= 0 && r < rows_.size() ? &rows_.at(r) : nullptr;
}

void frmAssessStatus::rowChosen()
{
    const StatusRow *row = current();
    // A pending or revoked line shows "&Revoke" (enabled only while pending); a paid one shows
    // "&Cash Credit Memo".
    const bool revokeSide = !row || row->pending() || row->revoked();
    cmdRevoke->setVisible(revokeSide);
    cmdRevoke->setEnabled(row && row->pending());
    cmdCreditMemo->setVisible(!revokeSide);
    cmdCreditMemo->setEnabled(!revokeSide);
}

void frmAssessStatus::revoke()
{
    // The employee code is read before the list is reloaded.
    const QString employee = components::currentEmployeeCode().trimmed();
    // Reloading first makes the pending check below use the server's current state; refresh
    // reselects the same row when it is still listed.
    refresh();
    const StatusRow *row = current();
    if (!row)
        return;
    if (!row->pending()) {
        core::MsgBox(QStringLiteral("Can not proceed,either assessment is already revoked or assessment already paid."),
                     core::MsgIcon::Critical, QString(), core::MsgButtons::OK, this);
        return;
    }
    const StatusRow chosen = *row;
    bool confirmed = true;
    // When a logon component is installed it must return the signed-in employee's code; without
    // one no confirmation is asked.
    if (auto logon = components::installed().LogonComponent) {
        QString code = employee;
        confirmed = logon->ValidateUserID(code, false).trimmed() == employee;
    }
    if (!confirmed) {
        core::MsgBox(QStringLiteral("User Authentication cancelled!"), core::MsgIcon::None, QString(), core::MsgButtons::OK, this);
    } else {
        try {
            // An empty answer means revoked; any other text is the refusal shown to the user.
            const QString refused = revokeAssessment(connection_, chosen, employee);
            if (refused.isEmpty())
                core::MsgBox(QStringLiteral("Assessment has been revoked."), core::MsgIcon::Information, QString(),
                             core::MsgButtons::OK, this);
            else
                core::MsgBox(refused, core::MsgIcon::Critical, QString(), core::MsgButtons::OK, this);
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("Unable to revoke the assessment."), e, this);
        }
    }
    // Runs on every path past the row checks, re-listing through searchStatus with the filter
    // boxes that refresh cleared.
    filter();
}

void frmAssessStatus::reprint()
{
    const StatusRow *row = current();
    if (!row)
        return;
    const core::HospitalSettings &h = core::hospitalSettings();
    const QString employee = components::currentEmployeeCode().trimmed();
    // The slip depends on the discount setting and the session's discount right; a charge slip
    // needs its reprint rows prepared on the server before it is shown.
    const SlipChoice slip = chooseSlip(row->assessNum, row->idNum, h.isAllowAssessmentDiscount,
                                       core::session().AssessmentDiscountRight, h.Company, h.Address1, employee);
    try {
        if (slip.assessmentSlip) {
            reports::PrepareReport(slip.report, slip.values);
        } else {
            prepareReprintRows(connection_, row->assessNum, employee);
            reports::PrepareChargeSlip(row->assessNum, row->idNum, slip.title, QStringLiteral("N"), true, false);
        }
        reports::ShowReport(false, QStringLiteral("Print ChargeSlip"), false, this);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to print the slip of assessment %1.").arg(row->assessNum), e, this);
    }
}

bool frmAssessStatus::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the table revokes, and is consumed, only while a pending row is chosen; anything
    // else goes on to the table.
    if (watched == grdTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cmdRevoke->isEnabled()) {
            revoke();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAssessStatus::reject()
{
    // The Close button and Escape come here; only OK closes, and closing_ is set first so no later
    // text change runs filter.
    if (core::MsgBox(QStringLiteral("Are you sure to close this form?"), core::MsgIcon::Question,
                     QStringLiteral("Clinora System"), core::MsgButtons::OKCancel, this)
        != core::MsgAnswer::OK)
        return;
    closing_ = true;
    QDialog::reject();
}

} // namespace assessment
