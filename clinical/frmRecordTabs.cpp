/*
 * Builds the panels of a patient's record: results for one department, vital signs (a tab and a
 * fuller window), nurses' notes, the patient profile and the clinical summary, plus a dialog that
 * hosts the summary on its own. Each panel keeps a reference to one db::Connection and is filled
 * by load(visit), which stores the visit, reads rows through the loader functions into a member
 * list and writes that list into a grid. Row clicks index back into the same list, so grid rows
 * and list entries must stay aligned; every loader failure empties the list and the grid together.
 * Writes go through the add, update, save and delete helpers and then reload. Each read or write
 * failure caught as std::exception is shown through reportFailure.
 */
#include "clinical/frmRecordTabs.h"
#include "clinical/LabResultViewer.h"
#include "components/ComponentSet.h"

#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Error.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QValueAxis>
#include <QVBoxLayout>

namespace clinical {

namespace {

// Station code passed with every vital-sign deletion and every nurse note saved from these panels.
const QString kStationId = QStringLiteral("ER");

// Every grid starts with zero rows and one column per header. The user can't edit cells and
// selects whole rows one at a time. An empty header list gives zero columns, so the caller must
// set the columns later, as the laboratory tabular grid does in load.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Fills cells left to right and stops at whichever is shorter, the list or the column count. Extra
// strings are dropped. Columns past the list get no item, so grid->item() returns null for them.
void setRow(QTableWidget *grid, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

// Invalid times become an empty cell rather than text. Valid ones read as month/day/four-digit
// year with a 12-hour clock and AM/PM.
QString when(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")) : QString();
}

// Gives every panel's read and write failures the same caption in core::showError.
void reportFailure(const QString &sentence, const std::exception &e, QWidget *parent)
{
    core::showError(sentence, e, parent, QStringLiteral("Application Error"));
}

// textEdited fires only for user typing, not for setText, so the corrected text written back does
// not re-enter this lambda. Text set in code, as editReading does, is not filtered here.
QLineEdit *vitalBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        const QString kept = vitalSignText(text);
        if (kept != text)
            box->setText(kept);
    });
    return box;
}

} // namespace

// ---- Results -----------------------------------------------------------------------------------

frmResultsPanel::frmResultsPanel(db::Connection &connection, ResultDepartment department, QWidget *parent)
    : QWidget(parent), connection_(connection), department_(department)
{
    auto *layout = new QVBoxLayout(this);
    QStringList headers;
    // Laboratory and rehabilitation have their own columns. Every other department falls to the
    // default, whose nine columns match the nine ImagingResult fields written in load.
    switch (department) {
    case ResultDepartment::Laboratory:
        headers = {QStringLiteral("Request No."), QStringLiteral("Result Date/Time"), QStringLiteral("Exam. Code"),
                   QStringLiteral("Exam. Name"), QStringLiteral("Section Name"), QStringLiteral("Result"),
                   QStringLiteral("Normal Value"), QStringLiteral("Reference")};
        break;
    case ResultDepartment::Rehabilitation:
        headers = {QStringLiteral("Ref. No."), QStringLiteral("Req. No."), QStringLiteral("Result Date")};
        break;
    default:
        headers = {QStringLiteral("Trans. No"), QStringLiteral("Examination"), QStringLiteral("Trans. Date"),
                   QStringLiteral("Result Date"), QStringLiteral("Radiologist"), QStringLiteral("File No."),
                   QStringLiteral("Room"), QStringLiteral("Remarks"), QStringLiteral("Form")};
        break;
    }
    // Page 0 of the stack is always grid_, which is the page the per-exam buttons require. Only
    // laboratory gets a second page, a header-less grid whose columns load builds from the result
    // days.
    stack_ = new QStackedWidget(this);
    grid_ = makeGrid(stack_, department == ResultDepartment::Laboratory ? "mshflexLab" : "mshflexResults", headers);
    stack_->addWidget(grid_);
    if (department == ResultDepartment::Laboratory) {
        tabular_ = makeGrid(stack_, "mshflexLabTabular", {});
        stack_->addWidget(tabular_);
        // table_.rows.value(row) gives an empty row when the index is out of range. Such rows, and
        // exams without a normal value, get no graph prompt.
        connect(tabular_, &QTableWidget::cellDoubleClicked, this, [this](int row) {
            if (!table_.rows.value(row).normalValue.isEmpty()
                && core::MsgBox(QStringLiteral("View Graph?"), core::MsgIcon::Question, QStringLiteral("Laboratory"),
                                core::MsgButtons::YesNo, this)
                       == core::MsgAnswer::Yes)
                showGraph(row);
        });
    }
    // With stretch 2 against 1, the grid gets about twice the height of the interpretation text.
    layout->addWidget(stack_, 2);
    lblDoctor_ = new QLabel(this);
    lblDoctor_->setObjectName(QStringLiteral("lblDoctor"));
    layout->addWidget(lblDoctor_);
    txtInterp_ = new QPlainTextEdit(this);
    txtInterp_->setObjectName(QStringLiteral("txtInterp"));
    txtInterp_->setReadOnly(true);
    layout->addWidget(txtInterp_, 1);
    auto *buttons = new QHBoxLayout;
    // Only laboratory creates these three buttons. clear() tests them before use, and only the
    // laboratory branch of showRow touches them.
    if (department == ResultDepartment::Laboratory) {
        cmdTabular_ = new QPushButton(QStringLiteral("View Tabular Format"), this);
        cmdTabular_->setObjectName(QStringLiteral("cmdTabular"));
        connect(cmdTabular_, &QPushButton::clicked, this, &frmResultsPanel::toggleTabular);
        buttons->addWidget(cmdTabular_);
        cmdPerExam_ = new QPushButton(QStringLiteral("View Result Per Exam"), this);
        cmdPerExam_->setObjectName(QStringLiteral("cmdViewPerExam"));
        connect(cmdPerExam_, &QPushButton::clicked, this, [this] { viewLabResult(true); });
        buttons->addWidget(cmdPerExam_);
        cmdPerSlip_ = new QPushButton(QStringLiteral("View Result Per ChageSlip"), this);
        cmdPerSlip_->setObjectName(QStringLiteral("cmdViewPerChargeSlip"));
        connect(cmdPerSlip_, &QPushButton::clicked, this, [this] { viewLabResult(false); });
        buttons->addWidget(cmdPerSlip_);
    }
    cmdPrint_ = new QPushButton(QStringLiteral("Print"), this);
    cmdPrint_->setObjectName(QStringLiteral("cmdPrint"));
    connect(cmdPrint_, &QPushButton::clicked, this, &frmResultsPanel::printCurrent);
    buttons->addStretch(1);
    buttons->addWidget(cmdPrint_);
    layout->addLayout(buttons);
    // Only the new current row is passed on. Moving between cells of the same row also re-runs
    // showRow, which only resets the text and the button states.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    // Starts the panel empty with every button off and the list page showing, the same state a
    // failed load leaves.
    clear();
}

