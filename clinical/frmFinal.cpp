/*
 * The clinical procedures window for one patient visit: a patient header, a tab strip for sending
 * exam requests, request status, results, vital signs, nurses' notes, profile and summary, and a
 * grid of commands. setVisit stores the visit keys, clears the previous visit's state and
 * schedules loadPatientInformation, which reads header, doctor, request status and pricing and
 * then emits visitLoaded so the tab on show fills itself. Exams picked from the common lists, the
 * department pick windows or the search dialog go through pickExam into orders_, and
 * fillOrdersGrid redraws the grid from orders_ after every change. saveOrders checks the batch,
 * asks for the requesting doctor, and sendRequests writes the batch and resets the tab. The record
 * tabs read their data once per visit, guarded by flags_ and the stored notes and profile visit
 * ids.
 */
#include "clinical/frmFinal.h"
#include "clinical/frmRequest.h"
#include "clinical/OtherDepartment.h"
#include "clinical/frmOtherDepartment.h"
#include "clinical/StatusReportsUi.h"
#include "clinical/DoctorLookup.h"
#include "clinical/frmRecordTabs.h"

#include "clinical/RequestStatus.h"
#include "clinical/StatementOfAccount.h"
#include "clinical/frmDepartmentPick.h"
#include "clinical/frmRemarks.h"
#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace clinical {

namespace {

// Item data role under which fillList stores department, section, code and description as a
// four-string list; entryOf reads them back by position, so both must keep the same order.
constexpr int kEntryRole = Qt::UserRole + 1;

// Every header, diet and profile box is built here, so each one is read-only and carries its
// object name.
QLineEdit *readOnlyBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    return box;
}

// The typewriter style hint asks Qt for a fixed-pitch fallback when no font called "Monospace" is
// installed, so entry texts keep equal character widths.
QListWidget *pickList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    list->setFont(f);
    return list;
}

// The list is cleared first, so calling this again replaces the entries instead of adding to them;
// the display text goes on the item, the rest under kEntryRole.
void fillList(QListWidget *list, const QList<CatalogueEntry> &entries)
{
    list->clear();
    for (const CatalogueEntry &e : entries) {
        auto *item = new QListWidgetItem(e.text, list);
        item->setData(kEntryRole, QVariant::fromValue(QStringList{e.department, e.section, e.code, e.description}));
    }
}

// QStringList::value returns an empty string for a missing index, so an item with no stored data
// gives an entry with empty department, section, code and description, which pickExam then refuses
// because the code is empty.
CatalogueEntry entryOf(const QListWidgetItem *item)
{
    const QStringList d = item->data(kEntryRole).toStringList();
    CatalogueEntry e;
    e.text = item->text();
    e.department = d.value(0);
    e.section = d.value(1);
    e.code = d.value(2);
    e.description = d.value(3);
    return e;
}

// Captions indexed like the NextPatient values: the constructor casts button index i to
// NextPatient(i) and places it at row i / 5, column i % 5, so index 7 "CASH Assessment Entry" sits
// at row 1, column 2. "&&" shows a literal ampersand instead of a mnemonic.
const char *const kCommandCaptions[10] = {
    "Re-print Req. Form", "&Pharmacy", "&Central Supply", "Change &Diet", "Discharge Patient / Room Transfer",
    "Post Charges", "Send Clearance", "CASH Assessment Entry", "Notification for Hemo", "Cytology && Surg. Pathology Exam.",
};

// Seventeen orders-grid columns in the order fillOrdersGrid writes its cells; the constructor
// hides columns 9 to 15 (LIST through AMPICKUP), which still hold their data.
const QStringList kOrderHeaders{QString(), QStringLiteral("DEPT"), QStringLiteral("CODE"),
                                QStringLiteral("DESCRIPTION                    "), QStringLiteral("QTY"),
                                QStringLiteral("AMOUNT"), QStringLiteral("SECTION"), QStringLiteral("STAT"),
                                QStringLiteral("REMARKS"), QStringLiteral("LIST"), QStringLiteral("STRING"),
                                QStringLiteral("INDEX"), QStringLiteral("SPECIMEN"), QStringLiteral("TRANSPLANT"),
                                QStringLiteral("DIALYSIS"), QStringLiteral("AMPICKUP"), QStringLiteral("PROCEDURE REASON")};

} // namespace

