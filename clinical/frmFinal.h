#pragma once

// "Clinical Procedures": the clinical window of one visit. The out-patient list's "Transactions"
// opens it for the visit it hands over; opening it for another visit reloads everything.

#include "clinical/ClinicalHooks.h"
#include "clinical/ClinicalVisit.h"
#include "clinical/RequestDetails.h"
#include "clinical/RequestSave.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace db { class Connection; }

namespace clinical {

class frmNotesPanel;
class frmProfilePanel;
class frmResultsPanel;
class frmSummaryPanel;
class frmVitalSignsPanel;
struct RecordVisit;

// The load-once flags: a tab's content has not been read yet for the visit now open.
struct LoadFlags {
    bool LoadXrayResults = true, LoadUltraResults = true, LoadCTResults = true, LoadLabResults = true,
         LoadHeartResults = true, LoadRehabResults = true, LoadNuclearResults = true, LoadPulmoResults = true,
         LoadPrevVitalSigns = true, LoadClinicalSummary = true;
};

// The commands of the "&Send Requests" tab, by their index.
enum class NextPatient {
    ReprintRequestForm = 0, Pharmacy = 1, CentralSupply = 2, ChangeDiet = 3, DischargeOrTransfer = 4,
    PostCharges = 5, SendClearance = 6, CashAssessment = 7, NotificationForHemo = 8, CytologyExam = 9,
};

// One row of the orders grid (clinical/RequestChecks.h).
using OrderLine = RequestOrder;

class frmDepartmentPick;
class frmOtherDepartment;

class frmFinal : public QWidget {
    Q_OBJECT
public:
    explicit frmFinal(db::Connection &connection, QWidget *parent = nullptr);
    ~frmFinal() override;

    // Shows the window for a visit. When the window holds unsaved orders of another visit the
    // user is asked first; false when the user keeps the visit that is open. The visit already
    // open is kept as it is.
    bool setVisit(const QString &hospNum, const QString &idNum);

    // The patient information and the request status (the first timer tick, and F5).
    void loadPatientInformation();
    void loadRequestStatus();
    void runCommand(NextPatient command);
    // F6, F7, F9, F11.
    void pharmacyKey();
    void supplyKey();
    void dischargeNoticeKey();
    void statementOfAccountKey();
    // Exit: asks "Do you want to Exit?"; true when the window closed.
    bool exitWindow();

    // Picks an exam from a list or a department pick window: the checks of the pick, then the
    // request-detail dialog and the amount; the line joins the orders grid. True when it did.
    bool pickExam(const CatalogueEntry &exam);
    void appendOrder(const CatalogueEntry &exam, const RequestDetails &details);
    // Takes an order out with the profile members it brought ("&Delete", double-click).
    void removeOrderRow(int row);
    // "&Save": the checks of the batch, then the requesting-doctor box. True when the box opened.
    bool saveOrders();
    // OK of the requesting-doctor box: the doctor check, the user's re-validation, the approval
    // number, then the save of the batch. On failure the orders stay for a retry. True when saved.
    bool sendRequests(const QString &doctorId, const QString &doctorName);
    // Double-click on a pending request: asks, then cancels that request. True when cancelled.
    bool cancelPendingRequest(int row);
    // "Search Laboratory/Xray/Ultrasound Exams": exams of the department by code (frmRequest),
    // after the visit's cash-basis flag of the department. True when the window opened.
    bool openRequestEntry(const QString &department);
    // The pick window of a department of the other-departments list (after its checks).
    frmDepartmentPick *openDepartmentPick(const QString &department, bool show = true);
    frmDepartmentPick *departmentPick(const QString &department) const { return pickWindows_.value(department); }
    // The exam list of a department without a pick window of its own (other revenues).
    frmOtherDepartment *openOtherDepartment(const QString &department, bool show = true);
    const QList<ProfileMember> &profileList() const { return profileList_; }
    qlonglong lastTransNum() const { return lastTransNum_; }

