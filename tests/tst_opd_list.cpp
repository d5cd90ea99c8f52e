// The out-patient list: its filters against a fixture, the row colours, the panel's rules (the
// two-day edit rule on the server clock, the account and late-charges tests, the discharge
// checks), the rights that switch the panel, and the window driven as a user would.

#include "tst_opd_list_fixture.h"

#include "components/Components.h"
#include "components/FinderComponent.h"
#include "components/PhotoComponent.h"
#include "components/RegistrationComponent.h"
#include "outpatients/OpdCommands.h"
#include "outpatients/OutPatientListQuery.h"
#include "outpatients/frmSearchOPD.h"
#include "shell/Startup.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "users/clsUserSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace outpatients;
using opdtest::Fixture;

namespace {

// Keeps only the admission-number cell of each row, in row order, so a test can compare both which
// visits came back and their order.
QStringList idsOf(const QList<QStringList> &rows)
{
    QStringList ids;
    for (const QStringList &r : rows)
        ids << r.value(ColAdmissionNumber);
    return ids;
}

// Goes the same way the list does: filters to statement, statement run on the connection, result
// read into rows, then reduced to admission numbers.
QStringList load(db::Connection &c, const ListFilters &f)
{
    return idsOf(listRows(runListStatement(c, buildListStatement(f))));
}

// A registration component that records how the list drives it.
class RecordingRegistration : public components::Registration {
public:
    // Counters of how often the list called each override; the tests read them to see whether a
    // command reached the component.
    int inits = 0, edits = 0, registrations = 0;
    bool registered = false;
    QString writeHosp, writeAdm;
    void Init() override { ++inits; }
    void NewRegistration() override { ++edits; }
    QString lastName = QStringLiteral("DOE");
    void GetPatientAndRegister() override { ++registrations; }
    bool AlreadyRegistered() const override { return registered; }
    // Hands back writeHosp, writeAdm and lastName only while registered is true; otherwise an
    // empty visit, which the list must leave alone.
    components::RegisteredVisit LastRegistered() const override
    {
        return registered ? components::RegisteredVisit{writeHosp, writeAdm, lastName} : components::RegisteredVisit{};
    }
    // Read back the base class's hospNum_ and admissionNumber_, which the edit test expects to
    // hold the numbers of the visit being edited.
    QString hosp() const { return hospNum_; }
    QString adm() const { return admissionNumber_; }
};

// The menu id of a user-settings property.
QString menuIdOf(const QString &property)
{
    // Tries menu ids 1 to 399 and returns the first whose property name matches; an empty string
    // means no id carries it, which rightsSwitchThePanel reports.
    for (int id = 1; id < 400; ++id)
        if (users::clsUserSetting::propertyOf(QString::number(id)) == property)
            return QString::number(id);
    return QString();
}

} // namespace

// QtTest runs each private slot as a test function; a slot named X_data fills the table that X
// then reads row by row with QFETCH.
class TestOpdList : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() before every test function; tests install components into
    // components::installed(), so the station is reset each time.
    void init() { components::resetStation(); }

    // ---- The statement and its filters ----

    void filters_data();
    void filters();
    void typedTextIsLiteral_data();
    void typedTextIsLiteral();
    void cardNumberClearsTheBox();
    void cardNumberIsDigitsOnly_data();
    void cardNumberIsDigitsOnly();
    void cardNumberTypedInTheBox_data();
    void cardNumberTypedInTheBox();
    void nameSetByTheProgramStaysAsStored();
    void rowsReadAsTheListShowsThem();
    void capsAtFiveHundredNewestFirst();

    // ---- Colours and sorting ----
    void rowColour_data();
    void rowColour();
    void colouringSwitch_data();
    void colouringSwitch();
    void headerSortsByTheDateForTheSecondColumn();
    void datesSortByTheirValue_data();
    void datesSortByTheirValue();
    void searchAfterAHeaderClickSortsByAdmissionNumber();

    // ---- Panel rules ----
    void twoDayRule_data();
    void twoDayRule();
    void editRegistrationOnTheServerClock_data();
    void editRegistrationOnTheServerClock();
    void accountTest_data();
    void accountTest();
    void lateCharges_data();
    void lateCharges();
    void transactionsMessages_data();
    void transactionsMessages();
    void dischargeChecks_data();
    void dischargeChecks();

    // ---- Window ----
    void rightsSwitchThePanel_data();
    void rightsSwitchThePanel();
    void typeNamePressEnterReadRows();
    void newRegistrationWritesNumbersBack();
    void newRegistrationRefusedWhileChargeWindowOpen();
    void dischargedBoxClearsTheList();
    void closeEndsTheMdiChild();
    void panelShowsThePhoto();
    void listFitsItsWindow_data();
    void listFitsItsWindow();
    void columnWidthsTheUserGaveAreKept();
    void screenshotOnDemo();
};

void TestOpdList::filters_data()
{
    QTest::addColumn<ListFilters>("f");
    QTest::addColumn<QStringList>("expected");
    // Each group of rows starts from a default ListFilters; rows inside a group change one field
    // of the previous row's filters, so the fields set before still apply.
    auto F = [] { return ListFilters(); };

    QTest::newRow("no filter: open, unrevoked, non-ER, newest first") << F() << QStringList{"V005", "V004", "V002", "V001", "V003"};
    ListFilters f = F();
    f.lastName = QStringLiteral("SAN");
    QTest::newRow("last-name prefix") << f << QStringList{"V002", "V001"};
    f.lastName = QStringLiteral("san");
    QTest::newRow("last-name prefix, any case") << f << QStringList{"V002", "V001"};
    f.lastName = QStringLiteral("SANTOS   ");
    QTest::newRow("trailing blanks trimmed") << f << QStringList{"V001"};
    f = F();
    f.hospNum = QStringLiteral("H002");
    QTest::newRow("hospital number") << f << QStringList{"V002"};
    f = F();
    f.admissionNumber = QStringLiteral("V004");
    QTest::newRow("admission number") << f << QStringList{"V004"};
    f = F();
    f.zipCode = QStringLiteral("1000");
    // The zip code filter keeps visits whose patient has that zip and also those with none, so
    // V003 stays in.
    QTest::newRow("locale lists its zip and patients without one") << f << QStringList{"V004", "V001", "V003"};
    f = F();
    f.serviceId = QStringLiteral("S3");
    // Only serviceId changes here; the second row still matches because any of a visit's service
    // ids may carry the value.
    QTest::newRow("service matched on the third service id") << f << QStringList{"V003"};
    f.serviceId = QStringLiteral("S2");
    QTest::newRow("service on the first id") << f << QStringList{"V002"};
    f = F();
    f.discharged = true;
    f.regDate = QStringLiteral("03/09/2026");
    // V006 was registered at 23:59:59 on 03/09, so the date condition must reach the day's last
    // instant.
    QTest::newRow("discharged, registered that day (to its last instant)") << f << QStringList{"V006"};
    f.regDate = QStringLiteral("03/10/2026");
    QTest::newRow("discharged, a day with none") << f << QStringList{};
    f.regDate = QString();
    QTest::newRow("discharged, no date: every discharged visit") << f << QStringList{"V006", "V007"};
    f.regDate = QStringLiteral("not a date");
    // Text that reads as no date adds every discharged visit to the open list, giving all seven
    // visits rather than none.
    QTest::newRow("discharged, text that is no date adds nothing") << f << QStringList{"V005", "V004", "V002", "V001", "V006", "V007", "V003"};
    f = F();
    f.revoked = true;
    QTest::newRow("revoked registrations") << f << QStringList{"V008"};
    f.discharged = true;
    // With both boxes checked the revoked search wins; the discharged flag changes nothing.
    QTest::newRow("both boxes: the revoked search") << f << QStringList{"V008"};
    f = F();
    f.revoked = true;
    f.lastName = QStringLiteral("GARCIA");
    QTest::newRow("revoked, by a name without one") << f << QStringList{};
}

