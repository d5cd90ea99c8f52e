// The shared procedures: key filters on codes, typed and pasted text, text and age helpers, the
// server clock, the holiday check, doctor codes, HMO accounts and the user re-validation.

#include "components/Components.h"
#include "db/Connection.h"
#include "server/EmbeddedServer.h"
#include "shell/KeyFilterUi.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace shell;

namespace {

const int kNTildeSmall = 0xF1, kNTildeCapital = 0xD1;

// A log-on component that only counts re-validations.
class CountingLogon : public components::LogonUser {
public:
    // Counts every call, including those that throw, because the increment comes before the throw
    // check; the re-validation tests read it to tell whether ValidateUserID ran at all.
    int validations = 0;
    QString answer;          // what ValidateUserID returns
    // When set, ValidateUserID still counts the call and then throws a ComponentError, so a test
    // can check that RevalidateTransactionUser does not let the error escape.
    bool throwOnValidate = false;
    // The user of record before any re-validation; it stays NURSE unless a confirmed answer is
    // written back.
    QString code = QStringLiteral("NURSE");

    void setPasswordDeptCode(const QString &) override {}
    QString PasswordDeptCode() const override { return {}; }
    void showmain() override {}
    bool connected() const override { return true; }
    db::Connection *sqlconnection() const override { return nullptr; }
    QString EmployeeCode() const override { return code; }
    void setEmployeeCode(const QString &c) override { code = c; }
    QString EmployeeName() const override { return {}; }
    QString Password() const override { return {}; }
    QString ServerName() const override { return {}; }
    QString UserId() const override { return {}; }
    QString serverpassword() const override { return {}; }
    QString Database() const override { return {}; }
    // The second argument is ignored. The method counts the call, throws if asked, and otherwise
    // copies a non-empty answer into the caller's code and returns it, so an empty answer leaves
    // the caller's code as it was.
    QString ValidateUserID(QString &employeeCode, bool) override
    {
        ++validations;
        if (throwOnValidate)
            throw components::ComponentError(438, QStringLiteral("broken"));
        // Only a non-empty answer overwrites the code, which stands for a confirmed log-on; an
        // empty one stands for a cancelled prompt.
        if (!answer.isEmpty())
            employeeCode = answer;
        return answer;
    }
    bool CheckUserSettings() override { return false; }
    QImage logo() const override { return {}; }
};

// Builds a one-character string from a UTF-16 code, for the characters the tests send or expect
// that are written as numbers rather than as literals.
QString ch(int code) { return QString(QChar(char16_t(code))); }

} // namespace