// Drops every cached list and the pivot table so showRow can't index stale rows. The tabular grid
// loses its columns too, because load rebuilds them from that visit's days.
void frmResultsPanel::clear()
{
    imaging_.clear();
    lab_.clear();
    rehab_.clear();
    table_ = {};
    grid_->setRowCount(0);
    if (tabular_) {
        tabular_->setRowCount(0);
        tabular_->setColumnCount(0);
    }
    txtInterp_->clear();
    lblDoctor_->clear();
    cmdPrint_->setEnabled(false);
    if (cmdPerExam_) {
        cmdPerExam_->setEnabled(false);
        cmdPerSlip_->setEnabled(false);
    }
    if (cmdTabular_) {
        cmdTabular_->setEnabled(false);
        // The button text and the stack page are flipped together by toggleTabular, so both are
        // reset together here.
        cmdTabular_->setText(QStringLiteral("View Tabular Format"));
        stack_->setCurrentIndex(0);
    }
}

// clear() runs first so a read that throws leaves an empty panel and not the previous patient's
// rows.
void frmResultsPanel::load(const RecordVisit &visit)
{
    clear();
    visit_ = visit;
    try {
        if (department_ == ResultDepartment::Laboratory) {
            lab_ = loadLabResults(connection_, visit.idNum);
            grid_->setRowCount(int(lab_.size()));
            for (int i = 0; i < lab_.size(); ++i) {
                const LabResult &r = lab_.at(i);
                setRow(grid_, i, {r.requestNum, when(r.resultDate), r.examCode, r.examName, r.section, r.result,
                                  r.normalValue, r.reference});
                // An invalid colour leaves the row untinted. grid_->item() is safe here because
                // setRow has just created all eight cells for the eight laboratory columns.
                const Rgb colour = labSectionColour(r.section);
                if (colour.isValid())
                    for (int c = 0; c < grid_->columnCount(); ++c)
                        grid_->item(i, c)->setBackground(QColor(colour.r, colour.g, colour.b));
            }
            // The tabular page has three fixed columns (section, exam, normal value) and then one
            // column per entry of table_.days. Each row's cells follow its three fixed strings, so
            // day d sits in column 3 + d.
            table_ = buildLabTable(lab_);
            QStringList headers{QStringLiteral("Section"), QStringLiteral("Exam"), QStringLiteral("Normal Value")};
            for (const QDate &d : table_.days)
                headers << d.toString(QStringLiteral("MM/dd/yy"));
            tabular_->setColumnCount(int(headers.size()));
            tabular_->setHorizontalHeaderLabels(headers);
            tabular_->setRowCount(int(table_.rows.size()));
            for (int i = 0; i < table_.rows.size(); ++i) {
                const LabTable::Row &r = table_.rows.at(i);
                setRow(tabular_, i, QStringList{r.section, r.examName, r.normalValue} + r.cells);
            }
            // Every day column is shown first and then those listed by emptyDays() are hidden.
            // With days 0..2 and day 1 empty, only column 4 is hidden.
            for (int d = 0; d < table_.days.size(); ++d)
                tabular_->setColumnHidden(3 + d, false);
            for (int d : table_.emptyDays())
                tabular_->setColumnHidden(3 + d, true);
            // Tabular view and Print need only some rows. The per-exam and per-slip buttons stay
            // off until showRow sees a chosen row.
            cmdTabular_->setEnabled(!lab_.isEmpty());
            cmdPrint_->setEnabled(!lab_.isEmpty());
        } else if (department_ == ResultDepartment::Rehabilitation) {
            rehab_ = loadRehabResults(connection_, visit.idNum);
            grid_->setRowCount(int(rehab_.size()));
            for (int i = 0; i < rehab_.size(); ++i)
                setRow(grid_, i, {rehab_[i].refNum, rehab_[i].requestNum, when(rehab_[i].resultDate)});
        } else {
            // The department is passed through, so one loader serves every imaging-style
            // department.
            imaging_ = loadImagingResults(connection_, visit.idNum, department_);
            grid_->setRowCount(int(imaging_.size()));
            for (int i = 0; i < imaging_.size(); ++i) {
                const ImagingResult &r = imaging_.at(i);
                // The heart station's reading doctor by name (the code when no doctor has it).
                const QString reader = department_ == ResultDepartment::Heart ? r.radiologistName : r.radiologist;
                setRow(grid_, i, {r.transNum, r.examination, when(r.transDate), when(r.resultDate), reader,
                                  r.fileNum, r.roomId, r.remarks, r.form});
            }
        }
        grid_->resizeColumnsToContents();
        // No row is chosen until the user chooses one ("Print" waits for a data row).
        grid_->setCurrentCell(-1, -1);
        // Sets the button states for "no row". For laboratory, Print still follows whether results
        // exist, because it prints the whole visit; for the others Print goes off.
        showRow(-1);
    } catch (const std::exception &e) {
        clear();
        // resultDepartmentTitle may carry '&' mnemonic markers. They are removed so the message
        // reads as plain text.
        reportFailure(QStringLiteral("The %1 results could not be read.").arg(resultDepartmentTitle(department_).remove(QLatin1Char('&'))), e, this);
    }
}

// Nothing keeps its text from the previous row: the interpretation and doctor line are cleared
// first and each branch refills or leaves them. Laboratory only updates buttons, rehabilitation
// only shows text, and the imaging departments show the interpretation, the doctors and a Print
// state.
void frmResultsPanel::showRow(int row)
{
    txtInterp_->clear();
    lblDoctor_->clear();
    // X-ray, ultrasound and CT-scan rows are always printable. A heart-station row is printable
    // only when heartReportFor finds a report for its form and the patient's age, and any other
    // department never is.
    const bool imagingPrint = department_ == ResultDepartment::Xray || department_ == ResultDepartment::Ultrasound
        || department_ == ResultDepartment::CtScan;
    if (department_ == ResultDepartment::Laboratory) {
        // Laboratory Print does not depend on the row, since printCurrent prints the visit's full
        // laboratory report.
        cmdPrint_->setEnabled(!lab_.isEmpty());
        // The viewers need a row with its charge slip, and the complete list in view.
        const bool chosen = row >= 0 && row < lab_.size() && !lab_.at(row).reference.isEmpty()
            && stack_->currentIndex() == 0;
        cmdPerExam_->setEnabled(chosen);
        cmdPerSlip_->setEnabled(chosen);
        return;
    }
    if (department_ == ResultDepartment::Rehabilitation) {
        // Rehabilitation rows show their result, initial evaluation and endorsement as three
        // labelled blocks. Print stays off for this department.
        if (row >= 0 && row < rehab_.size())
            txtInterp_->setPlainText(QStringLiteral("RESULT:\n%1\n\nINITIAL EVALUATION:\n%2\n\nENDORSEMENT:\n%3")
                                         .arg(rehab_[row].result, rehab_[row].initialEvaluation, rehab_[row].endorsement));
        cmdPrint_->setEnabled(false);
        return;
    }
    // An out-of-range row, including the -1 that load passes, leaves the text empty and Print off.
    if (row < 0 || row >= imaging_.size()) {
        cmdPrint_->setEnabled(false);
        return;
    }
    const ImagingResult &r = imaging_.at(row);
    txtInterp_->setPlainText(r.interpretation);
    // The heart station names both doctors. Other departments show the first reader's code, joined
    // to the second by " / " when there is one, e.g. "R1 / R2".
    if (department_ == ResultDepartment::Heart)
        lblDoctor_->setText(QStringLiteral("ATTN. DOCTOR: %1     CARDIOLOGIST: %2").arg(r.radiologist2Name, r.radiologistName));
    else
        lblDoctor_->setText(r.radiologist2.isEmpty() ? r.radiologist : r.radiologist + QStringLiteral(" / ") + r.radiologist2);
    cmdPrint_->setEnabled(imagingPrint
                          || (department_ == ResultDepartment::Heart && !heartReportFor(r.form, visit_.age).isEmpty()));
}

