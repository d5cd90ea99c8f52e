/*
 * Implements three dialogs over the patient master record: Edit Patient Name, Master Patient
 * Search and the Patient Registration History. Each dialog keeps a reference to the caller's
 * db::Connection, reads and writes only through the functions declared with PatientRecords.h, and
 * turns their results or refusals into message boxes. Edit Patient Name runs in a fixed order:
 * findPatient loads and locks a hospital number and enables Save, then save validates, asks its
 * questions and calls changeName. The search dialog keeps the last result list in rows_ so that
 * double-click, New Registration and Previous Records all act on the same rows that are shown. The
 * history dialog fills two read-only grids and prints the highlighted one.
 */
#include "patients/frmPatientRecords.h"

#include "clinical/frmRecordTabs.h"
#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"
#include "shell/SharedProcedures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace patients {

namespace {

// An invalid (null) date gives an empty cell rather than text; valid ones show month/day/year and
// a 12-hour time with AM or PM.
QString dateText(const QDateTime &d)
{
    return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")) : QString();
}

// Replaces the whole grid: clear() drops every item and header before the new column and row
// counts are set, so nothing from an earlier fill survives. A row shorter than the header list
// leaves its trailing cells empty.
void fillGrid(QTableWidget *grid, const QStringList &headers, const QList<QStringList> &rows)
{
    grid->clear();
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    }
    grid->resizeColumnsToContents();
}

// Every grid built here is read-only, selects whole rows and allows one selected row at a time, so
// currentRow() identifies the one record the user means.
QTableWidget *makeGrid(const char *name)
{
    auto *g = new QTableWidget;
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// A Yes/No warning with No preselected.
core::MsgAnswer askNo(const QString &text, const QString &title, QWidget *parent)
{
    core::Message m;
    m.text = text;
    m.title = title;
    m.icon = core::MsgIcon::Warning;
    m.buttons = core::MsgButtons::YesNo;
    m.defaultButton = 1;
    return core::MessageService::instance().show(m, parent);
}

} // namespace

// ---- Edit Patient Name ---------------------------------------------------------------------------

