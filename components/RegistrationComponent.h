#pragma once

// The built-in registration component (PatientRegistration.clsRegister): finds the patient in
// the master file or creates one, registers the visit with its service, doctor, account and
// patient type, edits a visit, and hands the registered numbers back (LastRegistered).

#include "components/Components.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QLabel;

namespace components {

class ComponentFactory;
class FinderComponent;

// Patient types of a visit (tbOutPatient.PatientTypeCombo).
namespace patienttypes {
constexpr int Cash = 0;
constexpr int Company = 1;
constexpr int PersonalCharge = 9;   // personal account that may still be charged
}

// What one registration writes: the patient's master data and the visit's.
struct RegistrationData {
    // Patient (tbMaster); hospNum empty for a new patient.
    QString hospNum;
    QString lastName, firstName, middleName;
    QString sex;                // "M" or "F"
    QDate birthDate;
    QString civilStatus;
    QString houseStreet, town, province, zipCode, telNo;
    // Visit (tbOutPatient); admissionNumber empty for a new visit.
    QString admissionNumber;
    QString serviceId;
    QString doctorId;
    QString accountNum;         // empty: personal (the patient's own hospital number)
    int patientType = patienttypes::Cash;
};

// The reads and writes of registration, apart from the dialogs.
class RegistrationStore {
public:
    explicit RegistrationStore(db::Connection &connection) : c_(connection) {}

    // Patients of the master file with the same name and birth date (other than `exceptHospNum`).
    QStringList sameNameAndBirthDate(const RegistrationData &data, const QString &exceptHospNum = {});
    // The fields the module requires (tbOPDReqEntrySettings rows with Status 1), by entry name.
    QStringList requiredEntries();
    // What is missing or wrong in `data` before it may be saved; empty when it may.
    QString validate(const RegistrationData &data, const QStringList &required = {});

    // Registers a new visit (and a new patient when data.hospNum is empty) in one transaction,
    // drawing new numbers from the shared counters; fills data.hospNum and data.admissionNumber.
    // `userId` is the registering user. Throws db::DbError; nothing is written on failure.
    void registerVisit(RegistrationData &data, const QString &userId);
    // Saves an edit of an existing visit and its patient in one transaction. Throws db::DbError.
    void updateVisit(const RegistrationData &data, const QString &userId);
    // Reads a patient (and, with an admission number, the visit) into a RegistrationData.
    bool loadPatient(const QString &hospNum, RegistrationData &data);
    bool loadVisit(const QString &admissionNumber, RegistrationData &data);

    // Code lists for the dialog: (code, name) pairs.
    QList<QPair<QString, QString>> services();
    QList<QPair<QString, QString>> doctors();
    QList<QPair<QString, QString>> accounts();

private:
    QString drawUnique(const char *column, const char *table, const char *key, int width, const char *suffix);
    db::Connection &c_;
};

// The registration dialog: patient and visit.
class frmRegistration : public QDialog {
    Q_OBJECT
public:
    frmRegistration(RegistrationStore &store, const RegistrationData &data, bool editing, QWidget *parent = nullptr);
    RegistrationData data() const;
    void setRequired(const QStringList &required) { required_ = required; }
    // Accepts when the entries are complete (as "&Save" does); false with a message otherwise.
    bool trySave();

private:
    RegistrationStore &store_;
    RegistrationData base_;
    QStringList required_;
    QLineEdit *txtLastName_, *txtFirstName_, *txtMiddleName_, *txtBirthDate_, *txtHouseStreet_,
        *txtTown_, *txtProvince_, *txtZipCode_, *txtTelNo_, *txtCivilStatus_;
    QComboBox *cboSex_, *cboService_, *cboDoctor_, *cboAccount_, *cboPatientType_;
};

class RegistrationComponent : public Registration {
public:
    RegistrationComponent();
    ~RegistrationComponent() override;

    // The connection: the one set here, else the log-on component's.
    void setConnection(db::Connection *connection) { connection_ = connection; }
    db::Connection *activeConnection() const;
    // The finder whose search dialog starts a registration (the factory's FinderComponent when unset).
    void setFinder(std::shared_ptr<FinderComponent> finder) { finder_ = std::move(finder); }

    void Init() override;
    void GetPatientAndRegister() override;
    bool AlreadyRegistered() const override { return alreadyRegistered_; }
    RegisteredVisit LastRegistered() const override;
    void NewRegistration() override;
    void setAdmissionNumber(const QString &number) override { admissionNumber_ = number; }
    void setNameBox(const QString &box, const QString &text) override;
    void Load_RegistrationReqEntries() override;
    bool printQueueNo() const { return printQueueNo_; }

    // The last visit registered or edited.
    RegistrationData lastSaved() const { return lastSaved_; }

private:
    // Shows the registration dialog for `data` and saves it; true when saved.
    bool runDialog(RegistrationData data, bool editing);
    void writeBack(const RegistrationData &data);
    QString userId() const;

    db::Connection *connection_ = nullptr;
    std::shared_ptr<FinderComponent> finder_;
    QString lastNameBox_, firstNameBox_, middleNameBox_;
    QStringList required_;
    bool requiredLoaded_ = false;
    bool alreadyRegistered_ = false;
    RegistrationData lastSaved_;
};

// Registers the built-in finder, registration and photo components with the factory.
void registerOutPatientComponents(ComponentFactory &factory);

} // namespace components