// `tabular` is true when the list page is showing, so the click moves to the table. The button
// then names the page it would return to. showRow is re-run so the per-exam buttons go off while
// the table is visible.
void frmResultsPanel::toggleTabular()
{
    const bool tabular = stack_->currentIndex() == 0;
    stack_->setCurrentIndex(tabular ? 1 : 0);
    cmdTabular_->setText(tabular ? QStringLiteral("View Complete List") : QStringLiteral("View Tabular Format"));
    showRow(grid_->currentRow());
}

// Always works from grid_'s current row, never the tabular page. It does nothing unless that row
// is a loaded laboratory result.
void frmResultsPanel::viewLabResult(bool perExam)
{
    const int row = grid_->currentRow();
    if (department_ != ResultDepartment::Laboratory || row < 0 || row >= lab_.size())
        return;
    try {
        // A missing viewer component is thrown as a ComponentError, so it reaches the same catch
        // and message as a failure inside the viewer.
        auto viewer = components::installed().LabViewerComponent;
        if (!viewer)
            throw components::ComponentError(components::errors::CannotCreate,
                                              QStringLiteral("LabViewer.clsResultViewer is not created."));
        const LabViewerVisit visit{visit_.hospNum, visit_.idNum, visit_.room, visit_.patientName,
                                   visit_.age, visit_.sex, core::session().EmployeeCode.trimmed()};
        // The viewer gets the visit's patient details, the logged-in employee code trimmed, and
        // the chosen row's reference and request number. perExam picks between the per-exam and
        // per-charge-slip views.
        setLabViewerProperties(*viewer, visit, lab_.at(row).reference, lab_.at(row).requestNum, perExam);
        // The viewer reads through this panel's own connection.
        viewer->setsqlconnection(&connection_);
        viewer->Show_Results();
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The laboratory result could not be shown."), e, this);
    }
}

// Plots one pivot row's (time, value) points against a date-time axis, which takes milliseconds
// since the epoch. It returns the modeless dialog, or nullptr when the row is out of range.
QWidget *frmResultsPanel::showGraph(int row)
{
    if (row < 0 || row >= table_.rows.size())
        return nullptr;
    const LabTable::Row &r = table_.rows.at(row);
    auto *series = new QLineSeries;
    series->setName(r.examName);
    // The first point seeds both bounds, so a starting value of zero does not pull the range
    // toward zero.
    double low = 0, high = 0;
    bool first = true;
    for (const auto &[at, value] : r.points) {
        series->append(double(at.toMSecsSinceEpoch()), value);
        low = first ? value : std::min(low, value);
        high = first ? value : std::max(high, value);
        first = false;
    }
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(QStringLiteral("%1 (normal %2)").arg(r.examName, r.normalValue));
    auto *x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("MM/dd hh:mm"));
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // The range is padded by 20% of the spread, so values 4 and 9 give 3..10. When all values are
    // equal, the pad is 20% of the value but at least 1, so all 50 gives 40..60. With no points,
    // both bounds stay 0 and the axis spans -1..1.
    const double pad = high > low ? (high - low) * 0.2 : std::max(1.0, std::abs(high) * 0.2);
    y->setRange(low - pad, high + pad);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // The dialog is a child of the panel and deletes itself on close. The chart passes to the
    // view, the series and axes to the chart.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("frmLabGraph"));
    dialog->setWindowTitle(QStringLiteral("Laboratory Result Graph"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *view = new QChartView(chart, dialog);
    view->setObjectName(QStringLiteral("chartView"));
    view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(view);
    auto *print = new QPushButton(QStringLiteral("Print"), dialog);
    // The row is captured by value, so Print still has its exam code after the panel reloads.
    connect(print, &QPushButton::clicked, this, [this, r] {
        try {
            // This report gets the visit id and one exam code. printCurrent uses the same report
            // with an empty code.
            reports::PrepareReport(QStringLiteral("LaboratoryResult_InTabularFormat_Graph.rpt"), {visit_.idNum, r.examCode});
            reports::ShowReport(false, QStringLiteral("Laboratory Results"), false, this);
        } catch (const std::exception &e) {
            reportFailure(QStringLiteral("The laboratory results could not be printed."), e, this);
        }
    });
    layout->addWidget(print);
    dialog->resize(640, 420);
    dialog->show();
    return dialog;
}

// Laboratory prints the visit's whole report whatever row is chosen. Rehabilitation never gets
// past the row check, because imaging_ stays empty for it.
void frmResultsPanel::printCurrent()
{
    try {
        if (department_ == ResultDepartment::Laboratory) {
            reports::PrepareReport(QStringLiteral("LaboratoryResult_InTabularFormat_Graph.rpt"), {visit_.idNum, QString()});
            reports::ShowReport(false, QStringLiteral("Laboratory Results"), false, this);
            return;
        }
        const int row = grid_->currentRow();
        if (row < 0 || row >= imaging_.size())
            return;
        // The heart station's report file depends on the row's form and the patient's age. When
        // none matches, nothing is printed.
        if (department_ == ResultDepartment::Heart) {
            const QString report = heartReportFor(imaging_.at(row).form, visit_.age);
            if (report.isEmpty())
                return;
            reports::PrepareReport(report, {imaging_.at(row).resultId, visit_.idNum});
            reports::ShowReport(false, QStringLiteral("Heart Station"), false, this);
            return;
        }
        // The section title is the only difference between X-ray, ultrasound and CT-scan printouts
        // of RadioResult.RPT. X-ray is the default.
        QString title = QStringLiteral("XRAY SECTION");
        if (department_ == ResultDepartment::Ultrasound)
            title = QStringLiteral("ULTRASOUND SECTION");
        else if (department_ == ResultDepartment::CtScan)
            title = QStringLiteral("CT-SCAN SECTION");
        reports::PrepareReport(QStringLiteral("RadioResult.RPT"),
                               {imaging_.at(row).resultId, title, core::session().EmployeeCode, visit_.idNum});
        reports::ShowReport(false, QStringLiteral("Radiology Result"), false, this);
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The result could not be printed."), e, this);
    }
}

// ---- Vital signs (tab) -------------------------------------------------------------------------

namespace {

// These headers must stay in the order of the cells fillVitalGrid writes.
const QStringList kVitalHeaders = {QStringLiteral("Date / Time"), QStringLiteral("Blood Pressure"),
                                   QStringLiteral("Temperature"), QStringLiteral("Respiratory Rate"),
                                   QStringLiteral("Pulse Rate"), QStringLiteral("Encoder")};

void fillVitalGrid(QTableWidget *grid, const QList<VitalSignReading> &readings)
{
    grid->setRowCount(int(readings.size()));
    for (int i = 0; i < readings.size(); ++i) {
        const VitalSignReading &r = readings.at(i);
        setRow(grid, i, {when(r.takenAt), r.bloodPressure, r.temperature, r.respiratoryRate, r.pulseRate, r.encoder});
    }
    grid->resizeColumnsToContents();
}

} // namespace

// Blood pressure is entered as two boxes, systolic and diastolic, which save joins into one
// "systolic/diastolic" value.
frmVitalSignsPanel::frmVitalSignsPanel(db::Connection &connection, QWidget *parent)
    : QWidget(parent), connection_(connection)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    txtSystolic_ = vitalBox(this, "txtBloodPressure0");
    txtDiastolic_ = vitalBox(this, "txtBloodPressure1");
    txtTemperature_ = vitalBox(this, "txtTemperature");
    txtRespiratoryrate_ = vitalBox(this, "txtRespiratoryrate");
    txtPulserate_ = vitalBox(this, "txtPulserate");
    form->addWidget(new QLabel(QStringLiteral("Blood Pressure"), this), 0, 0);
    form->addWidget(txtSystolic_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("/"), this), 0, 2);
    form->addWidget(txtDiastolic_, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("Temperature"), this), 1, 0);
    form->addWidget(txtTemperature_, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Respiratory Rate"), this), 2, 0);
    form->addWidget(txtRespiratoryrate_, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Pulse Rate"), this), 3, 0);
    form->addWidget(txtPulserate_, 3, 1);
    // Enter checks the box's value and moves focus only when it is accepted. A rejected value
    // stays selected for retyping.
    for (QLineEdit *box : {txtSystolic_, txtDiastolic_, txtTemperature_, txtRespiratoryrate_, txtPulserate_})
        connect(box, &QLineEdit::returnPressed, this, [this, box] {
            if (confirmBox(box))
                focusNextChild();
        });
    cmdSave_ = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdSave_, &QPushButton::clicked, this, &frmVitalSignsPanel::save);
    auto *window = new QPushButton(QStringLiteral("Vital Signs"), this);
    window->setObjectName(QStringLiteral("cmdVitalSigns"));
    // Does nothing before a visit is loaded. The full window is modal and may add, edit or delete
    // readings, so the tab's grid is re-read after it closes.
    connect(window, &QPushButton::clicked, this, [this] {
        if (visit_.idNum.isEmpty())
            return;
        frmVitalSigns dialog(connection_, visit_, this);
        dialog.exec();
        load(visit_);
    });
    form->addWidget(cmdSave_, 4, 1);
    form->addWidget(window, 4, 3);
    layout->addLayout(form);
    grid_ = makeGrid(this, "mshflexVitalSigns", kVitalHeaders);
    layout->addWidget(grid_, 1);
}

