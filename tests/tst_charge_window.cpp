// The charge window of a visit: lines entered by code and from the pick lists, priced at the
// server's moment, discounted and totalled; what it refuses and that a refusal leaves the grid
// as it was; the visit it keeps; how the clinical window opens it.

#include "app/StationWiring.h"
#include "charges/ChargeSave.h"
#include "charges/frmCharge.h"
#include "charges/frmPatientCard.h"
#include "charges/frmPreviousCharges.h"
#include "clinical/ClinicalHooks.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace charges;
using db::Money;
using testsupport::TestDatabase;

namespace {

QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

struct GridState {
    int rows;
    QString total;
    QStringList cells;
};

GridState state(const frmCharge &w)
{
    GridState s{w.grid().rowCount(), w.totalText(), {}};
    const QTableWidget *g = w.entryGrid();
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            s.cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return s;
}

} // namespace

class TestChargeWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db_;
    db::Connection &c() { return db_->connection(); }

    Money rate(const QString &column, const QString &revenue, const QString &item)
    {
        db::Recordset rs = c().openRecordset(QStringLiteral("SELECT %1 FROM Billing..tbBillExamListing WHERE RevenueID = ? AND ItemID = ?").arg(column),
                                             {revenue, item});
        return rs.field(0).toMoney();
    }

    void addVisit(const QString &id, const QString &account)
    {
        QCOMPARE(db_->exec(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus, AccountNum) "
                                          "VALUES (?, 'H0001', getdate(), '', ?)"),
                           {id, account}),
                 QString());
    }

