/*
 * Builds and runs the "OPD Result Entry" dialog for one out-patient visit. load() reads the visit
 * into loaded_ and fills the controls through display(), and entry() rebuilds a ResultEntryData
 * from loaded_ overlaid with what the controls now hold. save() checks that data and writes it.
 * Codes for services, doctors and diagnoses, typed or picked, pass through enterService,
 * enterDoctor and enterDiagnosis, which look up the name for the read-only box beside the code.
 * syncPickers keeps each date picker enabled only beside a filled row or note, and Save is enabled
 * only by a successful load that mayEditResults allows.
 */
#include "discharge/frmResultEntry.h"

#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "discharge/Discharge.h"
#include "patients/frmPatientRecords.h"
#include "shell/SharedProcedures.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace discharge {

namespace {

// Makes an unparented date-time picker with a 12-hour clock and AM/PM; the dialog takes it over
// once it is placed in one of its layouts.
QDateTimeEdit *picker(const QString &name)
{
    auto *p = new QDateTimeEdit;
    p->setObjectName(name);
    p->setDisplayFormat(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
    return p;
}

} // namespace

// Controls come in pairs: entry 2r is the editable code box of row r and entry 2r+1 the read-only
// name beside it, so row 2 uses txtService_[4] and txtService_[5]. The visit keys are trimmed here
// because load() and openPatient use them as they are stored.
frmResultEntry::frmResultEntry(db::Connection &connection, const QString &hospNum, const QString &idNum,
                               const QString &viewResults, bool allowCF4Entries, QWidget *parent)
    : QDialog(parent), connection_(connection), hospNum_(hospNum.trimmed()), idNum_(idNum.trimmed()),
      viewResults_(viewResults), allowCF4_(allowCF4Entries)
{
    setObjectName(QStringLiteral("frmResultEntry"));
    setWindowTitle(QStringLiteral("OPD Result Entry"));
    auto *top = new QVBoxLayout(this);
    lblHeader_ = new QLabel;
    lblHeader_->setObjectName(QStringLiteral("lblHeader"));
    lblHeader_->setWordWrap(true);
    top->addWidget(lblHeader_);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Service")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Start")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("End")), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Doctor")), 0, 4);
    // Five rows of service, start, end and doctor fill grid rows 1 to 5.
    for (int i = 0; i < 5; ++i) {
        txtService_[i * 2] = new QLineEdit;
        txtService_[i * 2]->setObjectName(QStringLiteral("txtService%1").arg(i * 2));
        txtService_[i * 2]->setMaximumWidth(70);
        txtService_[i * 2 + 1] = new QLineEdit;
        txtService_[i * 2 + 1]->setReadOnly(true);
        txtService_[i * 2 + 1]->setFocusPolicy(Qt::NoFocus);
        dtServStart_[i] = picker(QStringLiteral("dtServStart%1").arg(i));
        dtServEnd_[i] = picker(QStringLiteral("dtServEnd%1").arg(i));
        txtDoctor_[i * 2] = new QLineEdit;
        txtDoctor_[i * 2]->setObjectName(QStringLiteral("txtDoctor%1").arg(i * 2));
        txtDoctor_[i * 2]->setMaximumWidth(70);
        txtDoctor_[i * 2 + 1] = new QLineEdit;
        txtDoctor_[i * 2 + 1]->setReadOnly(true);
        txtDoctor_[i * 2 + 1]->setFocusPolicy(Qt::NoFocus);
        // Each "..." button captures its kind and row by value, so every button opens the pick
        // list for its own row; its object name is built from both, such as "cmdDoctor2".
        auto pickButton = [this](bool doctor, int row) {
            auto *pick = new QPushButton(QStringLiteral("..."));
            pick->setObjectName(QStringLiteral("cmd%1%2").arg(doctor ? QStringLiteral("Doctor") : QStringLiteral("Service")).arg(row));
            pick->setMaximumWidth(30);
            pick->setFocusPolicy(Qt::NoFocus);
            connect(pick, &QPushButton::clicked, this, [this, doctor, row] { pickCode(doctor, row); });
            return pick;
        };
        auto *serviceRow = new QHBoxLayout;
        serviceRow->addWidget(txtService_[i * 2]);
        serviceRow->addWidget(pickButton(false, i));
        serviceRow->addWidget(txtService_[i * 2 + 1]);
        grid->addLayout(serviceRow, i + 1, 0, 1, 2);
        grid->addWidget(dtServStart_[i], i + 1, 2);
        grid->addWidget(dtServEnd_[i], i + 1, 3);
        auto *doctorRow = new QHBoxLayout;
        doctorRow->addWidget(txtDoctor_[i * 2]);
        doctorRow->addWidget(pickButton(true, i));
        doctorRow->addWidget(txtDoctor_[i * 2 + 1]);
        grid->addLayout(doctorRow, i + 1, 4);
        // The lookup runs only when the text changed since the last lookup, so tabbing through an
        // untouched box shows no messages; the flag is cleared before the call, so a second
        // editingFinished while the lookup's message box is up does nothing.
        connect(txtService_[i * 2], &QLineEdit::editingFinished, this, [this, i] {
            if (txtService_[i * 2]->isModified()) {
                txtService_[i * 2]->setModified(false);
                enterService(i, txtService_[i * 2]->text());
            }
        });
        // Enter moves on, as Tab does; leaving the box looks the code up.
        for (QLineEdit *box : {txtService_[i * 2], txtDoctor_[i * 2]})
            connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        connect(txtDoctor_[i * 2], &QLineEdit::editingFinished, this, [this, i] {
            if (txtDoctor_[i * 2]->isModified()) {
                txtDoctor_[i * 2]->setModified(false);
                enterDoctor(i, txtDoctor_[i * 2]->text());
            }
        });
    }
    // Four diagnosis rows fill grid rows 7 to 10. Unlike services and doctors, a diagnosis is
    // looked up only when Enter is pressed, not when the box is left.
    for (int i = 0; i < 4; ++i) {
        txtICDCode_[i * 2] = new QLineEdit;
        txtICDCode_[i * 2]->setObjectName(QStringLiteral("txtICDCode%1").arg(i * 2));
        txtICDCode_[i * 2]->setMaximumWidth(70);
        txtICDCode_[i * 2 + 1] = new QLineEdit;
        txtICDCode_[i * 2 + 1]->setReadOnly(true);
        txtICDCode_[i * 2 + 1]->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(new QLabel(i == 0 ? QStringLiteral("Primary Diagnosis (ICD-10)") : QStringLiteral("Diagnosis %1").arg(i + 1)),
                        i + 7, 0);
        grid->addWidget(txtICDCode_[i * 2], i + 7, 1);
        grid->addWidget(txtICDCode_[i * 2 + 1], i + 7, 2, 1, 3);
        connect(txtICDCode_[i * 2], &QLineEdit::returnPressed, this, [this, i] { enterDiagnosis(i, txtICDCode_[i * 2]->text()); });
    }
    top->addLayout(grid);

    auto *tabs = new QTabWidget;
    auto *notesPage = new QWidget;
    auto *notesGrid = new QGridLayout(notesPage);
    const char *noteNames[4] = {"txtAdmDiagnois", "txtFindings", "txtMedication", "txtRemarks"};
    const char *noteCaptions[4] = {"Initial Diagnosis", "Final Diagnosis / Findings", "Medication / Treatment", "Remarks"};
    for (int i = 0; i < 4; ++i) {
        notes_[i] = new QPlainTextEdit;
        notes_[i]->setObjectName(QString::fromLatin1(noteNames[i]));
        notes_[i]->setTabChangesFocus(true);
        notes_[i]->setMaximumHeight(60);
        // Each note gets a start picker at [i][0] and an end picker at [i][1].
        dtpNote_[i][0] = picker(QStringLiteral("dtpNoteStart%1").arg(i));
        dtpNote_[i][1] = picker(QStringLiteral("dtpNoteEnd%1").arg(i));
        notesGrid->addWidget(new QLabel(QString::fromLatin1(noteCaptions[i])), i, 0);
        notesGrid->addWidget(notes_[i], i, 1);
        notesGrid->addWidget(dtpNote_[i][0], i, 2);
        notesGrid->addWidget(dtpNote_[i][1], i, 3);
        // Typing in a note enables or disables its pickers straight away.
        connect(notes_[i], &QPlainTextEdit::textChanged, this, &frmResultEntry::syncPickers);
    }
    tabs->addTab(notesPage, QStringLiteral("Notes"));
    auto *profilePage = new QWidget;
    auto *profileGrid = new QGridLayout(profilePage);
    const char *profileNames[8] = {"txtHEENT", "txtChestLungs", "txtCVS", "txtAbdomen",
                                   "txtOthers", "txtManagement", "txtLaboratory", "txtPresentIllness"};
    const char *profileCaptions[8] = {"HEENT", "Chest / Lungs", "CVS", "Abdomen", "Others", "Management", "Laboratory",
                                      "Present Illness"};
    for (int i = 0; i < 8; ++i) {
        profile_[i] = new QPlainTextEdit;
        profile_[i]->setObjectName(QString::fromLatin1(profileNames[i]));
        profile_[i]->setTabChangesFocus(true);
        profile_[i]->setMaximumHeight(50);
        // The eight profile boxes fill two column pairs of four rows: i % 4 picks the row and i /
        // 4 the pair, so i = 5 ("Management") sits in row 1 with its label in column 2 and its box
        // in column 3.
        profileGrid->addWidget(new QLabel(QString::fromLatin1(profileCaptions[i])), i % 4, (i / 4) * 2);
        profileGrid->addWidget(profile_[i], i % 4, (i / 4) * 2 + 1);
    }
    tabs->addTab(profilePage, QStringLiteral("Profile"));
    top->addWidget(tabs);

    auto *buttons = new QHBoxLayout;
    cmdCF4_ = new QPushButton(QStringLiteral("&Phihealth CF4 Entries"));
    cmdCF4_->setObjectName(QStringLiteral("cmdCF4"));
    cmdCF4_->setEnabled(allowCF4_);
    cmdSave_ = new QPushButton(QStringLiteral("&Save"));
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    // Save stays off until load() decides whether editing is allowed.
    cmdSave_->setEnabled(false);
    auto *cmdCancel = new QPushButton(QStringLiteral("&Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *cmdOK = new QPushButton(QStringLiteral("&Search"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    buttons->addWidget(cmdCF4_);
    buttons->addWidget(cmdOK);
    buttons->addStretch();
    // The master patient search, started with the patient's last name.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        patients::frmMasterSearch search(connection_, this);
        search.setLastName(loaded_.lastName);
        if (!loaded_.lastName.isEmpty())
            search.search();
        search.exec();
        if (!search.SelectedHospNum().trimmed().isEmpty())
            openPatient(search.SelectedHospNum());
    });
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdCancel);
    top->addLayout(buttons);
    connect(cmdCF4_, &QPushButton::clicked, this, &frmResultEntry::openClaimForm);
    // The dialog closes only after a committed save; a failed save leaves it open for another try.
    connect(cmdSave_, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        if (core::MsgBox(QStringLiteral("Are you sure to close this form?"), core::MsgIcon::Question,
                         QStringLiteral("Clinora System"), core::MsgButtons::OKCancel, this)
            == core::MsgAnswer::OK)
            reject();
    });
    // Enter belongs to the boxes (it moves on or looks a code up): no button takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