// Widgets are built first because initialise fills the pick lists and sets command buttons,
// applyUserSettings enables tabs by index, and the shift load fills the notes panel's shift box;
// all three need the widgets in place.
frmFinal::frmFinal(db::Connection &connection, QWidget *parent) : QWidget(parent, Qt::Window), connection_(connection)
{
    setObjectName(QStringLiteral("frmFinal"));
    setWindowTitle(QStringLiteral("Clinical Procedures"));
    auto *layout = new QVBoxLayout(this);

    // The patient header.
    auto *head = new QGroupBox(QStringLiteral("Patient"), this);
    auto *grid = new QGridLayout(head);
    txtId = readOnlyBox(head, "txtId");
    txtPno = readOnlyBox(head, "txtPno");
    txtPatient = readOnlyBox(head, "txtPatient");
    txtSex = readOnlyBox(head, "txtSex");
    txtCivilStatus = readOnlyBox(head, "txtCivilStatus");
    txtBirthDate = readOnlyBox(head, "txtBirthDate");
    txtAge = readOnlyBox(head, "txtAge");
    txtRoom = readOnlyBox(head, "txtRoom");
    txtCompanyName = readOnlyBox(head, "txtCompanyName");
    txtDateAdmitted = readOnlyBox(head, "txtDateAdmitted");
    txtDateDischarged = readOnlyBox(head, "txtDateDischarged");
    txtDoctor1 = readOnlyBox(head, "txtDoctor1");
    lblRateClass = new QLabel(head);
    lblRateClass->setObjectName(QStringLiteral("lblRateClass"));
    int r = 0;
    // Puts the label at the given column and the widget in the next one, spanning span columns:
    // add("Patient", txtPatient, 0, 0, 3) fills column 0 with the label and columns 1 to 3 with
    // the box, leaving column 4 for the next label. The post-increment r++ in the last call of a
    // row moves later calls to the next row.
    auto add = [&](const char *label, QWidget *w, int row, int col, int span = 1) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), head), row, col);
        grid->addWidget(w, row, col + 1, 1, span);
    };
    add("Patient", txtPatient, r, 0, 3);
    add("Hospital #", txtPno, r, 4);
    add("Admission #", txtId, r++, 6);
    add("Sex", txtSex, r, 0);
    add("Civil Status", txtCivilStatus, r, 2);
    add("Birth Date", txtBirthDate, r, 4);
    add("Age", txtAge, r++, 6);
    add("Room", txtRoom, r, 0);
    add("Company", txtCompanyName, r, 2, 3);
    add("Rate", lblRateClass, r++, 6);
    add("Admitted", txtDateAdmitted, r, 0);
    add("Discharged", txtDateDischarged, r, 2);
    add("Attending Doctor", txtDoctor1, r++, 4, 3);
    layout->addWidget(head);

    // Shown only while loadPatientInformation reads the request status.
    pctMeter = new QLabel(QStringLiteral("Loading Patient Records"), this);
    pctMeter->hide();
    layout->addWidget(pctMeter);

    tabSSTab1 = new QTabWidget(this);
    tabSSTab1->setObjectName(QStringLiteral("tabSSTab1"));

    // 0 "&Send Requests".
    auto *send = new QWidget(tabSSTab1);
    auto *sendLayout = new QVBoxLayout(send);
    fraCommonExams = new QGroupBox(QStringLiteral("Common Diagnostic Exams"), send);
    auto *lists = new QGridLayout(fraCommonExams);
    lstListLaboratory = pickList(fraCommonExams, "lstListLaboratory");
    lstListXray = pickList(fraCommonExams, "lstListXray");
    lstListUltra = pickList(fraCommonExams, "lstListUltra");
    lstListOthers = pickList(fraCommonExams, "lstListOthers");
    lists->addWidget(new QLabel(QStringLiteral("Laboratory"), fraCommonExams), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("X-Ray"), fraCommonExams), 0, 1);
    lists->addWidget(lstListLaboratory, 1, 0, 3, 1);
    lists->addWidget(lstListXray, 1, 1);
    lists->addWidget(new QLabel(QStringLiteral("Ultrasound"), fraCommonExams), 2, 1);
    lists->addWidget(lstListUltra, 3, 1);
    lists->addWidget(new QLabel(QStringLiteral("Other Departments"), fraCommonExams), 0, 2);
    lists->addWidget(lstListOthers, 1, 2, 3, 1);
    sendLayout->addWidget(fraCommonExams, 3);
    // Activating an entry of a common list picks that exam at once; the result of pickExam is not
    // needed here because it redraws the orders grid itself.
    for (QListWidget *l : {lstListLaboratory, lstListXray, lstListUltra}) {
        connect(l, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            if (item)
                pickExam(entryOf(item));
        });
    }
    // The column count comes from kOrderHeaders so headers and cells stay in step.
    mshflexOrders = new QTableWidget(0, int(kOrderHeaders.size()), send);
    mshflexOrders->setObjectName(QStringLiteral("mshflexOrders"));
    mshflexOrders->setHorizontalHeaderLabels(kOrderHeaders);
    mshflexOrders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mshflexOrders->setSelectionBehavior(QAbstractItemView::SelectRows);
    mshflexOrders->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 9; c <= 15; ++c)
        mshflexOrders->setColumnHidden(c, true);
    mshflexOrders->setColumnWidth(0, 12);
    mshflexOrders->setColumnWidth(3, 300);
    sendLayout->addWidget(mshflexOrders, 2);
    // Grid rows follow orders_ one for one, so the clicked row index is the order's index; the
    // blank row shown when nothing is ordered is out of range and removeOrderRow ignores it.
    connect(mshflexOrders, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { removeOrderRow(row); });
    {
        auto *orderCommands = new QHBoxLayout;
        orderCommands->addStretch(1);
        cmdDelete = new QPushButton(QStringLiteral("&Delete"), send);
        cmdDelete->setObjectName(QStringLiteral("cmdDeleteRequest"));
        cmdSave = new QPushButton(QStringLiteral("&Save"), send);
        cmdSave->setObjectName(QStringLiteral("cmdSaveRequest"));
        orderCommands->addWidget(cmdDelete);
        orderCommands->addWidget(cmdSave);
        sendLayout->addLayout(orderCommands);
        // currentRow is -1 when no row is selected, which removeOrderRow ignores.
        connect(cmdDelete, &QPushButton::clicked, this, [this] { removeOrderRow(mshflexOrders->currentRow()); });
        // Exams not in the common lists, by code.
        const struct {
            const char *text, *name, *department;
        } searches[] = {{"Search Laboratory Exams", "cmdSearchLab", "LB"},
                        {"Search Xray Exams", "cmdSearchXray", "XR"},
                        {"Search Ultrasound Exams", "cmdSearchUltra", "US"}};
        // The layout already holds the stretch, Delete and Save, so count() - 3 is 0, then 1, then
        // 2: the three search buttons end up left of the stretch in array order, with Delete and
        // Save at the right.
        for (const auto &s : searches) {
            auto *b = new QPushButton(QString::fromLatin1(s.text), send);
            b->setObjectName(QString::fromLatin1(s.name));
            orderCommands->insertWidget(orderCommands->count() - 3, b);
            // The department code is copied into the lambda so each button opens the search for
            // its own department.
            const QString department = QString::fromLatin1(s.department);
            connect(b, &QPushButton::clicked, this, [this, department] { openRequestEntry(department); });
        }
        connect(cmdSave, &QPushButton::clicked, this, &frmFinal::saveOrders);
    }
    // Entries of the other-departments list name a department rather than an exam: their code is
    // passed on as the department whose pick window opens.
    connect(lstListOthers, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (item)
            openDepartmentPick(entryOf(item).code);
    });
    auto *diet = new QHBoxLayout;
    txtAdiet = readOnlyBox(send, "txtAdiet");
    diet->addWidget(new QLabel(QStringLiteral("Diet"), send));
    diet->addWidget(txtAdiet, 1);
    sendLayout->addLayout(diet);
    auto *commands = new QGridLayout;
    // Each button runs runCommand with its own index, which is why kCommandCaptions must follow
    // the NextPatient order.
    for (int i = 0; i < 10; ++i) {
        cmdNextPatient[i] = new QPushButton(QString::fromLatin1(kCommandCaptions[i]), send);
        cmdNextPatient[i]->setObjectName(QStringLiteral("cmdNextPatient_%1").arg(i));
        commands->addWidget(cmdNextPatient[i], i / 5, i % 5);
        connect(cmdNextPatient[i], &QPushButton::clicked, this, [this, i] { runCommand(NextPatient(i)); });
    }
    sendLayout->addLayout(commands);
    tabSSTab1->addTab(send, QStringLiteral("&Send Requests"));

    // 1 "Request Status".
    auto *statusPage = new QWidget(tabSSTab1);
    auto *statusLayout = new QVBoxLayout(statusPage);
    // The three grids in the order loadRequestStatus fills them: 0 processed, 1 pending, 2 with
    // results; statusGrid hands them out by the same index.
    const char *const labels[3] = {"List of Processed Requests", "List of Pending Requests", "List of Exam with Results"};
    for (int i = 0; i < 3; ++i) {
        statusLayout->addWidget(new QLabel(QString::fromLatin1(labels[i]), statusPage));
        mshflexProcessed[i] = new QTableWidget(0, 6, statusPage);
        mshflexProcessed[i]->setObjectName(QStringLiteral("mshflexProcessed_%1").arg(i));
        mshflexProcessed[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        statusLayout->addWidget(mshflexProcessed[i]);
    }
    // Only the pending grid cancels on double-click; the row index is matched against
    // status_.pending, the data the grid was drawn from.
    connect(mshflexProcessed[1], &QTableWidget::cellDoubleClicked, this, [this](int row, int) { cancelPendingRequest(row); });
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), statusPage);
    connect(refresh, &QPushButton::clicked, this, &frmFinal::loadRequestStatus);
    {
        // The visit's request lists, through the report engine.
        auto *reportsRow = new QHBoxLayout;
        const struct {
            const char *name, *caption, *file;
        } lists[] = {{"cmdListOfRequestOrders", "List of Request Orders", "List_of_RequestOrders.Rpt"},
                     {"cmdListOfProcessedRequests", "List of Processed Requests", "List_Of_Proccess_Request_New.rpt"}};
        for (const auto &l : lists) {
            auto *button = new QPushButton(QString::fromLatin1(l.caption), statusPage);
            button->setObjectName(QString::fromLatin1(l.name));
            const QString file = QString::fromLatin1(l.file), caption = QString::fromLatin1(l.caption);
            // The lambda captures this rather than the admission number, so a click reports on the
            // visit open at that moment; with no visit open it does nothing. The admission number
            // is the report's only parameter.
            connect(button, &QPushButton::clicked, this, [this, file, caption] {
                if (idNum_.isEmpty())
                    return;
                try {
                    reports::PrepareReport(QStringLiteral("\\Reports\\") + file, {idNum_});
                    reports::ShowReport(true, caption, false, this);
                } catch (const std::exception &e) {
                    reportError(QStringLiteral("PrintRequests"), e);
                }
            });
            reportsRow->addWidget(button);
        }
        const struct {
            const char *name;
            StatusReport report;
        } labels[] = {{"lblDietList", StatusReport::DietList},
                      {"lblCensus", StatusReport::Census},
                      {"lblDischarges", StatusReport::DischargesForTheDay},
                      {"lblPostedMedicines", StatusReport::PostedMedicines},
                      {"lblPostedSupplies", StatusReport::PostedSupplies}};
        for (const auto &l : labels) {
            auto *button = new QPushButton(statusReportLabel(l.report), statusPage);
            button->setObjectName(QString::fromLatin1(l.name));
            const StatusReport report = l.report;
            // As with the request reports, idNum_ is read at click time, so each status report
            // follows the visit currently shown.
            connect(button, &QPushButton::clicked, this,
                    [this, report] { runStatusReport(connection_, report, idNum_, this); });
            reportsRow->addWidget(button);
        }
        reportsRow->addStretch(1);
        reportsRow->addWidget(refresh);
        statusLayout->addLayout(reportsRow);
    }
    tabSSTab1->addTab(statusPage, QStringLiteral("Request Status"));

    // 2 "&View  Results" with its inner strip.
    tabSSTab2 = new QTabWidget(tabSSTab1);
    tabSSTab2->setObjectName(QStringLiteral("tabSSTab2"));
    {
        // The order of this array fixes the result panel index, and it must match the flags array
        // in onResultTabChanged: index 0 is X-ray, 3 Laboratory, 7 Pulmonary.
        const ResultDepartment departments[] = {ResultDepartment::Xray, ResultDepartment::Ultrasound, ResultDepartment::CtScan,
                                                ResultDepartment::Laboratory, ResultDepartment::Heart,
                                                ResultDepartment::Rehabilitation, ResultDepartment::Nuclear,
                                                ResultDepartment::Pulmonary};
        const char *captions[] = {"&X-ray", "&Ultrasound", "CT-Scan", "&Laboratory", "Heart Station", "Rehab. Medicine",
                                  "Nuclear", "Pulmonary"};
        for (int i = 0; i < int(std::size(departments)); ++i) {
            resultPanels_[i] = new frmResultsPanel(connection_, departments[i], tabSSTab2);
            tabSSTab2->addTab(resultPanels_[i], QString::fromLatin1(captions[i]));
        }
        // The ninth tab holds only a label, has no panel, and is hidden; onResultTabChanged
        // rejects its index 8 because the flags array has eight entries.
        tabSSTab2->addTab(new QLabel(QStringLiteral("No results shown yet."), tabSSTab2), QStringLiteral("Neurology"));
    }
    tabSSTab2->setTabVisible(8, false);
    tabSSTab1->addTab(tabSSTab2, QStringLiteral("&View  Results"));
    vitalSignsPanel_ = new frmVitalSignsPanel(connection_, tabSSTab1);
    tabSSTab1->addTab(vitalSignsPanel_, QStringLiteral("Vita&L Signs"));
    notesPanel_ = new frmNotesPanel(connection_, tabSSTab1);
    // The shift box belongs to the notes panel; the constructor fills it at the end and
    // onTabChanged copies its items into the notes load.
    cboShift = notesPanel_->shift();
    tabSSTab1->addTab(notesPanel_, QStringLiteral("&Nurses Notes"));
    auto *profile = new QWidget(tabSSTab1);
    auto *profileLayout = new QFormLayout(profile);
    txtChiefComplaints = readOnlyBox(profile, "txtChiefComplaints");
    txtMannerOfAdmission = readOnlyBox(profile, "txtMannerOfAdmission");
    profileLayout->addRow(QStringLiteral("Chief Complaints"), txtChiefComplaints);
    profileLayout->addRow(QStringLiteral("Manner of Admission"), txtMannerOfAdmission);
    profilePanel_ = new frmProfilePanel(connection_, profile);
    profileLayout->addRow(profilePanel_);
    tabSSTab1->addTab(profile, QStringLiteral("Patient Pro&File"));
    summaryPanel_ = new frmSummaryPanel(connection_, tabSSTab1);
    tabSSTab1->addTab(summaryPanel_, QStringLiteral("&Clinical Summary"));
    // A visit read while a record tab is showing fills that tab at once.
    connect(this, &frmFinal::visitLoaded, this, [this] {
        onTabChanged(tabSSTab1->currentIndex());
        if (tabSSTab1->currentIndex() == 2)
            onResultTabChanged(tabSSTab2->currentIndex());
    });
    layout->addWidget(tabSSTab1, 1);
    // Connected after the tabs are built, so adding them does not trigger loads before a visit
    // exists.
    connect(tabSSTab1, &QTabWidget::currentChanged, this, &frmFinal::onTabChanged);
    connect(tabSSTab2, &QTabWidget::currentChanged, this, &frmFinal::onResultTabChanged);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdExit, &QPushButton::clicked, this, &frmFinal::exitWindow);
    bottom->addWidget(cmdExit);
    layout->addLayout(bottom);

    // Window-wide context lets the function keys work while focus is in any child widget of this
    // window.
    auto shortcut = [this](Qt::Key key, void (frmFinal::*slot)()) {
        auto *s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(Qt::Key_F5, &frmFinal::loadPatientInformation);
    shortcut(Qt::Key_F6, &frmFinal::pharmacyKey);
    shortcut(Qt::Key_F7, &frmFinal::supplyKey);
    shortcut(Qt::Key_F9, &frmFinal::dischargeNoticeKey);
    shortcut(Qt::Key_F11, &frmFinal::statementOfAccountKey);

    resize(1100, 760);
    initialise();
    applyUserSettings();
    // When the shifts cannot be read the error is reported and the shift box stays empty; the
    // window still opens.
    try {
        const QStringList shifts = loadNurseShifts(connection_);
        cboShift->addItems(shifts);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Form_Load"), e);
    }
}