// Finds a child entry box by object name, searching every descendant. It returns the first match,
// or null when no box has that name.
QLineEdit *frmVitalSignsPanel::box(const char *name) const
{
    return findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Empties the entry boxes and the grid but keeps visit_, so a later save still targets the same
// visit.
void frmVitalSignsPanel::clear()
{
    for (QLineEdit *box : {txtSystolic_, txtDiastolic_, txtTemperature_, txtRespiratoryrate_, txtPulserate_})
        box->clear();
    grid_->setRowCount(0);
}

// The entry boxes are left as they are. Only the history grid is refreshed, and it is emptied when
// the read fails.
void frmVitalSignsPanel::load(const RecordVisit &visit)
{
    visit_ = visit;
    try {
        fillVitalGrid(grid_, loadVitalSigns(connection_, visit.idNum));
    } catch (const std::exception &e) {
        grid_->setRowCount(0);
        reportFailure(QStringLiteral("The vital signs could not be read."), e, this);
    }
}

// Both blood-pressure boxes are judged together as a pair, whichever one had Enter pressed.
// Invalid only warns, while Ask lets the user keep the value. A box not matched here counts as Ok.
bool frmVitalSignsPanel::confirmBox(QLineEdit *box)
{
    VitalCheck check = VitalCheck::Ok;
    if (box == txtSystolic_ || box == txtDiastolic_)
        check = checkBloodPressure(txtSystolic_->text(), txtDiastolic_->text());
    else if (box == txtTemperature_)
        check = checkTemperature(box->text());
    else if (box == txtRespiratoryrate_)
        check = checkRespiratoryRate(box->text());
    else if (box == txtPulserate_)
        check = checkPulseRate(box->text());
    if (check == VitalCheck::Invalid) {
        core::MsgBox(QStringLiteral("INVALID ENTRY!"), core::MsgIcon::Warning, QStringLiteral("Vital Signs"),
                     core::MsgButtons::OK, this);
        box->selectAll();
        return false;
    }
    if (check == VitalCheck::Ask
        && core::MsgBox(QStringLiteral("Is this Entry Correct ?"), core::MsgIcon::Question, QStringLiteral("Vital Signs"),
                        core::MsgButtons::YesNo, this)
               != core::MsgAnswer::Yes) {
        box->selectAll();
        return false;
    }
    return true;
}

bool frmVitalSignsPanel::save()
{
    // Systolic pressure and temperature are the two values a reading can't be saved without.
    if (txtSystolic_->text().trimmed().isEmpty() || txtTemperature_->text().trimmed().isEmpty()) {
        core::MsgBox(QStringLiteral("Can't Save Incomplete Vital Signs"), core::MsgIcon::Warning, QStringLiteral("Vital Signs"),
                     core::MsgButtons::OK, this);
        return false;
    }
    if (checkBloodPressure(txtSystolic_->text(), txtDiastolic_->text()) == VitalCheck::Invalid) {
        core::MsgBox(QStringLiteral("INVALID ENTRY!"), core::MsgIcon::Warning, QStringLiteral("Vital Signs"),
                     core::MsgButtons::OK, this);
        return false;
    }
    VitalSignReading r;
    // The halves are trimmed and joined, so " 120" and "80 " are stored as "120/80".
    r.bloodPressure = txtSystolic_->text().trimmed() + QLatin1Char('/') + txtDiastolic_->text().trimmed();
    r.temperature = txtTemperature_->text();
    r.pulseRate = txtPulserate_->text();
    r.respiratoryRate = txtRespiratoryrate_->text();
    try {
        addVitalSign(connection_, visit_.hospNum, visit_.idNum, r);
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The vital signs were not saved."), e, this);
        return false;
    }
    // The boxes are cleared only after a successful write, so a failed save keeps what was typed
    // for a retry.
    for (QLineEdit *box : {txtSystolic_, txtDiastolic_, txtTemperature_, txtRespiratoryrate_, txtPulserate_})
        box->clear();
    load(visit_);
    return true;
}

// ---- Vital signs (window) ----------------------------------------------------------------------

frmVitalSigns::frmVitalSigns(db::Connection &connection, const RecordVisit &visit, QWidget *parent)
    : QDialog(parent), connection_(connection), visit_(visit)
{
    setObjectName(QStringLiteral("frmVitalSigns"));
    setWindowTitle(QStringLiteral("Vital Signs - %1 (%2)").arg(visit.patientName, visit.idNum));
    auto *layout = new QVBoxLayout(this);
    grid_ = makeGrid(this, "grdVitalSigns",
                     {QStringLiteral("Trans. No."), QStringLiteral("Date / Time"), QStringLiteral("Blood Pressure"),
                      QStringLiteral("Temperature"), QStringLiteral("Pulse Rate"), QStringLiteral("Respiratory Rate"),
                      QStringLiteral("O2 Sat."), QStringLiteral("Remarks"), QStringLiteral("Encoder")});
    layout->addWidget(grid_, 1);
    auto *form = new QFormLayout;
    // Shows "New" or "Edit" in step with editing_, which decides whether save inserts or updates.
    lblAction_ = new QLabel(QStringLiteral("New"), this);
    lblAction_->setObjectName(QStringLiteral("lblAction"));
    form->addRow(QStringLiteral("Action"), lblAction_);
    txtTransNum_ = new QLineEdit(this);
    txtTransNum_->setObjectName(QStringLiteral("txtTransNum"));
    txtTransNum_->setReadOnly(true);
    form->addRow(QStringLiteral("Trans. No."), txtTransNum_);
    dtpStart_ = new QDateTimeEdit(this);
    dtpStart_->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd_ = new QDateTimeEdit(this);
    dtpEnd_->setObjectName(QStringLiteral("dtpEnd"));
    // Uses the same display format as the grids' when() text.
    for (QDateTimeEdit *d : {dtpStart_, dtpEnd_})
        d->setDisplayFormat(QStringLiteral("MM/dd/yyyy hh:mm AP"));
    form->addRow(QStringLiteral("Start"), dtpStart_);
    form->addRow(QStringLiteral("End"), dtpEnd_);
    txtBP_ = vitalBox(this, "txtBP");
    txtTemperature_ = vitalBox(this, "txtTemperature");
    txtPulse_ = vitalBox(this, "txtPulse");
    txtResp_ = vitalBox(this, "txtResp");
    txtO2_ = vitalBox(this, "txtO2");
    txtRemarks_ = new QLineEdit(this);
    txtRemarks_->setObjectName(QStringLiteral("txtRemarks"));
    form->addRow(QStringLiteral("Blood Pressure"), txtBP_);
    form->addRow(QStringLiteral("Temperature"), txtTemperature_);
    form->addRow(QStringLiteral("Pulse Rate"), txtPulse_);
    form->addRow(QStringLiteral("Respiratory Rate"), txtResp_);
    form->addRow(QStringLiteral("O2 Sat."), txtO2_);
    form->addRow(QStringLiteral("Remarks"), txtRemarks_);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    // autoDefault is turned off so Enter in a field of this dialog does not click Save, Delete or
    // another button.
    auto add = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(add(QStringLiteral("&New"), "cmdNew"), &QPushButton::clicked, this, &frmVitalSigns::newReading);
    connect(add(QStringLiteral("&Edit"), "cmdEdit"), &QPushButton::clicked, this, [this] { editReading(grid_->currentRow()); });
    connect(add(QStringLiteral("&Save"), "cmdSave"), &QPushButton::clicked, this, &frmVitalSigns::save);
    connect(add(QStringLiteral("&Delete"), "cmdDelete"), &QPushButton::clicked, this, [this] { deleteReading(grid_->currentRow()); });
    connect(add(QStringLiteral("E&xit"), "cmdExit"), &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row) { editReading(row); });
    resize(820, 560);
    // The grid is filled first, then the form starts as a new reading stamped with the current
    // time.
    reload();
    newReading();
}