void TestOpdList::filters()
{
    QFETCH(ListFilters, f);
    QFETCH(QStringList, expected);
    // Each row builds its own fixture with the standard data, so no row sees another row's
    // changes.
    Fixture fx;
    fx.standard();
    QCOMPARE(load(fx.c(), f), expected);
}

void TestOpdList::typedTextIsLiteral_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("apostrophe") << "last" << "O'BR" << QStringList{"V004"};
    QTest::newRow("percent finds itself") << "last" << "100%" << QStringList{"V005"};
    QTest::newRow("percent alone is no wildcard") << "last" << "%" << QStringList{};
    QTest::newRow("underscore is no wildcard") << "last" << "S_NTOS" << QStringList{};
    QTest::newRow("bracket") << "last" << "[S]ANTOS" << QStringList{};
    QTest::newRow("comment dashes") << "last" << "SANTOS' --" << QStringList{};
    // 5000 characters, far longer than any stored name, must simply match nothing.
    QTest::newRow("very long") << "last" << QString(5000, QLatin1Char('A')) << QStringList{};
    QTest::newRow("hospital number with quote") << "hosp" << "H001' OR '1'='1" << QStringList{};
    QTest::newRow("admission number with percent") << "adm" << "V00%" << QStringList{};
    QTest::newRow("admission number very long") << "adm" << QString(10000, QLatin1Char('9')) << QStringList{};
}

void TestOpdList::typedTextIsLiteral()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    Fixture fx;
    fx.standard();
    ListFilters f;
    (box == QLatin1String("last") ? f.lastName : box == QLatin1String("hosp") ? f.hospNum : f.admissionNumber) = text;
    const ListStatement st = buildListStatement(f);
    // The first 20 typed characters must not show in the statement text, so typed values reach the
    // server apart from the SQL; "%" alone is exempt because it can occur in the SQL itself.
    QVERIFY2(!st.sql.contains(text.left(20)) || text.left(20) == QLatin1String("%"), "a typed value is in the statement text");
    QCOMPARE(load(fx.c(), f), expected);
    // Only that the revoked search with the same text runs without throwing is checked, not what
    // it finds.
    f.revoked = true;   // the revoked search takes the same boxes
    QVERIFY_THROWS_NO_EXCEPTION(load(fx.c(), f));
}

void TestOpdList::cardNumberClearsTheBox()
{
    Fixture fx;
    fx.standard();
    ListFilters f;
    // Blanks around the digits are trimmed before the card-number test, so " 12345 " still counts
    // as a card number and finds V002.
    f.lastName = QStringLiteral(" 12345 ");
    const ListStatement st = buildListStatement(f);
    QVERIFY(st.cardNumberSearch);
    QCOMPARE(load(fx.c(), f), QStringList{"V002"});
    f.lastName = QStringLiteral("SANTOS");
    QVERIFY(!buildListStatement(f).cardNumberSearch);
}

void TestOpdList::cardNumberIsDigitsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("card");
    QTest::newRow("digits") << "12345" << true;
    QTest::newRow("digits with blanks around") << " 12345 " << true;
    QTest::newRow("leading zeros") << "000123" << true;
    QTest::newRow("INF") << "INF" << false;
    QTest::newRow("NAN") << "NAN" << false;
    QTest::newRow("INFINITY") << "INFINITY" << false;
    QTest::newRow("exponent") << "1E5" << false;
    QTest::newRow("sign") << "-12" << false;
    QTest::newRow("plus") << "+12" << false;
    QTest::newRow("decimal point") << "12.5" << false;
    QTest::newRow("thousands") << "1,234" << false;
    QTest::newRow("blank inside") << "12 34" << false;
    QTest::newRow("other script digits") << QString::fromUtf8("\u0661\u0662") << false;
    QTest::newRow("empty") << "" << false;
}

void TestOpdList::cardNumberIsDigitsOnly()
{
    QFETCH(QString, text);
    QFETCH(bool, card);
    // isNumericEntry accepts ASCII digits only, with surrounding blanks allowed, so INF,
    // exponents, signs, points, separators and other scripts' digits are all refused; the
    // statement marks a card search exactly when the entry passes and is not empty.
    QCOMPARE(isNumericEntry(text), card);
    ListFilters f;
    f.lastName = text;
    QCOMPARE(buildListStatement(f).cardNumberSearch, card && !text.isEmpty());
}

// allowed is the hospital's card-search flag, inBox the box text after typing, found the admission
// numbers after Enter, and afterSearch the box text after the search: a card search leaves the box
// empty.
void TestOpdList::cardNumberTypedInTheBox_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("inBox");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("afterSearch");
    QTest::newRow("card search allowed") << true << "12345" << "12345" << QStringList{"V002"} << "";
    QTest::newRow("card search not allowed: digits dropped") << false << "12345" << "" << QStringList{"V005", "V004", "V002", "V001", "V003"} << "";
    QTest::newRow("a word is a name, not a card") << true << "inf" << "INF" << QStringList{} << "INF";
    QTest::newRow("names still typed") << true << "sanc" << "SANC" << QStringList{"V002"} << "SANC";
}

void TestOpdList::cardNumberTypedInTheBox()
{
    QFETCH(bool, allowed);
    QFETCH(QString, typed);
    QFETCH(QString, inBox);
    QFETCH(QStringList, found);
    QFETCH(QString, afterSearch);
    Fixture fx;
    fx.standard();
    // The flag is written to the hospital table and read back into the shared hospital settings,
    // because the window reads the settings, not the table; the QCOMPARE proves the reload took.
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET isAllowOPDSearchCardNumber = ?"), {allowed ? 1 : 0});
    shell::LoadHospitalFlags(fx.c(), core::hospitalSettings());
    QCOMPARE(core::hospitalSettings().isAllowOPDSearchCardNumber, allowed);
    testsupport::ScriptedMessages messages;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    w.show();
    QLineEdit *name = w.findChild<QLineEdit *>(QStringLiteral("txtSearch(0)"));
    name->setFocus();
    // Typed text goes through the box's key filter: letters are uppercased, and with card search
    // off the digits are dropped, which leaves an empty box and the full list.
    QTest::keyClicks(name, typed);
    QCOMPARE(name->text(), inBox);
    QTest::keyClick(name, Qt::Key_Return);
    QStringList ids;
    for (int r = 0; r < w.model().rowCount(); ++r)
        ids << w.model().cell(r, ColAdmissionNumber);
    QCOMPARE(ids, found);
    QCOMPARE(name->text(), afterSearch);
    // No message box may appear on any of these paths.
    QCOMPARE(messages.count(), 0);
}

