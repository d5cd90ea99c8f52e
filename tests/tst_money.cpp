// Exact money: parsing, rounding and formatting never go through binary floating point.

#include "db/Money.h"

#include <QtTest>

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    // Units are ten-thousandths: "150" gives 150 × 10000 = 1500000 and "-0.25" gives -2500. A
    // fifth decimal rounds half up to a whole unit, so 0.00005 becomes 1 and 0.00004 becomes 0.
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qlonglong>("units");
        QTest::newRow("whole") << "150" << true << 1500000LL;
        QTest::newRow("server money") << "150.0000" << true << 1500000LL;
        QTest::newRow("thousands") << "1,234.5" << true << 12345000LL;
        QTest::newRow("negative") << "-0.25" << true << -2500LL;
        QTest::newRow("blanks") << "  12.3456 " << true << 123456LL;
        QTest::newRow("fifth decimal rounds up") << "0.00005" << true << 1LL;
        QTest::newRow("fifth decimal rounds down") << "0.00004" << true << 0LL;
        // 0.3 must be exactly 3000 units, a value binary doubles only approximate.
        QTest::newRow("0.1 + 0.2 trap") << "0.3" << true << 3000LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("text") << "ABC" << false << 0LL;
        QTest::newRow("two points") << "1.2.3" << false << 0LL;
        QTest::newRow("sign only") << "-" << false << 0LL;
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qlonglong, units);
        const auto m = db::Money::parse(text);
        // A refused text gives an empty optional from parse, while fromText turns the same text
        // into zero instead of failing.
        QCOMPARE(m.has_value(), valid);
        if (valid)
            QCOMPARE(m->units(), units);
        else
            QCOMPARE(db::Money::fromText(text).units(), 0LL);   // grids read bad text as 0
    }

    // toString gives the plain form and toDisplay adds thousands separators. With no decimals,
    // 15000 units (1.5) round away from zero to "2".
    void formats_data()
    {
        QTest::addColumn<qlonglong>("units");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("display");
        QTest::newRow("two places") << 12345000LL << 2 << "1234.50" << "1,234.50";
        QTest::newRow("half up") << 125LL << 2 << "0.01" << "0.01";
        QTest::newRow("half away from zero, negative") << -125LL << 2 << "-0.01" << "-0.01";
        QTest::newRow("millions") << 12345678912345LL << 2 << "1234567891.23" << "1,234,567,891.23";
        QTest::newRow("no decimals") << 15000LL << 0 << "2" << "2";
        QTest::newRow("four places") << 1LL << 4 << "0.0001" << "0.0001";
    }

    void formats()
    {
        QFETCH(qlonglong, units);
        QFETCH(int, decimals);
        QFETCH(QString, plain);
        QFETCH(QString, display);
        const db::Money m = db::Money::fromUnits(units);
        QCOMPARE(m.toString(decimals), plain);
        QCOMPARE(m.toDisplay(decimals), display);
    }

    void sumsStayExact()
    {
        // Each "0.10" is 1000 units, so a thousand of them make exactly 1000000 units, equal to
        // fromInt(100).
        db::Money total;
        for (int i = 0; i < 1000; ++i)
            total += db::Money::fromText(QStringLiteral("0.10"));
        QCOMPARE(total, db::Money::fromInt(100));
        QCOMPARE(db::Money::fromText(QStringLiteral("19.99")).timesQuantity(3).toString(), QStringLiteral("59.97"));
        QCOMPARE(db::Money::fromText(QStringLiteral("100")).times(0.125).toString(4), QStringLiteral("12.5000"));
    }

    void readsDatabaseValues()
    {
        // A database value may come as text, double, integer or null; the double 150.1 still lands
        // on exactly 1501000 units, and the integer 7 reads as 70000.
        QCOMPARE(db::Money::fromVariant(QVariant(QStringLiteral("150.1000"))).toString(), QStringLiteral("150.10"));
        QCOMPARE(db::Money::fromVariant(QVariant(150.1)).units(), 1501000LL);
        QCOMPARE(db::Money::fromVariant(QVariant(qlonglong(7))).units(), 70000LL);
        QCOMPARE(db::Money::fromVariant(QVariant()).units(), 0LL);
    }
};

// QTEST_APPLESS_MAIN builds no QApplication, which these widget-free tests do without.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