class TestSharedProcedures : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before every test function, so each test starts from a station reset by
    // components::resetStation.
    void init() { components::resetStation(); }

    // ---- Key filters ----------------------------------------------------------------------
    void keyFilters_data()
    {
        // Each row names a filter, a key code fed to it and the code it must return; 0 means the
        // filter drops the key.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");

        QTest::newRow("name: a upper-cased") << "name" << int('a') << int('A');
        QTest::newRow("name: Z passes") << "name" << int('Z') << int('Z');
        QTest::newRow("name: small n tilde") << "name" << kNTildeSmall << kNTildeCapital;
        QTest::newRow("name: capital N tilde") << "name" << kNTildeCapital << kNTildeCapital;
        QTest::newRow("name: comma") << "name" << int(',') << int(',');
        QTest::newRow("name: hyphen") << "name" << int('-') << int('-');
        QTest::newRow("name: blank") << "name" << int(' ') << int(' ');
        // From these rows the name filter keeps letters, the n-tilde, comma, hyphen, blank and
        // editing keys, and returns 0 for a digit, apostrophe, period or other accented letter.
        QTest::newRow("name: digit dropped") << "name" << int('1') << 0;
        QTest::newRow("name: apostrophe dropped") << "name" << int('\'') << 0;
        QTest::newRow("name: period dropped") << "name" << int('.') << 0;
        QTest::newRow("name: e acute dropped") << "name" << 0xE9 << 0;
        QTest::newRow("name: backspace") << "name" << 8 << 8;
        QTest::newRow("name: enter") << "name" << 13 << 13;
        // Unlike the name filter, the upper filter keeps digits and apostrophes and only
        // upper-cases; 0 goes in and comes out unchanged.
        QTest::newRow("upper: 0 stays") << "upper" << 0 << 0;
        QTest::newRow("upper: b") << "upper" << int('b') << int('B');
        QTest::newRow("upper: digit") << "upper" << int('7') << int('7');
        QTest::newRow("upper: apostrophe kept") << "upper" << int('\'') << int('\'');
        QTest::newRow("upper: n tilde") << "upper" << kNTildeSmall << kNTildeCapital;
        // The letter set is checked after upper-casing, so q is accepted and returned as Q.
        QTest::newRow("letters: q") << "letters" << int('q') << int('Q');
        QTest::newRow("letters: period") << "letters" << int('.') << int('.');
        QTest::newRow("letters: small n tilde") << "letters" << kNTildeSmall << kNTildeCapital;
        QTest::newRow("letters: digit dropped") << "letters" << int('5') << 0;
        QTest::newRow("letters: blank dropped") << "letters" << int(' ') << 0;
        // Backspace, tab, enter and esc pass the set filter as control keys, while the ctrl-v row
        // expects 0.
        QTest::newRow("letters: backspace") << "letters" << 8 << 8;
        QTest::newRow("letters: tab") << "letters" << 9 << 9;
        QTest::newRow("letters: enter") << "letters" << 13 << 13;
        QTest::newRow("letters: esc") << "letters" << 27 << 27;
        QTest::newRow("letters: ctrl-v dropped") << "letters" << 22 << 0;
        // The digit set accepts only the ten digits, so a minus sign is dropped like any letter.
        QTest::newRow("digits: 0") << "digits" << int('0') << int('0');
        QTest::newRow("digits: letter dropped") << "digits" << int('a') << 0;
        QTest::newRow("digits: minus dropped") << "digits" << int('-') << 0;
    }

    // Dispatches on the filter column; every name other than name, upper or letters falls to the
    // digit set, so the digits rows need no branch of their own.
    void keyFilters()
    {
        QFETCH(QString, filter);
        QFETCH(int, key);
        QFETCH(int, expected);
        int got = -1;
        if (filter == QLatin1String("name"))
            got = FilterNameKey(key);
        else if (filter == QLatin1String("upper"))
            got = UpperKey(key);
        else if (filter == QLatin1String("letters"))
            got = FilterKeyToSet(key, LetterSet());
        else
            got = FilterKeyToSet(key, DigitSet());
        QCOMPARE(got, expected);
    }

    void sets()
    {
        // The letter set is A to Z, then the capital n-tilde, then the period, in that order; the
        // trailing period is why the "letters: period" row keeps its key.
        QCOMPARE(LetterSet(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + ch(kNTildeCapital) + QStringLiteral("."));
        // The digits run 1 through 9 and then 0.
        QCOMPARE(DigitSet(), QStringLiteral("1234567890"));
    }

    void typedAndPastedText()
    {
        QLineEdit name;
        installNameFilter(&name);
        name.show();
        QTest::keyClicks(&name, QStringLiteral("de la cru"));
        // The n-tilde goes in as a key event with Qt::Key_unknown as its key and the character
        // only as its text, so the filter has to act on the event's text.
        QTest::sendKeyEvent(QTest::Click, &name, Qt::Key_unknown, ch(kNTildeSmall), Qt::NoModifier);
        QTest::keyClicks(&name, QStringLiteral("a 3'"));
        // Trace: "de la cru" upper-cases to "DE LA CRU", the small n-tilde becomes the capital,
        // and from "a 3'" only A and the blank survive.
        QCOMPARE(name.text(), QStringLiteral("DE LA CRU") + ch(kNTildeCapital) + QStringLiteral("A "));

        // Pasted text goes through the same filter, and the cursor stays after what was pasted.
        name.clear();
        // Inserted text goes through the filter as pasted text would: "o'brien, 2nd" loses the
        // apostrophe and the 2 and comes out as "OBRIEN, ND".
        name.insert(QStringLiteral("o'brien, 2nd"));
        QCOMPARE(name.text(), QStringLiteral("OBRIEN, ND"));
        name.setCursorPosition(0);
        // Of "x1" inserted at position 0 only X survives, so the cursor ends at 1, after the one
        // kept character, not at 2 for the two inserted.
        name.insert(QStringLiteral("x1"));
        QCOMPARE(name.text(), QStringLiteral("XOBRIEN, ND"));
        QCOMPARE(name.cursorPosition(), 1);

        QLineEdit digits;
        installSetFilter(&digits, DigitSet());
        // Against the digit set, "12a-3 4" loses the letter, the minus and the blank, leaving
        // "1234".
        digits.insert(QStringLiteral("12a-3 4"));
        QCOMPARE(digits.text(), QStringLiteral("1234"));

        QLineEdit upper;
        installUpperFilter(&upper);
        // The upper filter keeps the apostrophe that the name filter would drop.
        QTest::keyClicks(&upper, QStringLiteral("abc'd"));
        QCOMPARE(upper.text(), QStringLiteral("ABC'D"));
    }

    // Each row holds the text the program sets, the keys typed after it and the final text; the
    // set text may hold characters the filter refuses when they are typed.
    void textTheProgramSetsIsLeftAsSet_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // O'NEIL keeps its apostrophe, and of the typed "a1'" only A is added.
        QTest::newRow("name") << "name" << "O'NEIL" << "a1'" << "O'NEILA";
        QTest::newRow("name with digits") << "name" << "ROOM 12" << "b" << "ROOM 12B";
        // "12-34" keeps its hyphen, and of the typed "5x" only 5 is added.
        QTest::newRow("digits") << "digits" << "12-34" << "5x" << "12-345";
        // setText leaves "abc" in lower case; only the typed d is upper-cased.
        QTest::newRow("upper") << "upper" << "abc" << "d" << "abcD";
    }

    void textTheProgramSetsIsLeftAsSet()
    {
        QFETCH(QString, filter);
        QFETCH(QString, set);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QLineEdit box;
        if (filter == QLatin1String("name"))
            installNameFilter(&box);
        else if (filter == QLatin1String("digits"))
            installSetFilter(&box, DigitSet());
        else
            installUpperFilter(&box);
        box.show();
        box.setText(set);
        // Checked before any typing, so a filter that rewrote program-set text would fail here
        // rather than later.
        QCOMPARE(box.text(), set);
        // Moves the cursor to the end without selecting, so the typed keys are appended rather
        // than replacing the text.
        box.end(false);
        QTest::keyClicks(&box, typed);
        QCOMPARE(box.text(), expected);
        // The cursor ends after the whole text, for example at 7 for "O'NEILA".
        QCOMPARE(box.cursorPosition(), int(expected.size()));
    }

    void keyEventsOnOtherWidgets()
    {
        QPlainTextEdit notes;
        // installKeyFilter takes the key function itself, so the FilterNameKey used above also
        // works on a QPlainTextEdit, not only on a QLineEdit.
        installKeyFilter(&notes, FilterNameKey);
        notes.show();
        QTest::keyClicks(&notes, QStringLiteral("ab1-"));
        // Trace: "ab1-" is upper-cased, loses the digit and keeps the hyphen, giving "AB-".
        QCOMPARE(notes.toPlainText(), QStringLiteral("AB-"));
        // Editing keys still work.
        QTest::keyClick(&notes, Qt::Key_Backspace);
        // The hyphen is removed because code 8 passes the name filter, as in the backspace row
        // above.
        QCOMPARE(notes.toPlainText(), QStringLiteral("AB"));
    }

    // ---- Text and age ---------------------------------------------------------------------
    void textHelpers()
    {
        // Only the outer blanks are trimmed; the inner blank of "ab c" counts, so the length is 4.
        QCOMPARE(TrimmedLength(QStringLiteral("  ab c  ")), 4);
        QCOMPARE(TrimmedLength(QString()), 0);
        // IsBlank holds both for text of blanks only and for a null string.
        QVERIFY(IsBlank(QStringLiteral("   ")));
        QVERIFY(IsBlank(QString()));
        QVERIFY(!IsBlank(QStringLiteral(" x ")));
    }

    void ageInYears_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("expected");
        // A fixed today, passed to AgeInYears, keeps every row independent of the clock.
        const QDate today(2026, 6, 15);
        QTest::newRow("birthday today") << "06/15/1990" << today << 36;
        // A birthday not yet reached this year takes one year off: 2026 minus 1990 is 36, less one
        // gives 35.
        QTest::newRow("birthday tomorrow") << "06/16/1990" << today << 35;
        QTest::newRow("birthday yesterday") << "06/14/1990" << today << 36;
        QTest::newRow("next month") << "07/01/1990" << today << 35;
        QTest::newRow("iso text") << "1990-06-15" << today << 36;
        QTest::newRow("with a time") << "06/15/1990 10:30:00 AM" << today << 36;
        // A birth date of today or later gives 0, never a negative age.
        QTest::newRow("born today") << "06/15/2026" << today << 0;
        QTest::newRow("born tomorrow") << "06/16/2026" << today << 0;
        // Unparsable, empty or impossible dates give 0 rather than an error.
        QTest::newRow("not a date") << "someday" << today << 0;
        QTest::newRow("empty") << "" << today << 0;
        QTest::newRow("impossible date") << "02/30/1990" << today << 0;
        // A February 29 birthday counts as reached on March 1 in a non-leap year: on February 28,
        // 2026 the age is 25, and on March 1 it is 26.
        QTest::newRow("leap-day birthday, not leap year") << "02/29/2000" << QDate(2026, 2, 28) << 25;
        QTest::newRow("leap-day birthday, March 1st") << "02/29/2000" << QDate(2026, 3, 1) << 26;
        // The forms the station shows and stores.
        const QDate dec(2026, 12, 13);
        // The same birth date in several text forms must give the same age, 26 on December 13,
        // 2026.
        QTest::newRow("month name, comma") << "Dec 13, 2000" << dec << 26;
        QTest::newRow("month name, day to come") << "Dec 14, 2000" << dec << 25;
        QTest::newRow("full month name") << "December 13, 2000" << dec << 26;
        QTest::newRow("server style 100") << "Dec 13 2000 12:00AM" << dec << 26;
        QTest::newRow("day first") << "13-Dec-2000" << dec << 26;
        // A two-digit year is taken in the 2000s unless that would be after today: 00 gives 2000
        // and age 26, 75 gives 1975 and 51, 30 gives 1930 and 96, and 26 gives 2026 and 0.
        QTest::newRow("two-digit year, 2000s") << "12/13/00" << dec << 26;
        QTest::newRow("two-digit year, 1900s") << "12/13/75" << dec << 51;
        QTest::newRow("two-digit year never in the future") << "12/13/30" << dec << 96;
        QTest::newRow("two-digit year of this year") << "01/02/26" << dec << 0;
        QTest::newRow("list date with its time") << "12/13/2000 12:59AM" << dec << 26;
        // A misspelled month or February 30 gives 0, like any other text that is not a date.
        QTest::newRow("no such month") << "Dex 13, 2000" << dec << 0;
        QTest::newRow("no such day") << "Feb 30, 2000" << dec << 0;
    }

    void ageInYears()
    {
        QFETCH(QString, birth);
        QFETCH(QDate, today);
        QFETCH(int, expected);
        QCOMPARE(AgeInYears(birth, today), expected);
    }

    // ---- Database procedures --------------------------------------------------------------
    void serverNowReadsTheServerClock()
    {
        // TestDatabase sets the server clock to this moment; ServerNow must return it exactly, to
        // the second.
        const QDateTime moment(QDate(2026, 4, 2), QTime(17, 0, 1));
        testsupport::TestDatabase database(testsupport::TestDatabase::Empty, moment);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QCOMPARE(ServerNow(database.connection()), moment);
    }

    void holidayFlagAnswersToday()
    {
        // The server clock starts on December 24, the day before the stored holiday.
        testsupport::TestDatabase database(testsupport::TestDatabase::Empty, QDateTime(QDate(2026, 12, 24), QTime(9, 0)));
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // The holiday is stored with the year 2000 and isFixed 1.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayName, HolidayGreeting, HolidayDate, isFixed) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("CHRISTMAS DAY"), QStringLiteral("MERRY CHRISTMAS"),
                               QDateTime(QDate(2000, 12, 25), QTime(0, 0)), 1}).isEmpty());
        core::HospitalSettings context;
        // December 24 is no holiday, and the name in the context stays empty.
        QVERIFY(!IsHolidayToday(database.connection(), context));
        QVERIFY(context.HolidayName.isEmpty());

        // setClock moves the server clock on the same database, so one context object is checked
        // across several days.
        database.setClock(QDateTime(QDate(2026, 12, 25), QTime(9, 0)));
        // The row dated 2000 matches in 2026, so a fixed holiday is compared without its year; the
        // name and greeting are copied into the context.
        QVERIFY(IsHolidayToday(database.connection(), context));
        QCOMPARE(context.HolidayName, QStringLiteral("CHRISTMAS DAY"));
        QCOMPARE(context.HolidayGreeting, QStringLiteral("MERRY CHRISTMAS"));

        // The next day has no holiday: the flag set earlier in the run clears with its texts.
        database.setClock(QDateTime(QDate(2026, 12, 26), QTime(9, 0)));
        QVERIFY(!IsHolidayToday(database.connection(), context));
        QVERIFY(!context.IsHolidayToday);
        QVERIFY(context.HolidayName.isEmpty());
        QVERIFY(context.HolidayGreeting.isEmpty());

        // A year on, the fixed holiday is back.
        database.setClock(QDateTime(QDate(2027, 12, 25), QTime(0, 0, 1)));
        // One second past midnight already counts as the holiday.
        QVERIFY(IsHolidayToday(database.connection(), context));
        QCOMPARE(context.HolidayName, QStringLiteral("CHRISTMAS DAY"));
    }

    void doctorCodes()
    {
        testsupport::TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbCoDoctor (DoctorID, LastName) VALUES (?, ?)"),
                              {QStringLiteral("D001"), QStringLiteral("REYES")}).isEmpty());
        QVERIFY(IsDoctorCode(database.connection(), QStringLiteral("D001")));
        QVERIFY(IsDoctorCode(database.connection(), QStringLiteral("d001")));   // the server's collation
        QVERIFY(!IsDoctorCode(database.connection(), QStringLiteral("D002")));
        // A quote is a value like any other.
        QVERIFY(!IsDoctorCode(database.connection(), QStringLiteral("x' or '1'='1")));
    }

    void hmoAccounts()
    {
        testsupport::TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Two active accounts that differ in rate class: H100 has class H and C200 has class C,
        // and only H100 is expected to count as an HMO account.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbCoCompany (AccountNum, Company, RateClass, Status) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("H100"), QStringLiteral("HEALTHCARE INC"), QStringLiteral("H"), QStringLiteral("A")}).isEmpty());
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbCoCompany (AccountNum, Company, RateClass, Status) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("C200"), QStringLiteral("PLAIN CORP"), QStringLiteral("C"), QStringLiteral("A")}).isEmpty());
        // ScriptedMessages records each message shown while it is alive, so the count proves
        // whether a message appeared.
        testsupport::ScriptedMessages messages;
        QVERIFY(CheckHMOAccount(database.connection(), QStringLiteral("H100")));
        QVERIFY(!CheckHMOAccount(database.connection(), QStringLiteral("C200")));
        // An empty account answers false without showing a message.
        QVERIFY(!CheckHMOAccount(database.connection(), QString()));
        QCOMPARE(messages.count(), 0);

        // A failing procedure is reported as an application error and answers false.
        database.server().exec(QStringLiteral("DROP TABLE tbCoCompany"));
        QVERIFY(!CheckHMOAccount(database.connection(), QStringLiteral("H100")));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Application Error"));
        QCOMPARE(messages.last().icon, core::MsgIcon::Warning);
        // The message text ends with a line naming the module and the procedure where the error
        // arose.
        QVERIFY(messages.last().text.endsWith(QStringLiteral("\nin prjClinora.mod_RegOPDFunc.CheckHMOAccount at line 1")));
    }

    // ---- The one error path ----------------------------------------------------------------
    // The clerk reads a sentence; the statement and the server's text are only details.
    void errorsShowASentenceWithTheStatementAsDetails()
    {
        testsupport::TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        testsupport::ScriptedMessages messages;
        // NoSuchColumn makes the server reject the statement; D1 travels as a parameter, not as
        // part of the text.
        const QString statement = QStringLiteral("SELECT NoSuchColumn FROM Build_File..tbCoDoctor WHERE DoctorID = ?");
        try {
            database.connection().openRecordset(statement, {QStringLiteral("D1")});
            // Reached only if openRecordset returns instead of throwing db::DbError.
            QFAIL("the statement ran");
        } catch (const db::DbError &e) {
            // showError is given the clerk's sentence and the caught error; the checks below
            // expect the sentence alone as text, the statement and server text in the details, and
            // a Critical icon.
            core::showError(QStringLiteral("Unable to read the doctor."), e);
        }
        QCOMPARE(messages.count(), 1);
        const testsupport::RecordedMessage &shown = messages.last();
        QCOMPARE(shown.text, QStringLiteral("Unable to read the doctor."));
        QCOMPARE(shown.icon, core::MsgIcon::Critical);
        QVERIFY(!shown.text.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));
        QVERIFY2(shown.details.contains(statement), qPrintable(shown.details));
        QVERIFY2(shown.details.contains(QStringLiteral("NoSuchColumn")), qPrintable(shown.details));
    }

    // ---- Re-validation --------------------------------------------------------------------
    void revalidationOffCallsNothing()
    {
        auto logon = std::make_shared<CountingLogon>();
        logon->answer = QStringLiteral("ADMIN");
        // With re-validation off, ValidateUserID is never called and the code stays NURSE.
        RevalidateTransactionUser(false, logon.get());
        QCOMPARE(logon->validations, 0);
        QCOMPARE(logon->code, QStringLiteral("NURSE"));
    }

    void revalidationKeepsTheConfirmedUser()
    {
        auto logon = std::make_shared<CountingLogon>();

        logon->answer = QStringLiteral("ADMIN");
        // A confirmed answer is kept: one call, and the code becomes ADMIN.
        RevalidateTransactionUser(true, logon.get());
        QCOMPARE(logon->validations, 1);
        QCOMPARE(logon->code, QStringLiteral("ADMIN"));

        // A cancelled prompt answers nothing: the user of record stays.
        logon->answer.clear();
        RevalidateTransactionUser(true, logon.get());
        QCOMPARE(logon->validations, 2);
        QCOMPARE(logon->code, QStringLiteral("ADMIN"));

        // Errors are ignored.
        logon->throwOnValidate = true;
        // The thrown ComponentError does not escape; the count still reaches 3, and the code stays
        // ADMIN.
        RevalidateTransactionUser(true, logon.get());
        QCOMPARE(logon->validations, 3);
        QCOMPARE(logon->code, QStringLiteral("ADMIN"));
    }
};

// QTEST_MAIN supplies main and the application object the widget tests need, then runs each
// private slot as a test.
QTEST_MAIN(TestSharedProcedures)
#include "tst_shared_procedures.moc"