frmFinal::~frmFinal() = default;

// The procedure name is added to the message so the user can tell which step failed.
void frmFinal::reportError(const QString &procedure, const std::exception &e)
{
    core::showError(QStringLiteral("The patient's records could not be read completely.\n"
                                   "in prjClinora.frmFinal.%1")
                        .arg(procedure),
                    e, this, QStringLiteral("Application Error"));
}

// Used when openClinicalWindow reports it could not open the window; names the window, patient and
// admission number.
void frmFinal::notWired(const QString &windowName)
{
    core::MsgBox(QStringLiteral("This command opens %1 for %2 (%3), which is not part of this station yet.")
                     .arg(windowName, header_.patientName, idNum_),
                 core::MsgIcon::Information, QStringLiteral("Information"), core::MsgButtons::OK, this);
}

// The catalogues are read once for the window; every visit shown in it uses them.
void frmFinal::initialise()
{
    // Orders are cleared on every call, including after each successful send. Catalogues are read
    // only until one read succeeds; a failed read leaves cataloguesRead_ false so the next call
    // tries again, while the lists are still filled from whatever catalogues_ holds.
    // catalogueReads_ counts the successful reads.
    orders_.clear();
    fillOrdersGrid();
    if (!cataloguesRead_) {
        try {
            catalogues_ = loadCatalogues(connection_);
            cataloguesRead_ = true;
            ++catalogueReads_;
        } catch (const std::exception &e) {
            reportError(QStringLiteral("Form_Initialize"), e);
        }
        fillList(lstListLaboratory, catalogues_.of(QStringLiteral("LB")));
        fillList(lstListXray, catalogues_.of(QStringLiteral("XR")));
        fillList(lstListUltra, catalogues_.of(QStringLiteral("US")));
        fillList(lstListOthers, catalogues_.others);
    }
    // These two buttons follow the hospital settings on every call, so sending a batch also
    // refreshes them.
    const core::HospitalSettings &settings = core::hospitalSettings();
    cmdNextPatient[int(NextPatient::SendClearance)]->setEnabled(settings.IsAllowSendClearance);
    cmdNextPatient[int(NextPatient::CytologyExam)]->setEnabled(settings.IsAllowSysAndPathExamForm);
}