QLineEdit *frmVitalSigns::box(const char *name) const
{
    return findChild<QLineEdit *>(QString::fromLatin1(name));
}

// On a failed read the list is emptied and the grid still resized to it, so grid rows and
// readings_ always match.
void frmVitalSigns::reload()
{
    try {
        readings_ = loadVitalSigns(connection_, visit_.idNum);
    } catch (const std::exception &e) {
        readings_.clear();
        reportFailure(QStringLiteral("The vital signs could not be read."), e, this);
    }
    grid_->setRowCount(int(readings_.size()));
    for (int i = 0; i < readings_.size(); ++i) {
        const VitalSignReading &r = readings_.at(i);
        setRow(grid_, i, {QString::number(r.transNum), when(r.takenAt), r.bloodPressure, r.temperature, r.pulseRate,
                          r.respiratoryRate, r.o2sat, r.remarks, r.encoder});
    }
}

// editing_ of 0 marks a new reading. Start and end both begin at the current time.
void frmVitalSigns::newReading()
{
    editing_ = 0;
    lblAction_->setText(QStringLiteral("New"));
    txtTransNum_->clear();
    for (QLineEdit *b : {txtBP_, txtTemperature_, txtPulse_, txtResp_, txtO2_, txtRemarks_})
        b->clear();
    const QDateTime now = QDateTime::currentDateTime();
    dtpStart_->setDateTime(now);
    dtpEnd_->setDateTime(now);
}