frmEditName::frmEditName(db::Connection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    // The hospital-number box takes up to 12 letters and digits; each new-name box takes up to 30
    // characters from the letter set below.
    setObjectName(QStringLiteral("frmEditName"));
    setWindowTitle(QStringLiteral("Edit Patient Name"));
    auto *top = new QVBoxLayout(this);
    auto *find = new QHBoxLayout;
    txtHospNum_ = new QLineEdit;
    txtHospNum_->setObjectName(QStringLiteral("txtHospNum"));
    txtHospNum_->setMaxLength(12);
    txtHospNum_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), txtHospNum_));
    auto *cmdFind = new QPushButton(QStringLiteral("&Find"));
    find->addWidget(new QLabel(QStringLiteral("Hosp. No")));
    find->addWidget(txtHospNum_);
    find->addWidget(cmdFind);
    top->addLayout(find);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Current")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("New")), 0, 2);
    const char *captions[3] = {"Last Name", "First Name", "Middle Name"};
    const char *names[3] = {"txtNewLastName", "txtNewFirstName", "txtNewMiddleName"};
    // Letters, Ñ, periods, blanks and hyphens, upper-cased; an apostrophe as in O'NEIL is kept.
    const QRegularExpression letters(QStringLiteral("[A-Za-zÑñ .'\\-]*"));
    for (int i = 0; i < 3; ++i) {
        lblCurrent_[i] = new QLabel;
        txtNew_[i] = new QLineEdit;
        txtNew_[i]->setObjectName(QString::fromLatin1(names[i]));
        txtNew_[i]->setMaxLength(30);
        txtNew_[i]->setValidator(new QRegularExpressionValidator(letters, txtNew_[i]));
        // textEdited fires only for typing, not for setText, so the setText here does not call
        // this handler again. The cursor position is saved and restored because setText would
        // otherwise move it to the end.
        connect(txtNew_[i], &QLineEdit::textEdited, txtNew_[i], [box = txtNew_[i]](const QString &t) {
            const int at = box->cursorPosition();
            box->setText(t.toUpper());
            box->setCursorPosition(at);
        });
        auto *copy = new QPushButton(QStringLiteral(">"));
        copy->setMaximumWidth(30);
        // Each ">" button copies the current name on its row into the new-name box, so the user
        // can keep a part unchanged without retyping it.
        connect(copy, &QPushButton::clicked, this, [this, i] { txtNew_[i]->setText(lblCurrent_[i]->text()); });
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i])), i + 1, 0);
        grid->addWidget(lblCurrent_[i], i + 1, 1);
        grid->addWidget(copy, i + 1, 2);
        grid->addWidget(txtNew_[i], i + 1, 3);
    }
    top->addLayout(grid);
    // Enter or Down moves last → first → middle → "Sa&ve"; Up moves back.
    for (int i = 0; i < 3; ++i) {
        // Enter and Down use the same step, so both keys move focus identically; on the middle
        // name they go to Save, and Up on the last name does nothing.
        connect(txtNew_[i], &QLineEdit::returnPressed, this, [this, i] {
            if (i < 2)
                txtNew_[i + 1]->setFocus();
            else
                cmdSave_->setFocus();
        });
        auto *down = new QAction(txtNew_[i]);
        down->setShortcut(Qt::Key_Down);
        // WidgetShortcut limits each arrow shortcut to the box that owns it, so the three boxes'
        // Up and Down actions do not clash with one another.
        down->setShortcutContext(Qt::WidgetShortcut);
        txtNew_[i]->addAction(down);
        connect(down, &QAction::triggered, this, [this, i] {
            if (i < 2)
                txtNew_[i + 1]->setFocus();
            else
                cmdSave_->setFocus();
        });
        auto *up = new QAction(txtNew_[i]);
        up->setShortcut(Qt::Key_Up);
        up->setShortcutContext(Qt::WidgetShortcut);
        txtNew_[i]->addAction(up);
        connect(up, &QAction::triggered, this, [this, i] {
            if (i > 0)
                txtNew_[i - 1]->setFocus();
        });
    }
    lblHelp_ = new QLabel(QStringLiteral("Type the hospital number of the patient whose name you want changed."));
    lblHelp_->setObjectName(QStringLiteral("lblHelp"));
    auto *buttons = new QHBoxLayout;
    cmdSave_ = new QPushButton(QStringLiteral("Sa&ve"));
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    // Save stays disabled until findPatient accepts a hospital number; save() also uses that
    // enabled state as its guard.
    cmdSave_->setEnabled(false);
    auto *cmdExit = new QPushButton(QStringLiteral("E&xit"));
    buttons->addStretch();
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdExit);
    top->addLayout(buttons);
    top->addWidget(lblHelp_);
    const char *help[3] = {"Type the new last name of the patient.", "Type the new first name of the patient.",
                           "Type the new middle name of the patient."};
    for (int i = 0; i < 3; ++i)
        txtNew_[i]->setToolTip(QString::fromLatin1(help[i]));
    cmdSave_->setToolTip(QStringLiteral("Updates the patient's name in the master file."));
    // focusChanged is application-wide, so focus moves outside this dialog are ignored. The help
    // line shows the focused widget's tooltip. The Exit wording depends on whether a patient is
    // loaded, and the hospital-number box has no tooltip, so it gets its own text. Widgets
    // matching no branch leave the help line unchanged.
    connect(qApp, &QApplication::focusChanged, this, [this, cmdExit](QWidget *, QWidget *now) {
        if (!now || now->window() != this)
            return;
        if (now == cmdExit)
            lblHelp_->setText(cmdSave_->isEnabled() ? QStringLiteral("Exits this editing session without updating the patient's name.")
                                                    : QStringLiteral("Exits this editing session."));
        else if (!now->toolTip().isEmpty())
            lblHelp_->setText(now->toolTip());
        else if (now == txtHospNum_)
            lblHelp_->setText(QStringLiteral("Type the hospital number of the patient whose name you want changed."));
        // Selecting all text on entry lets the user type over a box's contents at once.
        if (auto *box = qobject_cast<QLineEdit *>(now))
            box->selectAll();
    });
    connect(cmdFind, &QPushButton::clicked, this, [this] { findPatient(txtHospNum_->text()); });
    connect(txtHospNum_, &QLineEdit::returnPressed, this, [this] { findPatient(txtHospNum_->text()); });
    connect(cmdSave_, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter belongs to the boxes (it moves on or looks a code up): no button takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

bool frmEditName::findPatient(const QString &hospNum)
{
    // The number is trimmed and upper-cased before lookup; a blank entry returns false with no
    // message.
    const QString number = hospNum.trimmed().toUpper();
    if (number.isEmpty())
        return false;
    try {
        // The server date is refreshed first because checkNameEditable compares the discharge
        // against hospitalSettings().today().
        core::RefreshServerDate(&connection_, core::hospitalSettings());
        const NameEditCheck check = checkNameEditable(connection_, number, core::hospitalSettings().today());
        if (!check.allowed) {
            core::MsgBox(check.refusal, core::MsgIcon::None, QStringLiteral("Notification"), core::MsgButtons::OK, this);
            return false;
        }
        // current_ is set only when the check allows the edit; save() later uses it as the
        // before-image for the change.
        current_ = check.current;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The patient could not be read."), e, this);
        return false;
    }
    const QString names[3] = {current_.lastName, current_.firstName, current_.middleName};
    for (int i = 0; i < 3; ++i)
        lblCurrent_[i]->setText(names[i]);
    txtHospNum_->setText(current_.hospNum);
    // The hospital number is locked once accepted, so the loaded names and the number that save()
    // writes cannot diverge.
    txtHospNum_->setEnabled(false);
    cmdSave_->setEnabled(true);
    txtNew_[0]->setFocus();
    return true;
}

bool frmEditName::save()
{
    // Guards against calls made before a patient is loaded, when current_ still holds nothing to
    // change.
    if (!cmdSave_->isEnabled())
        return false;
    shell::RevalidateTransactionUser();
    // The new names are passed as typed; changeName upper-cases them when saving.
    const PatientNames wanted{current_.hospNum, txtNew_[0]->text(), txtNew_[1]->text(), txtNew_[2]->text()};
    const NameProblem problem = validateNewNames(wanted);
    if (!problem.message.isEmpty()) {
        core::MsgBox(problem.message, core::MsgIcon::None, QStringLiteral("Notification"), core::MsgButtons::OK, this);
        // field is -1 only when message is empty, so by this point it indexes one of the three
        // new-name boxes.
        txtNew_[problem.field]->setFocus();
        return false;
    }
    const QString middle = middleNameQuestion(current_, wanted);
    // The questions come after validation and in this order: middle name, then suffix. Answering
    // No returns focus to the box involved and saves nothing.
    if (!middle.isEmpty()
        && askNo(middle, QStringLiteral("Notification"), this) != core::MsgAnswer::Yes) {
        txtNew_[2]->setFocus();
        return false;
    }
    const QString suffix = suffixQuestion(wanted.lastName);
    if (!suffix.isEmpty()
        && askNo(suffix, QStringLiteral("Verification"), this) != core::MsgAnswer::Yes) {
        txtNew_[0]->setFocus();
        return false;
    }
    try {
        const NameChange change = changeName(connection_, current_, wanted, components::currentEmployeeCode());
        // A refusal, such as a duplicate name found by changeName, is shown and leaves the dialog
        // open for another try.
        if (!change.saved) {
            core::MsgBox(change.refusal, core::MsgIcon::None, QStringLiteral("Notification"), core::MsgButtons::OK, this);
            return false;
        }
    } catch (const std::exception &e) {
        // A failed statement also leaves the dialog open with the same entries, which is what lets
        // the user click Save again.
        core::showError(QStringLiteral("An error occured while updating the patient's name. You may click on SAVE again."), e,
                        this);
        return false;
    }
    core::MsgBox(QStringLiteral("Patient's name was updated."), core::MsgIcon::None, QStringLiteral("Notifiication"),
                 core::MsgButtons::OK, this);
    // Returning true makes the Save handler accept() and close the dialog.
    return true;
}

// ---- Master Patient Search -----------------------------------------------------------------------

frmMasterSearch::frmMasterSearch(db::Connection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("frmMasterSearch"));
    setWindowTitle(QStringLiteral("Master Patient Search"));
    auto *top = new QVBoxLayout(this);
    tabs_ = new QTabWidget;
    auto *namePage = new QWidget;
    auto *nameForm = new QFormLayout(namePage);
    txtLast_ = new QLineEdit;
    txtLast_->setObjectName(QStringLiteral("txtLastName"));
    txtFirst_ = new QLineEdit;
    txtMiddle_ = new QLineEdit;
    cboSex_ = new QComboBox;
    // The blank first entry carries an empty code, so a search with no sex chosen sends an empty
    // sex to searchMaster.
    cboSex_->addItem(QString(), QString());
    cboSex_->addItem(QStringLiteral("Male"), QStringLiteral("M"));
    cboSex_->addItem(QStringLiteral("Female"), QStringLiteral("F"));
    nameForm->addRow(QStringLiteral("Last Name"), txtLast_);
    nameForm->addRow(QStringLiteral("First Name"), txtFirst_);
    nameForm->addRow(QStringLiteral("Middle Name"), txtMiddle_);
    nameForm->addRow(QStringLiteral("Sex"), cboSex_);
    tabs_->addTab(namePage, QStringLiteral("Name"));
    auto *numberPage = new QWidget;
    auto *numberForm = new QFormLayout(numberPage);
    txtHospNum_ = new QLineEdit;
    txtHospNum_->setObjectName(QStringLiteral("txtHospNum"));
    numberForm->addRow(QStringLiteral("Hospital Number"), txtHospNum_);
    tabs_->addTab(numberPage, QStringLiteral("Number"));
    auto *birthPage = new QWidget;
    auto *birthForm = new QFormLayout(birthPage);
    // Every spin box starts at 0, shown as a blank through the special value text; 0 is the value
    // for "not given" in MasterSearch.
    auto spin = [](int max) {
        auto *s = new QSpinBox;
        s->setRange(0, max);
        s->setSpecialValueText(QStringLiteral(" "));
        return s;
    };
    // The birth-year limit is the current year by the local clock, fixed when the dialog is built.
    spnYear_ = spin(QDate::currentDate().year());
    spnMonth_ = spin(12);
    spnDay_ = spin(31);
    spnAgeFrom_ = spin(150);
    spnAgeTo_ = spin(150);
    birthForm->addRow(QStringLiteral("Year"), spnYear_);
    birthForm->addRow(QStringLiteral("Month"), spnMonth_);
    birthForm->addRow(QStringLiteral("Day"), spnDay_);
    auto *ages = new QHBoxLayout;
    ages->addWidget(spnAgeFrom_);
    ages->addWidget(new QLabel(QStringLiteral("and")));
    ages->addWidget(spnAgeTo_);
    birthForm->addRow(QStringLiteral("AGE: Between"), ages);
    tabs_->addTab(birthPage, QStringLiteral("Birth / Age"));
    top->addWidget(tabs_);
    grdPatient_ = makeGrid("grdPatient");
    top->addWidget(grdPatient_);
    top->addWidget(new QLabel(QStringLiteral("Guideline: verify the name, birth date and address. Highlight the patient's name "
                                             "and press Enter or double-click when it matches; press Esc or Close when none does.")));
    auto *buttons = new QHBoxLayout;
    auto *cmdSearch = new QPushButton(QStringLiteral("&Search"));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // Search is the default button, so Enter in any box of this dialog runs a search.
    cmdSearch->setDefault(true);
    auto *cmdNew = new QPushButton(QStringLiteral("&New Search"));
    cmdNewRegistration_ = new QPushButton(QStringLiteral("New &Registration"));
    cmdNewRegistration_->setObjectName(QStringLiteral("cmdNewRegistration"));
    cmdNewRegistration_->setEnabled(false);
    auto *cmdPrevious = new QPushButton(QStringLiteral("&Previous Records"));
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    auto *cmdClose = new QPushButton(QStringLiteral("&Close"));
    for (QPushButton *b : {cmdSearch, cmdNew, cmdNewRegistration_, cmdPrevious, cmdClose})
        buttons->addWidget(b);
    top->addLayout(buttons);
    connect(cmdSearch, &QPushButton::clicked, this, [this] { search(); });
    // New Search resets every criterion to its blank state and empties the grid, but rows_ keeps
    // the previous results until the next search.
    connect(cmdNew, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : {txtLast_, txtFirst_, txtMiddle_, txtHospNum_})
            e->clear();
        for (QSpinBox *s : {spnYear_, spnMonth_, spnDay_, spnAgeFrom_, spnAgeTo_})
            s->setValue(0);
        cboSex_->setCurrentIndex(0);
        grdPatient_->setRowCount(0);
    });
    connect(cmdPrevious, &QPushButton::clicked, this, &frmMasterSearch::previousRecords);
    connect(cmdNewRegistration_, &QPushButton::clicked, this, &frmMasterSearch::newRegistration);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click chooses the clicked row; the dialog is accepted only when choose() succeeds.
    connect(grdPatient_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (choose(row))
            accept();
    });
}

