#pragma once

// The windows of the patient's master record: "Edit Patient Name", "Master Patient Search" and
// "Patient Registration History". patients/PatientRecords holds their reads and saves.

#include "patients/PatientRecords.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QComboBox;

namespace db { class Connection; }

namespace patients {

class frmEditName : public QDialog {
    Q_OBJECT
public:
    explicit frmEditName(db::Connection &connection, QWidget *parent = nullptr);
    // Finds the patient by number; true when the name may be changed.
    bool findPatient(const QString &hospNum);
    // "Sa&ve": true when the name was changed.
    bool save();
    QLineEdit *newNameBox(int i) const { return txtNew_[i]; }

private:
    db::Connection &connection_;
    PatientNames current_;
    QLineEdit *txtHospNum_ = nullptr;
    QLabel *lblCurrent_[3] = {};
    QLineEdit *txtNew_[3] = {};
    QPushButton *cmdSave_ = nullptr;
    QLabel *lblHelp_ = nullptr;
};

class frmMasterSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmMasterSearch(db::Connection &connection, QWidget *parent = nullptr);
    void setLastName(const QString &last);
    // "&Search": the rows found.
    int search();
    // Chooses a row (Enter or double-click): SelectedHospNum and the unpaid-bill note.
    bool choose(int row);
    QString SelectedHospNum() const { return selectedHospNum_; }
    QString PickedLastName() const { return pickedLastName_; }
    QTableWidget *grid() const { return grdPatient_; }

private:
    void previousRecords();
    // "New &Registration": the registration component with the searched names.
    void newRegistration();
    // The last and middle name's label and spelling checks; false when the user stops.
    bool namesAccepted();

    db::Connection &connection_;
    QString selectedHospNum_, pickedLastName_;
    QList<MasterRow> rows_;
    QTabWidget *tabs_ = nullptr;
    QLineEdit *txtLast_ = nullptr, *txtFirst_ = nullptr, *txtMiddle_ = nullptr, *txtHospNum_ = nullptr;
    QComboBox *cboSex_ = nullptr;
    QSpinBox *spnYear_ = nullptr, *spnMonth_ = nullptr, *spnDay_ = nullptr, *spnAgeFrom_ = nullptr, *spnAgeTo_ = nullptr;
    QTableWidget *grdPatient_ = nullptr;
    QPushButton *cmdNewRegistration_ = nullptr;
};

class frmPreviousConsultations : public QDialog {
    Q_OBJECT
public:
    frmPreviousConsultations(db::Connection &connection, const QString &idNum, const QString &hospNum,
                             QWidget *parent = nullptr);
    void refresh();
    // "Print" of the page shown: 0 consultations, 1 confinements.
    void print(int page);
    QTableWidget *grid(int page) const { return grids_[page]; }

private:
    db::Connection &connection_;
    QString idNum_, hospNum_;
    QLabel *lblHeader_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QTableWidget *grids_[2] = {};
};

} // namespace patients
