/*
 * Holds helpers for the out-patient list: lookup lists read through stored procedures, date rules
 * based on the visit's admission text, and the checks made before charges are posted to a visit.
 * It also keeps a registry of callbacks that open the windows a list command leads to. The
 * registry is a function-local static hash keyed by the VisitWindow value and filled by
 * setVisitWindowOpener. openVisitWindow calls the registered opener or, when there is none, tells
 * the clerk the window is not available. checkTransactions runs the personal-account test before
 * the late-charges test, so the first failure decides the answer.
 */
#include "outpatients/OpdCommands.h"

#include "db/Connection.h"
#include "core/MessageService.h"

#include <QHash>

namespace outpatients {

namespace {

// A text that cannot be parsed, or one that is too short, gives an invalid date, which
// daysSinceVisit turns into 0.
QDate visitDate(const QString &admDateText)
{
    // The list shows "mm/dd/yyyy" followed by the time; only the date counts.
    return QDate::fromString(admDateText.trimmed().left(10), QStringLiteral("MM/dd/yyyy"));
}

QHash<int, VisitWindowOpener> &openers()
{
    // The hash is a function-local static, so it exists on first call whatever order static
    // initialisation runs in.
    static QHash<int, VisitWindowOpener> table;
    return table;
}

} // namespace

QList<AddressChoice> loadAddresses(db::Connection &connection)
{
    QList<AddressChoice> addresses;
    db::Recordset rs = connection.callProcedure(QStringLiteral("Build_File..global_SearchAddress"), {QString(), 7});
    // Each row's Address and ZipCode are trimmed into one AddressChoice, in the procedure's row
    // order.
    for (; !rs.eof(); rs.moveNext())
        addresses.append({rs.field(QStringLiteral("Address")).toString().trimmed(),
                          rs.field(QStringLiteral("ZipCode")).toString().trimmed()});
    return addresses;
}

QList<ServiceChoice> loadServices(db::Connection &connection)
{
    QList<ServiceChoice> services;
    db::Recordset rs = connection.callProcedure(QStringLiteral("Build_File..global_SearchService"), {QString(), 3});
    for (; !rs.eof(); rs.moveNext())
        services.append({rs.field(QStringLiteral("serviceid")).toString().trimmed(),
                         rs.field(QStringLiteral("Service")).toString().trimmed()});
    return services;
}

int daysSinceVisit(const QString &admDateText, const QDateTime &serverDate)
{
    const QDate from = visitDate(admDateText);
    if (!from.isValid() || !serverDate.isValid())
        return 0;
    // Counts calendar days from the visit date to the date part of the server time, ignoring the
    // time of day. A visit two days before the server date gives 2; a visit after it gives a
    // negative count.
    return int(from.daysTo(serverDate.date()));
}

bool mayEditRegistration(const QString &admDateText, const QDateTime &serverDate)
{
    // Editing is allowed on the visit day and the day after, and also whenever either date cannot
    // be read, since that yields 0.
    return daysSinceVisit(admDateText, serverDate) < 2;
}

bool personalAccountTestPasses(db::Connection &connection, const QString &admissionNumber)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select AccountNum,isnull(PatientTypeCombo,'0') as PatientTypeCombo, Hospnum from Patient_data..tboutpatient where  idnum  = ?"),
        {admissionNumber});
    // Having no out-patient row for the admission number fails the test.
    if (rs.eof())
        return false;
    // A null account number passes.
    if (rs.field(QStringLiteral("AccountNum")).isNull())
        return true;
    const QString account = rs.field(QStringLiteral("AccountNum")).toString().trimmed();
    const QString hospNum = rs.field(QStringLiteral("Hospnum")).toString().trimmed();
    // Fails when the account number equals the hospital number (compared without case) and
    // PatientTypeCombo is not 9. A null type reads as 0 through isnull, so it fails in that case.
    if (account.compare(hospNum, Qt::CaseInsensitive) == 0 && rs.field(QStringLiteral("PatientTypeCombo")).toInt() != 9)
        return false;
    return true;
}

