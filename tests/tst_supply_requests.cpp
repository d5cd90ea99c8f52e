// Medicine and supply requests: the lines as the nurse edits them (amount always quantity × unit
// price, stock refusals at the boundary, duplicates, look-ups by code, by name and by generic,
// dosages, the veterans' rate), and the save of the lines into the nurse log book in one
// transaction (bound values, server time, all or nothing, also when killed, several stations).

#include "components/ComponentFactory.h"
#include "components/DrugComponents.h"
#include "components/LookupComponent.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "orders/ItemEntryGridUi.h"
#include "orders/SupplyRequest.h"
#include "orders/frmSupplyEntry.h"
#include "support/ScriptedMessages.h"
#include "support/ChildStations.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace orders;
using testsupport::TestDatabase;

namespace {

// Clock given to the shared demo database. saveWritesEveryLineAsEntered moves it an hour ahead and
// then sets it back.
const QDateTime kNow(QDate(2026, 3, 18), QTime(14, 30, 0));

// Returns the first column of the first row, converted with toInt, or -1 when the query yields no
// row. A count(*) query always yields a row, so here -1 can come only from reading RequestNum out
// of an empty table.
qlonglong scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    db::Recordset rs = c.openRecordset(sql, params);
    return rs.eof() ? -1 : rs.field(0).toInt();
}

struct Visit {
    QString idNum, hospNum;
};

// Picks the lowest IDNum among visits admitted on or after the server's current date, with no OPD
// status and no billing date. Convert style 101 keeps only the date part of getdate(). Returns an
// empty Visit when none qualifies, which saveWritesEveryLineAsEntered checks before going on.
Visit firstOpenVisit(db::Connection &c)
{
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT top 1 IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) "
        "AND isnull(OPDStatus, '') = '' AND BillingDate IS NULL ORDER BY IDNum"));
    return rs.eof() ? Visit{} : Visit{rs.field(0).toString(), rs.field(1).toString()};
}

// A free item line, complete: "00", its description, dosage (medicines), quantity and amount.
void freeLine(SupplyLines &lines, int row, const QString &description, const QString &quantity, const QString &amount,
              const QString &remarks = {})
{
    // Code "00" makes the line a free item, whose description and unit price are typed by hand.
    lines.enterCode(row, QStringLiteral("00"));
    lines.enterDescription(row, description);
    // Only pharmacy lines need a dosage to be complete, as linesCompleteAndRemoved checks; central
    // supply lines skip it.
    if (lines.settings().pharmacy())
        lines.enterDosage(row, QStringLiteral("OD"));
    lines.enterQuantity(row, quantity);
    // The typed amount acts as a unit price: quantity "2" with amount "0.75" is saved as 1.50.
    lines.enterAmount(row, amount);
    lines.enterRemarks(row, remarks);
}

// Every request built here has doctor D001 and station OPD; only the visit and the lines vary.
SupplyRequest requestOf(const Visit &v, const QList<SupplyLine> &lines)
{
    SupplyRequest r;
    r.hospNum = v.hospNum;
    r.idNum = v.idNum;
    r.doctorId = QStringLiteral("D001");
    r.stationCode = QStringLiteral("OPD");
    r.lines = lines;
    return r;
}

// `count` complete free-item lines whose remarks carry the batch's tag.
QList<SupplyLine> taggedLines(db::Connection &c, int count, const QString &tag)
{
    // Always uses central-supply settings, so no dosage is needed. Each line has quantity 1,
    // amount 5 and the tag as remarks. Calling appendLineAfter after each line leaves an empty
    // trailing line, which completeLines leaves out, so count lines come back, 40 in
    // failedSaveWritesNothing.
    const SupplySettings s = supplySettings(SupplyKind::CentralSupply);
    SupplyCatalog catalog(c, s);
    SupplyLines lines(s, catalog, SupplyContext{});
    for (int i = 0; i < count; ++i) {
        freeLine(lines, i, QStringLiteral("PATIENT'S OWN ITEM %1").arg(i), QStringLiteral("1"), QStringLiteral("5"), tag);
        lines.appendLineAfter(i);
    }
    return lines.completeLines();
}

// Child: saves 40-line requests (3 lines in the load test) until killed or `saves` done.
int childSaves(const QString &mode, const QString &folder, int index, int saves)
{
    // Each child opens its own connection to the database folder and works as CHILD<index>, so the
    // parent can tell stations apart by UserID.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    const Visit v = firstOpenVisit(*c);
    // "kill" mode sends 40 lines per save; any other mode sends 3.
    const int count = mode == QLatin1String("kill") ? 40 : 3;
    QTextStream out(stdout);
    // "ready" goes to stdout before the first save, and each finished save's number after it. When
    // saves is zero or below, the loop runs until the process is killed.
    out << "ready" << Qt::endl;
    for (int n = 1; saves <= 0 || n <= saves; ++n) {
        // The tag joins the process id, the station index and the save number. All lines of one
        // save therefore share a Remarks value that no other save has, and the parent slots group
        // by Remarks to count lines per save.
        const QString tag = QStringLiteral("BATCH %1-%2-%3").arg(QCoreApplication::applicationPid()).arg(index).arg(n);
        saveSupplyRequest(*c, supplySettings(SupplyKind::CentralSupply), requestOf(v, taggedLines(*c, count, tag)));
        out << n << Qt::endl;
    }
    return 0;
}

} // namespace

// demo_ is one demo database shared by the slots in turn. Slots that change stock or status set
// the values back; slots that need a database no other slot touches build their own TestDatabase.
class TestSupplyRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> demo_;
    db::Connection &c() { return demo_->connection(); }

    // exec returns the error text, so comparing it with an empty string stops the slot when the
    // update fails.
    void setOnHand(const QString &item, const QString &location, int onHand)
    {
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Inventory..tbinvent SET OnHand = ? WHERE ItemID = ? AND LocationID = ?"),
                             {onHand, item, location}),
                 QString());
    }

