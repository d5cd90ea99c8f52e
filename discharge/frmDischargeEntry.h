#pragma once

// "Discharge Entry (Out-Patient Department)": closes one out-patient visit. The window lays out
// and reads the entry; discharge/Discharge holds the checks and the save.

#include "discharge/Discharge.h"

#include <QDialog>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace db { class Connection; }

namespace discharge {

class frmDischargeEntry : public QDialog {
    Q_OBJECT
public:
    // `editDates`: the user setting EditAdmDateDcrDate; `allowWithPending`: the module's
    // isAllowDischargeWithPending.
    frmDischargeEntry(db::Connection &connection, const QString &hospNum, const QString &idNum, bool editDates,
                      bool allowWithPending, QWidget *parent = nullptr);

    // Reads the visit; false (with the message shown) when it cannot.
    bool load();
    // "&Save": true when the discharge was committed.
    bool save();
    bool saved() const { return saved_; }

    // The entry as the controls hold it.
    DischargeEntry entry() const;
    // Sets the discharge date box ("mm/dd/yyyy", empty for none).
    void setDischargeDateText(const QString &text);
    void setCategory(int index);
    void setClassification(int index);
    QPlainTextEdit *notesBox(int index) const { return notes_[index]; }
    QLineEdit *referralBox(int index) const { return index == 0 ? txtReasonofRefferal_ : txtRefferedFrom_; }

private:
    void display(const DischargeEntry &e);
    void classificationChanged(int index);
    bool checkDischargeDate();
    void codeEntered(bool doctor, int row);
    // "...": the doctors' (listing 1) or services' (listing 9) pick list.
    void pickCode(bool doctor, int row);

    db::Connection &connection_;
    QString hospNum_, idNum_;
    bool allowWithPending_;
    bool saved_ = false;
    DischargeEntry loaded_;
    QLabel *lblPatient_ = nullptr;
    QDateEdit *dtpAdmDate_ = nullptr;
    QTimeEdit *dtpAdmTime_ = nullptr;
    QLineEdit *mskDcrDate_ = nullptr;
    QTimeEdit *dtpDcrTime_ = nullptr;
    QButtonGroup *optPatient_ = nullptr;
    QButtonGroup *OptERClass_ = nullptr;
    QLineEdit *txtReasonofRefferal_ = nullptr;
    QLineEdit *txtRefferedFrom_ = nullptr;
    QPlainTextEdit *notes_[4] = {};
    QLineEdit *txtDoctor_[10] = {};
    QLineEdit *txtService_[10] = {};
};

// Opens the window for the visit, modal; true when a discharge was saved.
bool showDischargeWindow(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent);

} // namespace discharge