// The reading is read again by its transaction number rather than taken from the grid copy. A
// returned transNum of 0 means it is gone, so the grid is refreshed.
void frmVitalSigns::editReading(int row)
{
    if (row < 0 || row >= readings_.size())
        return;
    VitalSignReading r;
    try {
        r = loadVitalSign(connection_, readings_.at(row).transNum);
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The reading could not be read."), e, this);
        return;
    }
    if (r.transNum == 0) {
        core::MsgBox(QStringLiteral("The reading is no longer on file."), core::MsgIcon::Information,
                     QStringLiteral("Vital Signs"), core::MsgButtons::OK, this);
        reload();
        return;
    }
    editing_ = r.transNum;
    lblAction_->setText(QStringLiteral("Edit"));
    txtTransNum_->setText(QString::number(r.transNum));
    // A stored blood pressure of just "/", as the tab panel writes when both halves are blank, is
    // shown as empty.
    txtBP_->setText(r.bloodPressure == QLatin1String("/") ? QString() : r.bloodPressure);
    txtTemperature_->setText(r.temperature);
    txtPulse_->setText(r.pulseRate);
    txtResp_->setText(r.respiratoryRate);
    txtO2_->setText(r.o2sat);
    txtRemarks_->setText(r.remarks);
    // Times missing from the stored record leave the editors at their current values.
    if (r.start.isValid())
        dtpStart_->setDateTime(r.start);
    if (r.end.isValid())
        dtpEnd_->setDateTime(r.end);
}

// The form is checked as a whole through isEmpty() before any value is checked, and editing_ picks
// insert or update. The same path serves both.
bool frmVitalSigns::save()
{
    VitalSignReading r;
    r.transNum = editing_;
    r.bloodPressure = txtBP_->text().trimmed();
    r.temperature = txtTemperature_->text();
    r.pulseRate = txtPulse_->text();
    r.respiratoryRate = txtResp_->text();
    r.o2sat = txtO2_->text();
    r.remarks = txtRemarks_->text();
    r.start = dtpStart_->dateTime();
    r.end = dtpEnd_->dateTime();
    if (r.isEmpty()) {
        core::MsgBox(QStringLiteral("Please fill up atleast one entry on the form."), core::MsgIcon::Information,
                     QStringLiteral("Vital Signs"), core::MsgButtons::OK, this);
        return false;
    }
    // "120/80" splits into "120" and "80". "120" alone gives an empty diastolic through value(1),
    // and an empty box gives two empty halves.
    const QStringList bp = r.bloodPressure.split(QLatin1Char('/'));
    if (checkBloodPressure(bp.value(0), bp.value(1)) == VitalCheck::Invalid) {
        core::MsgBox(QStringLiteral("INVALID ENTRY!"), core::MsgIcon::Warning, QStringLiteral("Vital Signs"),
                     core::MsgButtons::OK, this);
        return false;
    }
    try {
        if (editing_ == 0)
            addVitalSign(connection_, visit_.hospNum, visit_.idNum, r);
        else
            updateVitalSign(connection_, visit_.hospNum, visit_.idNum, r);
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The vital signs were not saved."), e, this);
        return false;
    }
    // After saving, the grid is refreshed and the form returns to a new reading.
    core::MsgBox(QStringLiteral("Vital signs successfully saved."), core::MsgIcon::Information, QStringLiteral("Vital Signs"),
                 core::MsgButtons::OK, this);
    reload();
    newReading();
    return true;
}

// Deletes by the row's transaction number after a yes/no prompt. On failure the grid is re-read
// because the rows may have changed, and the form stays as it was.
bool frmVitalSigns::deleteReading(int row)
{
    if (row < 0 || row >= readings_.size())
        return false;
    if (core::MsgBox(QStringLiteral("Are you sure you want to delete entry?"), core::MsgIcon::Question,
                     QStringLiteral("Vital Signs"), core::MsgButtons::YesNo, this)
        != core::MsgAnswer::Yes)
        return false;
    try {
        deleteVitalSign(connection_, visit_.hospNum, visit_.idNum, readings_.at(row).transNum, kStationId);
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The vital signs were not deleted."), e, this);
        reload();
        return false;
    }
    core::MsgBox(QStringLiteral("Deleted VitalSigns Successfully"), core::MsgIcon::Information, QStringLiteral("Vital Signs"),
                 core::MsgButtons::OK, this);
    reload();
    newReading();
    return true;
}

// ---- Nurses' notes -----------------------------------------------------------------------------

frmNotesPanel::frmNotesPanel(db::Connection &connection, QWidget *parent)
    : QWidget(parent), connection_(connection)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    dtpDate_ = new QDateTimeEdit(this);
    dtpDate_->setObjectName(QStringLiteral("dtpNotesDate"));
    dtpDate_->setDisplayFormat(QStringLiteral("MM/dd/yyyy hh:mm AP"));
    form->addRow(QStringLiteral("Date"), dtpDate_);
    cboShift_ = new QComboBox(this);
    cboShift_->setObjectName(QStringLiteral("cboShift"));
    form->addRow(QStringLiteral("Shift"), cboShift_);
    txtNotesEntry_ = new QPlainTextEdit(this);
    txtNotesEntry_->setObjectName(QStringLiteral("txtNotesEntry"));
    form->addRow(QStringLiteral("Notes"), txtNotesEntry_);
    layout->addLayout(form, 1);
    cmdSave_ = new QPushButton(QStringLiteral("Save"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSaveNotes"));
    connect(cmdSave_, &QPushButton::clicked, this, &frmNotesPanel::save);
    layout->addWidget(cmdSave_, 0, Qt::AlignRight);
    layout->addWidget(new QLabel(QStringLiteral("Past Notes"), this));
    // The first, header-less column is kept 8 pixels wide and always blank.
    grid_ = makeGrid(this, "grdPastNotes", {QString(), QStringLiteral("Date"), QStringLiteral("Shift"), QStringLiteral("Nurse")});
    grid_->setColumnWidth(0, 8);
    layout->addWidget(grid_, 1);
    txtDetail_ = new QPlainTextEdit(this);
    txtDetail_->setObjectName(QStringLiteral("txtNoteDetail"));
    txtDetail_->setReadOnly(true);
    layout->addWidget(txtDetail_, 1);
    // Shows the full text of the note at the same index in notes_. A row outside the list,
    // including -1, clears it.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        txtDetail_->setPlainText(row >= 0 && row < notes_.size() ? notes_.at(row).notes : QString());
    });
}

// Each load replaces the shift list, sets the date to now, clears the entry and re-enables Save.
void frmNotesPanel::load(const RecordVisit &visit, const QStringList &shifts)
{
    visit_ = visit;
    cboShift_->clear();
    cboShift_->addItems(shifts);
    dtpDate_->setDateTime(QDateTime::currentDateTime());
    txtNotesEntry_->clear();
    cmdSave_->setEnabled(true);
    try {
        notes_ = loadNurseNotes(connection_, visit.idNum);
    } catch (const std::exception &e) {
        notes_.clear();
        reportFailure(QStringLiteral("The nurses' notes could not be read."), e, this);
    }
    grid_->setRowCount(int(notes_.size()));
    for (int i = 0; i < notes_.size(); ++i)
        setRow(grid_, i, {QString(), when(notes_[i].date), notes_[i].shift, notes_[i].userId});
}