// A name with an apostrophe, set by the program from the registration component, must stay as
// stored even though the key filter would drop a typed quote.
void TestOpdList::nameSetByTheProgramStaysAsStored()
{
    Fixture fx;
    fx.standard();
    auto reg = std::make_shared<RecordingRegistration>();
    reg->registered = true;
    reg->writeHosp = QStringLiteral("H004");
    reg->writeAdm = QStringLiteral("V004");
    reg->lastName = QStringLiteral("O'BRIEN");
    components::installed().RegistrationComponent = reg;
    testsupport::ScriptedMessages messages;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("C"));
    w.Form_Load();
    w.show();
    w.NewRegistration();
    QLineEdit *name = w.findChild<QLineEdit *>(QStringLiteral("txtSearch(0)"));
    QCOMPARE(name->text(), QStringLiteral("O'BRIEN"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    QCOMPARE(w.model().rowCount(), 1);
    QCOMPARE(w.model().cell(0, ColAdmissionNumber), QStringLiteral("V004"));
    // What the user types next still passes the filter, and the stored name stays.
    name->end(false);
    // The quote and the digit are dropped and x is uppercased, so only "X" is added: "O'BRIEN" +
    // "X" = "O'BRIENX".
    QTest::keyClicks(name, QStringLiteral("'x1"));
    QCOMPARE(name->text(), QStringLiteral("O'BRIENX"));
    QCOMPARE(messages.count(), 0);
}

void TestOpdList::rowsReadAsTheListShowsThem()
{
    Fixture fx;
    fx.standard();
    // Only V002 gets a billing date, so H001's row shows an empty billing cell and H002's shows
    // the date alone, without a time.
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET BillingDate = ? WHERE IDNum = 'V002'"), {QDateTime(QDate(2026, 3, 10), QTime(0, 0))});
    ListFilters f;
    f.hospNum = QStringLiteral("H001");
    const QList<QStringList> rows = listRows(runListStatement(fx.c(), buildListStatement(f)));
    QCOMPARE(rows.size(), 1);
    const QStringList &r = rows.first();
    // Every row carries ColumnCount cells, one per column of the list, whether shown or not.
    QCOMPARE(r.size(), int(ColumnCount));
    QCOMPARE(r[ColHospNum], QStringLiteral("H001"));
    // The name keeps two blanks before its last part even when that part is empty, as H002's
    // "SANCHEZ, PEDRO  " shows.
    QCOMPARE(r[ColPatientName], QStringLiteral("SANTOS, MARIA  LOPEZ"));
    QCOMPARE(r[ColAdmDate], QStringLiteral("03/10/2026  9:00AM"));   // the server's style 100 pads the hour
    QCOMPARE(r[ColBillingDate], QString());
    QCOMPARE(r[ColFileNum], QStringLiteral("F-H001"));
    QCOMPARE(r[ColService], QStringLiteral("MEDICINE"));
    // Complete vital signs read as "1" and incomplete as "0", the text rowColor tests.
    QCOMPARE(r[ColCompleteVitalSigns], QStringLiteral("1"));
    QCOMPARE(r[ColRegisteredBy], QStringLiteral("CRUZ, ANA B"));

    f.hospNum = QStringLiteral("H002");
    const QList<QStringList> billed = listRows(runListStatement(fx.c(), buildListStatement(f)));
    QCOMPARE(billed.first()[ColBillingDate], QStringLiteral("03/10/2026"));
    QCOMPARE(billed.first()[ColCompleteVitalSigns], QStringLiteral("0"));
    QCOMPARE(billed.first()[ColPatientName], QStringLiteral("SANCHEZ, PEDRO  "));
}

void TestOpdList::capsAtFiveHundredNewestFirst()
{
    Fixture fx;
    fx.standard();
    fx.c().beginTrans();
    // arg(i, 4, 10, '0') pads to four digits, so i = 25 gives "X0025"; each visit is one minute
    // after the one before, from 2026-01-01 00:00.
    for (int i = 0; i < 520; ++i)
        fx.visit({QStringLiteral("X%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("H006"),
                  QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 60)});
    fx.c().commitTrans();
    const QStringList ids = load(fx.c(), ListFilters());
    // 520 new visits plus the standard open ones are more than the list takes, so exactly 500 come
    // back.
    QCOMPARE(ids.size(), 500);
    QCOMPARE(ids.first(), QStringLiteral("V005"));
    QCOMPARE(ids.last(), QStringLiteral("X0025"));   // the oldest 20 fall off
}

void TestOpdList::rowColour_data()
{
    // Only the exact text "0" turns a row orange (255, 128, 0); empty text or "0" with a blank
    // stays black.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("incomplete") << "0" << QColor(255, 128, 0);
    QTest::newRow("complete") << "1" << QColor(Qt::black);
    QTest::newRow("empty is not 0") << "" << QColor(Qt::black);
    QTest::newRow("0 with blank is not 0") << "0 " << QColor(Qt::black);
}

void TestOpdList::rowColour()
{
    QFETCH(QString, value);
    QFETCH(QColor, colour);
    QCOMPARE(rowColor(value), colour);
}

void TestOpdList::colouringSwitch_data()
{
    QTest::addColumn<bool>("sw");
    QTest::addColumn<bool>("discharged");
    QTest::addColumn<bool>("revoked");
    // Rows are coloured only with the switch on and not both boxes checked; either box alone keeps
    // the colours.
    QTest::addColumn<bool>("colours");
    QTest::newRow("switch off") << false << false << false << false;
    QTest::newRow("switch on") << true << false << false << true;
    QTest::newRow("discharged only") << true << true << false << true;
    QTest::newRow("revoked only") << true << false << true << true;
    QTest::newRow("both boxes") << true << true << true << false;
}

void TestOpdList::colouringSwitch()
{
    QFETCH(bool, sw);
    QFETCH(bool, discharged);
    QFETCH(bool, revoked);
    QFETCH(bool, colours);
    QCOMPARE(coloursRows(sw, discharged, revoked), colours);
}

void TestOpdList::headerSortsByTheDateForTheSecondColumn()
{
    // A click on the admission-number header sorts by the admission date; every other column sorts
    // by itself.
    QCOMPARE(sortColumnFor(ColAdmissionNumber), int(ColAdmDate));
    QCOMPARE(sortColumnFor(ColPatientName), int(ColPatientName));
    OutPatientListModel m;
    m.setColumns(loadedColumns());
    // Each row has ColumnCount empty cells, and only the name and vital-signs cells are filled;
    // row a alone is incomplete.
    QStringList a(ColumnCount), b(ColumnCount), c(ColumnCount);
    a[ColPatientName] = QStringLiteral("B");
    b[ColPatientName] = QStringLiteral("a");
    c[ColPatientName] = QStringLiteral("C");
    a[ColCompleteVitalSigns] = QStringLiteral("0");
    m.setRows({a, b, c});
    m.colourRows();
    m.sortBy(ColPatientName, Qt::AscendingOrder);
    // Names sort without regard to case, so "a" comes before "B".
    QCOMPARE(m.cell(0, ColPatientName), QStringLiteral("a"));
    QCOMPARE(m.cell(1, ColPatientName), QStringLiteral("B"));
    QCOMPARE(m.rowColour(1), QColor(255, 128, 0));   // the colour moves with its row
    m.sortBy(ColPatientName, Qt::DescendingOrder);
    QCOMPARE(m.cell(0, ColPatientName), QStringLiteral("C"));
}

void TestOpdList::datesSortByTheirValue_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    // As text, " 1:38AM" sorts first because the padded hour's blank comes before "1"; by value
    // 12:59AM is 00:59 and comes first, then 1:38AM, then 12:05PM.
    QTest::newRow("hours past midnight") << int(ColAdmDate)
        << QStringList{"03/10/2026  1:38AM", "03/10/2026 12:59AM", "03/10/2026 12:05PM"}
        << QStringList{"03/10/2026 12:59AM", "03/10/2026  1:38AM", "03/10/2026 12:05PM"};
    QTest::newRow("afternoon after morning") << int(ColAdmDate)
        << QStringList{"03/10/2026  2:00PM", "03/10/2026 11:00AM"}
        << QStringList{"03/10/2026 11:00AM", "03/10/2026  2:00PM"};
    QTest::newRow("across years") << int(ColAdmDate)
        << QStringList{"01/05/2027  9:00AM", "12/31/2026  9:00AM"}
        << QStringList{"12/31/2026  9:00AM", "01/05/2027  9:00AM"};
    QTest::newRow("billing dates, empty first") << int(ColBillingDate)
        << QStringList{"02/01/2026", "", "12/01/2025"}
        << QStringList{"", "12/01/2025", "02/01/2026"};
    // As text "100" would come before "99"; by value the order is 99, 100, 1000.
    QTest::newRow("admission numbers by value") << int(ColAdmissionNumber)
        << QStringList{"100", "99", "1000"}
        << QStringList{"99", "100", "1000"};
    QTest::newRow("names by letters") << int(ColPatientName)
        << QStringList{"b", "A", "c"}
        << QStringList{"A", "b", "c"};
}

