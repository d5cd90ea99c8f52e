// The registration hand-off: the registration component's store (new patient and visit with
// numbers drawn from the shared counters, edits, the same-name warning), its dialogs driven as a
// user would from the out-patient list, the finder's visit objects, and the photo store.

#include "tst_opd_list_fixture.h"

#include "components/FinderComponent.h"
#include "components/PhotoComponent.h"
#include "components/RegistrationComponent.h"
#include "outpatients/OutPatientListQuery.h"
#include "outpatients/frmSearchOPD.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "users/clsUserSetting.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace components;
using opdtest::Fixture;

namespace {

// Runs `act` on the modal dialog named `name` as soon as it shows.
void whenModal(const QString &name, std::function<void(QWidget *)> act, int triesLeft = 250)
{
    // Polls every 20 ms with a single-shot timer and checks the active modal widget. The first
    // time its object name matches, `act` runs once and polling stops. Otherwise it reschedules
    // with one try fewer, so after 250 tries (about 5 s) it gives up silently and the test fails
    // on its later checks instead. Because a modal dialog blocks in its own event loop, the wait
    // must be armed before the call that opens it.
    QTimer::singleShot(20, [name, act = std::move(act), triesLeft]() mutable {
        // Only the topmost modal widget is seen. A dialog opened from another replaces it here,
        // which is what lets nested waits find the inner dialog.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            act(modal);
            return;
        }
        // Retrying through a new timer, rather than looping, keeps the event loop turning between
        // checks so the dialog can appear.
        if (triesLeft > 0)
            whenModal(name, std::move(act), triesLeft - 1);
    });
}

// QVERIFY2 returns only from this helper on a missing button, not from the test. The caller goes
// on, and the test's later checks report the failure.
void click(QWidget *dialog, const char *button)
{
    QPushButton *b = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    b->click();
}

// Selects by item data, the id, not by the shown text. An id the combo does not hold gives
// findData -1, which clears the selection.
void chooseData(QWidget *dialog, const char *combo, const QString &value)
{
    auto *c = dialog->findChild<QComboBox *>(QString::fromLatin1(combo));
    QVERIFY2(c, combo);
    c->setCurrentIndex(c->findData(value));
}

// Fills every field that validation looks at, with service S2 and doctor D1. A test then changes
// only the field it is about; the "complete" validation row shows this record passes as built.
RegistrationData newPatient(const QString &last, const QString &first, const QDate &birth = QDate(1990, 5, 17))
{
    RegistrationData d;
    d.lastName = last;
    d.firstName = first;
    d.middleName = QStringLiteral("M");
    d.sex = QStringLiteral("F");
    d.birthDate = birth;
    d.serviceId = QStringLiteral("S2");
    d.doctorId = QStringLiteral("D1");
    return d;
}

} // namespace

// QtTest calls init before each test function, so resetting the station there keeps components
// installed by one test from reaching the next. Each test also builds its own Fixture.
class TestRegistration : public QObject {
    Q_OBJECT

private slots:
    void init() { components::resetStation(); }

    void registersNewPatientAndVisit();
    void numbersSkipTakenOnes();
    void existingPatientGetsANewVisit();
    void failedSaveWritesNothing();
    void sameNameAndBirthDate_data();
    void sameNameAndBirthDate();
    void validation_data();
    void validation();
    void editUpdatesVisitAndRecordsIt();
    void roundTripFromTheList();
    void duplicateWarningCanStopTheSave();
    void editThroughTheComponent();
    void registersOnTheDemo();
    void finderOpensAVisit();
    void photoRoundTrip();
};