bool frmNotesPanel::save()
{
    if (txtNotesEntry_->toPlainText().trimmed().isEmpty()) {
        core::MsgBox(QStringLiteral("No Data to Save?"), core::MsgIcon::Information, QStringLiteral("Nurses Notes"),
                     core::MsgButtons::OK, this);
        return false;
    }
    try {
        // A db::DbError gets its own clause, which appends its description to the message. Any
        // other std::exception goes through reportFailure.
        saveNurseNote(connection_, visit_.hospNum, visit_.idNum, dtpDate_->dateTime(), cboShift_->currentText(),
                      txtNotesEntry_->toPlainText(), kStationId);
    } catch (const db::DbError &e) {
        core::MsgBox(QStringLiteral("Error While Saving Nurse Notes   ") + e.description(), core::MsgIcon::Critical,
                     QStringLiteral("Nurses Notes"), core::MsgButtons::OK, this);
        return false;
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("Error While Saving Nurse Notes"), e, this);
        return false;
    }
    // The shift list is copied out before load runs, because load clears the combo box before
    // refilling it.
    const QStringList shifts = [this] {
        QStringList s;
        for (int i = 0; i < cboShift_->count(); ++i)
            s << cboShift_->itemText(i);
        return s;
    }();
    load(visit_, shifts);
    cmdSave_->setEnabled(false);   // one note per opening of the window
    return true;
}

// ---- Patient profile ---------------------------------------------------------------------------

namespace {

// Twelve allergy codes. Each becomes a check box whose text and "code" property are the code
// itself.
const QStringList kAllergyCodes = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
                                   QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F7"), QStringLiteral("M1"),
                                   QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("O1"), QStringLiteral("O2")};

// Returns the "code" property of each ticked box, in the order of the list.
QStringList ticked(const QList<QCheckBox *> &boxes)
{
    QStringList out;
    for (QCheckBox *b : boxes)
        if (b->isChecked())
            out << b->property("code").toString();
    return out;
}

} // namespace

frmProfilePanel::frmProfilePanel(db::Connection &connection, QWidget *parent)
    : QWidget(parent), connection_(connection)
{
    auto *layout = new QVBoxLayout(this);
    // Box names are "chk" + prefix + code, e.g. "chkAllergyF1" or "chkPH3". Box i sits at row i /
    // columns, column i % columns. Every call passes a column count equal to its code count, so
    // each group is a single row.
    auto group = [this, layout](const QString &title, const QString &prefix, const QStringList &codes,
                                QList<QCheckBox *> &into, int columns) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        for (int i = 0; i < codes.size(); ++i) {
            auto *check = new QCheckBox(codes.at(i), box);
            check->setObjectName(QStringLiteral("chk%1%2").arg(prefix, codes.at(i)));
            check->setProperty("code", codes.at(i));
            grid->addWidget(check, i / columns, i % columns);
            into << check;
        }
        layout->addWidget(box);
    };
    // Codes "1" to "n" as strings, e.g. numbers(3) gives "1", "2", "3".
    auto numbers = [](int n) {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << QString::number(i);
        return out;
    };
    group(QStringLiteral("Allergies (at most five)"), QStringLiteral("Allergy"), kAllergyCodes, allergies_, 12);
    group(QStringLiteral("Past History (at most four)"), QStringLiteral("PH"), numbers(18), past_, 18);
    group(QStringLiteral("Personal / Social History"), QStringLiteral("PSH"), numbers(3), personal_, 3);
    group(QStringLiteral("Family History (at most four)"), QStringLiteral("FH"), numbers(8), family_, 8);
    // Allergies, past history and family history are capped through limitTicks. Personal/social
    // history has no cap.
    for (QCheckBox *b : allergies_)
        connect(b, &QCheckBox::toggled, this, [this, b] { limitTicks(b, allergies_, kMaxAllergies, QStringLiteral("Choose only Five")); });
    for (QCheckBox *b : past_)
        connect(b, &QCheckBox::toggled, this, [this, b] { limitTicks(b, past_, kMaxHistory, QStringLiteral("Choose only Four")); });
    for (QCheckBox *b : family_)
        connect(b, &QCheckBox::toggled, this, [this, b] { limitTicks(b, family_, kMaxHistory, QStringLiteral("Choose only Four")); });
    auto *exam = new QGroupBox(QStringLiteral("Physical Examination"), this);
    auto *examForm = new QFormLayout(exam);
    // One entry box per examination title. Box i is read from and written to examination[i] of the
    // profile.
    const QStringList titles = examinationTitles();
    for (int i = 0; i < titles.size(); ++i) {
        auto *box = new QLineEdit(exam);
        box->setObjectName(QStringLiteral("txtExam%1").arg(i));
        examForm->addRow(titles.at(i), box);
        examBoxes_ << box;
    }
    layout->addWidget(exam);
    txtBriefHistory_ = new QPlainTextEdit(this);
    txtBriefHistory_->setObjectName(QStringLiteral("txtBriefHistory"));
    txtBriefHistory_->setMaximumHeight(70);
    layout->addWidget(new QLabel(QStringLiteral("Brief History"), this));
    layout->addWidget(txtBriefHistory_);
    auto *buttons = new QHBoxLayout;
    cmdEdit_ = new QPushButton(QStringLiteral("&Edit"), this);
    cmdEdit_->setObjectName(QStringLiteral("cmdEditProfile"));
    cmdSave_ = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSaveProfile"));
    connect(cmdEdit_, &QPushButton::clicked, this, [this] { setEditing(true); });
    connect(cmdSave_, &QPushButton::clicked, this, &frmProfilePanel::save);
    buttons->addStretch(1);
    buttons->addWidget(cmdEdit_);
    buttons->addWidget(cmdSave_);
    layout->addLayout(buttons);
    // The panel starts read-only, and Edit stays off until a visit is loaded.
    setEditing(false);
}

QCheckBox *frmProfilePanel::allergy(const QString &code) const
{
    return findChild<QCheckBox *>(QStringLiteral("chkAllergy") + code);
}

// group is "PH", "PSH" or "FH" as named in the constructor, so ("PH", 3) finds "chkPH3".
QCheckBox *frmProfilePanel::history(const QString &group, int number) const
{
    return findChild<QCheckBox *>(QStringLiteral("chk%1%2").arg(group).arg(number));
}

// Runs after a tick lands. With most = 4, a fifth tick counts 5 > 4, shows the message and unticks
// the box. The untick fires toggled again, but that call returns at once because the box is no
// longer ticked.
void frmProfilePanel::limitTicks(QCheckBox *box, const QList<QCheckBox *> &group, int most, const QString &message)
{
    if (!box->isChecked() || ticked(group).size() <= most)
        return;
    core::MsgBox(message, core::MsgIcon::Information, QStringLiteral("Patient Profile"), core::MsgButtons::OK, this);
    box->setChecked(false);
}

