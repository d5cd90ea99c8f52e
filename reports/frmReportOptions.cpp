/*
 * Builds the option dialogs that collect dates, a revenue, a service or a code and then start a
 * report. ReportOptionWindow holds the form, the OK and Cancel buttons and the OK path: runReport
 * asks the subclass's chooseReport for a ReportCall. A missing call keeps the dialog open; a call
 * closes the dialog and hands the call to RunReportCall with the dialog's parent. IndexWindow adds
 * a code box with a name label, a lookup on finishing the edit or on Enter, and a pick list. Its
 * three subclasses supply the lookup, the pick list and the report call. openReportWindow turns a
 * window key into one of these dialogs with its report type and export flag.
 */
#include "reports/frmReportOptions.h"

#include "components/ComponentSet.h"
#include "components/LookupComponent.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"

#include "db/Connection.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"
#include "core/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

ReportOptionWindow::ReportOptionWindow(QWidget *parent, const QString &name, const QString &caption) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    // Modal by default. openReportWindow makes the income and census windows modeless afterwards.
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    form_ = new QFormLayout;
    outer->addLayout(form_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    outer->addLayout(buttons);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { runReport(); });
    // The base constructor finishes before any subclass calls addDate, so the server date is
    // refreshed before the date edits take their start value.
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The dates start from the server's date, read afresh.
    if (core::session().hasConnection())
        core::RefreshServerDate();
}

QDate ReportOptionWindow::today() const
{
    return core::hospitalSettings().today();
}

QDateEdit *ReportOptionWindow::addDate(const QString &name, const QString &label, const QString &format)
{
    // Each date edit starts at the station's today at the time it is built, not at a remembered
    // earlier choice.
    auto *edit = new QDateEdit(today(), this);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(format);
    form_->addRow(label, edit);
    return edit;
}

bool ReportOptionWindow::checkPeriod(const QDate &from, const QDate &to)
{
    // The period rule itself, tested against today, is IsValidReportPeriod's. On failure the
    // dialog warns and stays open.
    if (IsValidReportPeriod(from, to, today()))
        return true;
    warn(QStringLiteral("Invalid Report Period..."));
    return false;
}

void ReportOptionWindow::warn(const QString &text)
{
    core::MsgBox(text, core::MsgIcon::Warning, {}, core::MsgButtons::OK, this);
}

bool ReportOptionWindow::runReport()
{
    const std::optional<ReportCall> chosen = chooseReport();
    // Nothing chosen (an invalid period, an unknown type or a missing choice): the dialog stays
    // open for a correction.
    if (!chosen)
        return false;
    // The option window closes (and may be deleted) before the viewer opens: keep what is needed.
    ReportCall call = *chosen;
    call.offerExport = OfferExport;
    // Read before accept() so the viewer and any error box have a parent that outlives the option
    // window.
    QWidget *owner = parentWidget();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    accept();
    try {
        RunReportCall(call, owner);
    } catch (const ReportError &e) {
        // Put back here only on a ReportError, so the error box is not shown under a wait cursor.
        QApplication::restoreOverrideCursor();
        core::MsgBox(e.message(), core::MsgIcon::Critical, call.caption, core::MsgButtons::OK, owner);
    }
    // True means a report was chosen and the dialog closed, even when running it then failed.
    return true;
}

// ---- period, month, day ----

frmReportPeriod::frmReportPeriod(QWidget *parent)
    : ReportOptionWindow(parent, QStringLiteral("frmReportPeriod"), QStringLiteral("Enter Report Date."))
{
    dtpFrom = addDate(QStringLiteral("dtpFrom"), QStringLiteral("From:"));
    dtpTo = addDate(QStringLiteral("dtpTo"), QStringLiteral("To:"));
}

std::optional<ReportCall> frmReportPeriod::chooseReport()
{
    if (!checkPeriod(dtpFrom->date(), dtpTo->date()))
        return std::nullopt;
    // PeriodReport gives no call for a report type it does not know; the warning then names that
    // type.
    auto call = PeriodReport(ReportType, dtpFrom->date(), dtpTo->date(), ReportTexts::fromStation());
    if (!call)
        warn(QStringLiteral("Unknown report type \"%1\".").arg(ReportType));
    return call;
}

frmReportMonth::frmReportMonth(QWidget *parent)
    : ReportOptionWindow(parent, QStringLiteral("frmReportMonth"), QStringLiteral("Enter Report Month."))
{
    dtpMonth = addDate(QStringLiteral("dtpMonth"), QStringLiteral("Month:"), QStringLiteral("MMMM yyyy"));
}