void TestOpdList::datesSortByTheirValue()
{
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    OutPatientListModel m;
    m.setColumns(loadedColumns());
    QList<QStringList> rows;
    for (const QString &cell : cells) {
        QStringList row(ColumnCount);
        row[column] = cell;
        rows << row;
    }
    m.setRows(rows);
    m.sortBy(column, Qt::AscendingOrder);
    QStringList sorted;
    for (int r = 0; r < m.rowCount(); ++r)
        sorted << m.cell(r, column);
    QCOMPARE(sorted, ascending);
    m.sortBy(column, Qt::DescendingOrder);
    // Descending is checked only by its first row, which must be the last of the ascending order.
    QCOMPARE(m.cell(0, column), ascending.last());
}

void TestOpdList::searchAfterAHeaderClickSortsByAdmissionNumber()
{
    Fixture fx;
    fx.standard();
    // Two visits after midnight whose date texts sort the wrong way round.
    fx.visit({QStringLiteral("V011"), QStringLiteral("H006"), QDateTime(QDate(2026, 3, 10), QTime(0, 59))});
    fx.visit({QStringLiteral("V012"), QStringLiteral("H006"), QDateTime(QDate(2026, 3, 10), QTime(1, 38))});
    testsupport::ScriptedMessages messages;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    w.show();
    auto ids = [&w] {
        QStringList out;
        for (int r = 0; r < w.model().rowCount(); ++r)
            out << w.model().cell(r, ColAdmissionNumber);
        return out;
    };
    QTreeView *list = w.findChild<QTreeView *>(QStringLiteral("ListView1"));
    // A click on the second column sorts by the consultation date, by its value.
    emit list->header()->sectionClicked(ColAdmissionNumber);
    QCOMPARE(ids(), (QStringList{"V003", "V011", "V012", "V001", "V002", "V004", "V005"}));
    // "&Search" puts the admission number back in charge, newest first.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    // After the search the order is by admission number, highest first, whatever the header click
    // chose.
    QCOMPARE(ids(), (QStringList{"V012", "V011", "V005", "V004", "V003", "V002", "V001"}));
    QCOMPARE(messages.count(), 0);
}

void TestOpdList::twoDayRule_data()
{
    // days is the difference in calendar days between the visit's date and the server's date, with
    // the times ignored: 03/09 11:59PM against 03/10 00:00:30 gives 1. A visit may be edited while
    // days stays below 2, including negative days for a future visit.
    QTest::addColumn<QString>("admDate");
    QTest::addColumn<QDateTime>("server");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("editable");
    const QDate d(2026, 3, 10);
    QTest::newRow("same day") << "03/10/2026 9:00AM" << QDateTime(d, QTime(23, 59, 59)) << 0 << true;
    QTest::newRow("registered 23:59, server just past midnight") << "03/09/2026 11:59PM" << QDateTime(d, QTime(0, 0, 30)) << 1 << true;
    QTest::newRow("next day, last second") << "03/09/2026 12:00AM" << QDateTime(d, QTime(23, 59, 59)) << 1 << true;
    QTest::newRow("two days, first second") << "03/08/2026 11:59PM" << QDateTime(d, QTime(0, 0, 0)) << 2 << false;
    QTest::newRow("a week") << "03/03/2026 8:00AM" << QDateTime(d, QTime(10, 0)) << 7 << false;
    QTest::newRow("future visit") << "03/12/2026 8:00AM" << QDateTime(d, QTime(10, 0)) << -2 << true;
    // An empty admission date counts as 0 days and so stays editable.
    QTest::newRow("not a date counts 0") << "" << QDateTime(d, QTime(10, 0)) << 0 << true;
}

void TestOpdList::twoDayRule()
{
    QFETCH(QString, admDate);
    QFETCH(QDateTime, server);
    QFETCH(int, days);
    QFETCH(bool, editable);
    QCOMPARE(daysSinceVisit(admDate, server), days);
    QCOMPARE(mayEditRegistration(admDate, server), editable);
}

void TestOpdList::editRegistrationOnTheServerClock_data()
{
    QTest::addColumn<QDateTime>("server");
    QTest::addColumn<bool>("edits");
    // The visit V006 was registered on 03/09 at 23:59:59.
    QTest::newRow("server 03/10 00:00:01") << QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1)) << true;
    QTest::newRow("server 03/10 23:59:59") << QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)) << true;
    QTest::newRow("server 03/11 00:00:00") << QDateTime(QDate(2026, 3, 11), QTime(0, 0, 0)) << false;
}

