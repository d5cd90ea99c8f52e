#pragma once
// The clinical record tabs of the clinical window: the results of each department, the vital
// signs, the nurses' notes, the patient profile and the clinical summary; and the vital-signs
// window (frmVitalSigns) and the clinical information window (frmClinicalInfo). Each panel is
// given the visit and reads it when its tab is first shown.

#include "clinical/ClinicalRecord.h"
#include "clinical/ClinicalSummary.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QProgressBar;
class QStackedWidget;
class QTableWidget;
class QTextEdit;

namespace db { class Connection; }

namespace clinical {

// What a panel knows of the visit open in the clinical window.
struct RecordVisit {
    QString hospNum, idNum, patientName, age, room, sex;
};

// One department's results: a grid, the chosen result's text, "Print" (imaging and heart only on
// a data row). The laboratory adds the tabular form and its graph.
class frmResultsPanel : public QWidget {
    Q_OBJECT
public:
    frmResultsPanel(db::Connection &connection, ResultDepartment department, QWidget *parent = nullptr);
    void load(const RecordVisit &visit);
    void clear();
    QTableWidget *grid() const { return grid_; }
    QTableWidget *tabular() const { return tabular_; }
    QPushButton *printButton() const { return cmdPrint_; }
    QPushButton *tabularButton() const { return cmdTabular_; }
    QPushButton *perExamButton() const { return cmdPerExam_; }
    QPushButton *perSlipButton() const { return cmdPerSlip_; }
    // The laboratory result viewer for the chosen row: its exam (printed at once) or its charge slip.
    void viewLabResult(bool perExam);
    // Prints the current row (imaging, heart) or the laboratory results.
    void printCurrent();
    // The graph of a laboratory row of the tabular form.
    QWidget *showGraph(int row);

private:
    void showRow(int row);
    void toggleTabular();