// registerVisit writes the new hospital and admission numbers back into the record it is given.
// Names are stored upper-cased, so "dela cruz" reads back as "DELA CRUZ".
void TestRegistration::registersNewPatientAndVisit()
{
    Fixture fx;
    fx.standard();
    RegistrationStore store(fx.c());
    RegistrationData d = newPatient(QStringLiteral("dela cruz"), QStringLiteral("ana"));
    store.registerVisit(d, QStringLiteral("NURSE"));
    QVERIFY(!d.hospNum.isEmpty());
    QVERIFY(!d.admissionNumber.isEmpty());

    db::Recordset m = fx.c().openRecordset(QStringLiteral("SELECT LastName, FirstName, BirthDate, Age, AccountNum FROM Patient_Data..tbMaster WHERE HospNum = ?"), {d.hospNum});
    QCOMPARE(m.field(QStringLiteral("LastName")).toString(), QStringLiteral("DELA CRUZ"));
    QCOMPARE(m.field(QStringLiteral("BirthDate")).toDate(), QDate(1990, 5, 17));
    QCOMPARE(m.field(QStringLiteral("Age")).toString(), QStringLiteral("35"));
    db::Recordset v = fx.c().openRecordset(QStringLiteral("SELECT HospNum, AdmDate, ExpirationDate, ServiceID1, DoctorID1, UserID, AccountNum, OPDStatus, DcrDate FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
                                           {d.admissionNumber});
    QCOMPARE(v.field(QStringLiteral("HospNum")).toString(), d.hospNum);
    // AdmDate must equal the fixture's time, not this machine's clock, so the store takes the
    // admission time from the server.
    QCOMPARE(v.field(QStringLiteral("AdmDate")).toDateTime(), opdtest::fixtureNow());   // the server's clock
    // The expiration is stored at 23:59:59, the last second of its day, not at the admission time.
    QCOMPARE(v.field(QStringLiteral("ExpirationDate")).toDateTime(), QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59)));
    QVERIFY(d.admissionNumber.endsWith(QLatin1Char('B')));
    QCOMPARE(v.field(QStringLiteral("ServiceID1")).toString(), QStringLiteral("S2"));
    // With no account number given, the visit's account is the patient's own hospital number.
    QCOMPARE(v.field(QStringLiteral("AccountNum")).toString(), d.hospNum);               // personal
    QVERIFY(v.field(QStringLiteral("DcrDate")).isNull());

    // Two registrations never share a number.
    RegistrationData d2 = newPatient(QStringLiteral("REYES"), QStringLiteral("BEN"));
    store.registerVisit(d2, QStringLiteral("NURSE"));
    QVERIFY(d2.hospNum != d.hospNum);
    QVERIFY(d2.admissionNumber != d.admissionNumber);
}

// Two other rows already use the number after the fixture's counter. Both a patient and a visit
// hold 00000001, so the store passes over that candidate and hands out 00000002. The visit number
// is the hospital number with B appended.
void TestRegistration::numbersSkipTakenOnes()
{
    Fixture fx;
    fx.standard();
    // Numbers written by other programs ahead of the counter.
    fx.patient(QStringLiteral("00000001"), QStringLiteral("TAKEN"), QStringLiteral("ONE"), QString());
    fx.visit({QStringLiteral("00000001B"), QStringLiteral("00000001"), opdtest::fixtureNow()});
    RegistrationStore store(fx.c());
    RegistrationData d = newPatient(QStringLiteral("NEW"), QStringLiteral("ONE"));
    store.registerVisit(d, QStringLiteral("NURSE"));
    QCOMPARE(d.hospNum, QStringLiteral("00000002"));
    QCOMPARE(d.admissionNumber, QStringLiteral("00000002B"));   // out-patient numbers end in B
}