void frmFinal::applyUserSettings()
{
    // Tab indices 0 to 6 are the tabs in the order the constructor adds them; without the
    // ClinicalProcedures right the whole strip is disabled, and onTabChanged never reads a
    // disabled tab.
    const core::UserRights &rights = core::session().rights;
    tabSSTab1->setEnabled(rights.has(QStringLiteral("ClinicalProcedures")));
    const bool send = rights.has(QStringLiteral("SendRequest"));
    tabSSTab1->setTabEnabled(0, send);
    fraCommonExams->setEnabled(send);
    tabSSTab1->setTabEnabled(1, rights.has(QStringLiteral("NursesActivityRequest")));
    tabSSTab1->setTabEnabled(2, rights.has(QStringLiteral("ViewResults")));
    tabSSTab1->setTabEnabled(3, rights.has(QStringLiteral("VitalSigns")));
    tabSSTab1->setTabEnabled(4, rights.has(QStringLiteral("NursesNotes")));
    tabSSTab1->setTabEnabled(5, rights.has(QStringLiteral("PatientProfile")));
    tabSSTab1->setTabEnabled(6, rights.has(QStringLiteral("ClinicalSummary")));
}

void frmFinal::clearVisit()
{
    // Each per-visit value goes back to its default, the rate class to "A". Pick windows are
    // closed because they hold callbacks and ticks for the old visit's orders. The notes and
    // profile panels are not reset here; onTabChanged reloads them when their stored visit id
    // differs from idNum_.
    header_ = VisitHeader{};
    doctor_ = AttendingDoctor{};
    rateClass_ = QStringLiteral("A");
    pricing_ = ExamPricing{};
    flags_ = LoadFlags{};
    status_ = RequestStatus{};
    orders_.clear();
    profileList_.clear();
    closePickWindows();
    fillOrdersGrid();
    for (QTableWidget *g : mshflexProcessed) {
        g->clear();
        g->setRowCount(0);
    }
    txtAdiet->clear();
    showHeader();
}

bool frmFinal::setVisit(const QString &hospNum, const QString &idNum)
{
    // Keys are trimmed, so " 123" and "123" name the same visit.
    const QString id = idNum.trimmed();
    const QString hosp = hospNum.trimmed();
    // The visit already open stays as it is, picks included.
    if (!idNum_.isEmpty() && id == idNum_ && hosp == hospNum_)
        return true;
    // The question names the old patient and admission number because header_ and idNum_ still
    // hold the visit being left. Only a No here makes setVisit return false.
    if (!orders_.isEmpty()) {
        const auto answer = core::MsgBox(
            QStringLiteral("The requests picked for %1 (%2) have not been saved. Discard them and open the other visit?")
                .arg(header_.patientName, idNum_),
            core::MsgIcon::Question, QStringLiteral("Message"), core::MsgButtons::YesNo, this);
        if (answer != core::MsgAnswer::Yes)
            return false;
    }
    hospNum_ = hosp;
    idNum_ = id;
    // clearVisit runs after the new keys are set, so the header boxes it redraws are empty while
    // the new visit loads.
    clearVisit();
    txtId->setText(idNum_);
    txtPno->setText(hospNum_);
    try {
        // The attending doctor is read before the full load so the header shows it at once;
        // loadPatientInformation reads it again.
        doctor_ = loadAttendingDoctor(connection_, idNum_);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Form_Load"), e);
    }
    txtDoctor1->setText(doctor_.text);
    tabSSTab1->setCurrentIndex(0);
    // The visit is read once the window is painted.
    const quint64 generation = ++generation_;
    QTimer::singleShot(1, this, [this, generation] {
        if (generation == generation_)
            loadPatientInformation();
    });
    return true;
}

void frmFinal::showHeader()
{
    txtPatient->setText(header_.patientName);
    txtSex->setText(header_.sex);
    txtCivilStatus->setText(header_.civilStatus);
    txtBirthDate->setText(header_.birthDate);
    txtAge->setText(header_.age);
    txtRoom->setText(header_.room);
    txtCompanyName->setText(header_.company);
    txtDateAdmitted->setText(header_.admitted);
    txtDateDischarged->setText(header_.discharged);
    txtChiefComplaints->setText(header_.chiefComplaint);
    txtMannerOfAdmission->setText(header_.mannerOfAdmission);
    txtDoctor1->setText(doctor_.text);
    lblRateClass->setText(rateClass_);
    setWindowTitle(header_.patientName.isEmpty() ? QStringLiteral("Clinical Procedures")
                                                 : QStringLiteral("Clinical Procedures - ") + header_.patientName);
}

void frmFinal::loadPatientInformation()
{
    ++generation_;   // a pending first tick is no longer needed
    if (idNum_.isEmpty())
        return;
    // Reset before reading so a failed or not-found visit shows rate class "A".
    rateClass_ = QStringLiteral("A");
    try {
        header_ = loadVisitHeader(connection_, idNum_, hospNum_);
    } catch (const std::exception &e) {
        // A failed read leaves an empty header, whose found flag keeps the pricing step below from
        // running.
        header_ = VisitHeader{};
        reportError(QStringLiteral("Load_Patient"), e);
    }
    try {
        doctor_ = loadAttendingDoctor(connection_, idNum_);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Load_Patient"), e);
    }
    showHeader();
    pctMeter->show();
    // The request status is read even when the visit header was not found.
    loadRequestStatus();
    pctMeter->hide();
    // Rate class and exam pricing need the visit's account number, so they are read only for a
    // found visit; otherwise pricing_ keeps its earlier value.
    if (header_.found) {
        try {
            const core::HospitalSettings &s = core::hospitalSettings();
            rateClass_ = visitRateClass(connection_, header_.accountNum, s.isHMORate, s.isAllowSocializeHMORate);
            pricing_ = loadExamPricing(connection_, header_.accountNum, rateClass_, s.isAllowSpecializedCompanyRate);
        } catch (const std::exception &e) {
            reportError(QStringLiteral("Load_Patient"), e);
        }
    }
    lblRateClass->setText(rateClass_);
    // If the results strip was on another tab, this change fires currentChanged, and
    // onResultTabChanged(0) loads the X-ray results at once whenever the results tab is enabled
    // and its flag is set.
    tabSSTab2->setCurrentIndex(0);
    emit visitLoaded();
}

void frmFinal::fillStatusGrid(QTableWidget *grid, const StatusGrid &data)
{
    // clear() drops items and headers; the column count then follows the data's own headers, and
    // rows shorter than the headers leave their last cells empty.
    grid->clear();
    grid->setColumnCount(int(data.headers.size()));
    grid->setHorizontalHeaderLabels(data.headers);
    grid->setRowCount(int(data.rows.size()));
    for (int r = 0; r < data.rows.size(); ++r)
        for (int c = 0; c < data.rows.at(r).size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(data.rows.at(r).at(c)));
    // A grid with no data is disabled, which also stops double-click cancels on an empty pending
    // grid.
    grid->setEnabled(!data.isEmpty());
}

void frmFinal::loadRequestStatus()
{
    if (idNum_.isEmpty())
        return;
    // Reset first, so a failed read leaves all three grids empty instead of showing the previous
    // status.
    status_ = RequestStatus{};
    try {
        auto orders = components::installed().WardOrdersComponent;
        // A missing ward orders component raises an error with code 91, reported like any other
        // read failure.
        if (!orders)
            throw components::ComponentError(91, QStringLiteral("WardOrdersComponent was not created."));
        status_ = clinical::loadRequestStatus(*orders, QString(), idNum_);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Load_RequestStatus"), e);
    }
    fillStatusGrid(mshflexProcessed[0], status_.processed);
    fillStatusGrid(mshflexProcessed[1], status_.pending);
    fillStatusGrid(mshflexProcessed[2], status_.withResults);
}