// Edit is offered only when not already editing and a visit is loaded. Save is offered only while
// editing.
void frmProfilePanel::setEditing(bool on)
{
    for (const QList<QCheckBox *> *g : {&allergies_, &past_, &personal_, &family_})
        for (QCheckBox *b : *g)
            b->setEnabled(on);
    for (QLineEdit *b : examBoxes_)
        b->setReadOnly(!on);
    txtBriefHistory_->setReadOnly(!on);
    cmdSave_->setEnabled(on);
    cmdEdit_->setEnabled(!on && !visit_.idNum.isEmpty());
}

// When the read fails, p stays default-constructed, so every box is unticked and every field
// emptied.
void frmProfilePanel::load(const RecordVisit &visit)
{
    visit_ = visit;
    PatientProfile p;
    try {
        p = loadPatientProfile(connection_, visit.hospNum, visit.idNum);
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The patient profile could not be read."), e, this);
    }
    auto tick = [](const QList<QCheckBox *> &boxes, const QStringList &codes) {
        for (QCheckBox *b : boxes) {
            // Signals are blocked so ticks set from the stored profile don't run limitTicks and
            // its message.
            const QSignalBlocker block(b);
            // Stored codes match regardless of case, so "f1" ticks F1.
            b->setChecked(codes.contains(b->property("code").toString(), Qt::CaseInsensitive));
        }
    };
    tick(allergies_, p.allergies);
    tick(past_, p.pastHistory);
    tick(personal_, p.personalSocial);
    tick(family_, p.familyHistory);
    for (int i = 0; i < examBoxes_.size(); ++i)
        examBoxes_[i]->setText(p.examination.value(i));
    txtBriefHistory_->setPlainText(p.briefHistory);
    setEditing(false);
}

// Builds the profile from what is on screen, with examination entries in box order.
PatientProfile frmProfilePanel::current() const
{
    PatientProfile p;
    p.allergies = ticked(allergies_);
    p.pastHistory = ticked(past_);
    p.personalSocial = ticked(personal_);
    p.familyHistory = ticked(family_);
    p.briefHistory = txtBriefHistory_->toPlainText();
    for (QLineEdit *b : examBoxes_)
        p.examination << b->text();
    return p;
}

// Editing ends only after a successful save. On failure the boxes stay editable with their
// contents kept.
bool frmProfilePanel::save()
{
    try {
        savePatientProfile(connection_, visit_.hospNum, visit_.idNum, current());
    } catch (const db::DbError &e) {
        core::MsgBox(QStringLiteral("Error While Saving Patient Profile  ") + e.description(), core::MsgIcon::Critical,
                     QStringLiteral("Patient Profile"), core::MsgButtons::OK, this);
        return false;
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("Error While Saving Patient Profile"), e, this);
        return false;
    }
    setEditing(false);
    return true;
}

// ---- Clinical summary --------------------------------------------------------------------------

frmSummaryPanel::frmSummaryPanel(db::Connection &connection, QWidget *parent)
    : QWidget(parent), connection_(connection)
{
    auto *layout = new QVBoxLayout(this);
    // Lists every confinement for the patient's hospital number, not only the current visit.
    grid_ = makeGrid(this, "mshflexClin", {QStringLiteral("Admision No."), QStringLiteral("Admision Date/Time"),
                                           QStringLiteral("Discharged Date/Time"), QStringLiteral("Room No.")});
    layout->addWidget(grid_, 1);
    cmdView_ = new QPushButton(QStringLiteral("&View"), this);
    cmdView_->setObjectName(QStringLiteral("cmdView"));
    connect(cmdView_, &QPushButton::clicked, this, [this] { view(grid_->currentRow()); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row) { view(row); });
    layout->addWidget(cmdView_, 0, Qt::AlignRight);
    rtbClinical_ = new QTextEdit(this);
    rtbClinical_->setObjectName(QStringLiteral("rtbClinical"));
    rtbClinical_->setReadOnly(true);
    layout->addWidget(rtbClinical_, 2);
    ProgressBarMeter_ = new QProgressBar(this);
    ProgressBarMeter_->setObjectName(QStringLiteral("ProgressBarMeter"));
    ProgressBarMeter_->setRange(0, 100);
    ProgressBarMeter_->setValue(0);
    layout->addWidget(ProgressBarMeter_);
    cmdView_->setEnabled(false);
}

// Sets the progress meter, which load and view both drive.
void frmSummaryPanel::showProgress(int percent)
{
    ProgressBarMeter_->setValue(percent);
    // Painted at once while the history is still being read; no events are run meanwhile, so
    // nothing can start another read under this one.
    if (ProgressBarMeter_->isVisible())
        ProgressBarMeter_->repaint();
}

// Progress runs 0 to 100 while the grid fills, one step per confinement through progressPercent(i
// + 1, n). The first row is selected but its summary is not composed until View or a double click.
void frmSummaryPanel::load(const RecordVisit &visit)
{
    visit_ = visit;
    rtbClinical_->clear();
    try {
        confinements_ = loadConfinements(connection_, visit.hospNum);
    } catch (const std::exception &e) {
        confinements_.clear();
        reportFailure(QStringLiteral("The patient's confinements could not be read."), e, this);
    }
    showProgress(0);
    grid_->setRowCount(int(confinements_.size()));
    for (int i = 0; i < confinements_.size(); ++i) {
        const Confinement &k = confinements_.at(i);
        setRow(grid_, i, {k.idNum, when(k.admitted), when(k.discharged), k.room});
        showProgress(progressPercent(i + 1, confinements_.size()));
    }
    grid_->resizeColumnsToContents();
    if (!confinements_.isEmpty())
        grid_->setCurrentCell(0, 0);
    grid_->setEnabled(!confinements_.isEmpty());
    cmdView_->setEnabled(!confinements_.isEmpty());
}

// loadClinicalSummary reports progress through the callback into the same meter. The summary is
// then rendered as HTML with the hospital's name and first address line.
void frmSummaryPanel::view(int row)
{
    if (row < 0 || row >= confinements_.size())
        return;
    try {
        const ClinicalSummary s = loadClinicalSummary(connection_, visit_.hospNum, confinements_.at(row).idNum,
                                                      [this](int percent) { showProgress(percent); });
        const core::HospitalSettings &h = core::hospitalSettings();
        rtbClinical_->setHtml(clinicalSummaryHtml(s, h.Company, h.Address1));
    } catch (const std::exception &e) {
        reportFailure(QStringLiteral("The clinical summary could not be composed."), e, this);
    }
}

frmClinicalInfo::frmClinicalInfo(db::Connection &connection, const QString &hospNum, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClinicalInfo"));
    setWindowTitle(QStringLiteral("Clinical Information"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("List of Consultation"), this));
    panel_ = new frmSummaryPanel(connection, this);
    layout->addWidget(panel_);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // The visit is built from the hospital number and three empty strings. The summary panel's
    // load reads confinements by visit.hospNum.
    panel_->load({hospNum, QString(), QString(), QString()});
    resize(820, 620);
}

} // namespace clinical