void frmMasterSearch::setLastName(const QString &last)
{
    txtLast_->setText(last);
}

bool frmMasterSearch::namesAccepted()
{
    // Only the last and middle names are checked here; the first name is not. Blank boxes are
    // skipped.
    const struct {
        QLineEdit *box;
        const char *what;
    } names[] = {{txtLast_, "last name"}, {txtMiddle_, "middle name"}};
    for (const auto &n : names) {
        const QString text = n.box->text().trimmed();
        if (text.isEmpty())
            continue;
        // A suffix typed into the name stops the search outright, with no choice to go on.
        const QString label = nameLabelProblem(text);
        if (!label.isEmpty()) {
            core::MsgBox(label, core::MsgIcon::Information, QStringLiteral("Notification"), core::MsgButtons::OK, this);
            n.box->setFocus();
            return false;
        }
        try {
            // A name that no patient has yet is questioned, not refused: Yes continues with the
            // next name, and No or closing the box stops the search.
            if (!knownName(connection_, text)
                && core::MsgBox(QStringLiteral("The %1 ' %2 ' may not be spelled correctly. Select the 'Yes' botton if correct "
                                               "or 'No' botton if not...")
                                    .arg(QString::fromLatin1(n.what), text.toUpper()),
                                core::MsgIcon::Question, QString(), core::MsgButtons::YesNo, this)
                       != core::MsgAnswer::Yes) {
                n.box->setFocus();
                return false;
            }
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("The name could not be checked."), e, this);
            return false;
        }
    }
    return true;
}