void TestOpdList::editRegistrationOnTheServerClock()
{
    QFETCH(QDateTime, server);
    QFETCH(bool, edits);
    Fixture fx;
    fx.standard();
    // The fixture's clock is set to the row's server time, and the rule must read that clock
    // rather than the session's cached CurDate.
    fx.setNow(server);
    testsupport::ScriptedMessages messages;
    auto reg = std::make_shared<RecordingRegistration>();
    components::installed().RegistrationComponent = reg;
    core::hospitalSettings().CurDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0));   // stale: the rule refreshes it
    core::session().PrintQueueNo = true;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("C"));
    w.Form_Load();
    QCheckBox *discharged = w.findChild<QCheckBox *>(QStringLiteral("chkDischarged"));
    // The discharged box, V006 in the admission-number box and the date 03/09 pick out the one
    // discharged visit; Load_Patient runs the search without a click.
    discharged->setChecked(true);
    w.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->setText(QStringLiteral("V006"));
    w.findChild<QComboBox *>(QStringLiteral("cboService"))->setCurrentIndex(0);
    w.findChild<QDateEdit *>(QStringLiteral("dtpAdmDate"))->setDate(QDate(2026, 3, 9));
    w.Load_Patient();
    QCOMPARE(w.model().rowCount(), 1);
    w.openPanel(0);
    QCOMPARE(w.AdmDate(), QStringLiteral("03/09/2026 11:59PM"));
    w.EditRegistration();
    QCOMPARE(core::hospitalSettings().CurDate, server);
    if (edits) {
        // The component received the visit's hospital and admission numbers before its edit ran.
        QCOMPARE(reg->edits, 1);
        QCOMPARE(reg->hosp(), QStringLiteral("H006"));
        QCOMPARE(reg->adm(), QStringLiteral("V006"));
        QVERIFY((messages.count() == 0));
    } else {
        QCOMPARE(reg->edits, 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.messages().first().text, QStringLiteral("You are not allowed to edit previous OPD consultation!"));
        QCOMPARE(messages.messages().first().title, QStringLiteral("Notification"));
    }
}

void TestOpdList::accountTest_data()
{
    QTest::addColumn<QVariant>("account");
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<bool>("passes");
    // The account counts as personal when it equals the visit's own hospital number, compared
    // without regard to case or trailing blanks; it fails unless the patient type is 9, and a null
    // type fails too.
    QTest::newRow("personal account, cash") << QVariant(QStringLiteral("H001")) << QVariant(0) << false;
    QTest::newRow("personal account, type null") << QVariant(QStringLiteral("H001")) << QVariant() << false;
    QTest::newRow("personal account, any case and blanks") << QVariant(QStringLiteral("h001 ")) << QVariant(1) << false;
    QTest::newRow("personal account, type 9") << QVariant(QStringLiteral("H001")) << QVariant(9) << true;
    QTest::newRow("company account") << QVariant(QStringLiteral("HMO01")) << QVariant(0) << true;
}

void TestOpdList::accountTest()
{
    QFETCH(QVariant, account);
    QFETCH(QVariant, type);
    QFETCH(bool, passes);
    Fixture fx;
    fx.standard();
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET AccountNum = ?, PatientTypeCombo = ? WHERE IDNum = 'V001'"), {account, type});
    QCOMPARE(personalAccountTestPasses(fx.c(), QStringLiteral("V001")), passes);
    // An admission number with no visit fails, and a null account passes.
    QVERIFY(!personalAccountTestPasses(fx.c(), QStringLiteral("NO-SUCH")));
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET AccountNum = NULL WHERE IDNum = 'V001'"));
    QVERIFY(personalAccountTestPasses(fx.c(), QStringLiteral("V001")));
}

void TestOpdList::lateCharges_data()
{
    QTest::addColumn<QString>("billing");
    QTest::addColumn<QVariant>("late");
    QTest::addColumn<bool>("passes");
    // An unbilled visit passes whatever LateCharges holds; a billed one passes only when
    // LateCharges is 1, and null counts as off.
    QTest::newRow("not billed") << "" << QVariant() << true;
    QTest::newRow("billed, late charges set") << "03/10/2026" << QVariant(1) << true;
    QTest::newRow("billed, late charges off") << "03/10/2026" << QVariant(0) << false;
    QTest::newRow("billed, late charges null") << "03/10/2026" << QVariant() << false;
}

void TestOpdList::lateCharges()
{
    QFETCH(QString, billing);
    QFETCH(QVariant, late);
    QFETCH(bool, passes);
    Fixture fx;
    fx.standard();
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET LateCharges = ? WHERE IDNum = 'V001'"), {late});
    QCOMPARE(lateChargesTestPasses(fx.c(), QStringLiteral("V001"), billing), passes);
}

void TestOpdList::transactionsMessages_data()
{
    QTest::addColumn<bool>("allowCash");
    QTest::addColumn<QVariant>("account");
    QTest::addColumn<QVariant>("billing");
    QTest::addColumn<QVariant>("late");
    QTest::addColumn<QString>("message");
    const QString personal = QStringLiteral("This patient is under personal account. Please update account if necessary.");
    const QString closed = QStringLiteral("Patient's Account has already been closed, If you have charges to adjust, pls. notify the billing for further instructions.");
    const QVariant billed = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    QTest::newRow("personal account refused") << false << QVariant(QStringLiteral("H001")) << QVariant() << QVariant() << personal;
    QTest::newRow("switch on skips the account test") << true << QVariant(QStringLiteral("H001")) << QVariant() << QVariant() << QString();
    QTest::newRow("company, billed, closed") << false << QVariant(QStringLiteral("HMO01")) << billed << QVariant(0) << closed;
    QTest::newRow("company, billed, late charges") << false << QVariant(QStringLiteral("HMO01")) << billed << QVariant(1) << QString();
}

void TestOpdList::transactionsMessages()
{
    QFETCH(bool, allowCash);
    QFETCH(QVariant, account);
    QFETCH(QVariant, billing);
    QFETCH(QVariant, late);
    QFETCH(QString, message);
    Fixture fx;
    fx.standard();
    fx.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET AccountNum = ?, BillingDate = ?, LateCharges = ? WHERE IDNum = 'V001'"),
            {account, billing, late});
    testsupport::ScriptedMessages messages;
    // With this switch on, the personal-account test is skipped.
    core::hospitalSettings().isAllowRequestChargeOnCashPatient = allowCash;
    bool opened = false;
    // The clinical-procedures opener is replaced by a lambda that records whether it got V001 and
    // H001; it is cleared afterwards so no later test calls into this stack frame.
    setVisitWindowOpener(VisitWindow::ClinicalProcedures, [&opened](const VisitKey &v, QWidget *) {
        opened = v.admissionNumber == QLatin1String("V001") && v.hospNum == QLatin1String("H001");
    });
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("C"));
    w.Form_Load();
    w.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->setText(QStringLiteral("V001"));
    w.Load_Patient();
    w.openPanel(0);
    // Command 1 is the transactions button, cmdCommand(1) in the rights table; its account test
    // runs first, then the closed-account test on billing date and late charges.
    w.runCommand(1);
    setVisitWindowOpener(VisitWindow::ClinicalProcedures, nullptr);
    if (message.isEmpty()) {
        QVERIFY(opened);
        QVERIFY((messages.count() == 0));
        // On success the window opens and the panel closes.
        QVERIFY(!w.panelVisible());
    } else {
        QVERIFY(!opened);
        QCOMPARE(messages.texts(), QStringList{message});
    }
}