std::optional<ReportCall> frmReportMonth::chooseReport()
{
    const QDate d = dtpMonth->date();
    // The month edit shows only month and year. FirstOfMonth and LastOfMonth turn the edit's date
    // into the two bounds passed on.
    auto call = MonthReport(ReportType, FirstOfMonth(d), LastOfMonth(d), ReportTexts::fromStation());
    if (!call)
        warn(QStringLiteral("Unknown report type \"%1\".").arg(ReportType));
    return call;
}

frmReportDateold::frmReportDateold(QWidget *parent)
    : ReportOptionWindow(parent, QStringLiteral("frmReportDateold"), QStringLiteral("Enter Report Date."))
{
    dtpDate = addDate(QStringLiteral("dtpDate"), QStringLiteral("Date:"));
}

std::optional<ReportCall> frmReportDateold::chooseReport()
{
    auto call = DayReport(ReportType, dtpDate->date(), ReportTexts::fromStation());
    if (!call)
        warn(QStringLiteral("Unknown report type \"%1\".").arg(ReportType));
    return call;
}

// ---- income and service census ----

frmReportWithRevenue::frmReportWithRevenue(QWidget *parent)
    : ReportOptionWindow(parent, QStringLiteral("frmReportWithRevenue"), QStringLiteral("Income Report"))
{
    dtpFrom = addDate(QStringLiteral("dtpFrom"), QStringLiteral("From:"));
    dtpTo = addDate(QStringLiteral("dtpTo"), QStringLiteral("To:"));
    cboRevenue = new QComboBox(this);
    cboRevenue->setObjectName(QStringLiteral("cboRevenue"));
    form_->addRow(QStringLiteral("Revenue:"), cboRevenue);
    // The leading blank entry is the "nothing chosen" choice. Its empty id keeps revenueIds_ lined
    // up with the combo's indexes.
    cboRevenue->addItem(QStringLiteral(" "));
    revenueIds_.append(QString());
    try {
        for (const RevenueChoice &revenue : LoadOpdRevenues(ReportRunner::instance().connection())) {
            cboRevenue->addItem(revenue.name);
            revenueIds_.append(revenue.id);
        }
    } catch (const db::DbError &e) {
        // When the list fails, the combo keeps only the blank entry, and OK then warns that no
        // revenue is selected.
        core::showError(QStringLiteral("Unable to list the revenues."), e, this);
    }
}

std::optional<ReportCall> frmReportWithRevenue::chooseReport()
{
    if (!checkPeriod(dtpFrom->date(), dtpTo->date()))
        return std::nullopt;
    const int i = cboRevenue->currentIndex();
    // Index 0 (the blank) and -1 (none) are refused. value(i) gives an empty id for an index
    // outside the list, which is also refused.
    if (i <= 0 || revenueIds_.value(i).trimmed().isEmpty()) {
        warn(QStringLiteral("Please select revenue"));
        return std::nullopt;
    }
    return IncomeReport(ReportType, dtpFrom->date(), dtpTo->date(), revenueIds_.value(i), ReportTexts::fromStation());
}

frmCensusReport::frmCensusReport(QWidget *parent)
    : ReportOptionWindow(parent, QStringLiteral("frmCensusReport"), QStringLiteral("Service Census Report"))
{
    dtpFrom = addDate(QStringLiteral("dtpFrom"), QStringLiteral("Start Date:"));
    dtpTo = addDate(QStringLiteral("dtpTo"), QStringLiteral("End Date:"));
    cboService = new QComboBox(this);
    cboService->setObjectName(QStringLiteral("cboService"));
    form_->addRow(QStringLiteral("Service Type:"), cboService);
    try {
        cboService->addItems(LoadServiceNames(ReportRunner::instance().connection()));
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to list the services."), e, this);
    }
    // Clears the selection so that the first service is never chosen by default; the user must
    // pick one.
    cboService->setCurrentIndex(-1);
}

std::optional<ReportCall> frmCensusReport::chooseReport()
{
    if (!checkPeriod(dtpFrom->date(), dtpTo->date()))
        return std::nullopt;
    if (cboService->currentIndex() < 0 || cboService->currentText().trimmed().isEmpty()) {
        warn(QStringLiteral("Please choose a Service Type"));
        return std::nullopt;
    }
    return ServiceCensusReport(dtpFrom->date(), dtpTo->date(), cboService->currentText(), ReportTexts::fromStation());
}

// ---- the indexes ----