// loadPatient fills the record from the existing patient, so registerVisit adds only a visit. The
// master table stays at the standard fixture's 6 patients, and the company patient type is stored
// as 1.
void TestRegistration::existingPatientGetsANewVisit()
{
    Fixture fx;
    fx.standard();
    RegistrationStore store(fx.c());
    RegistrationData d;
    QVERIFY(store.loadPatient(QStringLiteral("H001"), d));
    d.serviceId = QStringLiteral("S1");
    d.accountNum = QStringLiteral("HMO01");
    d.patientType = patienttypes::Company;
    store.registerVisit(d, QStringLiteral("NURSE"));
    QCOMPARE(d.hospNum, QStringLiteral("H001"));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbMaster")).field(0).toInt(), 6);
    db::Recordset v = fx.c().openRecordset(QStringLiteral("SELECT AccountNum, PatientTypeCombo FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {d.admissionNumber});
    QCOMPARE(v.field(QStringLiteral("AccountNum")).toString(), QStringLiteral("HMO01"));
    QCOMPARE(v.field(QStringLiteral("PatientTypeCombo")).toInt(), 1);
}

// A hospital number with no patient makes registerVisit throw DbError. Afterwards the visit count
// is still the fixture's 9, the counter is still 0 and no transaction is left open. Drawing the
// number and inserting the visit are therefore undone together.
void TestRegistration::failedSaveWritesNothing()
{
    Fixture fx;
    fx.standard();
    RegistrationStore store(fx.c());
    RegistrationData d = newPatient(QStringLiteral("GHOST"), QStringLiteral("X"));
    d.hospNum = QStringLiteral("NO-SUCH");   // a visit for a patient that is not there
    QVERIFY_THROWS_EXCEPTION(db::DbError, store.registerVisit(d, QStringLiteral("NURSE")));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient")).field(0).toInt(), 9);
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT LastOPDNum FROM Patient_Data..tbAdmLastNumber")).field(0).toInt(), 0);
    QVERIFY(!fx.c().inTransaction());
}

// Rows that warn need the same last and first name and the same birth date. Letter case is
// ignored, and a record without a birth date never warns.
void TestRegistration::sameNameAndBirthDate_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<bool>("warns");
    QTest::newRow("same") << "DOE" << "JANE" << QDate(1980, 1, 2) << true;
    QTest::newRow("same, other case") << "doe" << "jane" << QDate(1980, 1, 2) << true;
    QTest::newRow("other birth date") << "DOE" << "JANE" << QDate(1980, 1, 3) << false;
    QTest::newRow("other first name") << "DOE" << "JOHN" << QDate(1980, 1, 2) << false;
    QTest::newRow("no birth date") << "DOE" << "JANE" << QDate() << false;
}

// The stored birth is a date-time at midnight, while the record holds a plain date. The match
// therefore goes by date.
void TestRegistration::sameNameAndBirthDate()
{
    QFETCH(QString, last);
    QFETCH(QString, first);
    QFETCH(QDate, birth);
    QFETCH(bool, warns);
    Fixture fx;
    fx.standard();
    fx.patient(QStringLiteral("H900"), QStringLiteral("DOE"), QStringLiteral("JANE"), QStringLiteral("M"), QVariant(), QVariant(),
               QDateTime(QDate(1980, 1, 2), QTime(0, 0)));
    RegistrationStore store(fx.c());
    RegistrationData d = newPatient(last, first, birth);
    QCOMPARE(store.sameNameAndBirthDate(d), warns ? QStringList{"H900"} : QStringList{});
    // The second argument leaves out the patient being edited, so a patient never matches itself.
    QCOMPARE(store.sameNameAndBirthDate(d, QStringLiteral("H900")), QStringList{});   // the patient itself
}

// `named` only has to appear in the refusal text. The rows show 50 letters as the name limit (51
// is refused) and very old years refused while 120 years ago is accepted. Letters (Ñ included),
// apostrophe, hyphen, blank, period and comma are allowed. Digits, %, emoji, NUL, tab, + and
// punctuation alone are refused.
void TestRegistration::validation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");   // the field the refusal names; empty: accepted
    // Today's date is read when the rows are built, so the future and 120-years rows stay relative
    // to the day the test runs.
    const QDate today = QDate::currentDate();
    QTest::newRow("complete") << "" << "" << "";
    QTest::newRow("no last name") << "last" << "  " << "last name";
    QTest::newRow("no first name") << "first" << "" << "first name";
    QTest::newRow("no service") << "service" << "" << "service";
    QTest::newRow("future birth date") << "birth" << today.addDays(3).toString(Qt::ISODate) << "birth date";
    QTest::newRow("name too long") << "last" << QString(51, QLatin1Char('X')) << "50 letters";
    // What no person's record holds.
    QTest::newRow("year one") << "birth" << "0001-01-01" << "birth date";
    QTest::newRow("born in 1800") << "birth" << "1800-06-15" << "birth date";
    QTest::newRow("born 120 years ago") << "birth" << today.addYears(-120).toString(Qt::ISODate) << "";
    QTest::newRow("digits in the last name") << "last" << "SANTOS2" << "last name";
    QTest::newRow("percent in the last name") << "last" << "100%" << "last name";
    QTest::newRow("emoji in the last name") << "last" << QString::fromUtf8("CRUZ \xF0\x9F\x98\x80") << "last name";
    QTest::newRow("NUL in the last name") << "last" << QStringLiteral("CRUZ") + QChar(0) << "last name";
    QTest::newRow("tab in the first name") << "first" << "ANA\tMARIA" << "first name";
    QTest::newRow("sign in the middle name") << "middle" << "DE+LA" << "middle name";
    QTest::newRow("punctuation alone") << "last" << "--" << "last name";
    // What names hold.
    QTest::newRow("apostrophe") << "last" << "O'NEIL" << "";
    QTest::newRow("hyphen and blank") << "last" << "DELA CRUZ-REYES" << "";
    QTest::newRow("n with tilde") << "last" << QString::fromUtf8("PE\xC3\x91" "A") << "";
    QTest::newRow("abbreviation") << "first" << "MA. LUISA" << "";
    QTest::newRow("suffix") << "first" << "JOSE, JR." << "";
}