    QString idNum() const { return idNum_; }
    QString hospNum() const { return hospNum_; }
    QString RateClass() const { return rateClass_; }
    const VisitHeader &header() const { return header_; }
    const AttendingDoctor &doctor() const { return doctor_; }
    const Catalogues &catalogues() const { return catalogues_; }
    const QList<OrderLine> &orders() const { return orders_; }
    const LoadFlags &flags() const { return flags_; }
    const RequestStatus &requestStatus() const { return status_; }
    int catalogueReads() const { return catalogueReads_; }
    QString diet() const;

    QListWidget *list(const QString &department) const;   // "LB", "XR", "US", "" (other departments)
    QTabWidget *tabs() const { return tabSSTab1; }
    QTabWidget *resultTabs() const { return tabSSTab2; }
    QPushButton *command(NextPatient index) const;
    QTableWidget *statusGrid(int kind) const;              // 0 processed, 1 pending, 2 with results
    frmResultsPanel *resultsPanel(int index) const { return resultPanels_[index]; }
    frmVitalSignsPanel *vitalSignsPanel() const { return vitalSignsPanel_; }
    frmNotesPanel *notesPanel() const { return notesPanel_; }
    frmProfilePanel *profilePanel() const { return profilePanel_; }
    frmSummaryPanel *summaryPanel() const { return summaryPanel_; }

signals:
    void visitLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initialise();
    void clearVisit();
    void applyUserSettings();
    void showHeader();
    void fillStatusGrid(QTableWidget *grid, const StatusGrid &data);
    void fillOrdersGrid();
    void onTabChanged(int index);
    void onResultTabChanged(int index);
    bool runDecision(Command command, const VisitFacts &facts, ClinicalWindow window);
    void reportError(const QString &procedure, const std::exception &e);
    void notWired(const QString &windowName);
    ClinicalVisitKey visitKey() const;

    db::Connection &connection_;
    QString hospNum_, idNum_;
    VisitHeader header_;
    AttendingDoctor doctor_;
    QString rateClass_ = QStringLiteral("A");
    Catalogues catalogues_;
    bool cataloguesRead_ = false;
    int catalogueReads_ = 0;
    LoadFlags flags_;
    RequestStatus status_;
    QList<OrderLine> orders_;
    QList<ProfileMember> profileList_;
    ExamPricing pricing_;
    QHash<QString, frmDepartmentPick *> pickWindows_;
    frmOtherDepartment *otherDepartment_ = nullptr;
    qlonglong lastTransNum_ = 0;
    void closePickWindows();
    void askRequestingDoctor();
    QPushButton *cmdSave = nullptr, *cmdDelete = nullptr;
    quint64 generation_ = 0;
    bool exitConfirmed_ = false;

    QLineEdit *txtId, *txtPno, *txtPatient, *txtSex, *txtCivilStatus, *txtBirthDate, *txtAge, *txtRoom,
        *txtCompanyName, *txtDateAdmitted, *txtDateDischarged, *txtDoctor1, *txtAdiet, *txtChiefComplaints,
        *txtMannerOfAdmission;
    QLabel *lblRateClass;
    QLabel *pctMeter;
    QTabWidget *tabSSTab1;
    QTabWidget *tabSSTab2;
    QGroupBox *fraCommonExams;
    QListWidget *lstListLaboratory, *lstListXray, *lstListUltra, *lstListOthers;
    QTableWidget *mshflexOrders;
    QTableWidget *mshflexProcessed[3];
    QPushButton *cmdNextPatient[10];
    QComboBox *cboShift;
    QPushButton *cmdExit;

    // The clinical record tabs.
    RecordVisit recordVisit() const;
    frmResultsPanel *resultPanels_[8] = {};
    frmVitalSignsPanel *vitalSignsPanel_ = nullptr;
    frmNotesPanel *notesPanel_ = nullptr;
    frmProfilePanel *profilePanel_ = nullptr;
    frmSummaryPanel *summaryPanel_ = nullptr;
    QString notesVisit_, profileVisit_;   // the visit the notes and profile tabs show
};

// The one clinical window of the run: opened (or re-targeted) for the visit.
frmFinal *showClinicalWindow(db::Connection &connection, const QString &hospNum, const QString &idNum,
                             QWidget *parent);

// "Discharge Order": what a discharge order would hold, shown read-only; nothing is typed
// into it and nothing is lost.
void showDischargeOrder(QWidget *parent);

} // namespace clinical