void frmFinal::fillOrdersGrid()
{
    // The grid keeps one (blank) row while nothing is ordered.
    mshflexOrders->clearContents();
    // With two orders the grid has two rows; with none it still has one blank row.
    mshflexOrders->setRowCount(std::max<int>(1, int(orders_.size())));
    for (int r = 0; r < orders_.size(); ++r) {
        const OrderLine &o = orders_.at(r);
        // Cells follow kOrderHeaders: the description is cut to 45 characters and trimmed, QTY is
        // always "1", INDEX is the row number, and AMPICKUP is written as "1" or "0".
        const QStringList cells{QString(), o.exam.department, o.exam.code, o.exam.description.left(45).trimmed(),
                                QStringLiteral("1"), o.amount, o.exam.section, o.details.stat, o.details.remarks, o.list,
                                o.exam.text, QString::number(r), o.details.specimen, o.details.transplant,
                                o.details.dialysis, o.details.amPickUp ? QStringLiteral("1") : QStringLiteral("0"),
                                o.details.procedureReason};
        for (int c = 0; c < cells.size(); ++c)
            mshflexOrders->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // The pick windows show what is ordered.
    QStringList codes;
    // The codes of all departments' orders are passed to every open pick window, so each marks
    // whatever of its own entries is ordered.
    for (const OrderLine &o : orders_)
        codes << o.exam.code;
    for (frmDepartmentPick *w : std::as_const(pickWindows_))
        w->showOrdered(codes);
}

void frmFinal::appendOrder(const CatalogueEntry &exam, const RequestDetails &details)
{
    // A pricing failure is reported but the order is still added, with an empty amount.
    QString amount;
    try {
        amount = examAmount(connection_, pricing_, exam.department, exam.code);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("PickExam"), e);
    }
    orders_.append(makeOrder(exam, details, amount));
    fillOrdersGrid();
}

bool frmFinal::pickExam(const CatalogueEntry &exam)
{
    // Returns true only when the exam joined the orders; no visit or an entry without a code is
    // refused silently.
    if (idNum_.isEmpty() || exam.code.isEmpty())
        return false;
    PickDecision d;
    try {
        // readPickFacts gathers the database facts and decidePick judges them against the current
        // orders and profile list; any read or decision error refuses the pick.
        const PickFacts facts = readPickFacts(connection_, idNum_, exam, core::hospitalSettings().isAllowMultipleRequest);
        d = decidePick(exam, facts, orders_, profileList_);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("PickExam"), e);
        return false;
    }
    // A refusal may come with a request to reload the status grids, which happens after the
    // message.
    if (d.refusal) {
        core::MsgBox(d.refusal->text, d.refusal->icon, d.refusal->title, core::MsgButtons::OK, this);
        if (d.reloadStatus)
            loadRequestStatus();
        return false;
    }
    // A question must be answered Yes to go on; the notices are shown only after that.
    if (d.question
        && core::MsgBox(d.question->text, d.question->icon, d.question->title, core::MsgButtons::YesNo, this)
               != core::MsgAnswer::Yes)
        return false;
    for (const Message &m : d.notices)
        core::MsgBox(m.text, m.icon, m.title, core::MsgButtons::OK, this);
    // Orders named by the decision are taken out and the grid redrawn before the remarks dialog;
    // they stay out even if the dialog is then cancelled.
    for (const QString &code : d.removeCodes)
        removeOrder(orders_, profileList_, code);
    if (!d.removeCodes.isEmpty())
        fillOrdersGrid();

    frmRemarks dialog(connection_, idNum_, exam.code, exam.department, this);
    if (!dialog.load())
        return false;
    // Only laboratory exams keep the specimen field enabled.
    if (exam.department != QLatin1String("LB"))
        dialog.setSpecimenEnabled(false);
    dialog.exec();
    const auto details = dialog.result();
    // An empty result means the dialog gave no request details, and nothing is ordered.
    if (!details)
        return false;
    // A department without a pick list of its own is priced at the room-class rate.
    const bool otherRevenue = isOtherRevenueDepartment(exam.department);
    QString amount;
    try {
        amount = otherRevenue ? otherDepartmentAmount(connection_, pricing_, exam.department, exam.code)
                              : examAmount(connection_, pricing_, exam.department, exam.code);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("PickExam"), e);
        return false;
    }
    // The profile codes are added only after the order itself, so a failed pricing or cancelled
    // dialog leaves profileList_ unchanged.
    orders_.append(makeOrder(exam, *details, amount));
    if (otherRevenue)
        orders_.last().list = otherDepartmentList();
    profileList_ += d.addProfile;
    fillOrdersGrid();
    return true;
}

void frmFinal::removeOrderRow(int row)
{
    // Rejects -1 from an empty selection and the blank row shown when orders_ is empty.
    if (row < 0 || row >= orders_.size())
        return;
    // Removal goes by the row's exam code through removeOrder, which is also given profileList_.
    removeOrder(orders_, profileList_, orders_.at(row).exam.code);
    fillOrdersGrid();
}

bool frmFinal::openRequestEntry(const QString &department)
{
    if (idNum_.isEmpty())
        return false;
    try {
        // A refusal message stops the search before the dialog opens; a failure to check is
        // reported and also stops it.
        if (const std::optional<Message> refusal = examSearchRefusal(connection_, idNum_, department)) {
            core::MsgBox(refusal->text, refusal->icon, refusal->title, core::MsgButtons::OK, this);
            return false;
        }
    } catch (const std::exception &e) {
        reportError(QStringLiteral("SearchExams"), e);
        return false;
    }
    frmRequest window(connection_, department, idNum_, pricing_, orders_, profileList_, this);
    // The search dialog works on orders_ and profileList_ and signals each change so the grid
    // follows while it is open; the grid is redrawn once more after it closes.
    connect(&window, &frmRequest::ordersChanged, this, &frmFinal::fillOrdersGrid);
    window.exec();
    fillOrdersGrid();
    return true;
}

frmDepartmentPick *frmFinal::openDepartmentPick(const QString &department, bool show)
{
    if (idNum_.isEmpty())
        return nullptr;
    // A department without a pick window of its own gets the other-department dialog instead, and
    // no pick window is returned.
    if (frmDepartmentPick::windowName(department).isEmpty()) {
        openOtherDepartment(department, show);
        return nullptr;
    }
    // The department's cleared, account and cash-basis tests before the window opens.
    try {
        // The probe carries only the department, and the pending and processed facts are cleared,
        // so earlier requests play no part in this decision, which also gets empty orders and
        // profile lists.
        CatalogueEntry probe;
        probe.department = department;
        PickFacts facts = readPickFacts(connection_, idNum_, probe, true);
        facts.pendingSince.clear();
        facts.processedAt.clear();
        const PickDecision d = decidePick(probe, facts, {}, {});
        if (d.refusal) {
            core::MsgBox(d.refusal->text, d.refusal->icon, d.refusal->title, core::MsgButtons::OK, this);
            if (d.reloadStatus)
                loadRequestStatus();
            return nullptr;
        }
    } catch (const std::exception &e) {
        reportError(QStringLiteral("lstListOthers_Click"), e);
        return nullptr;
    }
    // One window per department is kept in pickWindows_ until closePickWindows, so its ticks last
    // while the visit stays open. Its callbacks route picks through pickExam and unticks through
    // removeOrder, the same paths as the main lists.
    frmDepartmentPick *w = pickWindows_.value(department);
    if (!w) {
        w = new frmDepartmentPick(
            department, catalogues_.of(department), [this](const CatalogueEntry &e) { return pickExam(e); },
            [this](const CatalogueEntry &e) {
                removeOrder(orders_, profileList_, e.code);
                fillOrdersGrid();
            },
            this);
        pickWindows_.insert(department, w);
    }
    // Redrawing the grid marks the ordered codes in every pick window, the new one included,
    // before it shows.
    fillOrdersGrid();
    // With show false the window is built and marked but not shown; it is still returned.
    if (show)
        w->exec();
    return w;
}