IndexWindow::IndexWindow(QWidget *parent, const QString &name, const QString &caption, const QString &codeLabel)
    : ReportOptionWindow(parent, name, caption)
{
    dtpFrom = addDate(QStringLiteral("dtpFrom"), QStringLiteral("From:"));
    dtpTo = addDate(QStringLiteral("dtpTo"), QStringLiteral("To:"));
    txtCode = new QLineEdit(this);
    txtCode->setObjectName(QStringLiteral("txtCode"));
    cmdFind = new QPushButton(QStringLiteral("&Find..."), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    // Keeps the Find button from becoming the default button when it has focus, so Enter does not
    // open the pick list through it.
    cmdFind->setAutoDefault(false);
    txtCode->setPlaceholderText(QStringLiteral("a code, or the first letters of a name"));
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(txtCode, 1);
    codeRow->addWidget(cmdFind);
    form_->addRow(codeLabel, codeRow);
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setMinimumWidth(260);
    form_->addRow(QString(), lblName);
    connect(txtCode, &QLineEdit::editingFinished, this, [this] {
        // While the pick list is open, the code box loses focus and signals that editing finished;
        // this guard skips the lookup for that moment.
        if (picking_)
            return;
        const QString code = txtCode->text().trimmed().toUpper();
        txtCode->setText(code);
        // An empty label means the code is blank or was not recognised; chooseReport treats the
        // empty name the same way.
        lblName->setText(code.isEmpty() ? QString() : lookUp(code));
    });
    // Enter in the code box chooses from the pick list unless the text is a code already.
    txtCode->installEventFilter(this);
    connect(cmdFind, &QPushButton::clicked, this, [this] { findCode(); });
}

bool IndexWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter key are handled.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString code = txtCode->text().trimmed().toUpper();
            const QString name = code.isEmpty() ? QString() : lookUp(code);
            if (name.isEmpty()) {
                findCode();
            } else {
                txtCode->setText(code);
                lblName->setText(name);
                focusNextChild();
            }
            // The key is consumed in both branches, so the dialog's default OK button never fires
            // from the code box.
            return true;
        }
    }
    return ReportOptionWindow::eventFilter(watched, event);
}

bool IndexWindow::findCode()
{
    QString code, name;
    // Set before the pick list opens and cleared after the try block, so a pick list that throws
    // still leaves the flag cleared.
    picking_ = true;
    bool chosen = false;
    try {
        chosen = pick(txtCode->text().trimmed(), code, name);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to list the codes."), e, this);
    }
    picking_ = false;
    // A cancelled pick list, or one that throws, leaves the typed text and the label as they were.
    if (!chosen)
        return false;
    txtCode->setText(code.trimmed().toUpper());
    lblName->setText(name);
    return true;
}

std::optional<ReportCall> IndexWindow::chooseReport()
{
    if (!checkPeriod(dtpFrom->date(), dtpTo->date()))
        return std::nullopt;
    QString code = txtCode->text().trimmed().toUpper();
    QString name = code.isEmpty() ? QString() : lookUp(code);
    // A few letters typed: the pick list chooses the code.
    if (name.isEmpty() && !code.isEmpty() && findCode()) {
        code = txtCode->text().trimmed().toUpper();
        name = lookUp(code);
    }
    if (name.isEmpty()) {
        warn(unknownText());
        // Focus goes back to the code box so it can be corrected; the dialog stays open.
        txtCode->setFocus();
        return std::nullopt;
    }
    lblName->setText(name);
    return indexReport(dtpFrom->date(), dtpTo->date(), code, name);
}

namespace {

QString lookUpName(IndexName kind, const QString &code)
{
    try {
        return LookUpIndexName(ReportRunner::instance().connection(), kind, code);
    } catch (const db::DbError &e) {
        // Shows the error and returns an empty name, so the caller treats the code as unknown
        // instead of stopping.
        core::showError(QStringLiteral("Unable to look up the code."), e);
        return QString();
    }
}

// The station's look-up components, or the windows' own on the report connection when the
// station has none (a report window opened on its own).
components::Lookup &lookupComponent()
{
    if (auto lookup = components::installed().LookupComponent1) {
        // An installed component that already has a connection keeps it; only a missing one is
        // filled with the runner's connection.
        if (!lookup->Connection())
            lookup->setConnection(&ReportRunner::instance().connection());
        return *lookup;
    }
    // Built once and reused by later windows. Its connection is set again on every call so it
    // follows the runner's current connection.
    static components::StationLookup own;
    own.setConnection(&ReportRunner::instance().connection());
    return own;
}

components::IcdLookup &icdComponent()
{
    if (auto icd = components::installed().IcdComponent) {
        // Same rule as lookupComponent: an installed ICD component keeps its own connection when
        // it has one.
        if (!icd->ActiveConnection())
            icd->setActiveConnection(&ReportRunner::instance().connection());
        return *icd;
    }
    static components::StationIcdLookup own;
    own.setActiveConnection(&ReportRunner::instance().connection());
    return own;
}

} // namespace

frmPhysicianIndex::frmPhysicianIndex(QWidget *parent)
    : IndexWindow(parent, QStringLiteral("frmPhysicianIndex"), QStringLiteral("Physician Index"), QStringLiteral("Doctor Code:"))
{
}

