// The module's settings: the mark-up checks (a ticked rate must be above 0, an empty box too),
// the save touching only its columns of the single row (creating it when missing, times as
// "HH:MM:SS"), the required entries saved all or none and then enforced by registration, the
// CF4 claim form's required fields. Saves killed part-way or run by several stations keep the
// settings and their audit rows together.

#include "settings/ModuleSettings.h"
#include "settings/frmOPDsettings.h"
#include "support/ScriptedMessages.h"
#include "charges/Pricing.h"
#include "components/ClaimFormComponent.h"
#include "components/RegistrationComponent.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/ChildStations.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>
#include <QtTest>

using namespace settings;
using testsupport::TestDatabase;

namespace {

// Fixed clock handed to every TestDatabase in this file, so each test sees the same "now" whatever
// day it runs.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Runs the query with its bound parameters and reads the first column of the row it lands on as an
// int; the tests use it for counts and single flags.
int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return int(c.openRecordset(sql, params).field(0).toInt());
}

// Baseline that passes validation: every mark-up switch ticked and every rate box holding a
// nonzero number, so a test can break exactly one box and know that box caused the problem.
MarkupSettings allOn()
{
    MarkupSettings s;
    // Chained assignment ticks all four switches at once.
    s.stat = s.holiday = s.afterFive = s.weekend = true;
    s.chemistryOnly = true;
    // Rates are kept as text so that tests can feed in empty, "00" or letters, just as a user
    // could type them.
    s.statRate = QStringLiteral("30");
    s.holidayRate = QStringLiteral("20");
    s.afterFiveRate = QStringLiteral("10");
    s.weekendRate = QStringLiteral("15");
    s.maximumRate = QStringLiteral("50");
    s.statAfterFive = QStringLiteral("35");
    s.statWeekend = QStringLiteral("40");
    s.holidayWeekend = QStringLiteral("25");
    s.holidayAfterFive = QStringLiteral("22");
    s.afterFiveWeekend = QStringLiteral("18");
    return s;
}