int frmMasterSearch::search()
{
    // The name checks run only when the Name tab is showing.
    if (tabs_->currentIndex() == 0 && !namesAccepted())
        return 0;
    MasterSearch s;
    // An apostrophe is part of names such as O'NEIL and is searched for as typed.
    s.lastName = txtLast_->text().toUpper();
    s.firstName = txtFirst_->text().toUpper();
    s.middleName = txtMiddle_->text().toUpper();
    s.sex = cboSex_->currentData().toString();
    // The hospital number is sent only from the Number tab, but the names, sex, birth parts and
    // ages are sent from whichever tab is showing.
    if (tabs_->currentIndex() == 1)
        s.hospNum = txtHospNum_->text().trimmed();
    s.birthYear = spnYear_->value();
    s.birthMonth = spnMonth_->value();
    s.birthDay = spnDay_->value();
    s.ageFrom = spnAgeFrom_->value();
    s.ageTo = spnAgeTo_->value();
    try {
        // rows_ is replaced only when the query succeeds. On failure the old rows and grid stay,
        // and 0 is returned.
        rows_ = searchMaster(connection_, s);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The master search failed."), e, this);
        return 0;
    }
    QList<QStringList> cells;
    for (const MasterRow &r : rows_)
        cells.append({r.hospNum, r.patientName, r.sex, r.birthDate.toString(QStringLiteral("MM/dd/yyyy")), r.age, r.address});
    fillGrid(grdPatient_, {QStringLiteral("Hospital #"), QStringLiteral("Patient Name"), QStringLiteral("Sex"),
                           QStringLiteral("Birth Date"), QStringLiteral("Age"), QStringLiteral("Address")},
             cells);
    grdPatient_->setEnabled(!rows_.isEmpty());
    // New Registration becomes available after any successful search, even one with no matches.
    cmdNewRegistration_->setEnabled(true);
    if (!rows_.isEmpty()) {
        // The first match is selected and focused, so Enter or Previous Records acts on it without
        // a click.
        grdPatient_->selectRow(0);
        grdPatient_->setFocus();
    }
    return int(rows_.size());
}