QString frmPhysicianIndex::lookUp(const QString &code)
{
    return lookUpName(IndexName::Doctor, code);
}

bool frmPhysicianIndex::pick(const QString &text, QString &code, QString &name)
{
    components::Lookup &lookup = lookupComponent();
    // Search mode is switched on before each listing, because the installed component is shared
    // with the station.
    lookup.setSearchMode(true);
    if (!lookup.SearchListing(text, components::listings::Doctor))
        return false;
    const components::Record doctor = lookup.DoctorRecord();
    code = doctor.text(QStringLiteral("ResultCode"));
    // The label shows "LastName, FirstName" as the doctor's name.
    name = doctor.text(QStringLiteral("LastName")) + QStringLiteral(", ") + doctor.text(QStringLiteral("FirstName"));
    // A listing that closes without a code counts as nothing picked.
    return !code.isEmpty();
}

ReportCall frmPhysicianIndex::indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name)
{
    return PhysicianIndexReport(from, to, code, name);
}

frmServiceIndex::frmServiceIndex(QWidget *parent)
    : IndexWindow(parent, QStringLiteral("frmServiceIndex"), QStringLiteral("Service Index"), QStringLiteral("Service Code:"))
{
}

QString frmServiceIndex::lookUp(const QString &code)
{
    return lookUpName(IndexName::Service, code);
}

bool frmServiceIndex::pick(const QString &text, QString &code, QString &name)
{
    components::Lookup &lookup = lookupComponent();
    lookup.setSearchMode(true);
    if (!lookup.SearchListing(text, components::listings::Service))
        return false;
    const components::Record service = lookup.ServiceRecord();
    code = service.text(QStringLiteral("ResultCode"));
    name = service.text(QStringLiteral("Service"));
    return !code.isEmpty();
}

ReportCall frmServiceIndex::indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name)
{
    return ServiceIndexReport(from, to, code, name);
}

frmDiseaseIndex::frmDiseaseIndex(QWidget *parent)
    : IndexWindow(parent, QStringLiteral("frmDiseaseIndex"), QStringLiteral("Disease Index"), QStringLiteral("ICD Code:"))
{
}

QString frmDiseaseIndex::lookUp(const QString &code)
{
    return lookUpName(IndexName::Disease, code);
}

bool frmDiseaseIndex::pick(const QString &text, QString &code, QString &name)
{
    components::IcdLookup &icd = icdComponent();
    // The typed text is passed on, so the ICD component both checks a full code and searches by
    // partial text.
    if (!icd.ValidateICDCode(text, QStringLiteral("Diagnosis")))
        return false;
    const components::Record chosen = icd.clsICD();
    code = chosen.text(QStringLiteral("ICDCode"));
    name = chosen.text(QStringLiteral("Description"));
    return !code.isEmpty();
}

ReportCall frmDiseaseIndex::indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name)
{
    return DiseaseIndexReport(from, to, code, name);
}

// ---- opening them ----

void openReportWindow(QWidget *parent, const QString &window, const QString &type, bool offerExport)
{
    // The key is trimmed and lower-cased, so " Income " and "INCOME" both open the income window.
    const QString w = window.trimmed().toLower();
    ReportOptionWindow *dialog = nullptr;
    if (w == QLatin1String("period")) dialog = new frmReportPeriod(parent);
    else if (w == QLatin1String("month")) dialog = new frmReportMonth(parent);
    else if (w == QLatin1String("day")) dialog = new frmReportDateold(parent);
    else if (w == QLatin1String("income")) dialog = new frmReportWithRevenue(parent);
    else if (w == QLatin1String("servicecensus")) dialog = new frmCensusReport(parent);
    else if (w == QLatin1String("physicianindex")) dialog = new frmPhysicianIndex(parent);
    else if (w == QLatin1String("serviceindex")) dialog = new frmServiceIndex(parent);
    else if (w == QLatin1String("diseaseindex")) dialog = new frmDiseaseIndex(parent);
    if (!dialog) {
        // An unknown key shows an error and opens nothing.
        core::MsgBox(QStringLiteral("There is no report window \"%1\".").arg(window), core::MsgIcon::Critical);
        return;
    }
    dialog->ReportType = type;
    dialog->OfferExport = offerExport;
    // Freed when closed, so the modeless windows below need no owner to delete them.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The income and service census windows are not modal; the others are.
    if (w == QLatin1String("income") || w == QLatin1String("servicecensus")) {
        dialog->setModal(false);
        dialog->show();
    } else {
        // Blocks until the modal window closes. Those windows close through accept or reject, and
        // the attribute set above then frees them.
        dialog->exec();
    }
}

} // namespace reports