private slots:
    // Created once for all slots and clocked at kNow. If this check fails, Qt skips the whole run.
    void initTestCase()
    {
        demo_ = std::make_unique<TestDatabase>(TestDatabase::Demo, kNow);
        QVERIFY2(demo_->isValid(), qPrintable(demo_->error()));
    }

    // Runs before every slot and data row, so the session user is ADMIN, the UserID the save test
    // expects. failedSaveWritesNothing and the children change it.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // ---- Amount ------------------------------------------------------------------------------------

    // Each step is "column=value"; the amount is always quantity × unit price.
    void amountIsQuantityTimesUnitPrice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("amount");
        // Each row enters its steps on row 0 in order, and the last quantity, dosage or amount
        // typed wins. With PH0001 at 3.50: quantity 2 gives 7.00, then 3 gives 10.50, TID alone
        // gives quantity 3 and 10.50, and 1 typed after TID gives 3.50.
        const int ph = int(SupplyKind::Pharmacy), cs = int(SupplyKind::CentralSupply);
        // PH0001 SellingPriceIn 3.50; CS0001 SellingPriceOut 7.70.
        QTest::newRow("medicine, quantity once") << ph << QStringList{"1=PH0001", "3=OD", "4=2"} << "7.00";
        QTest::newRow("medicine, quantity again") << ph << QStringList{"1=PH0001", "3=OD", "4=2", "4=3"} << "10.50";
        QTest::newRow("medicine, quantity three times") << ph << QStringList{"1=PH0001", "4=2", "4=2", "4=2"} << "7.00";
        QTest::newRow("medicine, dosage gives quantity") << ph << QStringList{"1=PH0001", "3=TID"} << "10.50";
        QTest::newRow("medicine, quantity after dosage") << ph << QStringList{"1=PH0001", "3=TID", "4=1"} << "3.50";
        // 0.5 × 7.70 = 3.85. A free item multiplies the typed unit price in either order, 4 ×
        // 12.25 = 49.00, and only the last amount typed counts. A new code clears the quantity, so
        // PH0002 shows its bare unit price, 8.75.
        QTest::newRow("supply, half quantity") << cs << QStringList{"1=CS0001", "4=0.5"} << "3.85";
        QTest::newRow("free item, amount then quantity") << cs << QStringList{"1=00", "2=OWN", "5=12.25", "4=4"} << "49.00";
        QTest::newRow("free item, quantity then amount") << cs << QStringList{"1=00", "2=OWN", "4=4", "5=12.25"} << "49.00";
        QTest::newRow("free item, amount twice") << cs << QStringList{"1=00", "4=4", "5=10", "5=12.25", "4=4"} << "49.00";
        QTest::newRow("no quantity shows unit price") << cs << QStringList{"1=CS0001"} << "7.70";
        QTest::newRow("new code, quantity cleared") << ph << QStringList{"1=PH0001", "4=5", "1=PH0002"} << "8.75";
    }
    void amountIsQuantityTimesUnitPrice()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, steps);
        QFETCH(QString, amount);
        // The data table stores the kind as an int, and it is cast back here.
        const SupplySettings s = supplySettings(SupplyKind(kind));
        SupplyCatalog catalog(c(), s);
        SupplyLines lines(s, catalog, SupplyContext{});
        for (const QString &step : steps) {
            // section on '=' gives the column number before it and, with section(…, 1), everything
            // after it as the typed value.
            const int column = step.section(QLatin1Char('='), 0, 0).toInt();
            const CellResult r = lines.enter(0, column, step.section(QLatin1Char('='), 1));
            // Every step must be accepted; a refusal prints the step and the refusal text.
            QVERIFY2(r.accepted, qPrintable(step + QStringLiteral(": ") + (r.message ? r.message->text : QString())));
        }
        // The same figure is read three ways: the grid text, the line's amount, and the total,
        // which with a single line equals it.
        QCOMPARE(lines.cellText(0, columns::Amount), amount);
        QCOMPARE(lines.line(0).amount().toString(2), amount);
        QCOMPARE(lines.total().toString(2), amount);
    }

    void quantityMustBeANumberAboveZero_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Zero and negatives get one message, and anything that does not parse as a number gets
        // another; "1/2" counts as not a number.
        QTest::newRow("zero") << "0" << "Quantity should be greater than zero!";
        QTest::newRow("negative") << "-2" << "Quantity should be greater than zero!";
        QTest::newRow("fraction") << "1/2" << "Quantity should be a number!";
        QTest::newRow("letters") << "AB" << "Quantity should be a number!";
    }
    void quantityMustBeANumberAboveZero()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const SupplySettings s = supplySettings(SupplyKind::Pharmacy);
        SupplyCatalog catalog(c(), s);
        SupplyLines lines(s, catalog, SupplyContext{});
        // A valid quantity comes first, so the slot can check that a refused one keeps 2 and the
        // amount 7.00 (2 × 3.50).
        QVERIFY(lines.enterCode(0, QStringLiteral("PH0001")).accepted);
        QVERIFY(lines.enterQuantity(0, QStringLiteral("2")).accepted);
        const CellResult r = lines.enterQuantity(0, typed);
        QVERIFY(!r.accepted);
        QVERIFY(r.message);
        QCOMPARE(r.message->text, message);
        QCOMPARE(lines.line(0).quantity, QStringLiteral("2"));   // the quantity before stays
        QCOMPARE(lines.cellText(0, columns::Amount), QStringLiteral("7.00"));
    }

    // ---- Stock -------------------------------------------------------------------------------------

    void stockRefusedExactlyAtTheBoundary_data()
    {
        // With allowZeroOnHand on, the code is refused when nothing is on hand, and the quantity
        // is refused only when it exceeds stock: 4 against 3 is refused, while 4 against 4 or 5
        // passes. With it off, neither check refuses, even when stock is short.
        QTest::addColumn<bool>("zeroOnHandSwitch");
        QTest::addColumn<int>("onHand");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("codeAccepted");
        QTest::addColumn<bool>("quantityAccepted");
        QTest::newRow("on hand = quantity") << true << 4 << "4" << true << true;
        QTest::newRow("on hand = quantity - 1") << true << 3 << "4" << true << false;
        QTest::newRow("on hand = quantity + 1") << true << 5 << "4" << true << true;
        QTest::newRow("zero on hand, switch on") << true << 0 << "1" << false << false;
        QTest::newRow("zero on hand, switch off") << false << 0 << "1" << true << true;
        QTest::newRow("short, switch off") << false << 3 << "4" << true << true;
    }
    void stockRefusedExactlyAtTheBoundary()
    {
        QFETCH(bool, zeroOnHandSwitch);
        QFETCH(int, onHand);
        QFETCH(QString, quantity);
        QFETCH(bool, codeAccepted);
        QFETCH(bool, quantityAccepted);
        // Both kinds run the same row, each on its own item at its settings' location.
        for (const SupplyKind kind : {SupplyKind::Pharmacy, SupplyKind::CentralSupply}) {
            const SupplySettings s = supplySettings(kind);
            const QString item = kind == SupplyKind::Pharmacy ? QStringLiteral("PH0002") : QStringLiteral("CS0002");
            setOnHand(item, s.location, onHand);
            SupplyCatalog catalog(c(), s);
            SupplyContext context;
            context.allowZeroOnHand = zeroOnHandSwitch;
            SupplyLines lines(s, catalog, context);
            const CellResult code = lines.enterCode(0, item);
            QCOMPARE(code.accepted, codeAccepted);
            // A refused code leaves the line's code empty, so there is no quantity to test.
            if (!codeAccepted) {
                QVERIFY(code.message);
                QVERIFY2(code.message->text.endsWith(QLatin1String(" has no stocks left. The system can't process the specified item.")),
                         qPrintable(code.message->text));
                QVERIFY(lines.line(0).code.isEmpty());
                continue;
            }
            const CellResult q = lines.enterQuantity(0, quantity);
            QCOMPARE(q.accepted, quantityAccepted);
            // Unlike the numeric checks, a quantity refused for stock leaves the quantity empty.
            // The message names the stock remaining.
            if (!quantityAccepted) {
                QVERIFY(q.message);
                QCOMPARE(q.message->title, QStringLiteral("Notification"));
                QVERIFY2(q.message->text.contains(QStringLiteral(". Remaining stock is %1.").arg(onHand)), qPrintable(q.message->text));
                QVERIFY(lines.line(0).quantity.isEmpty());
            } else {
                QCOMPARE(lines.line(0).quantity, quantity);
            }
        }
        // demo_ is shared, so both items are set back at locations "20" and "21".
        // drugMasterComponent expects 4000.00 for CS0002 at "21".
        setOnHand(QStringLiteral("PH0002"), QStringLiteral("20"), 2400);
        setOnHand(QStringLiteral("CS0002"), QStringLiteral("21"), 4000);
    }

    // The dosage fills the quantity, which is then held against stock. With 3 on hand, QID asks
    // for 4 and is refused, clearing both dosage and quantity. TID asks for 3, equal to stock, and
    // passes. allowZeroOnHand is on because the stock checks only refuse then.
    void dosageQuantityIsCheckedAgainstStock()
    {
        const SupplySettings s = supplySettings(SupplyKind::Pharmacy);
        setOnHand(QStringLiteral("PH0003"), s.location, 3);
        SupplyCatalog catalog(c(), s);
        SupplyContext context;
        context.allowZeroOnHand = true;
        SupplyLines lines(s, catalog, context);
        QVERIFY(lines.enterCode(0, QStringLiteral("PH0003")).accepted);
        const CellResult qid = lines.enterDosage(0, QStringLiteral("QID"));   // 4 a day, 3 left
        QVERIFY(!qid.accepted);
        QVERIFY(qid.message && qid.message->text.startsWith(QLatin1String("There is no enough stock left for MEFENAMIC ACID 500MG CAP.")));
        QVERIFY(lines.line(0).dosage.isEmpty() && lines.line(0).quantity.isEmpty());
        QVERIFY(lines.enterDosage(0, QStringLiteral("TID")).accepted);       // 3 a day, 3 left
        QCOMPARE(lines.line(0).quantity, QStringLiteral("3"));
        // Puts PH0003's stock back for the later slots that share the database.
        setOnHand(QStringLiteral("PH0003"), s.location, 3000);
    }

    // ---- Look-ups and duplicates -------------------------------------------------------------------

    void duplicatesRefused_data()
    {
        // Equal codes are refused case-insensitively, with a message that depends on the kind.
        // Free items "00" may repeat, and so may a generic code while looking up by generic.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("byGeneric");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");   // empty: the second line is accepted
        const int ph = int(SupplyKind::Pharmacy), cs = int(SupplyKind::CentralSupply);
        QTest::newRow("same medicine") << ph << false << "PH0001" << "PH0001" << "Can't Request the Same Medicine!";
        QTest::newRow("same medicine, lower case") << ph << false << "PH0001" << "ph0001" << "Can't Request the Same Medicine!";
        QTest::newRow("same supply") << cs << false << "CS0001" << "CS0001" << "Can't Request the Same Supply!";
        QTest::newRow("other medicine") << ph << false << "PH0001" << "PH0002" << "";
        QTest::newRow("two free items") << cs << false << "00" << "00" << "";
        QTest::newRow("same generic") << ph << true << "1001" << "1001" << "";
    }
    void duplicatesRefused()
    {
        QFETCH(int, kind);
        QFETCH(bool, byGeneric);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        const SupplySettings s = supplySettings(SupplyKind(kind));
        SupplyCatalog catalog(c(), s);
        SupplyContext context;
        context.byGeneric = byGeneric;
        SupplyLines lines(s, catalog, context);
        QVERIFY(lines.enterCode(0, first).accepted);
        // The check ignores the line being entered: the same code again on its own line is kept.
        QVERIFY(lines.enterCode(0, first).accepted);
        if (lines.line(0).isFree()) {
            lines.enterDescription(0, QStringLiteral("OWN ITEM"));
            lines.enterAmount(0, QStringLiteral("1"));
        }
        if (s.pharmacy())
            QVERIFY(lines.enterDosage(0, QStringLiteral("OD")).accepted);
        QVERIFY(lines.enterQuantity(0, QStringLiteral("1")).accepted);
        QVERIFY(lines.appendLineAfter(0));
        const CellResult dup = lines.enterCode(1, second);
        if (message.isEmpty()) {
            QVERIFY(dup.accepted);
        } else {
            QVERIFY(!dup.accepted);
            QVERIFY(dup.message);
            QCOMPARE(dup.message->text, message);
            QVERIFY(lines.line(1).code.isEmpty());
        }
    }

    void codeLookups_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("byGeneric");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choose");        // the pick list's answer
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("code");          // empty: refused
        QTest::addColumn<QString>("description");   // or the message
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("generic");
        const int ph = int(SupplyKind::Pharmacy), cs = int(SupplyKind::CentralSupply);
        QTest::newRow("by code") << ph << false << "PH0004" << "" << "" << "PH0004" << "LOSARTAN 50MG TAB" << "12.00" << "0";
        QTest::newRow("unknown number") << ph << false << "99999" << "" << "" << "" << "Code Not Exists!" << "" << "";
        QTest::newRow("unknown name") << ph << false << "ZZZ" << "" << "" << "" << "Code Not Exists!" << "" << "";
        QTest::newRow("supply code in pharmacy") << ph << false << "CS0001" << "" << "" << "" << "Code Not Exists!" << "" << "";
        // Four typed letters search brand names and, as "PARA" shows, generic names too. The pick
        // list must offer the code the row chooses.
        QTest::newRow("by name") << ph << false << "AMOX" << "PH0002" << "" << "PH0002" << "AMOXIL 500MG CAP" << "8.75" << "0";
        QTest::newRow("by generic name") << ph << false << "PARA" << "PH0001" << "" << "PH0001" << "BIOGESIC 500MG TAB" << "3.50" << "0";
        // An empty choice stands for a cancelled pick list: nothing is accepted and no message is
        // given.
        QTest::newRow("pick list cancelled") << ph << false << "AMOX" << "" << "" << "" << "" << "" << "";
        QTest::newRow("supply by name") << cs << false << "STERILE" << "CS0002" << "" << "CS0002" << "STERILE GAUZE 4X4" << "5.50" << "0";
        // With byGeneric on, generic code 1004 gives a generic line at 0.00 with flag "1", while a
        // brand code still gives its brand and price.
        QTest::newRow("generic line") << ph << true << "1004" << "" << "" << "1004"
                                      << "DEXTROSE 5% IN LACTATED RINGER'S(IV FLUID)" << "0.00" << "1";
        QTest::newRow("brand while by generic") << ph << true << "PH0001" << "" << "" << "PH0001" << "BIOGESIC 500MG TAB" << "3.50" << "0";
        // For account VA001, a picked item with a rate takes it: PH0001 gives 2.00 instead of
        // 3.50. A picked item without one shows 9.63 instead of 8.75. The typed-code rows keep the
        // plain price, 3.50 and 7.70.
        QTest::newRow("veteran, picked, with rate") << ph << false << "BIO" << "PH0001" << "VA001" << "PH0001" << "BIOGESIC 500MG TAB" << "2.00" << "0";
        QTest::newRow("veteran, picked, no rate") << ph << false << "AMOX" << "PH0002" << "VA001" << "PH0002" << "AMOXIL 500MG CAP" << "9.63" << "0";
        QTest::newRow("veteran, typed code") << ph << false << "PH0001" << "" << "VA001" << "PH0001" << "BIOGESIC 500MG TAB" << "3.50" << "0";
        QTest::newRow("veteran supply, no rate") << cs << false << "CS0001" << "" << "VA001" << "CS0001" << "DISPOSABLE SYRINGE 3CC" << "7.70" << "0";
    }
    void codeLookups()
    {
        QFETCH(int, kind);
        QFETCH(bool, byGeneric);
        QFETCH(QString, typed);
        QFETCH(QString, choose);
        QFETCH(QString, account);
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(QString, amount);
        QFETCH(QString, generic);
        const SupplySettings s = supplySettings(SupplyKind(kind));
        SupplyCatalog catalog(c(), s);
        SupplyContext context;
        context.byGeneric = byGeneric;
        context.accountNum = account;
        QStringList offered;
        SupplyChoosers choosers;
        // The chooser records each offered code and answers with the row's choice; an empty answer
        // means the list was cancelled.
        choosers.item = [&](const QList<StockItem> &items, const QString &) {
            for (const StockItem &i : items)
                offered << i.code;
            return choose;
        };
        SupplyLines lines(s, catalog, context, choosers);
        const CellResult r = lines.enterCode(0, typed);
        // Offered codes are checked only when the row picks one.
        if (!choose.isEmpty())
            QVERIFY2(offered.contains(choose), qPrintable(offered.join(QLatin1Char(','))));
        QCOMPARE(r.accepted, !code.isEmpty());
        // A refused or cancelled look-up leaves row 0 empty. description then holds the expected
        // message, which is empty for a cancelled list.
        if (code.isEmpty()) {
            QCOMPARE(r.message ? r.message->text : QString(), description);
            QVERIFY(lines.line(0).isEmpty());
            return;
        }
        QCOMPARE(lines.line(0).code, code);
        QCOMPARE(lines.line(0).description, description);
        QCOMPARE(lines.cellText(0, columns::Amount), amount);
        QCOMPARE(lines.line(0).genericFlag, generic);
    }

    void inactiveItemRefused()
    {
        // Status goes back to 'A' before any check, so a failed check cannot leave PH0008 inactive
        // for later slots on the shared database.
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Inventory..tbInvMaster SET Status = 'I' WHERE ItemID = 'PH0008'")), QString());
        const SupplySettings s = supplySettings(SupplyKind::Pharmacy);
        SupplyCatalog catalog(c(), s);
        SupplyLines lines(s, catalog, SupplyContext{});
        const CellResult r = lines.enterCode(0, QStringLiteral("PH0008"));
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Inventory..tbInvMaster SET Status = 'A' WHERE ItemID = 'PH0008'")), QString());
        QVERIFY(!r.accepted);
        QVERIFY(r.message);
        QCOMPARE(r.message->text, QStringLiteral("Record is inactive...please reenter..."));
        // Not in the pick list either.
        for (const StockItem &i : catalog.searchItems(QStringLiteral("OMEP")))
            QVERIFY(i.code != QLatin1String("PH0008") || !i.inactive);
    }

    void dosages_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("dosage");    // empty: refused
        QTest::addColumn<QString>("quantity");
        // Typed text matches a dosage code, upper-cased, or the dosage's text ("EVERY" finds Q4).
        // The quantity then comes from the dosage: BID 2, TID 3, Q4 6. Unknown and inactive codes
        // get the same message.
        QTest::newRow("code") << "BID" << "BID" << "2";
        QTest::newRow("lower case") << "tid" << "TID" << "3";
        QTest::newRow("one by its text") << "EVERY" << "Q4" << "6";
        QTest::newRow("unknown") << "XYZ" << "" << "";
        QTest::newRow("inactive") << "HS" << "" << "";
    }
    void dosages()
    {
        QFETCH(QString, typed);
        QFETCH(QString, dosage);
        QFETCH(QString, quantity);
        const SupplySettings s = supplySettings(SupplyKind::Pharmacy);
        SupplyCatalog catalog(c(), s);
        SupplyLines lines(s, catalog, SupplyContext{});
        QVERIFY(lines.enterCode(0, QStringLiteral("PH0001")).accepted);
        const CellResult r = lines.enterDosage(0, typed);
        QCOMPARE(r.accepted, !dosage.isEmpty());
        if (dosage.isEmpty()) {
            QCOMPARE(r.message ? r.message->text : QString(), QStringLiteral("Dosage Code Does not Exist !"));
            return;
        }
        QCOMPARE(lines.line(0).dosage, dosage);
        QCOMPARE(lines.line(0).quantity, quantity);
    }

    // The look-up component's dosage listing (16), as the window's dosage column reads it.
    void dosageListing_data()
    {
        QTest::addColumn<QString>("typed");
        // -2 means the chooser must never be called; 0 picks the first listed row; -1 cancels the
        // list.
        QTest::addColumn<int>("choose");        // the pick list's answer; -2: no pick list shown
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("frequency");
        QTest::newRow("exact code, no list") << "QID" << -2 << true << "QID" << "4";
        QTest::newRow("by text, chosen") << "T" << 0 << true << "TID" << "3";
        QTest::newRow("by text, cancelled") << "T" << -1 << false << "" << "";
        QTest::newRow("inactive not listed") << "HS" << -2 << false << "" << "";
    }
    void dosageListing()
    {
        QFETCH(QString, typed);
        QFETCH(int, choose);
        QFETCH(bool, found);
        QFETCH(QString, code);
        QFETCH(QString, frequency);
        components::StationLookup lookup;
        lookup.setConnection(&c());
        bool listed = false;
        // The chooser notes that a list was shown and answers with the row's index.
        lookup.setChooser([&](const QList<components::Record> &, const QStringList &, const QStringList &, const QString &) {
            listed = true;
            return choose;
        });
        QCOMPARE(lookup.SearchListing(typed, components::listings::Dosage), found);
        // An exact active code is taken without a list, and inactive HS is neither taken nor
        // listed.
        QCOMPARE(listed, choose != -2);
        // After a cancel or a miss, the record's fields read empty.
        QCOMPARE(lookup.DosageRecord().text(QStringLiteral("ResultCode")), code);
        QCOMPARE(lookup.DosageRecord().text(QStringLiteral("Frequency")), frequency);
    }

    void linesCompleteAndRemoved()
    {
        const SupplySettings s = supplySettings(SupplyKind::Pharmacy);
        SupplyCatalog catalog(c(), s);
        SupplyLines lines(s, catalog, SupplyContext{});
        QVERIFY(lines.enterCode(0, QStringLiteral("PH0001")).accepted);
        QVERIFY(lines.enterQuantity(0, QStringLiteral("2")).accepted);
        QVERIFY(!lines.isComplete(0));                 // a medicine needs its dosage
        QVERIFY(!lines.appendLineAfter(0));
        QVERIFY(lines.enterDosage(0, QStringLiteral("OD")).accepted);
        QVERIFY(lines.appendLineAfter(0));
        QVERIFY(!lines.appendLineAfter(0));            // the last line is still empty
        QVERIFY(lines.enterCode(1, QStringLiteral("PH0002")).accepted);
        // Indices are zero-based: the second line, PH0002 with no dosage or quantity, is the only
        // incomplete one.
        QCOMPARE(lines.incompleteLines(), QList<int>{1});
        lines.removeLine(0, true);                     // F3 on the first line empties it
        QCOMPARE(lines.count(), 2);
        QVERIFY(lines.line(0).isEmpty());
        lines.removeLine(1, true);
        QCOMPARE(lines.count(), 1);
        QVERIFY(lines.line(0).isEmpty());
    }

    // ---- The drug master and pick-list components -------------------------------------------------

    void drugMasterComponent_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("priceIn");
        QTest::addColumn<QString>("onHand");
        // Locations "20" and "21" hold separate stock: PH0001 has 5000.00 at "20" and 0.00 at "21"
        // at the same price. An item with no stock is still found, and an unknown code gives an
        // empty name and zero texts.
        QTest::newRow("medicine at the pharmacy") << "20" << "PH0001" << true << "BIOGESIC 500MG TAB" << "3.50" << "5000.00";
        QTest::newRow("medicine at central supply") << "21" << "PH0001" << true << "BIOGESIC 500MG TAB" << "3.50" << "0.00";
        QTest::newRow("supply at central supply") << "21" << "CS0002" << true << "STERILE GAUZE 4X4" << "5.00" << "4000.00";
        QTest::newRow("out of stock") << "20" << "PH0010" << true << "TETANUS TOXOID 0.5ML AMP" << "95.00" << "0.00";
        QTest::newRow("unknown") << "20" << "XX99" << false << "" << "0.00" << "0.00";
    }
    void drugMasterComponent()
    {
        QFETCH(QString, location);
        QFETCH(QString, code);
        QFETCH(bool, found);
        QFETCH(QString, name);
        QFETCH(QString, priceIn);
        QFETCH(QString, onHand);
        // The component reads the demo database directly and returns prices and stock as
        // two-decimal text.
        components::BuiltinDrugItem item(&c());
        QCOMPARE(item.Drug().SearchDrug(location, code), found);
        QCOMPARE(item.Drug().DrugName(), name);
        QCOMPARE(item.Drug().Invent().text(QStringLiteral("SellingPriceIn")), priceIn);
        QCOMPARE(item.Drug().Invent().text(QStringLiteral("StockOnHand")), onHand);
    }

    void drugPickLists_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("offered");
        // The chooser answers with the last row, so ShowList returns the last code offered, or an
        // empty string when nothing is offered.
        QTest::newRow("brands by name") << components::progids::BrandList << "20" << "AMOX" << QStringList{"PH0002"};
        QTest::newRow("brands by generic") << components::progids::BrandList << "20" << "PARACETAMOL" << QStringList{"PH0001"};
        QTest::newRow("supplies") << components::progids::BrandList << "21" << "EXAM" << QStringList{"CS0004"};
        // "%" matches no name, which shows it is not taken as a LIKE wildcard.
        QTest::newRow("wildcard taken literally") << components::progids::BrandList << "20" << "%" << QStringList{};
        QTest::newRow("generics") << components::progids::GenericList << "20" << "DEX" << QStringList{"1004"};
    }
    void drugPickLists()
    {
        QFETCH(QString, progId);
        QFETCH(QString, location);
        QFETCH(QString, filter);
        QFETCH(QStringList, offered);
        components::BuiltinDrugPickList list(&c());
        list.setProgId(progId);
        QStringList seen;
        list.setChooser([&](const QList<components::Record> &rows, const QStringList &, const QStringList &, const QString &) {
            for (const components::Record &r : rows)
                seen << r.text(QStringLiteral("Code"));
            // rows.size() - 1 is -1 for an empty list, which the check below expects to give no
            // code.
            return int(rows.size()) - 1;
        });
        const QString chosen = list.ShowList(location, false, filter);
        QCOMPARE(seen, offered);
        QCOMPARE(chosen, offered.isEmpty() ? QString() : offered.last());
    }

    // ---- Saving ------------------------------------------------------------------------------------

    void saveWritesEveryLineAsEntered()
    {
        const Visit v = firstOpenVisit(c());
        // Needs an open visit in the demo database; without one the slot stops here.
        QVERIFY(!v.idNum.isEmpty());
        const SupplySettings s = supplySettings(SupplyKind::Pharmacy);
        SupplyCatalog catalog(c(), s);
        SupplyContext context;
        SupplyLines lines(s, catalog, context);
        QVERIFY(lines.enterCode(0, QStringLiteral("PH0005")).accepted);
        QVERIFY(lines.enterDosage(0, QStringLiteral("BID")).accepted);
        QVERIFY(lines.enterQuantity(0, QStringLiteral("3")).accepted);
        // The quantity typed twice keeps the last value, 4, which is what the saved row must show.
        QVERIFY(lines.enterQuantity(0, QStringLiteral("4")).accepted);
        QVERIFY(lines.enterRemarks(0, QStringLiteral("AFTER MEALS; PATIENT'S REQUEST")).accepted);
        QVERIFY(lines.appendLineAfter(0));
        // 2 × 0.75 gives 1.50, and both texts keep their apostrophes.
        freeLine(lines, 1, QStringLiteral("PATIENT'S OWN SYRINGE"), QStringLiteral("2"), QStringLiteral("0.75"),
                 QStringLiteral("O'NEIL'S"));
        QVERIFY(lines.isComplete(1));
        QVERIFY(lines.appendLineAfter(1));
        // The incomplete third line is left out of completeLines, so only two lines are sent.
        QVERIFY(lines.enterCode(2, QStringLiteral("PH0006")).accepted);   // incomplete: not sent
        QCOMPARE(lines.completeLines().size(), 2);

        // The database clock moves an hour ahead, so a Requestdate equal to kNow plus one hour
        // shows that the save used the server's time.
        demo_->setClock(kNow.addSecs(3600));
        const SavedSupplyRequest saved = saveSupplyRequest(c(), s, requestOf(v, lines.completeLines()));
        // One request number comes back per saved line.
        QCOMPARE(saved.requestNums.size(), 2);
        // Only this visit's PH rows, in LogID order, which matches the order the lines were sent.
        db::Recordset rs = c().openRecordset(
            QStringLiteral("SELECT ItemID, RevenueID, Quantity, Amount, Dosage, Remarks, Description, IsGeneric, Requestdate, "
                           "DoctorID, UserID, isnull(RecordStatus, ''), TransNum FROM Station..tbNurseLogBook "
                           "WHERE idnum = ? AND RevenueID = 'PH' ORDER BY LogID"),
            {v.idNum});
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.field(0).toString(), QStringLiteral("PH0005"));
        QCOMPARE(rs.field(2).toMoney().toString(2), QStringLiteral("4.00"));
        QCOMPARE(rs.field(3).toMoney().toString(2), QStringLiteral("22.00"));   // 4 × 5.50
        QCOMPARE(rs.field(4).toString(), QStringLiteral("BID"));
        QCOMPARE(rs.field(5).toString(), QStringLiteral("AFTER MEALS; PATIENT'S REQUEST"));
        QCOMPARE(rs.field(7).toString(), QStringLiteral("0"));
        QCOMPARE(rs.field(8).toDateTime(), kNow.addSecs(3600));                  // the server's clock
        // The doctor comes from the request and the UserID from the session user set in init.
        QCOMPARE(rs.field(9).toString(), QStringLiteral("D001"));
        QCOMPARE(rs.field(10).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(rs.field(11).toString().trimmed(), QString());
        QVERIFY(rs.field(12).isNull());
        rs.moveNext();
        QCOMPARE(rs.field(0).toString(), QStringLiteral("00"));
        QCOMPARE(rs.field(3).toMoney().toString(2), QStringLiteral("1.50"));
        QCOMPARE(rs.field(5).toString(), QStringLiteral("O'NEIL'S"));
        QCOMPARE(rs.field(6).toString(), QStringLiteral("PATIENT'S OWN SYRINGE"));
        // The save puts nothing in the communication file. The audit count covers the whole table,
        // so it stays 1 only while no other slot saves pharmacy requests into demo_.
        QCOMPARE(scalar(c(), QStringLiteral("SELECT count(*) FROM Station..tbNurseCommunicationFile WHERE idnum = ? AND RevenueID = 'PH'"),
                        {v.idNum}),
                 0);
        QCOMPARE(scalar(c(), QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Pharmacy requests sent'")), 1);
        // Sets the shared clock back for later slots.
        demo_->setClock(kNow);
    }

    void failedSaveWritesNothing_data()
    {
        QTest::addColumn<int>("badLine");
        // The refused line sits at either end of a 40-line batch, first or last.
        QTest::newRow("first line refused") << 0;
        QTest::newRow("last of forty refused") << 39;
    }
    void failedSaveWritesNothing()
    {
        QFETCH(int, badLine);
        // A database of its own, so neither the failed save nor the second save below touches
        // demo_.
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const Visit v = firstOpenVisit(db.connection());
        QList<SupplyLine> lines = taggedLines(db.connection(), 40, QStringLiteral("FAIL"));
        QCOMPARE(lines.size(), 40);
        lines[badLine].quantity = QStringLiteral("X");   // the procedure refuses a quantity that is not a number
        const qlonglong before = scalar(db.connection(), QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook"));
        // The request counter is read before the save, to show that a failed save consumes no
        // numbers.
        const qlonglong counter = scalar(db.connection(), QStringLiteral("SELECT RequestNum FROM Station..tbNurseLastNumber"));
        // Reaching QFAIL means the save returned normally. The expected path is a DbError whose
        // description saveErrorText turns into a non-empty message.
        try {
            saveSupplyRequest(db.connection(), supplySettings(SupplyKind::CentralSupply), requestOf(v, lines));
            QFAIL("the save went through");
        } catch (const db::DbError &e) {
            QVERIFY(!saveErrorText(e.info().description).isEmpty());
        }
        // The log book, the counter and the audit trail are all as before, so nothing of the batch
        // survives.
        QCOMPARE(scalar(db.connection(), QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook")), before);
        QCOMPARE(scalar(db.connection(), QStringLiteral("SELECT RequestNum FROM Station..tbNurseLastNumber")), counter);
        QCOMPARE(scalar(db.connection(), QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Central supply requests sent'")), 0);
        // No transaction is left open: another station saves at once.
        auto other = db.openConnection();
        core::session().EmployeeCode = QStringLiteral("OTHER");
        lines[badLine].quantity = QStringLiteral("1");
        // With the bad quantity replaced, the same 40 lines go in through the second connection,
        // and the table grows by exactly 40.
        saveSupplyRequest(*other, supplySettings(SupplyKind::CentralSupply), requestOf(v, lines));
        QCOMPARE(scalar(*other, QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook")), before + 40);
    }

    // ---- The window ------------------------------------------------------------------------------

    // The pharmacy window through its grid: the cursor's way, the amount after a quantity typed
    // again, the duplicate refused, "&Delete" on an empty line, "&Cancel" kept, and "&Save".
    void pharmacyWindowThroughItsGrid()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const Visit v = firstOpenVisit(db.connection());
        // Collects the messages the window shows and answers them with whatever answer() last set.
        testsupport::ScriptedMessages messages;
        frmPHEntry w(db.connection(), {v.hospNum, v.idNum, QStringLiteral("PATIENT"), QStringLiteral("D001")});
        QCOMPARE(w.windowTitle(), QStringLiteral("Pharmacy Request Entry"));
        w.show();
        ItemEntryGrid *g = w.grid();
        // Stands for the nurse typing into the current cell's editor and pressing Enter.
        auto type = [&](const QString &text) {
            g->editor()->setText(text);
            g->pressEnter();
        };
        QCOMPARE(g->helpText(), QStringLiteral("Type Item Code or first 4 letters of Item Name then Press <Enter>...."));
        type(QStringLiteral("PH0001"));
        QCOMPARE(g->currentColumn(), int(columns::Dosage));   // the description is skipped
        // Entering the code shows its stock, the same 5000 that drugMasterComponent reads for
        // PH0001 at "20".
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblStock"))->text(), QStringLiteral("On hand: 5000"));
        type(QStringLiteral("OD"));
        // Dosage OD fills quantity 1 and moves the cursor to the quantity.
        QCOMPARE(g->cell(0, columns::Quantity), QStringLiteral("1"));
        QCOMPARE(g->currentColumn(), int(columns::Quantity));
        type(QStringLiteral("2"));
        QCOMPARE(g->currentColumn(), int(columns::Remarks));  // the amount is skipped
        // 2 × 3.50.
        QCOMPARE(g->cell(0, columns::Amount), QStringLiteral("7.00"));
        // Home goes back to the quantity, whose editor holds the current 2. Typing 3 then gives 3
        // × 3.50 = 10.50.
        g->pressHome();
        QCOMPARE(g->currentColumn(), int(columns::Quantity));
        QCOMPARE(g->editor()->text(), QStringLiteral("2"));
        type(QStringLiteral("3"));
        QCOMPARE(g->cell(0, columns::Amount), QStringLiteral("10.50"));
        // Enter in the remarks column completes row 0 and opens row 1 at its code.
        type(QStringLiteral("PATIENT'S OWN SYRINGE"));
        QCOMPARE(g->rowCount(), 2);
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->currentColumn(), int(columns::Code));
        // The same code in row 1 is refused with exactly one message, and the cursor stays on the
        // code.
        type(QStringLiteral("PH0001"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Can't Request the Same Medicine!")});
        QCOMPARE(g->currentColumn(), int(columns::Code));
        // Row 1 is still empty, so delete refuses.
        w.deleteLine();
        QCOMPARE(messages.last().text, QStringLiteral("Row cannot be deleted because there are no entries yet."));
        // The answer is set before cancel(), so the closing question receives Cancel.
        messages.answer(core::MsgAnswer::Cancel);
        w.cancel();
        QCOMPARE(messages.last().text, QStringLiteral("Are you sure to close this form?"));
        QVERIFY(w.isVisible());   // Cancel on the question keeps the window
        QVERIFY(!w.saved());

        // Save sends only row 0, since the empty row 1 is not sent, and then the window closes.
        QVERIFY(w.save());
        QVERIFY(!w.isVisible());
        db::Recordset rs = db.connection().openRecordset(
            QStringLiteral("SELECT ItemID, Quantity, Amount, Dosage, Remarks FROM Station..tbNurseLogBook WHERE idnum = ? AND RevenueID = 'PH'"),
            {v.idNum});
        QCOMPARE(rs.recordCount(), 1);
        // Quantity 3 and 10.50 as last typed; the remarks hold the text typed in that column.
        QCOMPARE(rs.field(1).toMoney().toString(2), QStringLiteral("3.00"));
        QCOMPARE(rs.field(2).toMoney().toString(2), QStringLiteral("10.50"));
        QCOMPARE(rs.field(3).toString(), QStringLiteral("OD"));
        QCOMPARE(rs.field(4).toString(), QStringLiteral("PATIENT'S OWN SYRINGE"));
    }

    // Incomplete lines are named before the save; "No" keeps the window and writes nothing.
    void incompleteLinesAreNamed()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const Visit v = firstOpenVisit(db.connection());
        testsupport::ScriptedMessages messages;
        // The central-supply window, opened with a blank patient name.
        frmCSREntry w(db.connection(), {v.hospNum, v.idNum, QString(), QStringLiteral("D001")});
        w.enterCell(0, columns::Code, QStringLiteral("CS0001"));
        w.enterCell(0, columns::Quantity, QStringLiteral("2"));
        // Row 1 gets a code only, so it stays incomplete.
        w.enterCell(1, columns::Code, QStringLiteral("CS0002"));
        messages.answer(core::MsgAnswer::No);
        QVERIFY(!w.save());
        // The message counts lines from 1, so row index 1 reads "Line(s) 2".
        QCOMPARE(messages.last().text,
                 QStringLiteral("Line(s) 2 are not complete and will not be sent. Send the complete lines?"));
        // No keeps everything unsent; Yes then sends the one complete line.
        QCOMPARE(scalar(db.connection(), QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook WHERE RevenueID = 'CS'")), 0);
        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(w.save());
        QCOMPARE(scalar(db.connection(), QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook WHERE RevenueID = 'CS'")), 1);
    }

    // ---- Reliability -------------------------------------------------------------------------------

    void killedFortyLineSaveIsAllOrNothing()
    {
        // A database of its own, which the child processes open by its folder.
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        for (int round = 0; round < 6; ++round) {
            // Six rounds, each running a "kill" child (40-line saves) through
            // testsupport::killStationMidSave. A non-empty return describes what went wrong.
            const QString problem = testsupport::killStationMidSave(QStringLiteral("kill"), db.folder());
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        auto c = db.openConnection();
        // CHILD0 is the user childSaves sets for index 0. Grouping by Remarks gives one group per
        // save that left rows.
        db::Recordset rs = c->openRecordset(QStringLiteral(
            "SELECT Remarks, count(*) FROM Station..tbNurseLogBook WHERE UserID = 'CHILD0' GROUP BY Remarks"));
        // At least one save must have finished, and every group has exactly 40 rows, so no save
        // left part of its batch.
        QVERIFY(rs.recordCount() > 0);
        for (; !rs.eof(); rs.moveNext())
            QCOMPARE(rs.field(1).toInt(), 40);
        // One audit row per save whose lines are present.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Central supply requests sent'")),
                 rs.recordCount());
    }

    void fourStationsSaveTogether()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Four "load" stations (3 lines per save) with 8 passed along. The tallies below expect 32
        // saves, 4 × 8.
        const QString problem = testsupport::runStations(QStringLiteral("load"), db.folder(), 4, 8);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        auto c = db.openConnection();
        db::Recordset rs = c->openRecordset(QStringLiteral(
            "SELECT Remarks, count(*), count(DISTINCT UserID) FROM Station..tbNurseLogBook WHERE UserID LIKE 'CHILD%' GROUP BY Remarks"));
        // 32 tags, each with 3 lines from a single user. The 96 distinct request numbers, 32 × 3,
        // show one number per line and no number handed out twice across stations. There are 32
        // audit rows, one per save.
        QCOMPARE(rs.recordCount(), 32);
        for (; !rs.eof(); rs.moveNext()) {
            QCOMPARE(rs.field(1).toInt(), 3);
            QCOMPARE(rs.field(2).toInt(), 1);
        }
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT RequestNum) FROM Station..tbNurseLogBook WHERE UserID LIKE 'CHILD%'")), 96);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Central supply requests sent'")), 32);
    }
};

int main(int argc, char *argv[])
{
    // A run started as a child station returns childSaves' result as its exit code, before any
    // QApplication or test exists. Otherwise the slots run under QTest.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    QApplication app(argc, argv);
    TestSupplyRequests test;
    // Records this source's location for QFINDTESTDATA, as QTEST_MAIN does.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_supply_requests.moc"