// Runs without the standard rows. The "complete" row's empty field matches no branch below,
// leaving the record as built.
void TestRegistration::validation()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, named);
    Fixture fx;
    RegistrationStore store(fx.c());
    RegistrationData d = newPatient(QStringLiteral("A"), QStringLiteral("B"));
    if (field == QLatin1String("last"))
        d.lastName = value;
    else if (field == QLatin1String("first"))
        d.firstName = value;
    else if (field == QLatin1String("middle"))
        d.middleName = value;
    else if (field == QLatin1String("service"))
        d.serviceId = value;
    else if (field == QLatin1String("birth"))
        d.birthDate = QDate::fromString(value, Qt::ISODate);
    // The refusal is a single message; an empty string means accepted.
    const QString problem = store.validate(d);
    if (named.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.contains(named), qPrintable(problem));
}

// loadVisit fills both patient and visit fields. updateVisit writes the service to the visit and
// the first name to the patient, and adds one row to the user-updates table for that visit.
void TestRegistration::editUpdatesVisitAndRecordsIt()
{
    Fixture fx;
    fx.standard();
    RegistrationStore store(fx.c());
    RegistrationData d;
    QVERIFY(store.loadVisit(QStringLiteral("V002"), d));
    QCOMPARE(d.hospNum, QStringLiteral("H002"));
    QCOMPARE(d.serviceId, QStringLiteral("S2"));
    d.serviceId = QStringLiteral("S3");
    d.firstName = QStringLiteral("PETER");
    store.updateVisit(d, QStringLiteral("NURSE"));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT ServiceID1 FROM Patient_Data..tbOutPatient WHERE IDNum = 'V002'")).field(0).toString(), QStringLiteral("S3"));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT FirstName FROM Patient_Data..tbMaster WHERE HospNum = 'H002'")).field(0).toString(), QStringLiteral("PETER"));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates WHERE IDNum = 'V002'")).field(0).toInt(), 1);

    // V001 belongs to H001 while the record holds H002, so the update throws. The earlier name
    // change stays, and the whole update table still holds just 1 row: nothing of the failed
    // update was kept.
    d.admissionNumber = QStringLiteral("V001");   // a visit of another patient: nothing changes
    QVERIFY_THROWS_EXCEPTION(db::DbError, store.updateVisit(d, QStringLiteral("NURSE")));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT FirstName FROM Patient_Data..tbMaster WHERE HospNum = 'H002'")).field(0).toString(), QStringLiteral("PETER"));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates")).field(0).toInt(), 1);
}