bool lateChargesTestPasses(db::Connection &connection, const QString &admissionNumber,
                           const QString &billingDateText)
{
    // An empty billing date passes without a query. Otherwise the visit must exist and its
    // LateCharges flag must be true.
    if (billingDateText.trimmed().isEmpty())
        return true;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral(" Select LateCharges from Patient_Data..tbOutPatient  Where IDNum = ?"), {admissionNumber});
    if (rs.eof())
        return false;
    return rs.field(QStringLiteral("LateCharges")).toBool();
}

TransactionCheck checkTransactions(db::Connection &connection, const QString &admissionNumber,
                                   const QString &billingDateText, bool allowChargeOnCashPatient)
{
    // allowChargeOnCashPatient skips the personal-account test entirely; the late-charges test
    // runs in every case.
    if (!allowChargeOnCashPatient && !personalAccountTestPasses(connection, admissionNumber))
        return TransactionCheck::PersonalAccount;
    if (!lateChargesTestPasses(connection, admissionNumber, billingDateText))
        return TransactionCheck::AccountClosed;
    return TransactionCheck::Allowed;
}

bool dischargeMayOpen(bool allowCF4Entries, bool requireFieldsUponDischarge,
                      const std::function<bool()> &validate)
{
    // The validator runs only when both settings are on; an empty validate then refuses.
    if (!allowCF4Entries || !requireFieldsUponDischarge)
        return true;
    return validate && validate();
}

void setVisitWindowOpener(VisitWindow window, VisitWindowOpener opener)
{
    // An empty opener unregisters the window, so hasVisitWindowOpener returns false afterwards.
    if (opener)
        openers().insert(int(window), std::move(opener));
    else
        openers().remove(int(window));
}

bool hasVisitWindowOpener(VisitWindow window)
{
    return openers().contains(int(window));
}

QString visitWindowName(VisitWindow window)
{
    switch (window) {
    case VisitWindow::ClinicalProcedures: return QStringLiteral("the clinical procedures window");
    case VisitWindow::ResultEntry: return QStringLiteral("the result entry window");
    case VisitWindow::DataSheet: return QStringLiteral("the data sheet report (Out-Patient & Emergency Room Record)");
    case VisitWindow::MedicalCertificate: return QStringLiteral("the medical certificate report");
    case VisitWindow::PrintCard: return QStringLiteral("the patient card printing");
    case VisitWindow::PatientLabel: return QStringLiteral("the barcode label printing");
    case VisitWindow::CashAssessment: return QStringLiteral("the cash assessment window");
    case VisitWindow::PreviousCharges: return QStringLiteral("the previous charges window");
    case VisitWindow::AssessmentStatus: return QStringLiteral("the assessment status window");
    case VisitWindow::QueueNumber: return QStringLiteral("the queue number window");
    case VisitWindow::RegistrationHistory: return QStringLiteral("the previous consultations window");
    case VisitWindow::VitalSigns: return QStringLiteral("the vital signs window");
    case VisitWindow::Discharge: return QStringLiteral("the discharge window");
    }
    // Reached only for a value outside the listed enumerators, giving an empty name.
    return QString();
}

void openVisitWindow(VisitWindow window, const VisitKey &visit, QWidget *parent)
{
    const auto it = openers().constFind(int(window));
    // The opener receives the visit and parent as given. The fallback message trims the patient
    // name but shows the admission number as it is.
    if (it != openers().constEnd() && it.value()) {
        it.value()(visit, parent);
        return;
    }
    core::MsgBox(QStringLiteral("This command opens %1 for %2 (%3), which is not part of this station yet.")
                      .arg(visitWindowName(window), visit.patientName.trimmed(), visit.admissionNumber),
                  core::MsgIcon::Information, QStringLiteral("Information"), core::MsgButtons::OK, parent);
}

} // namespace outpatients