frmOtherDepartment *frmFinal::openOtherDepartment(const QString &department, bool show)
{
    if (idNum_.isEmpty())
        return nullptr;
    QList<CatalogueEntry> exams;
    try {
        exams = otherDepartmentExams(connection_, department);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("frmOtherDepartment_Load"), e);
        return nullptr;
    }
    // Unlike pick windows, this dialog is rebuilt on every call, deleting the previous one first.
    delete otherDepartment_;
    otherDepartment_ = new frmOtherDepartment(
        departmentName(department), exams, [this](const CatalogueEntry &e) { return pickExam(e); },
        [this](const CatalogueEntry &e) {
            removeOrder(orders_, profileList_, e.code);
            fillOrdersGrid();
        },
        this);
    // Only this department's ordered codes are marked.
    QStringList ordered;
    for (const OrderLine &o : std::as_const(orders_))
        if (o.exam.department == department)
            ordered << o.exam.code;
    otherDepartment_->showOrdered(ordered);
    if (show)
        otherDepartment_->exec();
    return otherDepartment_;
}

void frmFinal::closePickWindows()
{
    // deleteLater leaves the deletion to the event loop; the map is emptied at once, so the next
    // openDepartmentPick builds a fresh window and fillOrdersGrid no longer reaches the old ones.
    for (frmDepartmentPick *w : std::as_const(pickWindows_))
        w->deleteLater();
    pickWindows_.clear();
}

bool frmFinal::saveOrders()
{
    if (idNum_.isEmpty())
        return false;
    // The batch is checked first without the database; any refusal stops the save.
    if (const auto refusal = checkBatch(orders_)) {
        core::MsgBox(refusal->text, refusal->icon, refusal->title, core::MsgButtons::OK, this);
        return false;
    }
    try {
        // Each matching pending request is shown, and any one of them stops the save.
        const QList<Message> pending = samePendingRequests(connection_, idNum_, orders_);
        for (const Message &m : pending)
            core::MsgBox(m.text, m.icon, m.title, core::MsgButtons::OK, this);
        if (!pending.isEmpty())
            return false;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The pending requests could not be checked.\nin prjClinora.frmFinal.SameRequestPending"),
                        e, this, QStringLiteral("Application Error"));
        return false;
    }
    // Returns true once the doctor dialog has been shown, whether or not the batch was then sent.
    askRequestingDoctor();
    return true;
}

