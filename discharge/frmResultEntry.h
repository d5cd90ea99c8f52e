#pragma once

// "OPD Result Entry": services with their times, doctors, ICD-10 diagnoses, dated notes and the
// physical-examination profile of one out-patient visit. discharge/ResultEntry holds the rules
// and the save.

#include "discharge/ResultEntry.h"

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace db { class Connection; }

namespace discharge {

class frmResultEntry : public QDialog {
    Q_OBJECT
public:
    // `viewResults`: the user setting ViewResults ("True"/"False"); `allowCF4Entries` enables
    // "&Phihealth CF4 Entries".
    frmResultEntry(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &viewResults,
                   bool allowCF4Entries, QWidget *parent = nullptr);

    bool load();
    // The patient the master search handed back: their latest visit replaces the one shown. The
    // patient already shown, or one who was never an out-patient (said so), changes nothing.
    bool openPatient(const QString &hospNum);
    QString hospNum() const { return hospNum_; }
    QString idNum() const { return idNum_; }
    bool save();
    bool saved() const { return saved_; }
    QPushButton *saveButton() const { return cmdSave_; }

    ResultEntryData entry() const;
    // Enters a service code in row `row` (0..4) as leaving its box does: the rule, duplicates.
    void enterService(int row, const QString &code);
    void enterDoctor(int row, const QString &code);
    // Enters a diagnosis code in row `row` (0..3): its warning, then the code and description.
    void enterDiagnosis(int row, const QString &code);
    QLineEdit *serviceBox(int row) const { return txtService_[row * 2]; }
    QLineEdit *icdBox(int row) const { return txtICDCode_[row * 2]; }
    QPlainTextEdit *noteBox(int i) const { return notes_[i]; }

private:
    void display(const ResultEntryData &e);
    void syncPickers();
    void openClaimForm();
    // "...": the services' (listing 9) or doctors' (listing 1) pick list.
    void pickCode(bool doctor, int row);

    db::Connection &connection_;
    QString hospNum_, idNum_, viewResults_;
    bool allowCF4_ = false;
    bool saved_ = false;
    ResultEntryData loaded_;
    QLabel *lblHeader_ = nullptr;
    QLineEdit *txtService_[10] = {};
    QDateTimeEdit *dtServStart_[5] = {};
    QDateTimeEdit *dtServEnd_[5] = {};
    QLineEdit *txtDoctor_[10] = {};
    QLineEdit *txtICDCode_[8] = {};
    QPlainTextEdit *notes_[4] = {};      // initial diagnosis, findings, medication, remarks
    QDateTimeEdit *dtpNote_[4][2] = {};
    QPlainTextEdit *profile_[8] = {};
    QPushButton *cmdSave_ = nullptr;
    QPushButton *cmdCF4_ = nullptr;
};

// Opens the window for the visit, modal; true when an entry was saved.
bool showResultEntryWindow(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent);

} // namespace discharge