// The server date is refreshed first so that CurDate handed to loadResultEntry is current. A visit
// that is not found or cannot be read leaves loaded_ and the controls as they were, and any error
// is shown here, not passed on.
bool frmResultEntry::load()
{
    bool loaded = false;
    try {
        core::RefreshServerDate(&connection_, core::hospitalSettings());
        const auto e = loadResultEntry(connection_, hospNum_, idNum_, core::hospitalSettings().CurDate);
        if (!e) {
            core::MsgBox(QStringLiteral("Hosp. # (%1) was never an out-patient.").arg(hospNum_), core::MsgIcon::None,
                         QStringLiteral("Notification"), core::MsgButtons::OK, this);
        } else {
            loaded_ = *e;
            display(loaded_);
            loaded = true;
        }
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The visit could not be read."), e, this);
    }
    // Saving needs both a loaded visit and the right to view results.
    cmdSave_->setEnabled(mayEditResults(loaded, viewResults_));
    return loaded;
}

// Returns true only when the chosen patient's latest out-patient visit was loaded.
bool frmResultEntry::openPatient(const QString &hospNum)
{
    const QString chosen = hospNum.trimmed();
    if (chosen.isEmpty() || chosen == hospNum_.trimmed())
        return false;
    QString visit;
    try {
        visit = latestOutPatientVisit(connection_, chosen);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The patient's visits could not be read."), e, this);
        return false;
    }
    if (visit.isEmpty()) {
        core::MsgBox(QStringLiteral("Hosp. # (%1) was never an out-patient.").arg(chosen), core::MsgIcon::None,
                     QStringLiteral("Notification"), core::MsgButtons::OK, this);
        return false;
    }
    // load() reads hospNum_ and idNum_, so the new keys are set before it and the old ones are
    // kept to restore.
    const QString previousHosp = hospNum_, previousVisit = idNum_;
    hospNum_ = chosen;
    idNum_ = visit;
    if (load())
        return true;
    // The visit could not be shown: the window goes on with the patient it had.
    hospNum_ = previousHosp;
    idNum_ = previousVisit;
    // Reloading the previous visit also recomputes the Save button; its result is not checked, so
    // if this load fails too, Save stays off.
    load();
    return false;
}