// The registration component gets the connection and a finder, then is installed as the station's
// component so the list form's New Registration button reaches it. The user is granted that right.
// The form must be loaded and shown before the click.
void TestRegistration::roundTripFromTheList()
{
    Fixture fx;
    fx.standard();
    testsupport::ScriptedMessages messages;
    auto reg = std::make_shared<RegistrationComponent>();
    reg->setConnection(&fx.c());
    auto finder = std::make_shared<FinderComponent>();
    finder->InitConnection(&fx.c(), QString());
    reg->setFinder(finder);
    components::installed().RegistrationComponent = reg;
    users::clsUserSetting settings;
    fx.grant(settings, QStringLiteral("NewRegistration"));
    outpatients::frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    w.show();

    // The search finds no such patient; the user asks for a new one.
    whenModal(QStringLiteral("frmPatientFinder"), [](QWidget *search) {
        search->findChild<QLineEdit *>(QStringLiteral("txtLastName"))->setText(QStringLiteral("BAUTISTA"));
        search->findChild<QLineEdit *>(QStringLiteral("txtFirstName"))->setText(QStringLiteral("LEA"));
        click(search, "cmdSearch");
        click(search, "cmdNewPatient");
        whenModal(QStringLiteral("frmRegistration"), [](QWidget *form) {
            QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("LastName"))->text(), QStringLiteral("BAUTISTA"));
            // The form reads the birth date as month/day/year text.
            form->findChild<QLineEdit *>(QStringLiteral("txtBirthDate"))->setText(QStringLiteral("02/14/1995"));
            chooseData(form, "cboService", QStringLiteral("S3"));
            chooseData(form, "cboDoctor", QStringLiteral("D1"));
            click(form, "cmdSave");
        });
    });
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdNewRegistration")), Qt::LeftButton);

    // If nothing was registered, any message boxes shown are joined into the failure text.
    QVERIFY2(reg->AlreadyRegistered(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    const RegistrationData saved = reg->lastSaved();
    QCOMPARE(saved.lastName, QStringLiteral("BAUTISTA"));
    QCOMPARE(w.HospNum(), saved.hospNum);
    QCOMPARE(w.AdmissionNumber(), saved.admissionNumber);
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(1)"))->text(), saved.hospNum);
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->text(), saved.admissionNumber);
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(0)"))->text(), QStringLiteral("BAUTISTA"));
    // The list keeps its 5 earlier rows until searched again. The search boxes already hold the
    // new patient's name and numbers, so the next search narrows to that one visit.
    QCOMPARE(w.model().rowCount(), 5);   // not reloaded yet

    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    QCOMPARE(w.model().rowCount(), 1);
    // With no middle name, the name column ends in two blanks. The service id S3 shows as its
    // name.
    QCOMPARE(w.model().cell(0, outpatients::ColPatientName), QStringLiteral("BAUTISTA, LEA  "));
    QCOMPARE(w.model().cell(0, outpatients::ColService), QStringLiteral("SURGERY"));
    QVERIFY((messages.count() == 0));
}

// Every message box is answered No. Saving a patient with the same name and birth as H900 raises
// the warning, and No stops the save.
void TestRegistration::duplicateWarningCanStopTheSave()
{
    Fixture fx;
    fx.standard();
    fx.patient(QStringLiteral("H900"), QStringLiteral("DOE"), QStringLiteral("JANE"), QString(), QVariant(), QVariant(),
               QDateTime(QDate(1980, 1, 2), QTime(0, 0)));
    testsupport::ScriptedMessages messages;
    messages.answer(core::MsgAnswer::No);
    auto reg = std::make_shared<RegistrationComponent>();
    reg->setConnection(&fx.c());
    reg->Init();
    // Names are preloaded on the component, as the finder would hand them over.
    reg->setNameBox(QStringLiteral("LastName"), QStringLiteral("DOE"));
    reg->setNameBox(QStringLiteral("FirstName"), QStringLiteral("JANE"));
    components::installed().RegistrationComponent = reg;

    int dialogs = 0;
    std::function<void(QWidget *)> fill = [&](QWidget *form) {
        ++dialogs;
        form->findChild<QLineEdit *>(QStringLiteral("txtBirthDate"))->setText(QStringLiteral("01/02/1980"));
        chooseData(form, "cboService", QStringLiteral("S1"));
        // A second wait is armed only on the first pass and before the save. Whatever registration
        // form is active after the No answer is cancelled, so `fill` runs once (dialogs == 1).
        if (dialogs == 1) {
            whenModal(QStringLiteral("frmRegistration"), [](QWidget *again) { click(again, "cmdCancel"); });
        }
        click(form, "cmdSave");
    };
    whenModal(QStringLiteral("frmRegistration"), fill);
    reg->NewRegistration();
    QCOMPARE(dialogs, 1);
    QVERIFY(!reg->AlreadyRegistered());
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.messages().first().text.contains(QStringLiteral("H900")));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbMaster WHERE LastName = 'DOE'")).field(0).toInt(), 1);
}

