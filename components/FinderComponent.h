#pragma once

// The built-in master patient search (PatientFinder.clsFinder): a visit's data for the windows
// that work on it, the patient master, and the search dialog the registration starts with.

#include "components/Components.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QPushButton;

namespace components {

class FinderComponent;

// clsOutPatient: one visit, its patient, account, history and first doctor.
class BuiltinOutPatient : public OutPatientClass {
public:
    explicit BuiltinOutPatient(FinderComponent &finder) : finder_(finder) {}

    bool OpenOutPatient(const QString &admissionNumber, const QString &hospitalNumber) override;
    QDateTime AdmissionDate() const override { return admissionDate_; }
    QVariant dischargeDate() const override { return dischargeDate_; }
    Record Patient() const override { return patient_; }
    QString Account() const override { return account_; }
    Record OPDHistory() const override { return history_; }
    Record Doctor1() const override { return doctor1_; }
    QString HospitalNumber() const override { return hospitalNumber_; }
    QString IdNumber() const override { return idNumber_; }
    db::Recordset ExecuteCommand(const QString &statement, const QVariantList &params = {}) override;

private:
    void clear();
    FinderComponent &finder_;
    QDateTime admissionDate_;
    QVariant dischargeDate_ = 0;
    Record patient_, history_, doctor1_;
    QString account_, hospitalNumber_, idNumber_;
};

// One patient of the master file as the search lists it.
struct PatientMatch {
    QString hospNum;
    QString lastName, firstName, middleName;
    QString sex;
    QDate birthDate;
};

class FinderComponent : public PatientFinder {
public:
    FinderComponent();
    ~FinderComponent() override;

    // The connection: the one given to InitConnection, else the log-on component's.
    db::Connection *activeConnection() const;

    OutPatientClass &patientclass() override { return *outPatient_; }
    Record Admission() const override { return admission_; }
    void RefreshAdmission() override;
    bool LoadPatient(const QString &hospitalNumber) override;
    Record PatientMaster() const override { return patientMaster_; }
    bool ValidatePatient(const QString &hospitalNumber) override;
    bool ValidateAdmission(const QString &admissionNumber) override;

    // The master file's patients whose names begin with the given parts (any part may be
    // empty), by name; at most `limit`. Typed text is matched literally.
    QList<PatientMatch> SearchPatients(const QString &lastName, const QString &firstName,
                                       const QString &middleName, int limit = 200);

    // Reads the current visit's admission record (called by OpenOutPatient).
    void loadAdmission(const QString &admissionNumber);

private:
    std::unique_ptr<BuiltinOutPatient> outPatient_;
    Record admission_, patientMaster_;
    QString admissionNumber_;
};

// The master patient search dialog: type a name, pick a patient, or ask for a new one.
class frmPatientFinder : public QDialog {
    Q_OBJECT
public:
    enum Choice { Cancelled, Picked, NewPatient };

    frmPatientFinder(FinderComponent &finder, QWidget *parent = nullptr);

    Choice choice() const { return choice_; }
    PatientMatch picked() const { return picked_; }
    QString lastName() const;
    QString firstName() const;
    QString middleName() const;
    void setNames(const QString &last, const QString &first, const QString &middle);

    void search();

private:
    void pick();
    FinderComponent &finder_;
    QLineEdit *txtLastName_, *txtFirstName_, *txtMiddleName_;
    QTableWidget *grdPatients_;
    QPushButton *cmdSearch_, *cmdSelect_, *cmdNew_, *cmdCancel_;
    QList<PatientMatch> matches_;
    PatientMatch picked_;
    Choice choice_ = Cancelled;
};

} // namespace components
