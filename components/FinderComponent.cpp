/*
 * Looks up patients, out-patient visits and in-patient confinements with bound statements and
 * keeps each result as a Record. FinderComponent resolves its connection on each call, using its
 * own when set and otherwise the factory logon's, and fills the patient master and admission
 * records. BuiltinOutPatient reads one visit with its master data, history and first doctor, then
 * has the finder load the admission of that same number so both agree. frmPatientFinder takes name
 * parts, runs SearchPatients and lists the matches. It closes with either a picked match or a
 * new-patient choice recorded before accept().
 */
#include "components/FinderComponent.h"

#include "components/ComponentFactory.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "core/MessageService.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace components {

namespace {

[[noreturn]] void noConnection(const char *member)
{
    // Every path that finds no connection ends here and throws a DbError numbered NotOpen, whose
    // text names the member that needed the connection.
    db::ErrorInfo info;
    info.number = db::errors::NotOpen;
    info.description = QStringLiteral("PatientFinder.clsFinder.%1: there is no open database connection.")
                           .arg(QString::fromLatin1(member));
    info.source = QStringLiteral("PatientFinder.clsFinder");
    throw db::DbError(info);
}

// A LIKE prefix that finds the typed text literally (%, _ and [ stand for themselves).
QString likePrefix(const QString &text)
{
    QString out;
    // The text is not trimmed here, so callers pass trimmed parts. %, _ and [ are bracketed to
    // match literally, e.g. "AB_C" becomes "AB[_]C%".
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out + QLatin1Char('%');
}

// Copies every field of the current record into a data object.
Record recordOf(const db::Recordset &rs)
{
    Record r;
    // Keys are the recordset's column names or aliases, so the aliases in each SELECT (VisitAge,
    // MasterAccount, Room) decide the keys callers read. Null fields become an invalid QVariant
    // rather than zero or empty text.
    for (int c = 0; c < rs.columnCount(); ++c)
        r.set(rs.columnName(c), rs.field(c).isNull() ? QVariant() : rs.field(c).value());
    return r;
}

QString trimmed(const db::Recordset &rs, const char *name)
{
    return rs.field(QString::fromLatin1(name)).toString().trimmed();
}

} // namespace

// ---- clsOutPatient ------------------------------------------------------------------------------

void BuiltinOutPatient::clear()
{
    admissionDate_ = QDateTime();
    dischargeDate_ = 0;
    patient_.clear();
    history_.clear();
    doctor1_.clear();
    account_.clear();
    hospitalNumber_.clear();
    idNumber_.clear();
}