// The first arg call fills %1 to %9 and the second fills the remaining %10 with the admission date
// and time. An invalid birth date shows as "__/__/____".
void frmResultEntry::display(const ResultEntryData &e)
{
    lblHeader_->setText(QStringLiteral("%1, %2 %3    Sex: %4    Birthdate: %5    Age: %6\nAddress: %7\nHospital #: %8    OPD #: %9    Adm. Date: %10")
                            .arg(e.lastName, e.firstName, e.middleName, e.sex,
                                 e.birthDate.isValid() ? e.birthDate.toString(QStringLiteral("MM/dd/yyyy")) : QStringLiteral("__/__/____"),
                                 e.age, e.address, e.hospNum, e.idNum)
                            .arg(e.admissionDate.toString(QStringLiteral("MM/dd/yyyy ( hh:mm:ss )"))));
    for (int i = 0; i < 5; ++i) {
        txtService_[i * 2]->setText(e.services[i].code);
        txtService_[i * 2 + 1]->setText(e.services[i].name);
        dtServStart_[i]->setDateTime(e.services[i].start);
        dtServEnd_[i]->setDateTime(e.services[i].end);
        txtDoctor_[i * 2]->setText(e.doctorCodes[i]);
        txtDoctor_[i * 2 + 1]->setText(e.doctorNames[i]);
    }
    for (int i = 0; i < 4; ++i) {
        txtICDCode_[i * 2]->setText(e.icdCodes[i]);
        txtICDCode_[i * 2 + 1]->setText(e.icdDescriptions[i]);
    }
    const DatedNote *notes[4] = {&e.initialDiagnosis, &e.findings, &e.medication, &e.remarks};
    for (int i = 0; i < 4; ++i) {
        notes_[i]->setPlainText(notes[i]->text);
        dtpNote_[i][0]->setDateTime(notes[i]->start);
        dtpNote_[i][1]->setDateTime(notes[i]->end);
    }
    for (int i = 0; i < 8; ++i)
        profile_[i]->setPlainText(e.profile[i]);
    // Setting text does not emit editingFinished, so no lookups run while filling; the pickers are
    // set here for the rows just loaded.
    syncPickers();
}