bool frmMasterSearch::choose(int row)
{
    if (row < 0 || row >= rows_.size()) {
        core::MsgBox(QStringLiteral("You must choose a name from the list"), core::MsgIcon::None, QStringLiteral("Notification"),
                     core::MsgButtons::OK, this);
        return false;
    }
    // The row's hospital number, whichever cell is current.
    selectedHospNum_ = rows_.at(row).hospNum;
    // pickedLastName_ and selectedHospNum_ are what the caller can read after the dialog is
    // accepted.
    pickedLastName_ = rows_.at(row).lastName;
    try {
        const QString amount = unpaidBill(connection_, selectedHospNum_);
        bool numeric = false;
        // The notice appears only for a non-blank, numeric, non-zero amount, so "0.00" and
        // unparseable text both pass silently.
        if (!amount.isEmpty() && amount.toDouble(&numeric) != 0.0 && numeric)
            core::MsgBox(QStringLiteral("The patient has unpaid bill of %1").arg(amount), core::MsgIcon::Information,
                         QStringLiteral("Message"), core::MsgButtons::OK, this);
    } catch (const std::exception &e) {
        // Failing to read the bill is reported but does not stop the choice; the patient is still
        // chosen.
        core::showError(QStringLiteral("The patient's unpaid bills could not be read."), e, this);
    }
    return true;
}