void TestOpdList::dischargeChecks_data()
{
    QTest::addColumn<bool>("cf4");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("asked");
    QTest::newRow("no CF4") << false << true << false << true << false;
    QTest::newRow("CF4, not required") << true << false << false << true << false;
    QTest::newRow("CF4 required, complete") << true << true << true << true << true;
    QTest::newRow("CF4 required, incomplete") << true << true << false << false << true;
}

void TestOpdList::dischargeChecks()
{
    QFETCH(bool, cf4);
    QFETCH(bool, required);
    QFETCH(bool, complete);
    QFETCH(bool, opens);
    QFETCH(bool, asked);
    bool wasAsked = false;
    // dischargeMayOpen calls the completeness question only when there is a CF4 and it is
    // required; otherwise it opens without asking.
    QCOMPARE(dischargeMayOpen(cf4, required, [&] { wasAsked = true; return complete; }), opens);
    QCOMPARE(wasAsked, asked);
}

void TestOpdList::rightsSwitchThePanel_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("control");
    QTest::newRow("CF4 entries (shown or hidden)") << "AllowCF4Entries" << "cmdCommand(18)";
    QTest::newRow("new registration") << "NewRegistration" << "cmdNewRegistration";
    QTest::newRow("discharge") << "DischargeRegistration" << "cmdDischarge";
    QTest::newRow("edit registration") << "EditRegistration" << "cmdCommand(2)";
    QTest::newRow("transactions") << "AllowTransaction" << "cmdCommand(1)";
    QTest::newRow("photo") << "PatientPhoto" << "cmdCommand(13)";
    QTest::newRow("queue number") << "QueNumber" << "cmdCommand(14)";
    QTest::newRow("vital signs") << "VitalSigns" << "cmdCommand(16)";
    QTest::newRow("registration history") << "PreviousConsultation" << "cmdCommand(15)";
}

void TestOpdList::rightsSwitchThePanel()
{
    QFETCH(QString, property);
    QFETCH(QString, control);
    Fixture fx;
    fx.standard();
    const QString menuId = menuIdOf(property);
    QVERIFY2(!menuId.isEmpty(), qPrintable(property));
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("C"));

    // For each value of the right the settings table holds a single NURSE row, the settings are
    // reloaded, and Form_Load runs again on the same window so it applies the new rights.
    for (const bool right : {true, false}) {
        fx.exec(QStringLiteral("DELETE FROM Patient_Data..tbOPDUserSetting"));
        fx.exec(QStringLiteral("INSERT INTO Patient_Data..tbOPDUserSetting (EmployeeID, menuid, Status) VALUES ('NURSE', ?, ?)"),
                {menuId, right ? QStringLiteral("True") : QStringLiteral("False")});
        settings.Load_UserSetting(fx.c(), core::session(), components::installed(), QStringLiteral("NURSE"));
        w.Form_Load();
        QPushButton *button = w.findChild<QPushButton *>(control);
        QVERIFY(button);
        // The CF4 button is hidden without the right; every other control stays visible and is
        // disabled.
        if (property == QLatin1String("AllowCF4Entries"))
            QCOMPARE(!button->isHidden(), right);   // shown only with the right
        else
            QCOMPARE(button->isEnabled(), right);
    }
}