// Child: "markup" saves the stat rate n; "required" flips every required entry to n's parity.
int childSaves(const QString &mode, const QString &folder, int index, int count)
{
    // Runs in a separate child process with its own connection to the same embedded folder as the
    // parent's database, so saves from several processes meet in one store.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // Each child gets its own employee code from its index; for example, index 2 gives CHILD2.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    const QString action = mode == QLatin1String("markup") ? QStringLiteral("Mark-up settings changed")
                                                           : QStringLiteral("Required entries changed");
    // When count is 0 or less, the child saves until it is stopped, and numbering carries on from
    // the saves already audited. With 3 earlier audit rows, the first save here is number 4, so
    // the number of audit rows always matches the last saved number. With a positive count,
    // numbering starts at 1.
    const int before = count <= 0 ? scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = ?"), {action}) : 0;
    QTextStream out(stdout);
    // "ready" goes out before the first save, and each number is printed only after its save has
    // returned, so the output shows how far the child got.
    out << "ready" << Qt::endl;
    // With count 0 or less, the loop has no end of its own; with count 6, it saves n = 1 through
    // 6.
    for (int n = before + 1; count <= 0 || n <= count; ++n) {
        if (mode == QLatin1String("markup")) {
            MarkupSettings s = allOn();
            // The stat rate carries the save's number, so the stored value shows which save landed
            // last.
            s.statRate = QString::number(n);
            saveMarkupSettings(*c, s);
        } else {
            QList<RequiredEntry> entries = loadRequiredEntries(*c);
            for (RequiredEntry &e : entries)
                e.required = n % 2 == 1;
            saveRequiredEntries(*c, entries);
        }
        // Printed after the save, so a number on stdout means that save completed.
        out << n << Qt::endl;
    }
    return 0;
}

} // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class TestModuleSettings : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test function and every data row, so each one starts with the same
    // employee code in the session whatever ran before.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // change names one box as "box=value" (or "nostat" to untick stat). message and field give the
    // expected problem; both empty means the settings are accepted.
    void validation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("complete") << "" << "" << "";
        QTest::newRow("stat rate empty") << "stat=" << "Please enter a valid Stat rate." << "statRate";
        // "00" is refused like "0", because a ticked rate must parse to a number above 0, not
        // merely be non-empty.
        QTest::newRow("stat rate 00") << "stat=00" << "Please enter a valid Stat rate." << "statRate";
        QTest::newRow("stat rate letters") << "stat=X" << "Please enter a valid Stat rate." << "statRate";
        QTest::newRow("holiday rate 0") << "holiday=0" << "Please enter a valid Holiday rate." << "holidayRate";
        // The combination rates are checked like the single rates, with their own wording.
        QTest::newRow("holiday and after five empty") << "holidayAfterFive="
                                                      << "Please enter a valid rate for a combination of Holiday and After 5PM."
                                                      << "holidayAfterFive";
        QTest::newRow("weekend and after five 0") << "afterFiveWeekend=0"
                                                  << "Please enter a valid rate for a combination of Weekend and After 5PM."
                                                  << "afterFiveWeekend";
        QTest::newRow("maximum empty") << "maximum=" << "Please enter a valid rate for the maximum rate." << "maximumRate";
        // An empty rate is accepted when its switch is unticked; only ticked rates must be filled.
        QTest::newRow("unticked stat with empty rate") << "nostat" << "" << "";
    }

    void validation()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, field);
        MarkupSettings s = allOn();
        // Text after the first '='. Both "stat=" and "nostat", which has no '=', give an empty
        // value here.
        const QString value = change.section(QLatin1Char('='), 1);
        // The '=' in each prefix keeps the matches apart: "holiday=" does not match
        // "holidayAfterFive=", and "stat=" does not match "nostat".
        if (change.startsWith(QLatin1String("stat="))) s.statRate = value;
        if (change.startsWith(QLatin1String("holiday="))) s.holidayRate = value;
        if (change.startsWith(QLatin1String("holidayAfterFive="))) s.holidayAfterFive = value;
        if (change.startsWith(QLatin1String("afterFiveWeekend="))) s.afterFiveWeekend = value;
        if (change.startsWith(QLatin1String("maximum="))) s.maximumRate = value;
        // Unticking stat also blanks the stat combination boxes, so the row checks that nothing
        // stat-related is required once the switch is off.
        if (change == QLatin1String("nostat")) {
            s.stat = false;
            s.statRate.clear();
            s.statAfterFive.clear();
            s.statWeekend.clear();
        }
        // Each row breaks at most one box, so the single problem reported is pinned down by both
        // its message and the field it points at.
        const SettingsProblem p = validateMarkupSettings(s);
        QCOMPARE(p.message, message);
        QCOMPARE(p.field, field);
    }

    // The save writes its columns of the single row (creating it when missing), times as
    // "HH:MM:SS", and leaves the row's other switches as they were.
    void saveTouchesOnlyItsColumns_data()
    {
        // Runs the save once against the existing settings row and once against an empty table.
        QTest::addColumn<bool>("rowMissing");
        QTest::newRow("row there") << false;
        QTest::newRow("row missing") << true;
    }

    void saveTouchesOnlyItsColumns()
    {
        QFETCH(bool, rowMissing);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // exec returns an empty string on success. Deleting the row forces the save to create it;
        // otherwise an unrelated switch is set to 1 to prove that the save leaves it alone.
        if (rowMissing)
            QCOMPARE(database.exec(QStringLiteral("DELETE FROM Patient_Data..tbOPD_settings")), QString());
        else
            QCOMPARE(database.exec(QStringLiteral("UPDATE Patient_Data..tbOPD_settings SET isAllowDischargeWithPending = 1")), QString());
        MarkupSettings s = allOn();
        // A 12-hour "1:05 PM" must come back as "13:05:00", and "17:30" must gain its seconds.
        s.saturdayStart = QStringLiteral("1:05 PM");
        s.sundayEnd = QStringLiteral("17:30");
        saveMarkupSettings(c, s);
        // Exactly one row after the save, whether it was updated or created.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPD_settings")), 1);
        const MarkupSettings back = loadMarkupSettings(c);
        QCOMPARE(back.statRate, QStringLiteral("30"));
        QCOMPARE(back.afterFiveWeekend, QStringLiteral("18"));
        QCOMPARE(back.saturdayStart, QStringLiteral("13:05:00"));
        QCOMPARE(back.sundayEnd, QStringLiteral("17:30:00"));
        QVERIFY(back.chemistryOnly);
        QVERIFY(!back.allRevenues);
        // isnull turns a never-set switch into 0: a created row has the switch off, while the
        // existing row keeps the 1 set above.
        QCOMPARE(scalar(c, QStringLiteral("SELECT isnull(isAllowDischargeWithPending, 0) FROM Patient_Data..tbOPD_settings")),
                 rowMissing ? 0 : 1);
        // One audit row for the one save.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Mark-up settings changed'")), 1);
    }

    // The next charge prices with what was saved: the pricing engine reads the same columns.
    void nextChargePricesWithSavedSettings()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        MarkupSettings s = allOn();
        s.afterFiveRate = QStringLiteral("17");
        s.holidayWeekend = QStringLiteral("33");
        s.chemistryOnly = false;
        s.allRevenues = true;
        s.saturdayStart = QStringLiteral("08:15");
        saveMarkupSettings(c, s);
        // Read back through the pricing engine rather than the settings loader, so the two must
        // agree on columns.
        const charges::PricingContext pricing = charges::PricingContext::read(c);
        // Rates come back as decimals with two places: "17" reads as "17.00".
        QCOMPARE(pricing.settings.afterFiveRate.toString(), QStringLiteral("17.00"));
        QCOMPARE(pricing.settings.holidayAndWeekendRate.toString(), QStringLiteral("33.00"));
        QVERIFY(pricing.settings.isAllowAfterFiveAllRevenues);
        QVERIFY(!pricing.settings.isAllowAfterFiveLabChemOnly);
        // The Saturday start saved here is what pricing calls weekendStart, stored as "08:15:00".
        QCOMPARE(pricing.settings.weekendStart, QStringLiteral("08:15:00"));
    }

    // The window: a ticked rate left empty is refused with the rate box focused; with the rate
    // typed and "Percentage" chosen it saves; the required-entry window saves its ticks.
    void windows()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Records the text of every message shown and supplies the queued answers to questions, so
        // the windows run without a user.
        testsupport::ScriptedMessages messages;
        frmOPDsettings window(c);
        QVERIFY(window.load());
        window.switchBox(QStringLiteral("chkOPStatRate"))->setChecked(true);
        window.rateBox(QStringLiteral("statRate"))->clear();
        // Ticked stat with an empty rate box: the save is refused with the same text that
        // validation gives.
        QVERIFY(!window.save());
        QCOMPARE(messages.texts().last(), QStringLiteral("Please enter a valid Stat rate."));
        window.rateBox(QStringLiteral("statRate"))->setText(QStringLiteral("45"));
        // The rate is now filled, but no mark-up type has been chosen, so the save is still
        // refused.
        QVERIFY(!window.save());
        QCOMPARE(messages.texts().last(), QStringLiteral("Please Select MarkUp"));
        window.percentageOption()->setChecked(true);
        // On failure, every message shown so far is printed, joined by '|'.
        QVERIFY2(window.save(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(loadMarkupSettings(c).statRate, QStringLiteral("45"));

        FrmReqEntrySettings entries(c);
        QVERIFY(entries.load());
        // Only the first entry stays ticked, so exactly one row should end up with Status 1.
        for (int r = 0; r < entries.entries().size(); ++r)
            entries.setRequired(r, r == 0);
        // Yes is queued as the answer to any question the save puts up.
        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(entries.save());
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1")), 1);
    }

    void refusedSettingsWriteNothing()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Snapshot taken so the refused save can be shown to have changed nothing.
        const MarkupSettings before = loadMarkupSettings(c);
        MarkupSettings s = allOn();
        s.statRate.clear();
        // Stat is ticked with no rate: the save throws DbError and the stored stat rate stays as
        // before.
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveMarkupSettings(c, s));
        QCOMPARE(loadMarkupSettings(c).statRate, before.statRate);
        // The server refuses a rate that is not a number as well, whoever calls it.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 c.callProcedure(QStringLiteral("Patient_Data..OPD_SaveOPDSettings"),
                                                 {"1", "0", "0", "0", "0", "0", "1;DROP", "", "", "", "", "", "", "", "", "",
                                                  "00:00:00", "12:00:00", "0", "0", "00:00:00", "12:00:00"}));
    }

    // Required entries: all rows or none, and what is ticked is what registration requires.
    void requiredEntriesAllOrNone()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The demo data carries at least six required-entry rows.
        QList<RequiredEntry> entries = loadRequiredEntries(c);
        QVERIFY(entries.size() >= 6);
        const int before = scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1"));
        for (RequiredEntry &e : entries)
            e.required = true;
        // An entry code not on file makes the whole save throw. The ticked count staying at its
        // earlier value shows that none of the valid rows before it were kept either.
        entries.append({QStringLiteral("99"), QStringLiteral("NOT ON FILE"), true});
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveRequiredEntries(c, entries));
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1")), before);
        // Without the unknown code, the same list saves and every row is ticked.
        entries.removeLast();
        saveRequiredEntries(c, entries);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1")),
                 int(entries.size()));
    }

    // entry is the one entry ticked, missing is the field left blank, and message is what
    // registration must say. In the "not ticked" row nothing is required, so a blank birth date
    // passes.
    void registrationEnforcesEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("birth date") << "BIRTH DATE" << "birth" << "Please enter the patient's birth date (mm/dd/yyyy).";
        QTest::newRow("attending doctor") << "ATTENDING DOCTOR" << "doctor" << "Please choose the doctor.";
        QTest::newRow("civil status") << "CIVIL STATUS" << "civil" << "Please enter the patient's civil status.";
        QTest::newRow("contact number") << "CONTACT NUMBER" << "tel" << "Please enter the patient's contact number.";
        QTest::newRow("address") << "ADDRESS" << "address" << "Please enter the patient's address.";
        QTest::newRow("not ticked") << "" << "birth" << "";
    }

    void registrationEnforcesEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, missing);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QList<RequiredEntry> entries = loadRequiredEntries(c);
        // Only the entry whose name matches is required; an empty name ticks none.
        for (RequiredEntry &e : entries)
            e.required = e.entry == entry;
        saveRequiredEntries(c, entries);
        components::RegistrationStore store(c);
        components::RegistrationData d;
        // The apostrophe in the name checks that it passes through registration's validation
        // untouched.
        d.lastName = QStringLiteral("O'NEIL");
        d.firstName = QStringLiteral("ANA");
        d.sex = QStringLiteral("F");
        d.birthDate = QDate(1990, 1, 1);
        d.civilStatus = QStringLiteral("SINGLE");
        d.town = QStringLiteral("MALANDAY");
        d.telNo = QStringLiteral("0917");
        d.serviceId = QStringLiteral("01");
        d.doctorId = QStringLiteral("D001");
        // A default QDate is null, which counts as a missing birth date.
        if (missing == QLatin1String("birth")) d.birthDate = {};
        if (missing == QLatin1String("doctor")) d.doctorId.clear();
        if (missing == QLatin1String("civil")) d.civilStatus.clear();
        if (missing == QLatin1String("tel")) d.telNo.clear();
        if (missing == QLatin1String("address")) d.town.clear();
        // The store reads the required entries back from the database, so the check follows what
        // was just saved.
        QCOMPARE(store.validate(d, store.requiredEntries()), message);
    }

    // The claim form is complete once its required fields are filled in; the save keeps
    // apostrophes and writes its audit row.
    void claimFormRequirements()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // First outpatient by IDNum, so the row chosen is the same on every run.
        const QString idNum = c.openRecordset(QStringLiteral("SELECT TOP 1 IDNum FROM Patient_Data..tbOutPatient ORDER BY IDNum")).field(0).toString();
        // Before any save, four required fields are reported missing.
        QCOMPARE(components::claimFormMissingFields(c, idNum).size(), 4);
        // Two fields are left empty, yet only Pertinent Findings is reported afterwards, so the
        // other empty field is not a required one.
        components::ClaimForm4 form{QStringLiteral("PATIENT'S COUGH"), QStringLiteral("3 DAYS"), QString(), QString(), QStringLiteral("IMPROVED")};
        components::saveClaimForm(c, idNum, QStringLiteral("OPD"), form);
        QCOMPARE(components::claimFormMissingFields(c, idNum), QStringList{"Pertinent Findings"});
        form.pertinentFindings = QStringLiteral("CLEAR BREATH SOUNDS");
        components::saveClaimForm(c, idNum, QStringLiteral("OPD"), form);
        QVERIFY(components::claimFormMissingFields(c, idNum).isEmpty());
        QCOMPARE(components::loadClaimForm(c, idNum).chiefComplaint, QStringLiteral("PATIENT'S COUGH"));
        // Saving twice keeps a single claim-form row for the patient, while each save adds an
        // audit row.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDClaimForm4 WHERE IDNum = ?"), {idNum}), 1);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'CF4 entries saved'")), 2);
        // The entry component's own check must agree that the form is complete.
        components::ClaimFormEntry entry;
        entry.setActiveConnection(&c);
        entry.setIdNum(idNum);
        QVERIFY(entry.ValidateRequirements());
    }

    void killedSaveKeepsSettingsAndAuditTogether_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("mark-up") << "markup";
        QTest::newRow("required entries") << "required";
    }

    // Five rounds, each stopping a child station part-way through its saves on the same database.
    // After every round, what survived must be consistent.
    void killedSaveKeepsSettingsAndAuditTogether()
    {
        QFETCH(QString, mode);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        for (int round = 0; round < 5; ++round) {
            const QString killed = testsupport::killStationMidSave(mode, database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            auto c = database.openConnection();
            if (mode == QLatin1String("markup")) {
                // Because the child numbers its saves from the audit count, the stored stat rate
                // must equal the number of audit rows. A settings write without its audit row, or
                // an audit row without its settings write, breaks the match.
                const int saved = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Mark-up settings changed'"));
                if (saved > 0)
                    QCOMPARE(loadMarkupSettings(*c).statRate, QString::number(saved));
            } else {
                // With an odd number of audited saves every entry is ticked, with an even number
                // none are, and with no saves the demo's mix must remain.
                const int saved = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Required entries changed'"));
                const int ticked = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1"));
                const int all = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings"));
                if (saved > 0)
                    QCOMPARE(ticked, saved % 2 == 1 ? all : 0);
                else
                    QVERIFY(ticked != 0 && ticked != all);   // the demo's mix, untouched
            }
            // Also checks the audit trail as a whole, reporting the first problem found.
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
    }

    void severalStationsSaveAtOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("mark-up") << "markup";
        QTest::newRow("required entries") << "required";
    }

    void severalStationsSaveAtOnce()
    {
        QFETCH(QString, mode);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Four stations making six saves each must leave 24 audit rows, none lost when saves
        // overlap.
        constexpr int Stations = 4;
        constexpr int Saves = 6;
        const QString ran = testsupport::runStations(mode, database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        const QString action = mode == QLatin1String("markup") ? QStringLiteral("Mark-up settings changed")
                                                               : QStringLiteral("Required entries changed");
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = ?"), {action}),
                 Stations * Saves);
        if (mode == QLatin1String("markup")) {
            // Concurrent saves still leave exactly one settings row.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPD_settings")), 1);
        } else {
            // Never a mix: each save set every row at once.
            const int ticked = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1"));
            const int all = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDReqEntrySettings"));
            // Each save set every row together, so the final state is all ticked or none ticked.
            QVERIFY(ticked == 0 || ticked == all);
        }
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }
};

int main(int argc, char *argv[])
{
    // When the arguments start a child station, the process runs childSaves and exits with its
    // result before any QApplication or test object is made; otherwise the normal test run
    // follows.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    QApplication app(argc, argv);
    // The QApplication built above is needed for the settings windows that the tests create.
    TestModuleSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_module_settings.moc"