    db::Connection &connection_;
    ResultDepartment department_;
    RecordVisit visit_;
    QList<ImagingResult> imaging_;
    QList<LabResult> lab_;
    QList<RehabResult> rehab_;
    LabTable table_;
    QTableWidget *grid_ = nullptr, *tabular_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QPlainTextEdit *txtInterp_ = nullptr;
    QLabel *lblDoctor_ = nullptr;
    QPushButton *cmdPrint_ = nullptr, *cmdTabular_ = nullptr;
    QPushButton *cmdPerExam_ = nullptr, *cmdPerSlip_ = nullptr;
};

// The tab's vital signs: the five boxes with their band checks, "&Save", and the grid of every
// reading of the visit, newest first; "Vital Signs" opens frmVitalSigns.
class frmVitalSignsPanel : public QWidget {
    Q_OBJECT
public:
    frmVitalSignsPanel(db::Connection &connection, QWidget *parent = nullptr);
    void load(const RecordVisit &visit);
    void clear();
    // Checks a box as Enter does: false when the user keeps editing it.
    bool confirmBox(QLineEdit *box);
    // "&Save": true when a reading was saved.
    bool save();
    QTableWidget *grid() const { return grid_; }
    QLineEdit *box(const char *name) const;

private:
    db::Connection &connection_;
    RecordVisit visit_;
    QLineEdit *txtSystolic_, *txtDiastolic_, *txtTemperature_, *txtRespiratoryrate_, *txtPulserate_;
    QPushButton *cmdSave_;
    QTableWidget *grid_;
};

// "Vital Signs": the visit's readings, newest first; New, Edit (or a double-click), Delete.
class frmVitalSigns : public QDialog {
    Q_OBJECT
public:
    frmVitalSigns(db::Connection &connection, const RecordVisit &visit, QWidget *parent = nullptr);
    void reload();
    void newReading();
    void editReading(int row);
    // "&Save": a new reading or the correction of the one being edited; true when saved.
    bool save();
    // "&Delete" of the chosen row (asks first); true when deleted.
    bool deleteReading(int row);
    QTableWidget *grid() const { return grid_; }
    QLineEdit *box(const char *name) const;
    qint64 editing() const { return editing_; }

private:
    db::Connection &connection_;
    RecordVisit visit_;
    QList<VitalSignReading> readings_;
    qint64 editing_ = 0;
    QTableWidget *grid_;
    QLabel *lblAction_;
    QLineEdit *txtTransNum_, *txtBP_, *txtTemperature_, *txtPulse_, *txtResp_, *txtO2_, *txtRemarks_;
    QDateTimeEdit *dtpStart_, *dtpEnd_;
};

// "&Nurses Notes": date, shift and text; "Save" (once per opening of the window); past notes.
class frmNotesPanel : public QWidget {
    Q_OBJECT
public:
    frmNotesPanel(db::Connection &connection, QWidget *parent = nullptr);
    void load(const RecordVisit &visit, const QStringList &shifts);
    bool save();
    QTableWidget *grid() const { return grid_; }
    QPlainTextEdit *entry() const { return txtNotesEntry_; }
    QComboBox *shift() const { return cboShift_; }

private:
    db::Connection &connection_;
    RecordVisit visit_;
    QList<NurseNote> notes_;
    QComboBox *cboShift_;
    QDateTimeEdit *dtpDate_;
    QPlainTextEdit *txtNotesEntry_, *txtDetail_;
    QPushButton *cmdSave_;
    QTableWidget *grid_;
};

// "Patient Pro&File": the allergies (at most five), past, family and personal history, the nine
// examination boxes and the brief history; "&Edit" unlocks, "&Save" stores.
class frmProfilePanel : public QWidget {
    Q_OBJECT
public:
    frmProfilePanel(db::Connection &connection, QWidget *parent = nullptr);
    void load(const RecordVisit &visit);
    void setEditing(bool on);
    bool save();
    QCheckBox *allergy(const QString &code) const;
    QCheckBox *history(const QString &group, int number) const;   // "PH", "PSH", "FH"
    QLineEdit *examination(int i) const { return examBoxes_.value(i); }
    QPlainTextEdit *briefHistory() const { return txtBriefHistory_; }

private:
    void limitTicks(QCheckBox *box, const QList<QCheckBox *> &group, int most, const QString &message);
    PatientProfile current() const;

    db::Connection &connection_;
    RecordVisit visit_;
    QList<QCheckBox *> allergies_, past_, personal_, family_;
    QList<QLineEdit *> examBoxes_;
    QPlainTextEdit *txtBriefHistory_;
    QPushButton *cmdEdit_, *cmdSave_;
};

// "&Clinical Summary": the patient's confinements and consultations; "&View" composes rtbClinical.
// It only reads: the clinical window's visit, rate class and header stay as they are.
class frmSummaryPanel : public QWidget {
    Q_OBJECT
public:
    frmSummaryPanel(db::Connection &connection, QWidget *parent = nullptr);
    void load(const RecordVisit &visit);
    void view(int row);
    QTableWidget *grid() const { return grid_; }
    QTextEdit *summary() const { return rtbClinical_; }
    QPushButton *viewButton() const { return cmdView_; }
    QProgressBar *progressBar() const { return ProgressBarMeter_; }

private:
    void showProgress(int percent);

    db::Connection &connection_;
    RecordVisit visit_;
    QList<Confinement> confinements_;
    QProgressBar *ProgressBarMeter_ = nullptr;
    QTableWidget *grid_;
    QPushButton *cmdView_;
    QTextEdit *rtbClinical_;
};

// The clinical information window of a patient: identification and the list of consultations;
// a double-click on a consultation shows its summary.
class frmClinicalInfo : public QDialog {
    Q_OBJECT
public:
    frmClinicalInfo(db::Connection &connection, const QString &hospNum, QWidget *parent = nullptr);
    frmSummaryPanel *panel() const { return panel_; }

private:
    frmSummaryPanel *panel_;
};

} // namespace clinical