void frmMasterSearch::newRegistration()
{
    // The extra confirmation appears only when the last search found matches. defaultButton counts
    // from zero as in askNo, so the third button, Cancel, is preselected, and any answer but Yes
    // returns with the dialog still open.
    if (!rows_.isEmpty()) {
        core::Message m;
        m.text = QStringLiteral("There is at least one record that matches your search criteria.\nYou can choose to use that "
                                "registration by double-click on the person's name on the list.\nAre you sure you want to "
                                "create a new hospital no. instead?");
        m.title = QStringLiteral("Verification");
        m.icon = core::MsgIcon::Warning;
        m.buttons = core::MsgButtons::YesNoCancel;
        m.defaultButton = 2;
        if (core::MessageService::instance().show(m, this) != core::MsgAnswer::Yes)
            return;
    }
    try {
        auto reg = components::installed().RegistrationComponent;
        // A missing registration component throws here so that the catch below reports it like any
        // other failure.
        if (!reg)
            throw components::ComponentError(components::errors::CannotCreate,
                                             QStringLiteral("PatientRegistration.clsRegister is not created."));
        reg->Init();
        // The hospital number and admission number are passed blank, while the names typed in the
        // search are passed trimmed and upper-cased.
        reg->setmvarHospNum(QString());
        reg->setmvarAdmissionNumber(QString());
        reg->setNameBox(QStringLiteral("LastName"), txtLast_->text().trimmed().toUpper());
        reg->setNameBox(QStringLiteral("FirstName"), txtFirst_->text().trimmed().toUpper());
        reg->setNameBox(QStringLiteral("MiddleName"), txtMiddle_->text().trimmed().toUpper());
        // The registration is owned by this dialog's parent because this dialog is hidden before
        // the registration starts.
        reg->setOwnerForm(parentWidget());
        hide();
        reg->NewRegistration();
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The registration could not be opened."), e, this);
    }
    // The dialog is accepted whether or not the registration opened.
    accept();
}

void frmMasterSearch::previousRecords()
{
    // The highlighted row is used here, not a double-clicked one; with no row highlighted the user
    // is told to pick one.
    const int row = grdPatient_->currentRow();
    if (row < 0 || row >= rows_.size()) {
        core::MsgBox(QStringLiteral("You must choose a name from the list"), core::MsgIcon::None, QStringLiteral("Notification"),
                     core::MsgButtons::OK, this);
        return;
    }
    selectedHospNum_ = rows_.at(row).hospNum;
    clinical::frmClinicalInfo info(connection_, selectedHospNum_, parentWidget());
    hide();
    // exec() blocks until the clinical information window closes; the search dialog is then
    // accepted and not shown again.
    info.exec();
    accept();
}

// ---- Registration history ------------------------------------------------------------------------

frmPreviousConsultations::frmPreviousConsultations(db::Connection &connection, const QString &idNum, const QString &hospNum,
                                                   QWidget *parent)
    : QDialog(parent), connection_(connection), idNum_(idNum.trimmed()), hospNum_(hospNum.trimmed())
{
    setObjectName(QStringLiteral("frmPreviousConsultations"));
    setWindowTitle(QStringLiteral("Patient Registration History"));
    resize(900, 500);
    auto *top = new QVBoxLayout(this);
    lblHeader_ = new QLabel;
    top->addWidget(lblHeader_);
    tabs_ = new QTabWidget;
    const char *names[2] = {"grdConsultations", "grdConfinements"};
    const char *titles[2] = {"Out-Patient Consultations", "In-Patient Confinements"};
    // Both tabs are built the same way; the page index captured by Print tells print() which grid
    // and report to use.
    for (int page = 0; page < 2; ++page) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        grids_[page] = makeGrid(names[page]);
        l->addWidget(grids_[page]);
        auto *buttons = new QHBoxLayout;
        auto *print = new QPushButton(QStringLiteral("Print"));
        auto *exit = new QPushButton(QStringLiteral("Exit"));
        buttons->addWidget(new QLabel(QStringLiteral("Highlight consultation/confinement and click print to view  patient record.")));
        buttons->addStretch();
        buttons->addWidget(print);
        buttons->addWidget(exit);
        l->addLayout(buttons);
        connect(print, &QPushButton::clicked, this, [this, page] { this->print(page); });
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);
        tabs_->addTab(w, QString::fromLatin1(titles[page]));
    }
    top->addWidget(tabs_);
    // F5 runs the same refresh as the one the constructor runs, so the grids can be reloaded
    // without reopening the dialog.
    auto *refreshAction = new QAction(QStringLiteral("Refresh"), this);
    refreshAction->setShortcut(Qt::Key_F5);
    addAction(refreshAction);
    connect(refreshAction, &QAction::triggered, this, &frmPreviousConsultations::refresh);
    refresh();
}