// Setting both numbers before NewRegistration opens the form on the existing visit, showing
// SANTOS. Saving updates V001 in place, and the visit count stays 9.
void TestRegistration::editThroughTheComponent()
{
    Fixture fx;
    fx.standard();
    testsupport::ScriptedMessages messages;
    auto reg = std::make_shared<RegistrationComponent>();
    reg->setConnection(&fx.c());
    reg->Init();
    reg->setmvarHospNum(QStringLiteral("H001"));
    reg->setmvarAdmissionNumber(QStringLiteral("V001"));
    whenModal(QStringLiteral("frmRegistration"), [](QWidget *form) {
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("LastName"))->text(), QStringLiteral("SANTOS"));
        chooseData(form, "cboService", QStringLiteral("S2"));
        click(form, "cmdSave");
    });
    reg->NewRegistration();
    QVERIFY(reg->AlreadyRegistered());
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT ServiceID1 FROM Patient_Data..tbOutPatient WHERE IDNum = 'V001'")).field(0).toString(), QStringLiteral("S2"));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient")).field(0).toInt(), 9);

    // With an unknown admission number the component shows "No Records Found." and no form. That
    // is why no wait is armed here.
    reg->Init();
    reg->setmvarAdmissionNumber(QStringLiteral("NO-SUCH"));
    reg->NewRegistration();
    QCOMPARE(messages.texts().last(), QStringLiteral("No Records Found."));
}

// Runs against the demo database rather than the fixture, using whatever services and doctors it
// holds. value(0) yields an empty pair if there are no doctors.
void TestRegistration::registersOnTheDemo()
{
    testsupport::TestDatabase database(testsupport::TestDatabase::Demo);
    QVERIFY2(database.isValid(), qPrintable(database.error()));
    db::Connection &c = database.connection();
    RegistrationStore store(c);
    const auto services = store.services();
    QVERIFY(!services.isEmpty());
    const int before = int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbMaster")).field(0).toInt());
    RegistrationData d = newPatient(QStringLiteral("NEWCOMER"), QStringLiteral("ALMA"));
    d.serviceId = services.first().first;
    d.doctorId = store.doctors().value(0).first;
    store.registerVisit(d, QStringLiteral("NURSE"));
    QCOMPARE(int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbMaster")).field(0).toInt()), before + 1);

    // The list filter matches the last name by its start, so "NEWCO" finds NEWCOMER. The service
    // column shows the service name, the pair's second member. A new visit shows "0" for complete
    // vital signs.
    outpatients::ListFilters f;
    f.lastName = QStringLiteral("NEWCO");
    const QList<QStringList> rows = outpatients::listRows(outpatients::runListStatement(c, outpatients::buildListStatement(f)));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()[outpatients::ColHospNum], d.hospNum);
    QCOMPARE(rows.first()[outpatients::ColAdmissionNumber], d.admissionNumber);
    QCOMPARE(rows.first()[outpatients::ColService], services.first().second);
    QCOMPARE(rows.first()[outpatients::ColCompleteVitalSigns], QStringLiteral("0"));
}