bool BuiltinOutPatient::OpenOutPatient(const QString &admissionNumber, const QString &hospitalNumber)
{
    // Cleared first, so a missing connection, a miss or a thrown error leaves no fields from a
    // visit opened earlier.
    clear();
    db::Connection *c = finder_.activeConnection();
    if (!c)
        noConnection("OpenOutPatient");
    QString sql = QStringLiteral(
        "SELECT o.IDNum, o.HospNum, o.AdmDate, o.DcrDate, o.AccountNum, o.DoctorID1, o.Age AS VisitAge, "
        "m.LastName, m.FirstName, m.MiddleName, m.Sex, m.BirthDate, m.Age, m.CivilStatus, m.HouseStreet, "
        "m.Barangay, m.Town, m.Province, m.ZipCode, m.TelNo, m.CardNumber, m.FileNum, "
        "m.Allergy1, m.Allergy2, m.Allergy3, m.Allergy4, m.Allergy5, m.AccountNum AS MasterAccount "
        "FROM Patient_Data..tbOutPatient o LEFT OUTER JOIN Patient_Data..tbMaster m ON o.HospNum = m.HospNum "
        "WHERE o.IDNum = ?");
    db::Params params{admissionNumber.trimmed()};
    // A blank hospital number adds no filter, so the visit number alone decides; a given number
    // must match as well.
    if (!hospitalNumber.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND o.HospNum = ?");
        params << hospitalNumber.trimmed();
    }
    db::Recordset rs = c->openRecordset(sql, params);
    // No such visit returns false with every field cleared; the finder's admission is left as it
    // was.
    if (rs.eof())
        return false;

    idNumber_ = trimmed(rs, "IDNum");
    hospitalNumber_ = trimmed(rs, "HospNum");
    admissionDate_ = rs.field(QStringLiteral("AdmDate")).toDateTime();
    // A visit with no discharge holds the integer 0 instead of a null date, so open visits can be
    // told apart by that value.
    dischargeDate_ = rs.field(QStringLiteral("DcrDate")).isNull() ? QVariant(0) : QVariant(rs.field(QStringLiteral("DcrDate")).toDateTime());
    account_ = trimmed(rs, "AccountNum");

    // The master columns come through a LEFT OUTER JOIN, so a visit without a master row still
    // loads, with those fields null.
    patient_ = recordOf(rs);
    patient_.set(QStringLiteral("HospNum"), hospitalNumber_);
    // The master's Age is used when it reads as non-empty; otherwise the visit's own Age, aliased
    // VisitAge, fills it.
    if (patient_.text(QStringLiteral("Age")).isEmpty())
        patient_.set(QStringLiteral("Age"), rs.field(QStringLiteral("VisitAge")).toString());

    // History is optional: with no history row, history_ stays empty after clear().
    db::Recordset h = c->openRecordset(
        QStringLiteral("SELECT ChiefComplaints, AdmDiagnosis, Findings, Medications, DiagnosisID1 FROM Patient_Data..tbOutPatientHistory WHERE IdNum = ?"),
        {idNumber_});
    if (!h.eof()) {
        history_ = recordOf(h);
        // ChiefComplaint and Diagnosis1 are added as extra keys copying ChiefComplaints and
        // AdmDiagnosis, next to the original keys.
        history_.set(QStringLiteral("ChiefComplaint"), h.field(QStringLiteral("ChiefComplaints")).toString());
        history_.set(QStringLiteral("Diagnosis1"), h.field(QStringLiteral("AdmDiagnosis")).toString());
    }

    const QString doctorId = trimmed(rs, "DoctorID1");
    // With no first doctor on the visit the lookup is skipped and doctor1_ stays empty; the same
    // happens when the ID is not in tbCoDoctor.
    if (!doctorId.isEmpty()) {
        db::Recordset d = c->openRecordset(
            QStringLiteral("SELECT DoctorID, LastName, FirstName, MiddleName FROM Build_File..tbCoDoctor WHERE DoctorID = ?"), {doctorId});
        if (!d.eof()) {
            doctor1_ = recordOf(d);
            QString name = trimmed(d, "LastName");
            const QString first = trimmed(d, "FirstName"), middle = trimmed(d, "MiddleName");
            if (!first.isEmpty())
                name += QStringLiteral(", ") + first;
            if (!middle.isEmpty())
                name += QLatin1Char(' ') + middle;
            // CompleteName reads "LAST, FIRST MIDDLE", dropping the separator of any empty part;
            // e.g. last "X", first "Y" and no middle give "X, Y".
            doctor1_.set(QStringLiteral("CompleteName"), name);
        }
    }
    // This runs last, once the visit is known, so Admission holds the same number; it runs its own
    // queries, which can still throw after the visit fields are set.
    finder_.loadAdmission(idNumber_);
    return true;
}

db::Recordset BuiltinOutPatient::ExecuteCommand(const QString &statement, const QVariantList &params)
{
    db::Connection *c = finder_.activeConnection();
    if (!c)
        noConnection("ExecuteCommand");
    return c->openRecordset(statement, params);
}

// ---- clsFinder ----------------------------------------------------------------------------------

FinderComponent::FinderComponent() : outPatient_(std::make_unique<BuiltinOutPatient>(*this)) {}
FinderComponent::~FinderComponent() = default;

db::Connection *FinderComponent::activeConnection() const
{
    // An explicitly set connection wins; otherwise the factory's logon supplies one. nullptr makes
    // every caller throw through noConnection.
    if (connection_)
        return connection_;
    if (auto logon = ComponentFactory::instance().logon())
        return logon->sqlconnection();
    return nullptr;
}

void FinderComponent::loadAdmission(const QString &admissionNumber)
{
    admissionNumber_ = admissionNumber;
    RefreshAdmission();
}