// A service row's pickers are on only when both the code and its looked-up name are non-blank, so
// a code whose lookup failed keeps them off. A note's pickers are on when its text is not blank.
void frmResultEntry::syncPickers()
{
    for (int i = 0; i < 5; ++i) {
        const bool on = !txtService_[i * 2]->text().trimmed().isEmpty() && !txtService_[i * 2 + 1]->text().trimmed().isEmpty();
        dtServStart_[i]->setEnabled(on);
        dtServEnd_[i]->setEnabled(on);
    }
    for (int i = 0; i < 4; ++i) {
        const bool on = !notes_[i]->toPlainText().trimmed().isEmpty();
        dtpNote_[i][0]->setEnabled(on);
        dtpNote_[i][1]->setEnabled(on);
    }
}

// Starting from loaded_ carries the fields this window does not edit, such as the patient's
// identity, into the saved data unchanged. Codes and names are trimmed; note and profile texts are
// kept exactly as typed, and picker values are read even when the pickers are disabled.
ResultEntryData frmResultEntry::entry() const
{
    ResultEntryData e = loaded_;
    for (int i = 0; i < 5; ++i) {
        e.services[i] = {txtService_[i * 2]->text().trimmed(), txtService_[i * 2 + 1]->text().trimmed(),
                         dtServStart_[i]->dateTime(), dtServEnd_[i]->dateTime()};
        e.doctorCodes[i] = txtDoctor_[i * 2]->text().trimmed();
        e.doctorNames[i] = txtDoctor_[i * 2 + 1]->text().trimmed();
    }
    for (int i = 0; i < 4; ++i) {
        e.icdCodes[i] = txtICDCode_[i * 2]->text().trimmed();
        e.icdDescriptions[i] = txtICDCode_[i * 2 + 1]->text().trimmed();
    }
    DatedNote *notes[4] = {&e.initialDiagnosis, &e.findings, &e.medication, &e.remarks};
    for (int i = 0; i < 4; ++i)
        *notes[i] = {notes_[i]->toPlainText(), dtpNote_[i][0]->dateTime(), dtpNote_[i][1]->dateTime()};
    for (int i = 0; i < 8; ++i)
        e.profile[i] = profile_[i]->toPlainText();
    return e;
}