// "   Requesting Doctor": the doctor's code (looked up on Enter; "0" lets the name be typed).
void frmFinal::askRequestingDoctor()
{
    // A local modal dialog: the lambdas below capture it and its boxes by reference, which holds
    // because they only run while exec() below is running.
    QDialog box(this);
    box.setObjectName(QStringLiteral("pctRequestingDoctor"));
    box.setWindowTitle(QStringLiteral("   Requesting Doctor"));
    auto *form = new QFormLayout(&box);
    auto *txtDoctorID = new QLineEdit(&box);
    txtDoctorID->setObjectName(QStringLiteral("txtDoctorID"));
    auto *txtDoctor = new QLineEdit(&box);
    txtDoctor->setObjectName(QStringLiteral("txtDoctor"));
    txtDoctor->setEnabled(false);
    form->addRow(QStringLiteral("Doctor Code"), txtDoctorID);
    form->addRow(QStringLiteral("Doctor"), txtDoctor);
    // Enter in the boxes looks the doctor up and never presses a button (a button box would make
    // OK the default and send the batch on the look-up's Enter): OK is clicked or pressed with Space.
    auto *cmdOK = new QPushButton(QStringLiteral("OK"), &box);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    auto *cmdCancel = new QPushButton(QStringLiteral("Cancel"), &box);
    for (QPushButton *b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(cmdOK);
    buttonRow->addWidget(cmdCancel);
    form->addRow(buttonRow);
    connect(txtDoctorID, &QLineEdit::returnPressed, &box, [&, this] {
        // "0" frees the name box for typing a doctor not found by code; any other code is looked
        // up, and a found doctor fills code and name, locks the name box and moves focus to OK.
        const QString code = txtDoctorID->text().trimmed();
        if (code == QLatin1String("0")) {
            txtDoctor->setEnabled(true);
            txtDoctor->setFocus();
            return;
        }
        RequestingDoctor doctor;
        try {
            auto lookup = components::installed().LookupComponent1;
            // A missing lookup component is reported like a failed lookup and leaves the boxes as
            // they are.
            if (!lookup)
                throw components::ComponentError(components::errors::CannotCreate,
                                                 QStringLiteral("LookupForms.clsLookup is not created."));
            doctor = searchRequestingDoctor(*lookup, code);
        } catch (const std::exception &e) {
            reportError(QStringLiteral("txtDoctorID_KeyPress"), e);
            return;
        }
        if (!doctor.found) {
            core::MsgBox(QStringLiteral("You must fill in the Requesting Doctor First!"), core::MsgIcon::Critical,
                         QStringLiteral("DoctorId"), core::MsgButtons::OK, &box);
            return;
        }
        txtDoctorID->setText(doctor.code);
        txtDoctor->setEnabled(false);
        txtDoctor->setText(doctor.name);
        cmdOK->setFocus();
    });
    // A code changed after its look-up no longer goes with the name found: it is looked up again.
    connect(txtDoctorID, &QLineEdit::textEdited, &box, [txtDoctor] {
        if (!txtDoctor->isEnabled())
            txtDoctor->clear();
    });
    connect(cmdCancel, &QPushButton::clicked, &box, &QDialog::reject);
    // The dialog closes only when sendRequests succeeds; on any refusal it stays open for a
    // correction.
    connect(cmdOK, &QPushButton::clicked, &box, [&, this] {
        if (sendRequests(txtDoctorID->text(), txtDoctor->text()))
            box.accept();
    });
    txtDoctorID->setFocus();
    box.exec();
}

bool frmFinal::sendRequests(const QString &doctorId, const QString &doctorName)
{
    // The doctor's name is checked before anything else; the code alone is not enough.
    if (const auto refusal = checkRequestingDoctor(doctorName)) {
        core::MsgBox(refusal->text, refusal->icon, refusal->title, core::MsgButtons::OK, this);
        return false;
    }
    // The user confirms who they are; only the logged-in employee may send.
    if (auto logon = components::installed().LogonComponent) {
        QString code = core::session().EmployeeCode.trimmed();
        const QString confirmed = logon->ValidateUserID(code, false).trimmed();
        if (confirmed != core::session().EmployeeCode.trimmed())
            return false;
    }
    const core::HospitalSettings &s = core::hospitalSettings();
    RequestBatch batch;
    batch.hospNum = hospNum_;
    batch.idNum = idNum_;
    batch.orders = orders_;
    batch.doctorId = doctorId.trimmed();
    batch.doctorName = doctorName.trimmed();
    SaveSwitches switches;
    // Direct charging switches per department are copied from the hospital settings for
    // saveRequests.
    switches.lbDirectCharging = s.IsLBDirectCharging;
    switches.xrDirectCharging = s.IsXRDirectCharging;
    switches.usDirectCharging = s.IsUSDirectCharging;
    switches.ctDirectCharging = s.IsCTDirectCharging;
    switches.hsDirectCharging = s.IsHSDirectCharging;
    switches.promptApprovalNumber = s.isAllowPromptApprovalNumEntry;
    // The prompt is pre-filled with the visit's current approval number; an empty answer stops the
    // send.
    if (switches.promptApprovalNumber) {
        QString current;
        try {
            current = currentApprovalNumber(connection_, idNum_);
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("The approval number could not be read.\nin prjClinora.frmFinal.EnterApprovalNumber"),
                            e, this, QStringLiteral("Application Error"));
            return false;
        }
        batch.approvalNumber =
            core::InputBox(QStringLiteral("Approval Number"), QStringLiteral("Approval Number"), current, this).trimmed();
        if (batch.approvalNumber.isEmpty()) {
            core::MsgBox(QStringLiteral("Please enter Approval Number and click ok for verification."),
                         core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
            return false;
        }
    }
    // Disabled while the batch is written and enabled again on both the failure and the success
    // path.
    cmdSave->setEnabled(false);
    try {
        // The transaction number of the saved batch is kept in lastTransNum_.
        lastTransNum_ = saveRequests(connection_, batch, switches).transNum;
    } catch (const std::exception &e) {
        // Nothing was written: the orders, the profile list and the picks stay for a retry.
        cmdSave->setEnabled(true);
        core::showError(QStringLiteral("The requests were not sent; nothing was saved.\nin prjClinora.frmFinal.SaveRequest"),
                        e, this, QStringLiteral("Application Error"));
        return false;
    }
    // The request form, printed once the batch is committed.
    try {
        reports::PrepareReport(QStringLiteral("\\Reports\\List_of_RequestOrders.Rpt"), {idNum_});
        reports::ShowReport(true, QString(), false, this);
    } catch (const std::exception &e) {
        // A print failure does not undo the batch; the steps below still run.
        core::showError(QStringLiteral("The requests were sent; the request form could not be printed."), e, this,
                        QStringLiteral("Application Error"));
    }
    // Pick windows are closed before initialise, so initialise's grid redraw does not mark windows
    // already queued for deletion; initialise empties orders_, and the profile list is cleared
    // with it.
    loadRequestStatus();
    closePickWindows();
    initialise();
    profileList_.clear();
    cmdSave->setEnabled(true);
    return true;
}

bool frmFinal::cancelPendingRequest(int row)
{
    QTableWidget *grid = mshflexProcessed[1];
    // The request number is read from column 12 and the description from column 1 of the pending
    // data, so rows need at least 13 columns; rows beyond the pending list are refused.
    if (row < 0 || row >= status_.pending.rows.size() || grid->columnCount() < 13)
        return false;
    const QString requestNum = status_.pending.rows.at(row).value(12).trimmed();
    const QString description = status_.pending.rows.at(row).value(1).trimmed();
    if (core::MsgBox(QStringLiteral("Are you sure you want to Cancel this request?"), core::MsgIcon::Question,
                     QStringLiteral("Message"), core::MsgButtons::YesNo, this)
        != core::MsgAnswer::Yes)
        return false;
    // The same employee check as sendRequests: an answer other than the session's code cancels
    // nothing.
    if (auto logon = components::installed().LogonComponent) {
        QString code = core::session().EmployeeCode.trimmed();
        if (logon->ValidateUserID(code, false).trimmed() != core::session().EmployeeCode.trimmed())
            return false;
    }
    try {
        cancelRequest(connection_, hospNum_, idNum_, requestNum);
    } catch (const db::DbError &e) {
        core::MsgBox(QStringLiteral("Error While Canceling Request  ") + description + QStringLiteral("\n")
                         + e.info().description,
                     core::MsgIcon::Critical, QStringLiteral("Message"), core::MsgButtons::OK, this);
        loadRequestStatus();
        return false;
    }
    loadRequestStatus();
    return true;
}

ClinicalVisitKey frmFinal::visitKey() const
{
    // The visit keys handed to the clinical windows: hospital and admission numbers, patient name,
    // attending doctor id and rate class.
    return {hospNum_, idNum_, header_.patientName, doctor_.doctorId, rateClass_};
}

bool frmFinal::runDecision(Command command, const VisitFacts &facts, ClinicalWindow window)
{
    // Notices are shown before the refusal, so they appear even when the window does not open.
    const Decision d = decide(command, facts);
    for (const Message &m : d.notices)
        core::MsgBox(m.text, m.icon, m.title, core::MsgButtons::OK, this);
    if (!d.opens) {
        core::MsgBox(d.refusal.text, d.refusal.icon, d.refusal.title, core::MsgButtons::OK, this);
        if (d.reloadStatus)
            loadRequestStatus();
        return false;
    }
    // Returns true whenever the decision allows the window, also when it could not be opened and
    // notWired reported it.
    if (!openClinicalWindow(window, visitKey(), this))
        notWired(clinicalWindowName(window));
    // The medicine and supply windows send requests: the status shows them on return.
    if (d.reloadStatus || window == ClinicalWindow::PharmacyRequest || window == ClinicalWindow::SupplyRequest)
        loadRequestStatus();
    return true;
}

void frmFinal::runCommand(NextPatient command)
{
    // Without a visit no command runs; exceptions from any case fall to the handler below.
    if (idNum_.isEmpty())
        return;
    try {
        switch (command) {
        case NextPatient::Pharmacy:
            runDecision(Command::Pharmacy, readVisitFacts(connection_, idNum_, Command::Pharmacy),
                        ClinicalWindow::PharmacyRequest);
            break;
        case NextPatient::CentralSupply:
            runDecision(Command::CentralSupply, readVisitFacts(connection_, idNum_, Command::CentralSupply),
                        ClinicalWindow::SupplyRequest);
            break;
        case NextPatient::ChangeDiet:
            // Change Diet only reads the visit's diet into the diet box.
            txtAdiet->setText(loadDiet(connection_, idNum_));
            break;
        case NextPatient::PostCharges: {
            // The attending doctor is read again so the charges window gets the current doctor
            // through visitKey.
            doctor_ = loadAttendingDoctor(connection_, idNum_);
            runDecision(Command::PostCharges, readVisitFacts(connection_, idNum_, Command::PostCharges),
                        ClinicalWindow::Charges);
            break;
        }
        case NextPatient::SendClearance: {
            // The status is reloaded first so the count is current: two pending rows give
            // pendingRequests 2, which decide judges for the clearance.
            loadRequestStatus();
            VisitFacts facts;
            facts.pendingRequests = int(status_.pending.rows.size());
            const Decision d = decide(Command::SendClearance, facts);
            if (!d.opens)
                core::MsgBox(d.refusal.text, d.refusal.icon, d.refusal.title, core::MsgButtons::OK, this);
            else
                showDischargeOrder(this);
            break;
        }
        case NextPatient::CashAssessment:
            if (!openClinicalWindow(ClinicalWindow::CashAssessment, visitKey(), this))
                notWired(clinicalWindowName(ClinicalWindow::CashAssessment));
            break;
        default:
            break;   // the re-print, transfer, hemo and pathology buttons have no action of their own
        }
    } catch (const std::exception &e) {
        // Post Charges errors show the exception text in the message; the other commands use the
        // common read-error message.
        if (command == NextPatient::PostCharges)
            core::showError(QStringLiteral("Post Charges Nursing  ") + QString::fromUtf8(e.what()), e, this,
                            QStringLiteral("Message"));
        else
            reportError(QStringLiteral("cmdNextPatient_Click"), e);
    }
}

void frmFinal::pharmacyKey()
{
    if (idNum_.isEmpty())
        return;
    try {
        // F6 runs its own command value through the same decision and window as the Pharmacy
        // button.
        runDecision(Command::PharmacyKey, readVisitFacts(connection_, idNum_, Command::PharmacyKey),
                    ClinicalWindow::PharmacyRequest);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Form_KeyDown"), e);
    }
}

void frmFinal::supplyKey()
{
    if (idNum_.isEmpty())
        return;
    try {
        // F7 runs its own command value through the same decision and window as the Central Supply
        // button.
        runDecision(Command::CentralSupplyKey, readVisitFacts(connection_, idNum_, Command::CentralSupplyKey),
                    ClinicalWindow::SupplyRequest);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Form_KeyDown"), e);
    }
}

void frmFinal::dischargeNoticeKey()
{
    // Needs no open visit: the message is shown first, then the disabled discharge form.
    core::MsgBox(QStringLiteral("Discharge notice for OPD is disabled"), core::MsgIcon::None, QStringLiteral("STOP"),
                 core::MsgButtons::OK, this);
    showDischargeOrder(this);
}

void frmFinal::statementOfAccountKey()
{
    if (idNum_.isEmpty())
        return;
    VisitFacts facts;
    // The only fact given to decide is whether the user holds the ViewSOA right.
    facts.viewSoaRight = core::session().rights.has(QStringLiteral("ViewSOA"));
    const Decision d = decide(Command::StatementOfAccount, facts);
    if (!d.opens) {
        core::MsgBox(d.refusal.text, d.refusal.icon, d.refusal.title, core::MsgButtons::OK, this);
        return;
    }
    try {
        const auto logon = components::installed().LogonComponent;
        // Without a logon component the employee name passed is empty.
        prepareStatementOfAccount(connection_, hospNum_, idNum_, core::hospitalSettings().Address1,
                                  logon ? logon->EmployeeName() : QString());
        reports::ShowReport(false, QStringLiteral("Patient Ledger"), false, this);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to show the patient's statement of account."), e, this);
    }
}

bool frmFinal::exitWindow()
{
    if (core::MsgBox(QStringLiteral("Do you want to Exit?"), core::MsgIcon::Question, QStringLiteral("Message"),
                     core::MsgButtons::YesNo, this)
        != core::MsgAnswer::Yes)
        return false;
    // Set so the closeEvent triggered by close() does not ask a second time.
    exitConfirmed_ = true;
    close();
    return true;
}

void frmFinal::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar or elsewhere asks here; after the Exit button's own question it
    // does not.
    if (!exitConfirmed_
        && core::MsgBox(QStringLiteral("Do you want to Exit?"), core::MsgIcon::Question, QStringLiteral("Message"),
                        core::MsgButtons::YesNo, this)
               != core::MsgAnswer::Yes) {
        event->ignore();
        return;
    }
    // Cleared on accept so a later close asks again.
    exitConfirmed_ = false;
    event->accept();
}