// The doctor and billing date are set on V001 first, so the doctor lookup and the admission's
// BillingDate have values to return.
void TestRegistration::finderOpensAVisit()
{
    Fixture fx;
    fx.standard();
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET DoctorID1 = 'D1', BillingDate = ? WHERE IDNum = 'V001'"), {opdtest::fixtureNow()});
    FinderComponent finder;
    QVERIFY(finder.InitConnection(&fx.c(), QString()));
    OutPatientClass &op = finder.patientclass();
    // OpenOutPatient checks that the visit belongs to the given patient; an empty patient number
    // skips that check.
    QVERIFY(op.OpenOutPatient(QStringLiteral("V001"), QStringLiteral("H001")));
    QCOMPARE(op.HospitalNumber(), QStringLiteral("H001"));
    QCOMPARE(op.IdNumber(), QStringLiteral("V001"));
    QCOMPARE(op.AdmissionDate(), opdtest::fixtureNow().addSecs(-3600));
    // With no discharge, the date comes back as QVariant(0), not a null variant; V006 shows the
    // date-time form.
    QCOMPARE(op.dischargeDate(), QVariant(0));
    QCOMPARE(op.Patient().text(QStringLiteral("LastName")), QStringLiteral("SANTOS"));
    QCOMPARE(op.Doctor1().text(QStringLiteral("CompleteName")), QStringLiteral("REYES, JOSE"));
    QCOMPARE(finder.Admission().value(QStringLiteral("BillingDate")).toDateTime(), opdtest::fixtureNow());
    QVERIFY(!op.OpenOutPatient(QStringLiteral("V001"), QStringLiteral("H002")));   // not that patient's visit
    QVERIFY(op.OpenOutPatient(QStringLiteral("V006"), QString()));
    QCOMPARE(op.dischargeDate().toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    QVERIFY(finder.ValidatePatient(QStringLiteral("H003")));
    // A number holding quotes and SQL text is only compared as an id, so it matches no patient.
    QVERIFY(!finder.ValidatePatient(QStringLiteral("H' OR '1'='1")));
    QVERIFY(finder.ValidateAdmission(QStringLiteral("V003")));
    QVERIFY(!finder.ValidateAdmission(QStringLiteral("V999")));
    QVERIFY(finder.LoadPatient(QStringLiteral("H002")));
    QCOMPARE(finder.PatientMaster().text(QStringLiteral("FirstName")), QStringLiteral("PEDRO"));
    // The last name is matched by its start. "%" is taken as a literal character: "100%" finds the
    // one patient so named, and "%" alone finds none.
    QCOMPARE(finder.SearchPatients(QStringLiteral("SAN"), QString(), QString()).size(), 2);
    QCOMPARE(finder.SearchPatients(QStringLiteral("100%"), QString(), QString()).size(), 1);
    QCOMPARE(finder.SearchPatients(QStringLiteral("%"), QString(), QString()).size(), 0);
    // ExecuteCommand binds its list to the ? placeholders in order.
    QCOMPARE(op.ExecuteCommand(QStringLiteral("SELECT HospNum FROM Patient_Data..tbMaster WHERE HospNum = ?"), {QStringLiteral("H004")}).recordCount(), 1);
}

// Before any photo is stored, GetPhoto returns a null image for H001.
void TestRegistration::photoRoundTrip()
{
    Fixture fx;
    fx.standard();
    PhotoComponent photo;
    photo.setConnection(&fx.c());
    photo.setIdNumber(QStringLiteral("H001"));
    QVERIFY(photo.GetPhoto().isNull());

    // 1280×960 is scaled by half to 640×480, keeping the aspect ratio. The solid colour reads back
    // unchanged.
    QImage picture(1280, 960, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    photo.setSaveToDatabase(true);
    photo.storePhoto(picture);
    const QImage stored = photo.GetPhoto();
    QCOMPARE(stored.size(), QSize(640, 480));   // kept at most 640 on its longest side
    QCOMPARE(QColor(stored.pixel(10, 10)), QColor(10, 120, 200));

    // The dialog takes its picture from the source, and a second photo replaces the first.
    QImage second(100, 100, QImage::Format_RGB32);
    second.fill(Qt::red);
    // The capture dialog takes its image from this source when "from file" is clicked. Saving
    // replaces the first photo, so the photo table still holds 1 row.
    photo.setPictureSource([second](QWidget *) { return second; });
    whenModal(QStringLiteral("frmPhotoCapture"), [](QWidget *dialog) {
        click(dialog, "cmdFromFile");
        click(dialog, "cmdSave");
    });
    photo.TakePhoto();
    QCOMPARE(QColor(photo.GetPhoto().pixel(5, 5)), QColor(Qt::red));
    QCOMPARE(fx.c().openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbPatientPhoto")).field(0).toInt(), 1);

    // Storing for an unknown patient, or taking a photo with no id set, throws ComponentError. In
    // the second case no capture dialog is waited for.
    photo.setIdNumber(QStringLiteral("NO-SUCH"));
    QVERIFY_THROWS_EXCEPTION(ComponentError, photo.storePhoto(second));
    photo.setIdNumber(QString());
    QVERIFY_THROWS_EXCEPTION(ComponentError, photo.TakePhoto());
}

// QTEST_MAIN gives main the application object the dialogs need. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
