/*
 * Runs the out-patient discharge dialog. The constructor builds the widgets, load() reads the
 * visit through loadDischarge and display() puts it on screen. The code boxes look names up as
 * they are typed or picked. entry() reads the widgets back over the loaded DischargeEntry, so
 * fields the window does not edit, such as the patient and the code names, pass through unchanged.
 * save() rechecks the discharge date and calls saveDischarge. showDischargeWindow takes the
 * date-edit right and the pending-requests setting from the session and hospital settings, and
 * returns whether a discharge was saved.
 */
#include "discharge/frmDischargeEntry.h"

#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "shell/SharedProcedures.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace discharge {

namespace {

// The same form is used to show dates and to parse the typed discharge date, so a date only parses
// as month/day/year.
const QString kDateForm = QStringLiteral("MM/dd/yyyy");

QString keepCode(const QString &typed)
{
    // A code box turns an apostrophe into a back-quote, as the station always has.
    return QString(typed).replace(QLatin1Char('\''), QLatin1Char('`'));
}

} // namespace

// editDates enables the admission time and the discharge date and time. The admission date is
// never editable. allowWithPending is kept for saveDischarge.
frmDischargeEntry::frmDischargeEntry(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                     bool editDates, bool allowWithPending, QWidget *parent)
    : QDialog(parent), connection_(connection), hospNum_(hospNum.trimmed()), idNum_(idNum.trimmed()),
      allowWithPending_(allowWithPending)
{
    setObjectName(QStringLiteral("frmDischargeEntry"));
    setWindowTitle(QStringLiteral("Discharge Entry (Out-Patient Department)"));
    auto *top = new QVBoxLayout(this);
    lblPatient_ = new QLabel;
    lblPatient_->setObjectName(QStringLiteral("lblPatient"));
    top->addWidget(lblPatient_);

    auto *adm = new QGroupBox(QStringLiteral("Admission Information"));
    auto *admGrid = new QGridLayout(adm);
    dtpAdmDate_ = new QDateEdit;
    dtpAdmDate_->setDisplayFormat(kDateForm);
    dtpAdmDate_->setEnabled(false);
    dtpAdmTime_ = new QTimeEdit;
    dtpAdmTime_->setDisplayFormat(QStringLiteral("hh:mm AP"));
    dtpAdmTime_->setEnabled(editDates);
    mskDcrDate_ = new QLineEdit;
    mskDcrDate_->setObjectName(QStringLiteral("mskDcrDate"));
    // The mask keeps its slashes in the box text even when nothing is typed. entry() and
    // checkDischargeDate therefore test for an empty box with the slashes removed.
    mskDcrDate_->setInputMask(QStringLiteral("99/99/9999;_"));
    mskDcrDate_->setEnabled(editDates);
    dtpDcrTime_ = new QTimeEdit;
    dtpDcrTime_->setObjectName(QStringLiteral("dtpDcrTime"));
    dtpDcrTime_->setDisplayFormat(QStringLiteral("hh:mm AP"));
    dtpDcrTime_->setEnabled(editDates);
    admGrid->addWidget(new QLabel(QStringLiteral("Admission Date:")), 0, 0);
    admGrid->addWidget(dtpAdmDate_, 0, 1);
    admGrid->addWidget(dtpAdmTime_, 0, 2);
    admGrid->addWidget(new QLabel(QStringLiteral("Discharge Date:")), 1, 0);
    admGrid->addWidget(mskDcrDate_, 1, 1);
    admGrid->addWidget(dtpDcrTime_, 1, 2);
    // Leaving the box or pressing Enter checks the date at once; save() checks it again.
    connect(mskDcrDate_, &QLineEdit::editingFinished, this, [this] { checkDischargeDate(); });

    auto *category = new QGroupBox(QStringLiteral("Patient Category"));
    auto *categoryBox = new QVBoxLayout(category);
    optPatient_ = new QButtonGroup(this);
    const QStringList categories = categoryCaptions();
    for (int i = 0; i < categories.size(); ++i) {
        auto *o = new QRadioButton(categories.at(i));
        o->setObjectName(QStringLiteral("optPatient%1").arg(i));
        optPatient_->addButton(o, i);
        categoryBox->addWidget(o);
    }
    // Until load() runs, the first category is selected and no classification is.
    optPatient_->button(0)->setChecked(true);

    auto *classification = new QGroupBox(QStringLiteral("Classification"));
    auto *classGrid = new QGridLayout(classification);
    OptERClass_ = new QButtonGroup(this);
    const QStringList classes = classificationCaptions();
    for (int i = 0; i < classes.size(); ++i) {
        auto *o = new QRadioButton(classes.at(i));
        o->setObjectName(QStringLiteral("OptERClass%1").arg(i));
        OptERClass_->addButton(o, i);
        // Options fill seven rows and then wrap to a second column. For example, option 7
        // ("Reffered") sits at row 0 of column 1. The referral boxes go on rows 7 and 8, below
        // both columns.
        classGrid->addWidget(o, i % 7, i / 7);
    }
    connect(OptERClass_, &QButtonGroup::idClicked, this, &frmDischargeEntry::classificationChanged);
    txtReasonofRefferal_ = new QLineEdit;
    txtReasonofRefferal_->setObjectName(QStringLiteral("txtReasonofRefferal"));
    txtRefferedFrom_ = new QLineEdit;
    txtRefferedFrom_->setObjectName(QStringLiteral("txtRefferedFrom"));
    classGrid->addWidget(new QLabel(QStringLiteral("Reason of Refferal")), 7, 0);
    classGrid->addWidget(txtReasonofRefferal_, 7, 1);
    classGrid->addWidget(new QLabel(QStringLiteral("Reffered From")), 8, 0);
    classGrid->addWidget(txtRefferedFrom_, 8, 1);
    // Called with -1, so the referral boxes start disabled and empty.
    classificationChanged(-1);

    auto *row = new QHBoxLayout;
    row->addWidget(adm);
    row->addWidget(category);
    row->addWidget(classification);
    top->addLayout(row);

    auto *notesGrid = new QGridLayout;
    const char *noteNames[4] = {"txtChiefComplaints", "txtInitialDiagnosis", "txtFindings", "txtMedications"};
    const char *noteCaptions[4] = {"Chief Complaints", "Initial Diagnosis", "Final Diagnosis/Findings", "Medications"};
    for (int i = 0; i < 4; ++i) {
        notes_[i] = new QPlainTextEdit;
        notes_[i]->setObjectName(QString::fromLatin1(noteNames[i]));
        notes_[i]->setTabChangesFocus(true);
        notes_[i]->setMaximumHeight(60);
        notesGrid->addWidget(new QLabel(QString::fromLatin1(noteCaptions[i])), i, 0);
        notesGrid->addWidget(notes_[i], i, 1);
    }
    top->addLayout(notesGrid);

    auto *codes = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            // Each array holds ten boxes: 0..4 are the typed codes, and 5..9 are the read-only
            // names beside them, row for row. Doctors use grid columns 0 to 2, services 3 to 5.
            QLineEdit **boxes = kind == 0 ? txtDoctor_ : txtService_;
            boxes[i] = new QLineEdit;
            boxes[i]->setObjectName(QStringLiteral("%1%2").arg(kind == 0 ? QStringLiteral("txtDoctor") : QStringLiteral("txtService")).arg(i));
            boxes[i]->setMaximumWidth(80);
            boxes[i + 5] = new QLineEdit;
            boxes[i + 5]->setReadOnly(true);
            boxes[i + 5]->setFocusPolicy(Qt::NoFocus);
            const bool doctor = kind == 0;
            connect(boxes[i], &QLineEdit::editingFinished, this, [this, doctor, i] { codeEntered(doctor, i); });
            // Enter looks the code up (editingFinished) and moves on.
            connect(boxes[i], &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
            codes->addWidget(new QLabel(QStringLiteral("%1 ID %2").arg(doctor ? QStringLiteral("Doctor") : QStringLiteral("Service")).arg(i + 1)),
                             i, kind * 3);
            auto *pick = new QPushButton(QStringLiteral("..."));
            pick->setObjectName(QStringLiteral("%1%2").arg(doctor ? QStringLiteral("cmdSearch") : QStringLiteral("cmdService")).arg(i));
            pick->setMaximumWidth(30);
            pick->setFocusPolicy(Qt::NoFocus);
            // The pick buttons take no focus, so Tab moves only between the code boxes.
            connect(pick, &QPushButton::clicked, this, [this, doctor, i] { pickCode(doctor, i); });
            auto *row = new QHBoxLayout;
            row->addWidget(boxes[i]);
            row->addWidget(pick);
            codes->addLayout(row, i, kind * 3 + 1);
            codes->addWidget(boxes[i + 5], i, kind * 3 + 2);
        }
    }
    top->addLayout(codes);

    auto *buttons = new QHBoxLayout;
    auto *cmdSave = new QPushButton(QStringLiteral("&Save"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto *cmdExit = new QPushButton(QStringLiteral("&Exit"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    top->addLayout(buttons);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter belongs to the boxes (it moves on or looks a code up): no button takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

// The server date is refreshed first, so the preset discharge date-time is the server's current
// time. On a false return, whether from a visit not found or from an error already shown,
// showDischargeWindow never opens the dialog.
bool frmDischargeEntry::load()
{
    try {
        core::RefreshServerDate(&connection_, core::hospitalSettings());
        const LoadedDischarge loaded = loadDischarge(connection_, hospNum_, idNum_, core::hospitalSettings().CurDate);
        if (!loaded.found) {
            core::MsgBox(QStringLiteral("Admission %1 is not an out-patient visit of hospital # %2.").arg(idNum_, hospNum_),
                         core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
            return false;
        }
        loaded_ = loaded.entry;
        display(loaded_);
        return true;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The visit could not be read."), e, this);
        return false;
    }
}

void frmDischargeEntry::display(const DischargeEntry &e)
{
    // A missing birth date shows as an empty field, not as a date.
    lblPatient_->setText(QStringLiteral("%1, %2 %3    Sex: %4    Birth Date: %5    Age: %6    Hospital No.: %7    Admission No.: %8")
                             .arg(e.lastName, e.firstName, e.middleName, e.sex,
                                  e.birthDate.isValid() ? e.birthDate.toString(kDateForm) : QString(), e.age, e.hospNum, e.idNum));
    dtpAdmDate_->setDate(e.admission.date());
    dtpAdmTime_->setTime(e.admission.time());
    mskDcrDate_->setText(e.discharge.isValid() ? e.discharge.toString(kDateForm) : QString());
    dtpDcrTime_->setTime(e.discharge.isValid() ? e.discharge.time() : QTime(0, 0));
    // The category is clamped to 0..3 before it picks a button.
    optPatient_->button(std::clamp(e.category, 0, 3))->setChecked(true);
    // A classification of -1 selects no button. classificationChanged still runs, so the referral
    // boxes are enabled only for "Reffered".
    if (e.classification >= 0)
        OptERClass_->button(e.classification)->setChecked(true);
    classificationChanged(e.classification);
    txtReasonofRefferal_->setText(e.reasonOfReferral);
    txtRefferedFrom_->setText(e.referredFrom);
    const QString texts[4] = {e.chiefComplaints, e.initialDiagnosis, e.findings, e.medications};
    for (int i = 0; i < 4; ++i)
        notes_[i]->setPlainText(texts[i]);
    for (int i = 0; i < 5; ++i) {
        // QStringList::value gives an empty string for a missing index, so a list shorter than
        // five still fills every box.
        txtDoctor_[i]->setText(e.doctorCodes.value(i));
        txtDoctor_[i + 5]->setText(e.doctorNames.value(i));
        txtService_[i]->setText(e.serviceCodes.value(i));
        txtService_[i + 5]->setText(e.serviceNames.value(i));
    }
}

// Any other classification disables the referral boxes and empties them, so they are saved blank.
void frmDischargeEntry::classificationChanged(int index)
{
    const bool referred = index == kReferred;
    txtReasonofRefferal_->setEnabled(referred);
    txtRefferedFrom_->setEnabled(referred);
    if (!referred) {
        txtReasonofRefferal_->clear();
        txtRefferedFrom_->clear();
    }
}

void frmDischargeEntry::setDischargeDateText(const QString &text)
{
    mskDcrDate_->setText(text);
}

// The index must be an id of the category group: button() has no button for any other.
void frmDischargeEntry::setCategory(int index)
{
    optPatient_->button(index)->setChecked(true);
}

// Like a click, this also updates the referral boxes. The index must be 0..12.
void frmDischargeEntry::setClassification(int index)
{
    OptERClass_->button(index)->setChecked(true);
    classificationChanged(index);
}

// Starting from loaded_ keeps the patient, the numbers and the code names as they were loaded.
// Only the codes, notes, dates, category and classification come from the widgets.
DischargeEntry frmDischargeEntry::entry() const
{
    DischargeEntry e = loaded_;
    e.admission = QDateTime(dtpAdmDate_->date(), dtpAdmTime_->time());
    const QDate dcr = QDate::fromString(mskDcrDate_->text().trimmed(), kDateForm);
    const bool empty = mskDcrDate_->text().remove(QLatin1Char('/')).trimmed().isEmpty();
    // There are three outcomes. An empty box gives an invalid date-time. A parsed date is combined
    // with the time box. Text that does not parse, such as "13/45/2024", also gives an invalid
    // date-time, but checkDischargeDate tells it apart because the box text is not empty.
    e.discharge = empty ? QDateTime() : dcr.isValid() ? QDateTime(dcr, dtpDcrTime_->time()) : QDateTime(QDate(), QTime(0, 0));
    // Either id is -1 when no option is selected.
    e.category = optPatient_->checkedId();
    e.classification = OptERClass_->checkedId();
    e.reasonOfReferral = txtReasonofRefferal_->text();
    e.referredFrom = txtRefferedFrom_->text();
    e.chiefComplaints = notes_[0]->toPlainText();
    e.initialDiagnosis = notes_[1]->toPlainText();
    e.findings = notes_[2]->toPlainText();
    e.medications = notes_[3]->toPlainText();
    for (int i = 0; i < 5; ++i) {
        e.doctorCodes[i] = txtDoctor_[i]->text().trimmed();
        e.serviceCodes[i] = txtService_[i]->text().trimmed();
    }
    return e;
}

bool frmDischargeEntry::checkDischargeDate()
{
    const DischargeEntry e = entry();
    // An empty box always passes: it means no discharge date is being given. Any other text,
    // including a typed non-date, goes to dischargeDateValid against a fresh server date.
    if (!e.discharge.isValid() && mskDcrDate_->text().remove(QLatin1Char('/')).trimmed().isEmpty())
        return true;
    core::RefreshServerDate(&connection_, core::hospitalSettings());
    if (dischargeDateValid(e.discharge, e.admission, core::hospitalSettings().CurDate))
        return true;
    core::MsgBox(QStringLiteral("Invalid discharge date!"), core::MsgIcon::Information, QStringLiteral("Message"),
                 core::MsgButtons::OK, this);
    // A refused date is cleared and the box focused, so the user retypes it.
    mskDcrDate_->clear();
    mskDcrDate_->setFocus();
    return false;
}

void frmDischargeEntry::codeEntered(bool doctor, int row)
{
    QLineEdit **boxes = doctor ? txtDoctor_ : txtService_;
    // The cleaned code is written back into the box, so what is saved is what was looked up.
    const QString code = keepCode(boxes[row]->text().trimmed());
    boxes[row]->setText(code);
    // Emptying the code also empties its name.
    if (code.isEmpty()) {
        boxes[row + 5]->clear();
        return;
    }
    try {
        const QString name = doctor ? doctorNameOf(connection_, code) : serviceNameOf(connection_, code);
        // A code not on file is refused: both boxes are cleared after the message.
        if (name.isEmpty()) {
            core::MsgBox(doctor ? QStringLiteral("Doctor Code Not Exist!!") : QStringLiteral("Service Code Not Exist!!"),
                         core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
            boxes[row]->clear();
            boxes[row + 5]->clear();
            return;
        }
        boxes[row + 5]->setText(name);
    } catch (const std::exception &e) {
        // After a lookup error, the code stays as typed and the name box is left as it was.
        core::showError(QStringLiteral("The code could not be looked up."), e, this);
    }
}

void frmDischargeEntry::pickCode(bool doctor, int row)
{
    QLineEdit **boxes = doctor ? txtDoctor_ : txtService_;
    try {
        // When no lookup component is installed, the error is raised here and reported by the
        // catch below like any other failure.
        auto lookup = components::installed().LookupComponent2;
        if (!lookup)
            throw components::ComponentError(components::errors::CannotCreate,
                                             QStringLiteral("LookupForms.clsLookup is not created."));
        lookup->setSearchMode(true);
        // The search starts from the box's current text. A false return leaves both boxes
        // unchanged.
        if (!lookup->SearchListing(boxes[row]->text().trimmed(), doctor ? 1 : 9))
            return;
        const components::Record picked = doctor ? lookup->DoctorRecord() : lookup->ServiceRecord();
        boxes[row]->setText(picked.text(QStringLiteral("ResultCode")).trimmed());
        // Doctor names are built as "LAST ,FIRST", services by name alone.
        boxes[row + 5]->setText(doctor ? picked.text(QStringLiteral("LastName")).trimmed() + QStringLiteral(" ,")
                                             + picked.text(QStringLiteral("FirstName")).trimmed()
                                       : picked.text(QStringLiteral("Service")).trimmed());
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The pick list could not be shown."), e, this);
    }
}

bool frmDischargeEntry::save()
{
    // A date typed but not a date is refused, never taken for an empty box.
    if (!checkDischargeDate())
        return false;
    // The transaction user is revalidated before the employee code is read, so the code passed to
    // saveDischarge is the revalidated one.
    shell::RevalidateTransactionUser();
    const QString employee = components::currentEmployeeCode();
    try {
        core::RefreshServerDate(&connection_, core::hospitalSettings());
        const DischargeOutcome outcome =
            saveDischarge(connection_, entry(), employee, core::hospitalSettings().CurDate, allowWithPending_);
        // A refusal shows its reason and keeps the dialog open with everything still typed.
        if (!outcome.saved) {
            core::MsgBox(outcome.refusal, core::MsgIcon::Warning, QStringLiteral("Message"), core::MsgButtons::OK, this);
            return false;
        }
    } catch (const std::exception &e) {
        // saveDischarge's transaction is not committed when it throws, which is why the message
        // can say nothing was changed.
        core::showError(QStringLiteral("The discharge was not saved; nothing was changed. Please click on Save to try again."), e,
                        this);
        return false;
    }
    // Committed: only now the message.
    saved_ = true;
    core::MsgBox(QStringLiteral("OPD Record was successfully discharged!"), core::MsgIcon::Information, QStringLiteral("Message"),
                 core::MsgButtons::OK, this);
    return true;
}

bool showDischargeWindow(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent)
{
    // The window runs modally. It returns false when loading fails, on Exit, or when every save
    // was refused or failed.
    frmDischargeEntry window(connection, hospNum, idNum, core::session().rights.has(QStringLiteral("EditAdmDateDcrDate")),
                             core::hospitalSettings().isAllowDischargeWithPending, parent);
    if (!window.load())
        return false;
    window.exec();
    return window.saved();
}

} // namespace discharge