void TestOpdList::typeNamePressEnterReadRows()
{
    Fixture fx;
    fx.standard();
    testsupport::ScriptedMessages messages;
    core::hospitalSettings().isAllowCodeIncVitalSigns = true;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // On load the list holds the five open visits, and lblCount shows that count.
    QCOMPARE(w.model().rowCount(), 5);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblCount"))->text(), QStringLiteral("5"));
    QCOMPARE(w.model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("OUTPATIENT #"));
    // The locale and service boxes are filled from the server.
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cboAddress"))->itemText(0), QStringLiteral("(All)"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cboAddress"))->itemText(1), QStringLiteral("MANILA (1000)"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("cboService"))->itemText(0), QStringLiteral("(ALL)"));

    QLineEdit *name = w.findChild<QLineEdit *>(QStringLiteral("txtSearch(0)"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("san'1tos"));   // the name filter drops the quote and the digit
    QCOMPARE(name->text(), QStringLiteral("SANTOS"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(w.model().rowCount(), 1);
    QCOMPARE(w.model().cell(0, ColAdmissionNumber), QStringLiteral("V001"));
    QCOMPARE(w.model().rowColour(0), QColor(Qt::black));
    QTreeView *list = w.findChild<QTreeView *>(QStringLiteral("ListView1"));
    // After the search Enter moves the focus from the name box to the list.
    QVERIFY(list->hasFocus());

    name->clear();
    QTest::keyClicks(name, QStringLiteral("sanc"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(w.model().cell(0, ColAdmissionNumber), QStringLiteral("V002"));
    QCOMPARE(w.model().rowColour(0), QColor(255, 128, 0));   // incomplete vital signs

    // Choosing the row opens the panel with the visit.
    list->setCurrentIndex(w.model().index(0, 0));
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(w.panelVisible());
    QCOMPARE(w.HospNum(), QStringLiteral("H002"));
    QCOMPARE(w.AdmissionNumber(), QStringLiteral("V002"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtPatName"))->text(), QStringLiteral("SANCHEZ, PEDRO  "));
    // Escape on the hide button closes the panel.
    QTest::keyClick(w.findChild<QPushButton *>(QStringLiteral("cmdHidePatient")), Qt::Key_Escape);
    QVERIFY(!w.panelVisible());

    // Pasted text passes the same filter; F5 reloads with the filters as they stand.
    name->clear();
    // insert stands for a paste: the quote and the digit are dropped and the letters uppercased,
    // "o'br1en" becoming "OBREN".
    name->insert(QStringLiteral("o'br1en"));
    QCOMPARE(name->text(), QStringLiteral("OBREN"));
    fx.visit({QStringLiteral("V010"), QStringLiteral("H002"), opdtest::fixtureNow()});
    name->setText(QStringLiteral("SANCHEZ"));
    // V010 was added for H002 after the first load, so F5 must read the server again to find both
    // of SANCHEZ's visits.
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(w.model().rowCount(), 2);

    // "&Clear Entries" empties the boxes and lists everything again, newest first.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdClear")), Qt::LeftButton);
    QCOMPARE(name->text(), QString());
    // The five open visits plus V010 make six.
    QCOMPARE(w.model().rowCount(), 6);
    QVERIFY((messages.count() == 0));
}

void TestOpdList::newRegistrationWritesNumbersBack()
{
    Fixture fx;
    fx.standard();
    auto reg = std::make_shared<RecordingRegistration>();
    reg->registered = true;
    reg->writeHosp = QStringLiteral("H777");
    reg->writeAdm = QStringLiteral("V777");
    components::installed().RegistrationComponent = reg;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    // The row count is kept to show that NewRegistration does not reload the list.
    const int before = w.model().rowCount();
    w.NewRegistration();
    QCOMPARE(reg->registrations, 1);
    // The last registered visit fills the admission-number, hospital-number and name boxes.
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->text(), QStringLiteral("V777"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(1)"))->text(), QStringLiteral("H777"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(0)"))->text(), QStringLiteral("DOE"));
    QCOMPARE(w.model().rowCount(), before);   // no reload until the user searches

    // With no visit registered the boxes are left as they are, so the cleared admission-number box
    // stays empty.
    reg->registered = false;
    w.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->clear();
    w.NewRegistration();
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->text(), QString());
}

void TestOpdList::newRegistrationRefusedWhileChargeWindowOpen()
{
    Fixture fx;
    fx.standard();
    testsupport::ScriptedMessages messages;
    auto reg = std::make_shared<RecordingRegistration>();
    components::installed().RegistrationComponent = reg;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    // chargeWindowOpen is a hook the window asks before registering; returning true stands for an
    // open charge window.
    w.chargeWindowOpen = [] { return true; };
    w.setReportType(QStringLiteral("C"));
    w.Form_Load();
    w.NewRegistration();
    QCOMPARE(reg->registrations, 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.messages().first().text, QStringLiteral("Invalid command! Please close first the existing form!"));
    QCOMPARE(messages.messages().first().title, QStringLiteral("Warning"));
}

void TestOpdList::dischargedBoxClearsTheList()
{
    Fixture fx;
    fx.standard();
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    w.show();
    QVERIFY(w.model().rowCount() > 0);
    QSignalSpy spy(&w, &frmSearchOPD::dischargedModeChanged);
    auto *box = w.findChild<QCheckBox *>(QStringLiteral("chkDischarged"));
    box->setChecked(true);
    // Checking the box empties the list and blnRecord, shows the date picker and emits
    // dischargedModeChanged once.
    QCOMPARE(w.model().rowCount(), 0);
    QVERIFY(!w.blnRecord());
    QVERIFY(w.findChild<QDateEdit *>(QStringLiteral("dtpAdmDate"))->isVisible());
    QCOMPARE(spy.count(), 1);
    // 03/08 is V007's registration date, so the search lists that visit alone.
    w.findChild<QDateEdit *>(QStringLiteral("dtpAdmDate"))->setDate(QDate(2026, 3, 8));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    QCOMPARE(w.model().rowCount(), 1);
    QCOMPARE(w.model().cell(0, ColAdmissionNumber), QStringLiteral("V007"));
    box->setChecked(false);
    QVERIFY(!w.findChild<QDateEdit *>(QStringLiteral("dtpAdmDate"))->isVisible());
    // Unchecking hides the picker and puts its date back to today.
    QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtpAdmDate"))->date(), QDate::currentDate());
}

void TestOpdList::closeEndsTheMdiChild()
{
    Fixture fx;
    fx.standard();
    users::clsUserSetting settings;
    QMdiArea area;
    // QPointer turns null when the window is destroyed, which tells the test the close ended the
    // child.
    QPointer<frmSearchOPD> w = new frmSearchOPD(fx.c(), core::session().rights);
    w->setReportType(QStringLiteral("A"));
    w->Form_Load();
    area.addSubWindow(w)->show();
    area.show();
    QCOMPARE(area.subWindowList().size(), 1);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
    // QTRY_VERIFY keeps processing events until the pointer is null, so a deletion that happens
    // after the click returns is still seen.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(area.subWindowList().size(), 0);
}

void TestOpdList::panelShowsThePhoto()
{
    Fixture fx;
    fx.standard();
    testsupport::ScriptedMessages messages;
    users::clsUserSetting settings;
    frmSearchOPD w(fx.c(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.Form_Load();
    w.show();
    QLabel *picture = w.findChild<QLabel *>(QStringLiteral("Picture1"));

    // Without a photo component the panel opens without a picture, and "&Photo" reports it.
    w.openPanel(0);
    QVERIFY(w.panelVisible());
    QCOMPARE(picture->text(), QStringLiteral("No photo"));
    // Command 13 is the photo button; with no photo component it reports the missing webcam
    // library.
    w.runCommand(13);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Please Register Webcam Dll")});

    auto photo = std::make_shared<components::PhotoComponent>();
    photo->setConnection(&fx.c());
    photo->setSaveToDatabase(true);
    // The photo is stored for row 1's patient, so row 0's panel must still show none.
    photo->setIdNumber(w.model().cell(1, ColHospNum));
    QImage face(50, 50, QImage::Format_RGB32);
    face.fill(Qt::darkGreen);
    photo->storePhoto(face);
    components::installed().PhotoComponent = photo;
    w.openPanel(0);
    QCOMPARE(picture->text(), QStringLiteral("No photo"));   // another patient
    w.openPanel(1);
    QVERIFY(!picture->pixmap().isNull());
    // Opening the panel sets the component's id number to the visit's hospital number.
    QCOMPARE(photo->IdNumber(), w.HospNum());
}

void TestOpdList::listFitsItsWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("listFits");
    // The list's share of a maximised main window on screens of these sizes. At 800 pixels the
    // list may scroll sideways; the window's commands and the panel stay inside it.
    QTest::newRow("1024x768") << 1010 << 560 << true;
    QTest::newRow("1400x1050") << 1386 << 840 << true;
    QTest::newRow("1920x1080") << 1906 << 870 << true;
    QTest::newRow("800x600") << 786 << 400 << false;
}

void TestOpdList::listFitsItsWindow()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, listFits);
    // The demo database runs at the fixture's time, and the user's saved column layout is emptied
    // so the list fits its columns to this window.
    testsupport::TestDatabase database(testsupport::TestDatabase::Demo, opdtest::fixtureNow());
    QVERIFY2(database.isValid(), qPrintable(database.error()));
    core::session().EmployeeCode = QStringLiteral("FITTEST");
    core::settings::setWindowLayout(core::session().EmployeeCode, QStringLiteral("OutPatientList/Columns"), {});
    users::clsUserSetting settings;
    settings.Load_UserSetting(database.connection(), core::session(), components::installed(), QStringLiteral("ADMIN"));
    testsupport::ScriptedMessages messages;
    frmSearchOPD w(database.connection(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.resize(width, height);
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(width, height));   // the window takes the size it is given
    QVERIFY(w.model().rowCount() > 0);
    QTreeView *list = w.findChild<QTreeView *>(QStringLiteral("ListView1"));
    QTest::qWait(50);   // the rows' layout follows the columns' widths
    int total = 0;
    const QFontMetrics fm(list->font());
    // With listFits false the loop does not run, so at 800 pixels only the window's commands and
    // the panel are checked.
    for (int c = 0; listFits && c < w.model().columnCount(); ++c) {
        if (list->isColumnHidden(c))
            continue;
        total += list->columnWidth(c);
        const QString caption = w.model().headerData(c, Qt::Horizontal).toString();
        if (c == ColPatientName || c == ColRegisteredBy || c == ColService || isDateColumn(c)) {
            // Names, services and dates may wrap at their blanks: each word is whole, and each
            // row is as tall as its wrapped lines.
            for (int r = 0; r < w.model().rowCount(); ++r) {
                const QString text = w.model().cell(r, c);
                for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    QVERIFY2(list->columnWidth(c) >= fm.horizontalAdvance(word), qPrintable(caption + QLatin1Char(' ') + word));
                // A text wider than its column is expected to wrap to at least two lines, and the
                // row must be tall enough for them.
                const int lines = fm.horizontalAdvance(text) > list->columnWidth(c) ? 2 : 1;
                QVERIFY2(list->visualRect(w.model().index(r, c)).height() >= lines * fm.height(),
                         qPrintable(QStringLiteral("%1: %2 wide in %3, %4 high").arg(text).arg(fm.horizontalAdvance(text))
                                        .arg(list->columnWidth(c)).arg(list->visualRect(w.model().index(r, c)).height())));
            }
        } else {
            // Every other column shows its contents whole.
            QVERIFY2(list->columnWidth(c) >= static_cast<QAbstractItemView *>(list)->sizeHintForColumn(c), qPrintable(caption));
        }
    }
    if (listFits) {
        // The widths of the visible columns must add up to no more than the viewport, so no
        // horizontal scroll bar shows.
        QVERIFY2(total <= list->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(total).arg(list->viewport()->width())));
        QTRY_VERIFY(!list->horizontalScrollBar()->isVisible());
    }
    // The count box and the command column are inside the window.
    for (const char *name : {"lblCount", "cmdSearch", "cmdNewRegistration", "chkAutoPrintQueueNo"}) {
        auto *widget = w.findChild<QWidget *>(QString::fromLatin1(name));
        const QRect r(widget->mapTo(&w, QPoint(0, 0)), widget->size());
        QVERIFY2(QRect(QPoint(0, 0), w.size()).contains(r), name);
    }
    // So is the command panel of a visit.
    w.openPanel(0);
    auto *panel = w.findChild<QFrame *>(QStringLiteral("fraPatient"));
    QVERIFY(QRect(QPoint(0, 0), w.size()).contains(panel->geometry()));
    // Each button visible in the panel must lie wholly inside the panel.
    for (auto *button : panel->findChildren<QPushButton *>())
        if (button->isVisibleTo(panel))
            QVERIFY2(QRect(QPoint(0, 0), panel->size()).contains(QRect(button->mapTo(panel, QPoint(0, 0)), button->size())),
                     qPrintable(button->text()));
    QCOMPARE(messages.count(), 0);
}

void TestOpdList::columnWidthsTheUserGaveAreKept()
{
    Fixture fx;
    fx.standard();
    core::session().EmployeeCode = QStringLiteral("KEEPTEST");
    // Column layouts are saved per employee code under "OutPatientList/Columns"; emptying
    // KEEPTEST's layout makes the first window start from fitted widths.
    core::settings::setWindowLayout(core::session().EmployeeCode, QStringLiteral("OutPatientList/Columns"), {});
    users::clsUserSetting settings;
    testsupport::ScriptedMessages messages;
    int dragged = 0;
    {
        frmSearchOPD w(fx.c(), core::session().rights);
        w.setReportType(QStringLiteral("A"));
        w.resize(1200, 600);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTreeView *list = w.findChild<QTreeView *>(QStringLiteral("ListView1"));
        // The user drags the service column wider.
        dragged = list->columnWidth(ColService) + 57;
        list->header()->resizeSection(ColService, dragged);
        // A resize of the window, a search and a header click leave it as the user left it.
        w.resize(1300, 650);
        QTRY_COMPARE(w.width(), 1300);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdSearch")), Qt::LeftButton);
        emit list->header()->sectionClicked(ColPatientName);
        QCOMPARE(list->columnWidth(ColService), dragged);
    }
    {
        // The next list of the same user opens with it.
        frmSearchOPD again(fx.c(), core::session().rights);
        again.setReportType(QStringLiteral("A"));
        again.resize(1000, 600);
        again.Form_Load();
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // Each block destroys its window before the next opens, so this width can only come from
        // what was saved for KEEPTEST.
        QCOMPARE(again.findChild<QTreeView *>(QStringLiteral("ListView1"))->columnWidth(ColService), dragged);
    }
    {
        // Another user's list is fitted to its window.
        core::session().EmployeeCode = QStringLiteral("OTHERUSER");
        core::settings::setWindowLayout(core::session().EmployeeCode, QStringLiteral("OutPatientList/Columns"), {});
        frmSearchOPD other(fx.c(), core::session().rights);
        other.setReportType(QStringLiteral("A"));
        other.resize(1000, 600);
        other.Form_Load();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // OTHERUSER's emptied layout gives fitted widths, which differ from the dragged one.
        QVERIFY(other.findChild<QTreeView *>(QStringLiteral("ListView1"))->columnWidth(ColService) != dragged);
    }
    QCOMPARE(messages.count(), 0);
}

// With CLINORA_OPD_GRAB set to a folder: the list on the demo hospital, and the panel of its first
// visit with a photo, saved as pictures to look at.
void TestOpdList::screenshotOnDemo()
{
    const QString out = qEnvironmentVariable("CLINORA_OPD_GRAB");
    if (out.isEmpty())
        QSKIP("set CLINORA_OPD_GRAB to a folder to save the pictures");
    testsupport::TestDatabase database(testsupport::TestDatabase::Demo);
    QVERIFY2(database.isValid(), qPrintable(database.error()));
    // The OPD settings are loaded from the demo database, so the pictures show its settings.
    shell::LoadOPDSettings(database.connection(), core::hospitalSettings());
    users::clsUserSetting settings;
    settings.Load_UserSetting(database.connection(), core::session(), components::installed(), QStringLiteral("ADMIN"));
    auto photo = std::make_shared<components::PhotoComponent>();
    photo->setConnection(&database.connection());
    photo->setSaveToDatabase(true);
    components::installed().PhotoComponent = photo;
    frmSearchOPD w(database.connection(), core::session().rights);
    w.setReportType(QStringLiteral("A"));
    w.resize(1280, 700);
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.model().rowCount() > 0);
    QVERIFY(w.grab().save(out + QStringLiteral("/opd-list.png")));
    QImage face(240, 240, QImage::Format_RGB32);
    face.fill(QColor(90, 140, 190));
    // The photo is stored for the first row's patient before its panel opens, so the panel picture
    // shows it.
    photo->setIdNumber(w.model().cell(0, ColHospNum));
    photo->storePhoto(face);
    w.openPanel(0);
    QTest::qWait(50);
    QVERIFY(w.grab().save(out + QStringLiteral("/opd-panel.png")));

    components::FinderComponent finder;
    finder.InitConnection(&database.connection(), QString());
    components::frmPatientFinder search(finder);
    // The finder searches for the last name CRUZ, with the other two name parts empty.
    search.setNames(QStringLiteral("CRUZ"), QString(), QString());
    search.search();
    search.show();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    QVERIFY(search.grab().save(out + QStringLiteral("/opd-finder.png")));
    components::RegistrationStore store(database.connection());
    components::RegistrationData data;
    // The registration form is loaded with the first listed visit before it is shown.
    QVERIFY(store.loadVisit(w.model().cell(0, ColAdmissionNumber), data));
    components::frmRegistration form(store, data, true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.grab().save(out + QStringLiteral("/opd-registration.png")));
}

QTEST_MAIN(TestOpdList)
#include "tst_opd_list.moc"