RecordVisit frmFinal::recordVisit() const
{
    // The visit data the record panels load from: keys, name, age, room and sex.
    return {hospNum_, idNum_, header_.patientName, header_.age, header_.room, header_.sex};
}

void frmFinal::onTabChanged(int index)
{
    // A tab the user has no right to is never read.
    if (idNum_.isEmpty() || !tabSSTab1->isEnabled() || !tabSSTab1->isTabEnabled(index))
        return;
    switch (index) {
    case 2: onResultTabChanged(tabSSTab2->currentIndex()); break;
    case 3:
        // Vital signs and the clinical summary load once per visit through flags_, which
        // clearVisit resets to their defaults.
        if (flags_.LoadPrevVitalSigns) {
            flags_.LoadPrevVitalSigns = false;
            vitalSignsPanel_->load(recordVisit());
        }
        break;
    case 4:
        // Notes and profile reload only when their stored visit id differs from idNum_, so
        // returning to the tab for the same visit reads nothing.
        if (notesVisit_ != idNum_) {
            notesVisit_ = idNum_;
            QStringList shifts;
            for (int i = 0; i < cboShift->count(); ++i)
                shifts << cboShift->itemText(i);
            notesPanel_->load(recordVisit(), shifts);
        }
        break;
    case 5:
        // The profile text boxes are refreshed from the header on every visit to the tab.
        txtChiefComplaints->setText(header_.chiefComplaint);
        txtMannerOfAdmission->setText(header_.mannerOfAdmission);
        if (profileVisit_ != idNum_) {
            profileVisit_ = idNum_;
            profilePanel_->load(recordVisit());
        }
        break;
    case 6:
        if (flags_.LoadClinicalSummary) {
            flags_.LoadClinicalSummary = false;
            summaryPanel_->load(recordVisit());
        }
        break;
    default: break;
    }
}

void frmFinal::onResultTabChanged(int index)
{
    // Same order as the departments array in the constructor, so index 3 is the laboratory flag
    // and laboratory panel.
    bool *flags[] = {&flags_.LoadXrayResults, &flags_.LoadUltraResults, &flags_.LoadCTResults, &flags_.LoadLabResults,
                     &flags_.LoadHeartResults, &flags_.LoadRehabResults, &flags_.LoadNuclearResults,
                     &flags_.LoadPulmoResults};
    // Index 8, the hidden tab, and -1 from an empty strip are out of range; a cleared flag means
    // that panel already loaded for this visit.
    if (idNum_.isEmpty() || !tabSSTab1->isEnabled() || !tabSSTab1->isTabEnabled(2) || index < 0
        || index >= int(std::size(flags)) || !*flags[index])
        return;
    *flags[index] = false;
    resultPanels_[index]->load(recordVisit());
}

QString frmFinal::diet() const
{
    return txtAdiet->text();
}

QListWidget *frmFinal::list(const QString &department) const
{
    // Any department other than LB, XR or US maps to the other-departments list.
    if (department == QLatin1String("LB"))
        return lstListLaboratory;
    if (department == QLatin1String("XR"))
        return lstListXray;
    if (department == QLatin1String("US"))
        return lstListUltra;
    return lstListOthers;
}

QPushButton *frmFinal::command(NextPatient index) const
{
    return cmdNextPatient[int(index)];
}

QTableWidget *frmFinal::statusGrid(int kind) const
{
    // Out-of-range kinds are clamped: 5 gives the with-results grid, -1 the processed grid.
    return mshflexProcessed[std::clamp(kind, 0, 2)];
}

frmFinal *showClinicalWindow(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent)
{
    // One window at a time: QPointer becomes null when WA_DeleteOnClose deletes the closed window,
    // and the next call builds a new one; connection and parent are used only then.
    static QPointer<frmFinal> window;
    if (!window) {
        window = new frmFinal(connection, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The result of setVisit is not checked: if the user keeps unsaved orders, the window is
    // raised on the visit it already shows.
    window->setVisit(hospNum, idNum);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void showDischargeOrder(QWidget *parent)
{
    QDialog window(parent);
    window.setObjectName(QStringLiteral("frmHBPS"));
    window.setWindowTitle(QStringLiteral("Discharge Order"));
    // The title-bar close button is hidden; the Close button below rejects the dialog.
    window.setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Discharge notice for OPD is disabled. "
                                                "Nothing entered here would be sent; discharge the patient "
                                                "from the out-patient list."),
                                 &window));
    // Each section is a disabled frame with a read-only box, so nothing can be entered.
    for (const char *title : {"Discharge Information", "Operation Information", "Medical Diagnosis", "Medical Fees", "Remarks"}) {
        auto *frame = new QGroupBox(QString::fromLatin1(title), &window);
        frame->setEnabled(false);
        auto *fl = new QVBoxLayout(frame);
        auto *text = new QPlainTextEdit(frame);
        text->setReadOnly(true);
        text->setMaximumHeight(40);
        fl->addWidget(text);
        layout->addWidget(frame);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    window.exec();
}

} // namespace clinical
