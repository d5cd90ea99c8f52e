#pragma once

// The command panel's rules, apart from the window: the two-day edit rule, the account and
// late-charges tests, the discharge checks, and the hooks through which the per-visit windows
// that other modules own are opened.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace db { class Connection; }

namespace outpatients {

// ---- Edit registration ------------------------------------------------------------------------

// The list's address and service filters (Build_File..global_SearchAddress mode 7,
// Build_File..global_SearchService mode 3), trimmed. Throw db::DbError.
struct AddressChoice {
    QString address;
    QString zipCode;
};
QList<AddressChoice> loadAddresses(db::Connection &connection);
struct ServiceChoice {
    QString id;
    QString name;
};
QList<ServiceChoice> loadServices(db::Connection &connection);

// Whole days from the visit's date ("mm/dd/yyyy…", the list's fourth column) to the server's
// date. A text that is not a date counts 0 days.
int daysSinceVisit(const QString &admDateText, const QDateTime &serverDate);
// A visit may be edited on its own day and the next (and when it lies in the future).
bool mayEditRegistration(const QString &admDateText, const QDateTime &serverDate);

// ---- Account and late charges -----------------------------------------------------------------

// The personal-account test shared with the charge window: fails when the visit is not found, or
// when its account is the patient's own hospital number and its patient type is not 9.
// Throws db::DbError.
bool personalAccountTestPasses(db::Connection &connection, const QString &admissionNumber);

// The late-charges test: a visit without a billing date passes; a billed one passes only when
// its LateCharges flag is set. Throws db::DbError.
bool lateChargesTestPasses(db::Connection &connection, const QString &admissionNumber,
                           const QString &billingDateText);

// What "Transactions" may do for a visit.
enum class TransactionCheck { Allowed, PersonalAccount, AccountClosed };
TransactionCheck checkTransactions(db::Connection &connection, const QString &admissionNumber,
                                   const QString &billingDateText, bool allowChargeOnCashPatient);

// ---- Discharge --------------------------------------------------------------------------------

// Whether the discharge window opens: with CF4 entries on and their fields required upon
// discharge, only when the claim form is complete (`validate` is asked only then).
bool dischargeMayOpen(bool allowCF4Entries, bool requireFieldsUponDischarge,
                      const std::function<bool()> &validate);

// ---- Per-visit windows ------------------------------------------------------------------------

// The visit a per-visit window is opened for.
struct VisitKey {
    QString hospNum;
    QString admissionNumber;
    QString admDate;        // the list's fourth column
    QString patientName;
    QString billingDate;    // the list's sixth column
};

// The windows the panel opens that belong to other modules. Each module registers the function
// that shows its window; until it does, the panel says which window the command opens.
enum class VisitWindow {
    ClinicalProcedures,     // "Transactions"
    ResultEntry,            // " Result Entry"
    DataSheet,              // " Data Sheet" report
    MedicalCertificate,     // " Medical Certificate" report
    PrintCard,              // "Print Card"
    PatientLabel,           // " Patient Label"
    CashAssessment,         // "Assessment Entry"
    PreviousCharges,        // "View Previous  Charges "
    AssessmentStatus,       // "Assessment Status"
    QueueNumber,            // "Print Queue No."
    RegistrationHistory,    // "Registration History"
    VitalSigns,             // "Vital Signs"
    Discharge,              // "&Discharge"
};

using VisitWindowOpener = std::function<void(const VisitKey &visit, QWidget *parent)>;

void setVisitWindowOpener(VisitWindow window, VisitWindowOpener opener);
bool hasVisitWindowOpener(VisitWindow window);
// Opens the window for the visit; without an opener, tells which window the command opens.
void openVisitWindow(VisitWindow window, const VisitKey &visit, QWidget *parent);
// The name of the window a command opens ("the clinical procedures window", …).
QString visitWindowName(VisitWindow window);

} // namespace outpatients