void FinderComponent::RefreshAdmission()
{
    // Cleared first, so an empty number, or a number found in neither table, leaves Admission
    // empty.
    admission_.clear();
    if (admissionNumber_.isEmpty())
        return;
    db::Connection *c = activeConnection();
    if (!c)
        noConnection("Admission.Refresh");
    db::Recordset rs = c->openRecordset(
        QStringLiteral("SELECT IDNum, HospNum, AdmDate, DcrDate, BillingDate, RoomID AS Room, DoctorID1 AS AttendingDoctor1, Age, "
                       "AccountNum, PatientType, OkeyLab, OkeyXray, OkeyUltra, OkeyPT, OkeyCT, OkeyNU, OkeyHS, OkeyAU, "
                       "OkeyRTS, OkeyPH, OkeyCS FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
        {admissionNumber_});
    // Out-patient visits are tried first; the in-patient table is read only when no visit has that
    // number.
    if (!rs.eof()) {
        admission_ = recordOf(rs);
        return;
    }
    // An in-patient confinement.
    db::Recordset in = c->openRecordset(
        QStringLiteral("SELECT a.IDNum, a.HospNum, a.AdmDate, a.DcrDate, a.BillingDate, a.RoomID AS Room, "
                       "a.AttendingDr1 AS AttendingDoctor1, m.Age, a.AccountNum, 'I' AS PatientType, "
                       "isnull(h.AdmDiagnosis, '') AS AdmDiagnosis, isnull(h.FinalDiagnosis, '') AS FinalDiagnosis "
                       "FROM Patient_Data..tbPatient a LEFT JOIN Patient_Data..tbMaster m ON m.HospNum = a.HospNum "
                       "LEFT JOIN Patient_Data..tbPatientHistory h ON h.IDNum = a.IDNum WHERE a.IDNum = ?"),
        {admissionNumber_});
    // The in-patient row is marked with PatientType 'I' and carries the two diagnoses from the
    // history join, keys the out-patient row does not have.
    if (!in.eof())
        admission_ = recordOf(in);
}

bool FinderComponent::LoadPatient(const QString &hospitalNumber)
{
    // Cleared first, so a miss leaves PatientMaster empty and returns false.
    patientMaster_.clear();
    db::Connection *c = activeConnection();
    if (!c)
        noConnection("PatientMaster.LoadPatient");
    // BloodType is selected as constant empty text so that key is always present in PatientMaster.
    db::Recordset rs = c->openRecordset(
        QStringLiteral("SELECT HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, Age, CivilStatus, AccountNum AS Account, "
                       "HouseStreet, Barangay, Town, Province, ZipCode, TelNo, CardNumber, FileNum, '' AS BloodType, "
                       "Allergy1, Allergy2, Allergy3, Allergy4, Allergy5 "
                       "FROM Patient_Data..tbMaster WHERE HospNum = ?"),
        {hospitalNumber.trimmed()});
    if (rs.eof())
        return false;
    patientMaster_ = recordOf(rs);
    return true;
}

bool FinderComponent::ValidatePatient(const QString &hospitalNumber)
{
    // Checked here so the error names ValidatePatient rather than the PatientMaster.LoadPatient
    // text.
    db::Connection *c = activeConnection();
    if (!c)
        noConnection("ValidatePatient");
    // The patient's master record (with the allergy codes) is loaded for PatientMaster.
    return LoadPatient(hospitalNumber);
}

bool FinderComponent::ValidateAdmission(const QString &admissionNumber)
{
    db::Connection *c = activeConnection();
    if (!c)
        noConnection("ValidateAdmission");
    // An out-patient visit or an in-patient confinement; Admission then holds it.
    loadAdmission(admissionNumber.trimmed());
    // True when either the out-patient or the in-patient table had the number, since
    // RefreshAdmission fills admission_ from whichever one matched.
    return !admission_.isEmpty();
}

QList<PatientMatch> FinderComponent::SearchPatients(const QString &lastName, const QString &firstName,
                                                   const QString &middleName, int limit)
{
    db::Connection *c = activeConnection();
    if (!c)
        noConnection("SearchPatients");
    // The limit is clamped to 1..1000 before it enters the text; e.g. 0 asks for top 1 and 5000
    // for top 1000. WHERE 1 = 1 lets each name condition be appended with AND.
    QString sql = QStringLiteral("SELECT top %1 HospNum, LastName, FirstName, MiddleName, Sex, BirthDate FROM Patient_Data..tbMaster WHERE 1 = 1")
                      .arg(qBound(1, limit, 1000));
    db::Params params;
    const QString parts[3] = {lastName.trimmed(), firstName.trimmed(), middleName.trimmed()};
    const char *const columns[3] = {"LastName", "FirstName", "MiddleName"};
    // Each non-empty part adds one prefix condition on its column; e.g. last "DEL" and middle "C"
    // bind "DEL%" and "C%". With all three empty there is no name filter, and the first rows in
    // name order come back.
    for (int i = 0; i < 3; ++i) {
        if (parts[i].isEmpty())
            continue;
        sql += QStringLiteral(" AND %1 LIKE ?").arg(QString::fromLatin1(columns[i]));
        params << likePrefix(parts[i]);
    }
    sql += QStringLiteral(" ORDER BY LastName, FirstName, MiddleName, HospNum");
    db::Recordset rs = c->openRecordset(sql, params);
    QList<PatientMatch> out;
    for (; !rs.eof(); rs.moveNext()) {
        PatientMatch m;
        m.hospNum = trimmed(rs, "HospNum");
        m.lastName = trimmed(rs, "LastName");
        m.firstName = trimmed(rs, "FirstName");
        m.middleName = trimmed(rs, "MiddleName");
        m.sex = trimmed(rs, "Sex");
        // A null birth date gives an invalid QDate, which the dialog shows as a blank cell.
        m.birthDate = rs.field(QStringLiteral("BirthDate")).toDate();
        out << m;
    }
    return out;
}

// ---- The search dialog ------------------------------------------------------------------------

frmPatientFinder::frmPatientFinder(FinderComponent &finder, QWidget *parent)
    : QDialog(parent), finder_(finder)
{
    setObjectName(QStringLiteral("frmPatientFinder"));
    setWindowTitle(QStringLiteral("Patient Search"));
    auto *grid = new QGridLayout;
    txtLastName_ = new QLineEdit;
    txtLastName_->setObjectName(QStringLiteral("txtLastName"));
    txtFirstName_ = new QLineEdit;
    txtFirstName_->setObjectName(QStringLiteral("txtFirstName"));
    txtMiddleName_ = new QLineEdit;
    txtMiddleName_->setObjectName(QStringLiteral("txtMiddleName"));
    for (QLineEdit *box : {txtLastName_, txtFirstName_, txtMiddleName_}) {
        box->setMaxLength(50);
        // textEdited fires only for user edits, so setting the upper-cased text here does not
        // re-enter this handler; the cursor is put back because setText moves it to the end.
        connect(box, &QLineEdit::textEdited, box, [box](const QString &t) {
            const int pos = box->cursorPosition();
            box->setText(t.toUpper());
            box->setCursorPosition(pos);
        });
        connect(box, &QLineEdit::returnPressed, this, &frmPatientFinder::search);
    }
    grid->addWidget(new QLabel(QStringLiteral("Last Name:")), 0, 0);
    grid->addWidget(txtLastName_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("First Name:")), 0, 2);
    grid->addWidget(txtFirstName_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Middle Name:")), 0, 4);
    grid->addWidget(txtMiddleName_, 0, 5);
    cmdSearch_ = new QPushButton(QStringLiteral("&Search"));
    cmdSearch_->setObjectName(QStringLiteral("cmdSearch"));
    grid->addWidget(cmdSearch_, 0, 6);

    // The fifth column is empty and hidden; only the name column stretches.
    grdPatients_ = new QTableWidget(0, 5);
    grdPatients_->setObjectName(QStringLiteral("grdPatients"));
    grdPatients_->setHorizontalHeaderLabels({QStringLiteral("HOSPITAL #"), QStringLiteral("PATIENT NAME"),
                                             QStringLiteral("SEX"), QStringLiteral("BIRTH DATE"), QString()});
    grdPatients_->setColumnHidden(4, true);
    grdPatients_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPatients_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPatients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPatients_->horizontalHeader()->setStretchLastSection(false);
    grdPatients_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdPatients_->verticalHeader()->hide();
    // Double-clicking any cell picks the current row, the same as the Select button.
    connect(grdPatients_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { pick(); });

    cmdSelect_ = new QPushButton(QStringLiteral("Se&lect"));
    cmdSelect_->setObjectName(QStringLiteral("cmdSelect"));
    cmdNew_ = new QPushButton(QStringLiteral("&New Patient"));
    cmdNew_->setObjectName(QStringLiteral("cmdNewPatient"));
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"));
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSelect_);
    buttons->addWidget(cmdNew_);
    buttons->addWidget(cmdCancel_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Type the patient's name and press Enter. Pick the patient, or register a new one.")));
    layout->addWidget(grdPatients_);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(cmdSearch_, &QPushButton::clicked, this, &frmPatientFinder::search);
    connect(cmdSelect_, &QPushButton::clicked, this, &frmPatientFinder::pick);
    connect(cmdNew_, &QPushButton::clicked, this, [this] {
        // A new patient needs at least a last name; the focus goes back to that box.
        if (txtLastName_->text().trimmed().isEmpty()) {
            core::MsgBox(QStringLiteral("Please type the new patient's last name."), core::MsgIcon::Information,
                          QStringLiteral("Information"), core::MsgButtons::OK, this);
            txtLastName_->setFocus();
            return;
        }
        // The choice is set before accept() so that after the dialog closes the caller sees
        // NewPatient, with the typed names readable through lastName() and the two other getters.
        choice_ = NewPatient;
        accept();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QString frmPatientFinder::lastName() const { return txtLastName_->text().trimmed(); }
QString frmPatientFinder::firstName() const { return txtFirstName_->text().trimmed(); }
QString frmPatientFinder::middleName() const { return txtMiddleName_->text().trimmed(); }

void frmPatientFinder::setNames(const QString &last, const QString &first, const QString &middle)
{
    txtLastName_->setText(last.toUpper());
    txtFirstName_->setText(first.toUpper());
    txtMiddleName_->setText(middle.toUpper());
}

void frmPatientFinder::search()
{
    // At least one part is required, since a search with none would have no name filter.
    if (lastName().isEmpty() && firstName().isEmpty() && middleName().isEmpty()) {
        core::MsgBox(QStringLiteral("Please type at least part of the patient's name."), core::MsgIcon::Information,
                      QStringLiteral("Information"), core::MsgButtons::OK, this);
        return;
    }
    try {
        // A DbError is shown as a warning and leaves the previous matches and grid as they were.
        matches_ = finder_.SearchPatients(lastName(), firstName(), middleName());
    } catch (const db::DbError &e) {
        core::MsgBox(e.description(), core::MsgIcon::Warning, QStringLiteral("ERROR"), core::MsgButtons::OK, this);
        return;
    }
    // matches_ and the grid rows share indexes, which pick() relies on to map the current row to
    // its match.
    grdPatients_->setRowCount(int(matches_.size()));
    for (int r = 0; r < matches_.size(); ++r) {
        const PatientMatch &m = matches_.at(r);
        // Shown as "LAST, FIRST", followed by " MIDDLE" when there is one.
        QString name = m.lastName + QStringLiteral(", ") + m.firstName;
        if (!m.middleName.isEmpty())
            name += QLatin1Char(' ') + m.middleName;
        const QStringList cells{m.hospNum, name, m.sex,
                                m.birthDate.isValid() ? m.birthDate.toString(QStringLiteral("MM/dd/yyyy")) : QString(), QString()};
        for (int c = 0; c < cells.size(); ++c)
            grdPatients_->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // The first match is selected so Select works without a click first.
    if (!matches_.isEmpty())
        grdPatients_->selectRow(0);
}

void frmPatientFinder::pick()
{
    const int row = grdPatients_->currentRow();
    // With no current row, including when the grid is empty, a message is shown and the dialog
    // stays open.
    if (row < 0 || row >= matches_.size()) {
        core::MsgBox(QStringLiteral("There are no records to select."), core::MsgIcon::Information,
                      QStringLiteral("Message"), core::MsgButtons::OK, this);
        return;
    }
    // The match is copied out before accept(), so it stays valid however matches_ changes later.
    picked_ = matches_.at(row);
    choice_ = Picked;
    accept();
}

} // namespace components