void frmResultEntry::enterService(int row, const QString &typed)
{
    const QString code = typed.trimmed();
    QLineEdit *codeBox = txtService_[row * 2];
    QLineEdit *nameBox = txtService_[row * 2 + 1];
    // A cleared box empties its row and turns its pickers off.
    if (code.isEmpty()) {
        codeBox->clear();
        nameBox->clear();
        syncPickers();
        return;
    }
    try {
        const QString name = serviceNameOf(connection_, code);
        if (name.isEmpty()) {
            core::MsgBox(QStringLiteral("Service Code Not Exist!!"), core::MsgIcon::Information, QStringLiteral("Message"),
                         core::MsgButtons::OK, this);
            codeBox->clear();
            syncPickers();
            return;
        }
        // The patient's age is read with toInt, so an age that is not a plain number counts as 0.
        const ServiceRule rule = checkServiceForSexAndAge(code, loaded_.sex, loaded_.age.toInt());
        // AskObstetric is the one rule the user can accept: Yes keeps the code and No drops it.
        // Any other rule except Accepted refuses the code with its message.
        if (rule == ServiceRule::AskObstetric) {
            if (core::MsgBox(serviceRuleMessage(rule), core::MsgIcon::Question, QString(), core::MsgButtons::YesNo, this)
                == core::MsgAnswer::No) {
                codeBox->clear();
                syncPickers();
                return;
            }
        } else if (rule != ServiceRule::Accepted) {
            core::MsgBox(serviceRuleMessage(rule), core::MsgIcon::Critical, QString(), core::MsgButtons::OK, this);
            codeBox->clear();
            syncPickers();
            return;
        }
        // A code already in another of the five rows is refused, and this row is emptied.
        for (int i = 0; i < 5; ++i) {
            if (i != row && txtService_[i * 2]->text().trimmed() == code) {
                core::MsgBox(QStringLiteral("Selected Services is already assigned to the patient"), core::MsgIcon::Critical,
                             QString(), core::MsgButtons::OK, this);
                codeBox->clear();
                nameBox->clear();
                syncPickers();
                return;
            }
        }
        codeBox->setText(code);
        nameBox->setText(name);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The service could not be looked up."), e, this);
    }
    syncPickers();
}

// Unlike enterService, an unknown code only shows the message: the typed code stays in its box and
// the name box is left as it was.
void frmResultEntry::enterDoctor(int row, const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty()) {
        txtDoctor_[row * 2]->clear();
        txtDoctor_[row * 2 + 1]->clear();
        return;
    }
    try {
        const QString name = doctorNameOf(connection_, code);
        if (name.isEmpty()) {
            core::MsgBox(QStringLiteral("Doctor Code Not Exist!!"), core::MsgIcon::Information, QStringLiteral("Message"),
                         core::MsgButtons::OK, this);
            return;
        }
        // The duplicate check runs only when `row` is 0 to 2 and compares only rows 0 to 2: a code
        // already in row 0 is refused in row 1, but is accepted in row 4.
        for (int i = 0; i < 3 && row < 3; ++i) {
            if (i != row && txtDoctor_[i * 2]->text().trimmed() == code) {
                core::MsgBox(QStringLiteral("Selected Doctor is already assigned to the patient"), core::MsgIcon::Critical,
                             QString(), core::MsgButtons::OK, this);
                txtDoctor_[row * 2]->clear();
                return;
            }
        }
        txtDoctor_[row * 2]->setText(code);
        // " ," in the looked-up name becomes ", ", so "DOE ,JOHN" shows as "DOE, JOHN".
        txtDoctor_[row * 2 + 1]->setText(QString(name).replace(QStringLiteral(" ,"), QStringLiteral(", ")));
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The doctor could not be looked up."), e, this);
    }
}

