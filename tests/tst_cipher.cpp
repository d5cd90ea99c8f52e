// The password cipher: the enciphered text must match, byte for byte, what the other programs of
// the suite store in the password table.

#include "db/PasswordCipher.h"

#include <QtTest>

#include <stdexcept>

class TestCipher : public QObject {
    Q_OBJECT

private slots:
    void enciphers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        const QString abc = QStringLiteral("ABCDEFGHIJKLM");
        // Empty input: only the seed, in upper-case hex without a leading zero.
        QTest::newRow("empty, two-digit seed") << abc << 171 << "" << "AB";
        QTest::newRow("empty, one-digit seed") << abc << 5 << "" << "5";
        QTest::newRow("empty, seed zero") << abc << 0 << "" << "0";
        // 200 + '7' (55) = 255 wraps to 0 (modulo 255, not 256); 0 xor 'A' (0x41) = 0x41.
        QTest::newRow("sum of 255 wraps to 0") << abc << 200 << "7" << "C841";
        // 201 + '7' = 256 -> 1; 1 xor 'A' = 0x40.
        QTest::newRow("sum of 256 wraps to 1") << abc << 201 << "7" << "C940";
        // 'C' (67) xor 'A' (65) = 2: a one-digit byte is right-aligned with a blank.
        QTest::newRow("one-digit byte padded") << abc << 0 << "C" << "0 2";
        // The chain carries each byte into the next character: 'C' -> 2; 2 + 'C' = 69 xor 'B' = 7.
        QTest::newRow("chained") << abc << 0 << "CC" << "0 2 7";
        // Letter case changes every byte from the first.
        QTest::newRow("lower case") << QStringLiteral("QWERTYUIOPASD") << 17 << "admin" << "1123D07BB671";
        QTest::newRow("upper case") << QStringLiteral("QWERTYUIOPASD") << 17 << "ADMIN" << "11 3101833D5";
        // The 14th character goes back to the first key letter: the last byte is
        // (0x20 + 'A') xor 'A' = 0x20; with an 'N' after the 13th letter it would be 0x2F.
        QTest::newRow("key wraps after 13 letters")
            << abc << 0 << "AAAAAAAAAAAAAA" << "0 0 3 7 C 8 F171018131F2C2020";
        // A key longer than 13 letters uses only its first 13.
        QTest::newRow("letters after the 13th unused")
            << QStringLiteral("ABCDEFGHIJKLMZZZ") << 0 << "AAAAAAAAAAAAAA" << "0 0 3 7 C 8 F171018131F2C2020";
        // Code page 1252: 'Ñ' is 0xD1 (not its two UTF-8 bytes); 0xD1 xor 0x41 = 0x90.
        QTest::newRow("N with tilde") << abc << 0 << QStringLiteral("\u00D1") << "090";
        QTest::newRow("name with N tilde") << QStringLiteral("QWERTYUIOPASD") << 17 << QStringLiteral("PE\u00D1A")
                                           << "113022B6A5";
        // The euro sign is 0x80 in code page 1252: 0x80 xor 0x41 = 0xC1.
        QTest::newRow("euro sign") << abc << 0 << QStringLiteral("\u20AC") << "0C1";
        // A character outside the code page counts as '?' (63): 63 xor 65 = 0x7E.
        QTest::newRow("outside the code page") << abc << 0 << QStringLiteral("\u4E2D") << "07E";
    }

    void enciphers()
    {
        QFETCH(QString, key);
        QFETCH(int, seed);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PasswordCipher(QStringLiteral("E"), key, seed, input), expected);
    }

    void refuses_bad_arguments_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("seed");
        QTest::newRow("unknown direction") << "X" << "ABCDEFGHIJKLM" << 1;
        QTest::newRow("short key") << "E" << "ABCDEFGHIJKL" << 1;
        QTest::newRow("empty key") << "E" << "" << 1;
        QTest::newRow("seed 255") << "E" << "ABCDEFGHIJKLM" << 255;
        QTest::newRow("negative seed") << "E" << "ABCDEFGHIJKLM" << -1;
    }

    void refuses_bad_arguments()
    {
        QFETCH(QString, direction);
        QFETCH(QString, key);
        QFETCH(int, seed);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PasswordCipher(direction, key, seed, QStringLiteral("pw")));
    }

    void windows1252_codes_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("code");
        QTest::newRow("ASCII") << "A" << 65;
        QTest::newRow("Latin-1 n tilde") << QStringLiteral("\u00F1") << 0xF1;
        QTest::newRow("euro") << QStringLiteral("\u20AC") << 0x80;
        QTest::newRow("left double quote") << QStringLiteral("\u201C") << 0x93;
        QTest::newRow("Y diaeresis") << QStringLiteral("\u0178") << 0x9F;
        QTest::newRow("undefined slot keeps its C1 code") << QStringLiteral("\u0081") << 0x81;
        QTest::newRow("C1 code the page maps elsewhere") << QStringLiteral("\u0080") << 63;
    }

    void windows1252_codes()
    {
        QFETCH(QString, character);
        QFETCH(int, code);
        QCOMPARE(db::windows1252Code(character.at(0)), code);
    }
};

QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