private slots:
    void initTestCase()
    {
        // Wednesday evening: the after-five rate (10 %) of the demo's settings.
        db_ = std::make_unique<TestDatabase>(TestDatabase::Demo, at("2026-03-04 18:00:00"));
        QVERIFY2(db_->isValid(), qPrintable(db_->error()));
        core::session().connectionSource = [this] { return &c(); };
        core::hospitalSettings().IsAllowOPDShowDiscount = true;
        core::hospitalSettings().AllowZeroOnHand = true;
        core::hospitalSettings().IsAllowOPDChargeChangePrice = false;
        core::hospitalSettings().ClientName.clear();
        addVisit(QStringLiteral("CW1"), QString());
        addVisit(QStringLiteral("CW2"), QStringLiteral("HMO001"));
    }

    void lineByCodePricedAtTheServersMoment()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QStringLiteral("D001"));
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("lb")));
        QCOMPARE(w.currentColumn(), int(frmCharge::ColItem));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("cbc")));
        QCOMPARE(w.currentColumn(), int(frmCharge::ColQuantity));
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("2")));
        const Money unit = markedUpPrice(rate(QStringLiteral("RateA"), QStringLiteral("LB"), QStringLiteral("CBC")), Money::fromInt(10));
        QCOMPARE(w.entryGrid()->item(0, frmCharge::ColUnitPrice)->text(), unit.toString(2));
        QCOMPARE(w.entryGrid()->item(0, frmCharge::ColAmount)->text(), lineAmount(Money::fromInt(2), unit).toString(2));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblTotalCharge"))->text(), lineAmount(Money::fromInt(2), unit).toDisplay(2));
        QCOMPARE(w.currentRow(), 1);
        QCOMPARE(w.currentColumn(), int(frmCharge::ColDept));
        QCOMPARE(w.entryGrid()->rowCount(), 2);   // one empty row to type into
        QCOMPARE(messages.count(), 0);
        // A picture of the window for whoever wants to look at it.
        if (const QString dir = qEnvironmentVariable("CLINORA_GRAB_DIR"); !dir.isEmpty()) {
            w.enterCell(1, frmCharge::ColDept, QStringLiteral("MD"));
            w.enterCell(1, frmCharge::ColItem, QStringLiteral("D001"));
            w.enterCell(1, frmCharge::ColAmount, QStringLiteral("500"));
            w.enterCell(2, frmCharge::ColDept, QStringLiteral("XR"));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.grab().save(dir + QStringLiteral("/frmCharge.png"), "PNG");
        }
    }

    void requestingDoctor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::newRow("the attending doctor") << "d001" << true << "DR. VILLANUEVA, RAFAEL SANTOS";
        QTest::newRow("unknown") << "D999" << false << "";
        QTest::newRow("apostrophe") << "D'1" << false << "";
        QTest::newRow("outside doctor") << "0" << true << "";
    }
    void requestingDoctor()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QFETCH(QString, name);
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        QCOMPARE(w.lookUpDoctor(code, true), found);
        QCOMPARE(messages.texts(), found ? QStringList() : QStringList{QStringLiteral("Doctor Code Not Exist!!")});
        QCOMPARE(w.requestingDoctor(), name);
    }

    // The keyboard alone: codes upper-cased, letters kept out of the quantity, Enter moves on,
    // F3 deletes the line after asking.
    void keyboardEntry()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLineEdit *box = w.entryBox();
        QTest::keyClicks(box, QStringLiteral("xr"));
        QCOMPARE(box->text(), QStringLiteral("XR"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, QStringLiteral("cxrpa"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.currentColumn(), int(frmCharge::ColQuantity));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("2a"));
        QCOMPARE(box->text(), QStringLiteral("2"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.grid().line(0).quantity, Money::fromInt(2));
        QCOMPARE(w.currentRow(), 1);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(w.currentRow(), 0);
        messages.answer(core::MsgAnswer::Yes);
        QTest::keyClick(box, Qt::Key_F3);
        QCOMPARE(w.grid().rowCount(), 0);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Are you sure to delete the request?")});
    }

    void hmoVisitAtRateH()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW2"), QStringLiteral("ROE, JOHN"), QString());
        QCOMPARE(w.visit().rateClass, QStringLiteral("H"));
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("XR")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("CXRPA")));
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
        QCOMPARE(w.grid().priced(0).amount,
                 markedUpPrice(rate(QStringLiteral("RateH"), QStringLiteral("XR"), QStringLiteral("CXRPA")), Money::fromInt(10)));
    }

    // Each refusal says why and leaves the grid as it was.
    void refusals_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown department") << int(frmCharge::ColDept) << "ZZ" << "Department Code Not Exist!!!";
        QTest::newRow("department with apostrophe") << int(frmCharge::ColDept) << "L'B" << "Department Code Not Exist!!!";
        QTest::newRow("discount type as department") << int(frmCharge::ColDept) << "SC" << "Department Code Not Exist!!!";
        QTest::newRow("unknown item") << int(frmCharge::ColItem) << "NOSUCH" << "Code Not Exists!";
        QTest::newRow("item with apostrophe") << int(frmCharge::ColItem) << "CB'C" << "Code Not Exists!";
        QTest::newRow("10 000-character item") << int(frmCharge::ColItem) << QString(10000, QLatin1Char('C')) << "The code may have at most 8 characters.";
        QTest::newRow("the same item again") << int(frmCharge::ColItem) << "CBC" << "Can't charge the same item.";
        QTest::newRow("letters in a quantity") << int(frmCharge::ColQuantity) << "2x" << "\"2x\" is not a number.";
        QTest::newRow("zero quantity") << int(frmCharge::ColQuantity) << "0" << "Quantity should be greater than Zero!";
        QTest::newRow("negative quantity") << int(frmCharge::ColQuantity) << "-3" << "Quantity should be greater than Zero!";
        QTest::newRow("fraction") << int(frmCharge::ColQuantity) << "1/2" << "\"1/2\" is not a number.";
        QTest::newRow("fixed unit price") << int(frmCharge::ColUnitPrice) << "99" << "The unit price of this item is fixed.";
        QTest::newRow("computed amount") << int(frmCharge::ColAmount) << "99" << "The amount is computed from the unit price and the quantity.";
    }
    void refusals()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("LB")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("CBC")));
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
        // the line under test: a second laboratory line, its department entered
        QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("LB")));
        if (column > frmCharge::ColItem)
            QVERIFY(w.enterCell(1, frmCharge::ColItem, QStringLiteral("FBS")));
        if (column > frmCharge::ColQuantity)
            QVERIFY(w.enterCell(1, frmCharge::ColQuantity, QStringLiteral("2")));
        const int row = 1;
        const GridState before = state(w);
        QVERIFY(!w.enterCell(row, column, text));
        QCOMPARE(messages.texts(), QStringList{message});
        const GridState after = state(w);
        QCOMPARE(after.rows, before.rows);
        QCOMPARE(after.total, before.total);
        QCOMPARE(after.cells, before.cells);
        QCOMPARE(w.currentRow(), row);
        QCOMPARE(w.currentColumn(), column);
    }

    void pickListAndDepartmentSearch()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        int searched = 0;
        w.setDepartmentSearch([&searched] { ++searched; return QStringLiteral("LB"); });
        QStringList offered;
        w.setChooser([&offered](const QList<components::Record> &rows, const QStringList &, const QStringList &, const QString &) {
            for (const components::Record &r : rows)
                offered << r.text(QStringLiteral("Code"));
            return int(offered.indexOf(QStringLiteral("FBS")));
        });
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QString()));
        QCOMPARE(searched, 1);
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("fasting")));
        QVERIFY(offered.contains(QStringLiteral("FBS")));
        QCOMPARE(w.grid().line(0).itemId, QStringLiteral("FBS"));
        QCOMPARE(w.grid().line(0).markUp.labSection, QStringLiteral("2"));
        QCOMPARE(messages.count(), 0);
    }

    void specimenOfALaboratoryExam()
    {
        testsupport::ScriptedMessages messages;
        core::hospitalSettings().IsAllowOPDShowLabSpecimen = true;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        QStringList asked;
        w.setSpecimenChooser([&asked](const QString &item) { asked << item; return QStringLiteral("PLS"); });
        w.enterCell(0, frmCharge::ColDept, QStringLiteral("LB"));
        w.enterCell(0, frmCharge::ColItem, QStringLiteral("CBC"));
        w.enterCell(1, frmCharge::ColDept, QStringLiteral("XR"));
        w.enterCell(1, frmCharge::ColItem, QStringLiteral("CXRPA"));
        core::hospitalSettings().IsAllowOPDShowLabSpecimen = false;
        QCOMPARE(asked, QStringList{QStringLiteral("CBC")});
        QCOMPARE(w.entryGrid()->item(0, frmCharge::ColSpecimen)->text(), QStringLiteral("PLS"));
        QCOMPARE(w.entryGrid()->item(1, frmCharge::ColSpecimen)->text(), QString());
    }

    // A package line brings its stock components once, however often it is looked up; deleting
    // the line drops them.
    void packageComponentsOnce()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        db::Recordset pk = c().openRecordset(QStringLiteral("SELECT top 1 RevenueID FROM Build_File..tbCoRevenueCode WHERE Ispackage = 1"));
        QVERIFY(!pk.eof());
        const QString dept = pk.field(0).toString();
        db::Recordset n = c().openRecordset(QStringLiteral(
            "SELECT count(*) FROM Build_File..tbCoPackageItems WHERE PackageID = 'EXEC01' AND isnull(LocationID, '') <> ''"));
        const int stock = int(n.field(0).toInt());
        QVERIFY(stock > 0);
        QVERIFY(w.enterCell(0, frmCharge::ColDept, dept));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("EXEC01")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("EXEC01")));   // looked up again
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
        QCOMPARE(w.packageComponents().size(), stock);
        QCOMPARE(w.grid().line(0).packageId, QStringLiteral("EXEC01"));
        QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("LB")));
        QVERIFY(w.enterCell(1, frmCharge::ColItem, QStringLiteral("CBC")));
        QCOMPARE(w.packageComponents().size(), stock);
        messages.answer(core::MsgAnswer::Yes);
        w.deleteRow(0);
        QVERIFY(w.packageComponents().isEmpty());
        QVERIFY(packageStockComponents(c(), QStringLiteral("LB"), QStringLiteral("EXEC01")).isEmpty());
    }

    void discountSavedTwiceCountsOnce()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        w.enterCell(0, frmCharge::ColDept, QStringLiteral("XR"));
        w.enterCell(0, frmCharge::ColItem, QStringLiteral("CXRPA"));
        w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("3"));
        const Money gross = w.grid().totals().total;
        QVERIFY(!w.applyDiscount(QString(), QStringLiteral("20")));
        QCOMPARE(messages.last().text, QStringLiteral("Please specify Discount Type!"));
        db::Recordset t = c().openRecordset(QStringLiteral("SELECT top 1 RevenueID FROM Build_File..tbCoRevenueCode WHERE DRCR = 'C' AND LGRP = 'D'"));
        const QString type = t.field(0).toString();
        QVERIFY(w.applyDiscount(type, QStringLiteral("20")));
        const QString once = w.totalText();
        QVERIFY(w.applyDiscount(type, QStringLiteral("20")));
        QCOMPARE(w.totalText(), once);
        QCOMPARE(w.grid().totals().total, gross - percentOf(gross, Money::fromInt(20)));
        w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("3"));   // Enter again
        QCOMPARE(w.totalText(), once);
        // Esc in the type code closes the frame and unticks the box: no discount any more.
        QTest::keyClick(w.findChild<QLineEdit *>(QStringLiteral("txtDiscType")), Qt::Key_Escape);
        QVERIFY(!w.findChild<QCheckBox *>(QStringLiteral("chkDiscount"))->isChecked());
        QCOMPARE(w.grid().totals().total, gross);
    }

    void doctorsFeeTypedAndKept()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("MD")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("D001")));
        QCOMPARE(w.currentColumn(), int(frmCharge::ColAmount));
        QCOMPARE(w.grid().line(0).description, QStringLiteral("DR. RAFAEL VILLANUEVA"));
        QVERIFY(!w.enterCell(0, frmCharge::ColAmount, QStringLiteral("abc")));
        QVERIFY(w.enterCell(0, frmCharge::ColAmount, QStringLiteral("500")));
        QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("LB")));
        QVERIFY(w.enterCell(1, frmCharge::ColItem, QStringLiteral("UA")));   // a look-up re-prices every line
        QVERIFY(w.enterCell(1, frmCharge::ColQuantity, QStringLiteral("1")));
        QCOMPARE(w.grid().priced(0).amount.toString(), QStringLiteral("500.00"));
    }

    // VRT: a doctor's fee is chosen from the doctor's professional fees; a doctor without any is
    // refused.
    void professionalFeesOfVrt()
    {
        testsupport::ScriptedMessages messages;
        core::hospitalSettings().ClientName = QStringLiteral("VRT");
        QCOMPARE(db_->exec(QStringLiteral("UPDATE Build_File..tbCoDoctorBill SET Status = 0 WHERE DoctorID = 'D002'")), QString());
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        QStringList offered;
        w.setChooser([&offered](const QList<components::Record> &rows, const QStringList &, const QStringList &, const QString &) {
            for (const components::Record &r : rows)
                offered << r.text(QStringLiteral("Description")) + QLatin1Char('=') + r.text(QStringLiteral("Amount"));
            return int(offered.size()) - 1;
        });
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("MD")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("D001")));
        QCOMPARE(offered, (QStringList{QStringLiteral("CONSULTATION FEE=500.00"), QStringLiteral("FOLLOW-UP CONSULTATION=300.00")}));
        QCOMPARE(w.grid().priced(0).amount.toString(), QStringLiteral("300.00"));
        QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("MD")));
        QVERIFY(!w.enterCell(1, frmCharge::ColItem, QStringLiteral("D002")));
        QCOMPARE(messages.last().text, QStringLiteral("No Record(s) found in the Doctor's Fee table! \r\nPlease contact EDP for further assistance."));
        QCOMPARE(w.currentColumn(), int(frmCharge::ColDept));
        QCOMPARE(w.grid().rowCount(), 1);
        core::hospitalSettings().ClientName.clear();
        QCOMPARE(db_->exec(QStringLiteral("UPDATE Build_File..tbCoDoctorBill SET Status = 1 WHERE DoctorID = 'D002' AND Description <> 'MEDICAL CERTIFICATE'")), QString());
    }

    // A medicine: SellingPriceOut; for VRT, picked from the list, SellingPriceIn.
    void medicinePrices_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::newRow("by code") << QString() << "PH0001" << "SellingPriceOut";
        QTest::newRow("from the list") << QString() << "BIOGESIC" << "SellingPriceOut";
        QTest::newRow("VRT by code") << "VRT" << "PH0001" << "SellingPriceOut";
        QTest::newRow("VRT from the list") << "VRT" << "BIOGESIC" << "SellingPriceIn";
    }
    void medicinePrices()
    {
        QFETCH(QString, client);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        testsupport::ScriptedMessages messages;
        core::hospitalSettings().ClientName = client;
        core::hospitalSettings().AllowZeroOnHand = false;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        w.setChooser([](const QList<components::Record> &, const QStringList &, const QStringList &, const QString &) { return 0; });
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("PH")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, typed));
        core::hospitalSettings().ClientName.clear();
        core::hospitalSettings().AllowZeroOnHand = true;
        db::Recordset rs = c().openRecordset(QStringLiteral("SELECT %1 FROM Inventory..tbInvMaster WHERE ItemID = 'PH0001'").arg(column));
        QCOMPARE(w.grid().line(0).itemId, QStringLiteral("PH0001"));
        QCOMPARE(w.grid().line(0).basePrice, rs.field(0).toMoney());
    }

    // With AllowZeroOnHand, the quantity is checked against the stock of the line's own item.
    void stockOfTheLinesOwnItem()
    {
        testsupport::ScriptedMessages messages;
        QCOMPARE(db_->exec(QStringLiteral("UPDATE Inventory..tbinvent SET OnHand = 5 WHERE ItemID = 'PH0002' AND LocationID = '20'")), QString());
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("PH")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("PH0002")));   // 5 left
        QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("PH")));
        QVERIFY(w.enterCell(1, frmCharge::ColItem, QStringLiteral("PH0001")));   // thousands left
        QVERIFY(!w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("6")));
        QVERIFY(messages.last().text.startsWith(QStringLiteral("There is no enough stock left for AMOXIL 500MG CAP. Remaining stock is 5.")));
        QCOMPARE(messages.last().title, QStringLiteral("Notification"));
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("5")));
        QVERIFY(w.enterCell(1, frmCharge::ColQuantity, QStringLiteral("6")));
    }

    void deleteAsksAndDrops()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QString());
        w.deleteRow(0);
        QCOMPARE(messages.last().text, QStringLiteral("Row cannot be deleted because there are no entries yet."));
        w.enterCell(0, frmCharge::ColDept, QStringLiteral("XR"));
        w.enterCell(0, frmCharge::ColItem, QStringLiteral("CXRPA"));
        w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1"));
        messages.answer(core::MsgAnswer::No);
        w.deleteRow(0);
        QCOMPARE(w.grid().rowCount(), 1);
        messages.answer(core::MsgAnswer::Yes);
        w.deleteRow(0);
        QCOMPARE(messages.last().text, QStringLiteral("Are you sure to delete the request?"));
        QCOMPARE(w.grid().rowCount(), 0);
        QCOMPARE(w.totalText(), QStringLiteral(".00"));
    }

    // "Post Charges" opens the window on the clinical window's visit; it keeps that visit.
    void openedForTheOpenersVisit()
    {
        testsupport::ScriptedMessages messages;
        app::stationHooks();
        clinical::ClinicalVisitKey key{QStringLiteral("H0001"), QStringLiteral("CW2"), QStringLiteral("ROE, JOHN"), QStringLiteral("D001"), QStringLiteral("A")};
        QVERIFY(clinical::openClinicalWindow(clinical::ClinicalWindow::Charges, key, nullptr));
        QVERIFY(chargeWindowOpen());
        frmCharge *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmCharge *>(top); f && f->isVisible())
                w = f;
        QVERIFY(w);
        QCOMPARE(w->visit().idNum, QStringLiteral("CW2"));
        QCOMPARE(w->visit().accountNum, QStringLiteral("HMO001"));
        key.idNum = QStringLiteral("CW1");
        QVERIFY(clinical::openClinicalWindow(clinical::ClinicalWindow::Charges, key, nullptr));
        int open = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmCharge *>(top); f && f->isVisible()) {
                ++open;
                QCOMPARE(f->visit().idNum, QStringLiteral("CW1"));
            }
        QCOMPARE(open, 1);
    }

    // "&Save / Print": the slip is saved once, printed after the commit, listed in the previous
    // and receivable charges, and one item cancelled there nets to zero.
    void savedSlipListedAndCancelledOnce()
    {
        testsupport::ScriptedMessages messages;
        QString printed;
        {
            frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QStringLiteral("D001"));
            w.setSlipPrinter([&printed](const QString &refNum, bool reprint, const QString &) {
                if (!reprint)
                    printed = refNum;
            });
            QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("lb")));
            QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("cbc")));
            QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
            QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("ph")));
            QVERIFY(w.enterCell(1, frmCharge::ColItem, QStringLiteral("PH0001")));
            QVERIFY(w.enterCell(1, frmCharge::ColQuantity, QStringLiteral("2")));
            const QString total = w.totalText();
            QVERIFY2(w.saveAndPrint(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
            QCOMPARE(printed, w.lastSlip());
            QCOMPARE(w.grid().rowCount(), 0);
            frmPreviousCharges previous(c(), QStringLiteral("H0001"), QStringLiteral("CW1"));
            int rows = 0;
            for (int i = 0; i < previous.grid()->rowCount(); ++i)
                rows += previous.grid()->item(i, VisitChargesWindow::ColSlip)->text() == printed;
            QCOMPARE(rows, 2);
            Q_UNUSED(total);
        }
        frmReceivableCharges receivable(c(), QStringLiteral("H0001"), QStringLiteral("CW1"));
        int row = -1;
        for (int i = 0; i < receivable.grid()->rowCount(); ++i)
            if (receivable.grid()->item(i, VisitChargesWindow::ColSlip)->text() == printed
                && receivable.grid()->item(i, VisitChargesWindow::ColDept)->text() == QLatin1String("PH"))
                row = i;
        QVERIFY(row >= 0);
        const int before = receivable.grid()->rowCount();
        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(receivable.cancelRow(row));
        if (const QString dir = qEnvironmentVariable("CLINORA_GRAB_DIR"); !dir.isEmpty()) {
            receivable.show();
            QCoreApplication::processEvents();
            receivable.grab().save(dir + QStringLiteral("/frmReceivableCharges.png"));
        }
        QCOMPARE(receivable.grid()->rowCount(), before + 1);
        // The same row again: already cancelled, nothing asked, nothing written.
        const int asked = messages.count();
        QVERIFY(!receivable.cancelRow(row));
        QCOMPARE(messages.count(), asked + 1);
        QCOMPARE(messages.texts().last(), QStringLiteral("You have already Cancelled this item!"));
        QCOMPARE(receivable.grid()->rowCount(), before + 1);
    }

    void refusedSaveKeepsTheGrid()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QStringLiteral("NO-SUCH"));
        w.setSlipPrinter([](const QString &, bool, const QString &) { QFAIL("a refused save printed"); });
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("lb")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("cbc")));
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
        QVERIFY(!w.saveAndPrint());
        QCOMPARE(messages.texts().last(), QStringLiteral("Please enter patient's requesting doctor"));
        QCOMPARE(w.grid().rowCount(), 1);
        QVERIFY(w.lastSlip().isEmpty());
    }

    // The posted-items check takes the visit's own prices (here the after-five rate and class A),
    // and refuses a line whose price is not what the visit's rates give.
    void postedItemsCheckUsesTheVisitsPrices()
    {
        testsupport::ScriptedMessages messages;
        frmCharge w(c(), QStringLiteral("H0001"), QStringLiteral("CW1"), QStringLiteral("DOE, JANE"), QStringLiteral("D001"));
        QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("lb")));
        QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("cbc")));
        QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
        QVERIFY(w.enterCell(1, frmCharge::ColDept, QStringLiteral("xr")));
        QVERIFY(w.enterCell(1, frmCharge::ColItem, QStringLiteral("CXRPA")));
        QVERIFY(w.enterCell(1, frmCharge::ColQuantity, QStringLiteral("1")));
        QCOMPARE(firstInvalidLine(c(), w.visit(), w.grid().lines()), -1);
        QList<ChargeLine> tampered = w.grid().lines();
        tampered[1].basePrice = tampered[1].basePrice + Money::fromInt(1);
        QCOMPARE(firstInvalidLine(c(), w.visit(), tampered), 1);
        tampered = w.grid().lines();
        tampered[0].itemId = QStringLiteral("NOSUCH");
        QCOMPARE(firstInvalidLine(c(), w.visit(), tampered), 0);
    }

    void patientCardShowsTheCardsOwnHolder()
    {
        testsupport::ScriptedMessages messages;
        // A card number that is also another patient's hospital number must not show that patient.
        db::Recordset two = c().openRecordset(QStringLiteral("SELECT TOP 2 HospNum, LastName FROM Patient_Data..tbMaster ORDER BY HospNum"));
        const QString holderNum = two.field(0).toString().trimmed();
        const QString holder = two.field(1).toString().trimmed();
        two.moveNext();
        const QString otherNum = two.field(0).toString().trimmed();
        QCOMPARE(db_->exec(QStringLiteral("UPDATE Patient_Data..tbMaster SET CardNumber = ? WHERE HospNum = ?"), {otherNum, holderNum}), QString());
        frmPatientCard card(c());
        card.cardBox()->setText(otherNum);
        QVERIFY(card.lookUp());
        QVERIFY(card.Accepted());
        QCOMPARE(card.CardNo(), otherNum);
        QVERIFY2(card.holderLabel()->text().startsWith(holder), qPrintable(card.holderLabel()->text()));
        frmPatientCard unknown(c());
        unknown.cardBox()->setText(QStringLiteral("NO-SUCH-CARD"));
        QVERIFY(!unknown.lookUp());
        QCOMPARE(messages.texts().last(), QStringLiteral("Card number 'NO-SUCH-CARD' is not found on file."));
        QVERIFY(!unknown.Accepted());
        QCOMPARE(db_->exec(QStringLiteral("UPDATE Patient_Data..tbMaster SET CardNumber = NULL WHERE HospNum = ?"), {holderNum}), QString());
    }
};

QTEST_MAIN(TestChargeWindow)
#include "tst_charge_window.moc"