// The typed text goes to the lookup untrimmed, and the box then shows the code as the lookup
// returns it. A warning does not stop the entry: the code is still filled in after the warning is
// shown.
void frmResultEntry::enterDiagnosis(int row, const QString &typed)
{
    try {
        const auto icd = findIcdCode(connection_, typed);
        if (!icd) {
            core::MsgBox(QStringLiteral("ICD Code %1 is not on file.").arg(typed.trimmed()), core::MsgIcon::Information,
                         QStringLiteral("Message"), core::MsgButtons::OK, this);
            return;
        }
        const QString warning = icdWarning(*icd, loaded_.sex, row == 0);
        if (!warning.isEmpty())
            core::MsgBox(warning, core::MsgIcon::Warning, QString(), core::MsgButtons::OK, this);
        txtICDCode_[row * 2]->setText(icd->code);
        txtICDCode_[row * 2 + 1]->setText(icd->description);
        // After the primary diagnosis, focus moves to the second diagnosis code box.
        if (row == 0)
            txtICDCode_[2]->setFocus();
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The diagnosis could not be looked up."), e, this);
    }
}

// A missing lookup component is thrown as a ComponentError and shown by the same handler as any
// other lookup failure.
void frmResultEntry::pickCode(bool doctor, int row)
{
    try {
        auto lookup = components::installed().LookupComponent1;
        if (!lookup)
            throw components::ComponentError(components::errors::CannotCreate,
                                             QStringLiteral("LookupForms.clsLookup is not created."));
        // SearchListing returns false when nothing was picked, and then the row is left unchanged.
        if (!lookup->SearchListing(QString(), doctor ? 1 : 9))
            return;
        const QString code = (doctor ? lookup->DoctorRecord() : lookup->ServiceRecord()).text(QStringLiteral("ResultCode"));
        // The picked code goes through the same checks as a typed one.
        if (doctor)
            enterDoctor(row, code);
        else
            enterService(row, code);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The pick list could not be shown."), e, this);
    }
}

// The claim form is given the visit's idNum_ and this station's code, and is shown with
// showEntry(). A missing component is reported like any other failure to open it.
void frmResultEntry::openClaimForm()
{
    try {
        auto claim = components::installed().ClaimFormComponent;
        if (!claim)
            throw components::ComponentError(components::errors::CannotCreate,
                                             QStringLiteral("ClaimForm4.clsClaimEntry is not created."));
        claim->setIdNum(idNum_);
        claim->setStationID(core::session().StationCode);
        claim->setTitle(QStringLiteral("CF4 Entries"));
        claim->showEntry();
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The CF4 entries could not be opened."), e, this);
    }
}

// The button's state is checked again, so calling save() directly while Save is disabled changes
// nothing.
bool frmResultEntry::save()
{
    if (!cmdSave_->isEnabled())
        return false;
    shell::RevalidateTransactionUser();
    const ResultEntryData e = entry();
    // An empty string from validateResultEntry means the entry passed; otherwise the text is shown
    // and nothing is written.
    const QString problem = validateResultEntry(e);
    if (!problem.isEmpty()) {
        core::MsgBox(problem, core::MsgIcon::Critical, QString(), core::MsgButtons::OK, this);
        return false;
    }
    try {
        saveResultEntry(connection_, e);
    } catch (const std::exception &error) {
        core::showError(QStringLiteral("An error has occured while saving the data. Please click on SAVE to try again."), error,
                        this);
        return false;
    }
    // saved_ is set only after the write succeeded; showResultEntryWindow reports it to the
    // caller.
    saved_ = true;
    core::MsgBox(QStringLiteral("Data Successfully saved!"), core::MsgIcon::Information, QString(), core::MsgButtons::OK, this);
    return true;
}

// The ViewResults right is passed as the text "True" or "False", which is the form the constructor
// takes. The window opens even when load() fails, with Save disabled.
bool showResultEntryWindow(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent)
{
    const core::UserRights &rights = core::session().rights;
    frmResultEntry window(connection, hospNum, idNum,
                          rights.has(QStringLiteral("ViewResults")) ? QStringLiteral("True") : QStringLiteral("False"),
                          rights.has(QStringLiteral("AllowCF4Entries")), parent);
    window.load();
    window.exec();
    return window.saved();
}

} // namespace discharge