void frmPreviousConsultations::refresh()
{
    try {
        const HistoryPatient p = historyPatient(connection_, idNum_);
        // The name is shown first, middle, last, followed by the hospital number, birth date, age
        // and sex.
        lblHeader_->setText(QStringLiteral("%1 %2 %3    Hospital #: %4    Birth Date: %5    Age: %6    Sex: %7")
                                .arg(p.firstName, p.middleName, p.lastName, p.hospNum,
                                     p.birthDate.toString(QStringLiteral("MM/dd/yyyy")), p.age, p.sex));
        const QStringList headers{QStringLiteral("HospNum"), QStringLiteral("IDNum"), QStringLiteral("Consultation Date"),
                                  QStringLiteral("Discharge Date"), QStringLiteral("Billing Date"),
                                  QStringLiteral("Initial Diagnosis"), QStringLiteral("Final Diagnosis")};
        for (int page = 0; page < 2; ++page) {
            const QList<HistoryRow> rows = page == 0 ? consultations(connection_, hospNum_) : confinements(connection_, hospNum_);
            if (page == 0 && rows.isEmpty())
                continue;   // the grid is left as it was
            QList<QStringList> cells;
            for (const HistoryRow &r : rows)
                cells.append({r.hospNum, r.idNum, dateText(r.admDate), dateText(r.dcrDate), dateText(r.billingDate),
                              r.initialDiagnosis, r.finalDiagnosis});
            QStringList h = headers;
            // The confinement tab shares the consultation headers except for the date column,
            // which is renamed for admissions.
            if (page == 1)
                h[2] = QStringLiteral("Admission Date");
            fillGrid(grids_[page], h, cells);
            // The hospital-number column is hidden after each fill, since every row holds the same
            // number that the header already shows; the grid keeps it as column 0.
            grids_[page]->setColumnHidden(0, true);
        }
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The registration history could not be read."), e, this);
    }
}

void frmPreviousConsultations::print(int page)
{
    QTableWidget *grid = grids_[page];
    const int row = grid->currentRow();
    // The record is identified by the IDNum cell in column 1 of the highlighted row; with no row
    // or a blank cell nothing is printed.
    const QString idNum = row >= 0 && grid->item(row, 1) ? grid->item(row, 1)->text().trimmed() : QString();
    if (idNum.isEmpty()) {
        core::MsgBox(QStringLiteral("No record selected"), core::MsgIcon::Information, QString(), core::MsgButtons::OK, this);
        return;
    }
    const core::HospitalSettings &hospital = core::hospitalSettings();
    try {
        if (page == 0) {
            // The consultation report takes the visit number, the hospital number and the first
            // address line; the confinement report below takes the visit number, the company name
            // and the address.
            reports::PrepareReport(QStringLiteral("\\Reports\\PreviousConsultations.rpt"), {idNum, hospNum_, hospital.Address1});
            // The dialog hides before the report is shown so that the report, owned by this
            // dialog's parent, is not covered by it.
            hide();
            reports::ShowReport(false, QStringLiteral("Previous Clinora"), false, parentWidget());
        } else {
            reports::PrepareReport(QStringLiteral("\\Reports\\DischargeInstructions_MedicationSheetNew.rpt"),
                                   {idNum, hospital.Company, hospital.Address1});
            hide();
            reports::ShowReport(false, QStringLiteral("In-Patient Confinement Discharge Instruction"), false, parentWidget());
        }
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The record could not be printed."), e, this);
    }
    // The dialog closes as rejected after any print attempt, including one that failed.
    reject();
}

} // namespace patients
