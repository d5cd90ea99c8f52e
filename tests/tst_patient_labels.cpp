// The patient label's barcode (read back with zbarimg from the rendered page), the patient card
// and the queue slip.

#include "core/HospitalSettings.h"
#include "db/Connection.h"
#include "outpatients/PatientLabels.h"
#include "outpatients/LabelPrinter.h"
#include "outpatients/OutPatientListQuery.h"
#include "components/Components.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TestDatabase;

namespace {

// The barcodes zbarimg finds in an image file, as "value" lines.
QStringList decode(const QString &image)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), image});
    if (!zbar.waitForFinished(30000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Extracts a PDF's text with pdftotext, keeping the layout and writing to stdout ("-"). The wait's
// result is ignored, so a hung or missing tool just yields whatever output there was, often an
// empty string.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// A log-on component that only hands out its connection.
class ConnectionLogon : public components::LogonUser {
public:
    // Holds the connection without owning it; the test's TestDatabase must outlive this object.
    explicit ConnectionLogon(db::Connection *c) : c_(c) {}
    void setPasswordDeptCode(const QString &) override {}
    QString PasswordDeptCode() const override { return {}; }
    void showmain() override {}
    bool connected() const override { return true; }
    db::Connection *sqlconnection() const override { return c_; }
    QString EmployeeCode() const override { return QStringLiteral("ADMIN"); }
    void setEmployeeCode(const QString &) override {}
    QString EmployeeName() const override { return {}; }
    QString Password() const override { return {}; }
    QString ServerName() const override { return {}; }
    QString UserId() const override { return {}; }
    QString serverpassword() const override { return {}; }
    QString Database() const override { return {}; }
    // Accepts any code by handing it back unchanged, so no user lookup happens in tests.
    QString ValidateUserID(QString &employeeCode, bool) override { return employeeCode; }
    bool CheckUserSettings() override { return false; }
    QImage logo() const override { return {}; }

private:
    db::Connection *c_;
};

// One call of the printer's output callback, captured so the test can check title, barcode value
// and label contents afterwards.
struct Printed {
    QString title, barcode;
    outpatients::PatientLabel label;
};

} // namespace

class TestPatientLabels : public QObject {
    Q_OBJECT

private slots:
    // A QSKIP in initTestCase skips every test in the class, so a machine missing any of the three
    // poppler/zbar tools reports skips instead of failures.
    void initTestCase()
    {
        for (const char *tool : {"zbarimg", "pdftoppm", "pdftotext"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }

    // The expected queue numbers depend on character position, not on digits. For nine-character
    // numbers they are the fifth to eighth characters, so "00001234B" gives "1234", and the
    // surrounding blanks are expected to be ignored.
    void queueNumberIsTakenByPosition_data()
    {
        QTest::addColumn<QString>("idNum");
        QTest::addColumn<QString>("queue");
        QTest::newRow("out-patient number") << "00001234B" << "1234";
        QTest::newRow("emergency-room number") << "ER00001234" << "0123";
        QTest::newRow("short number: what is there") << "12B" << "12";
        QTest::newRow("blanks around") << "  00004321B " << "4321";
        QTest::newRow("empty") << "" << "";
    }

    void queueNumberIsTakenByPosition()
    {
        QFETCH(QString, idNum);
        QFETCH(QString, queue);
        QCOMPARE(outpatients::queueNumberOf(idNum), queue);
    }

    void barcodeDecodesToItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("out-patient number") << "00001234B";
        QTest::newRow("emergency-room number") << "ER00001234";
        QTest::newRow("digits only") << "20260311";
    }

    // Round-trips the barcode image alone: saved as PNG and decoded, it must yield exactly the
    // input text and no other symbol.
    void barcodeDecodesToItsText()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QImage bars = outpatients::barcodeImage(text);
        QVERIFY(!bars.isNull());
        const QString png = dir.filePath(QStringLiteral("bars.png"));
        QVERIFY(bars.save(png));
        QCOMPARE(decode(png), QStringList{text});
    }

    // The label of a demo visit, written as a PDF page and rendered by poppler: its barcode reads
    // back as the visit's admission number and its texts name the patient.
    void labelPageDecodesToTheAdmissionNumber()
    {
        // Each test opens its own demo database, so the tests share no state and run in any order.
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Takes the visit with the highest IDNum. Both fields are trimmed so they compare equal to
        // the decoded barcode text.
        db::Recordset visit = c.openRecordset(QStringLiteral("SELECT TOP 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum DESC"));
        const QString idNum = visit.field(0).toString().trimmed();
        const QString hospNum = visit.field(1).toString().trimmed();
        const outpatients::PatientLabel label = outpatients::loadPatientLabel(c, hospNum, idNum);
        QVERIFY(!label.name.isEmpty());
        // value(2) yields an empty string if the label has fewer than three lines, so the check
        // fails instead of indexing out of range.
        QVERIFY(label.lines.value(2).startsWith(QStringLiteral("Reg Date.:")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
        // The third argument is the barcode value: the admission number for the label here, the
        // hospital number for the card below.
        QVERIFY(outpatients::writeLabelPdf(pdf, label, label.idNum));
        // Renders the single page at 300 dpi; -singlefile makes pdftoppm write "page.png" with no
        // page-number suffix, which is the name decoded next.
        QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                               QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))})
                == 0);
        QCOMPARE(decode(dir.filePath(QStringLiteral("page.png"))), QStringList{idNum});
        QVERIFY2(pdfText(pdf).contains(label.name), qPrintable(pdfText(pdf)));
        // The card carries the hospital's name and the hospital number as its barcode.
        const outpatients::PatientLabel card = outpatients::loadPatientCard(c, hospNum, idNum, QStringLiteral("ST. CLARE'S HOSPITAL"));
        const QString cardPdf = dir.filePath(QStringLiteral("card.pdf"));
        QVERIFY(outpatients::writeLabelPdf(cardPdf, card, card.hospNum));
        QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                               QStringLiteral("-singlefile"), cardPdf, dir.filePath(QStringLiteral("card"))})
                == 0);
        QCOMPARE(decode(dir.filePath(QStringLiteral("card.png"))), QStringList{hospNum});
        QVERIFY(pdfText(cardPdf).contains(QStringLiteral("ST. CLARE'S HOSPITAL")));
    }

    // The label printer's members as the out-patient list calls them: the card of a list row, and
    // the label read, its third line replaced, printed with the admission number as barcode.
    void labelPrinterPrintsCardAndLabel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("patient card") << "card";
        QTest::newRow("barcode label") << "label";
        QTest::newRow("label printed without reading it first") << "bare label";
    }

    void labelPrinterPrintsCardAndLabel()
    {
        QFETCH(QString, kind);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        db::Recordset visit = c.openRecordset(QStringLiteral("SELECT TOP 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum DESC"));
        const QString idNum = visit.field(0).toString().trimmed();
        const QString hospNum = visit.field(1).toString().trimmed();
        QList<Printed> printed;
        // The callback replaces actual printing; every print the printer performs appends one
        // entry.
        outpatients::StationLabelPrinter printer([&](const QString &title, const outpatients::PatientLabel &label, const QString &barcode) {
            printed.append({title, barcode, label});
        });
        ConnectionLogon logon(&c);
        // Without this log-on the printer has no connection and refuses to print (see the
        // "noLogon" case below).
        printer.SetTolvanUser(&logon);
        if (kind == QLatin1String("card")) {
            // A row sized to the list's column count with only the hospital and admission columns
            // filled. The hospital number carries trailing blanks, and the expected barcode is the
            // bare number, so the card path must trim it.
            QStringList row(outpatients::ColumnCount);
            row[outpatients::ColHospNum] = hospNum + QStringLiteral("  ");
            row[outpatients::ColAdmissionNumber] = idNum;
            printer.PrintPatientCard(row);
            QCOMPARE(printed.size(), 1);
            QCOMPARE(printed.at(0).title, QStringLiteral("Print Card"));
            QCOMPARE(printed.at(0).barcode, hospNum);
            QVERIFY(printed.at(0).label.lines.contains(QStringLiteral("Hospital #: ") + hospNum));
            return;
        }
        if (kind == QLatin1String("label")) {
            // "I" is a barcode type the printer accepts, whereas "Q" is refused in
            // labelPrinterRefuses.
            printer.SetBarcodeType(QStringLiteral("I"));
            printer.AutoGetPatientDetails(hospNum, idNum);
            printer.Setline(3, QStringLiteral("Reg Date.:JAN 1"));
        }
        // In the "bare label" case no details were read beforehand, yet the same patient data and
        // a "Reg Date.:" third line are still expected, so printing must load the label itself.
        printer.PrintBarcodeValue(idNum);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.at(0).title, QStringLiteral("Patient Label"));
        QCOMPARE(printed.at(0).barcode, idNum);
        QVERIFY(!printed.at(0).label.name.isEmpty());
        QCOMPARE(printed.at(0).label.lines.value(0), QStringLiteral("Hosp #: ") + hospNum);
        if (kind == QLatin1String("label"))
            QCOMPARE(printed.at(0).label.lines.value(2), QStringLiteral("Reg Date.:JAN 1"));
        else
            QVERIFY(printed.at(0).label.lines.value(2).startsWith(QStringLiteral("Reg Date.:")));
    }

    // Calls the printer cannot carry out are refused and nothing is printed.
    void labelPrinterRefuses_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("line 0") << "line0";
        QTest::newRow("line 7") << "line7";
        QTest::newRow("another barcode type") << "type";
        QTest::newRow("card of an empty row") << "emptyRow";
        QTest::newRow("label without a value") << "noValue";
        QTest::newRow("no log-on") << "noLogon";
    }

    // Each case must throw ComponentError from a single call, and the print counter proves the
    // callback never ran.
    void labelPrinterRefuses()
    {
        QFETCH(QString, call);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        int printed = 0;
        outpatients::StationLabelPrinter printer([&](const QString &, const outpatients::PatientLabel &, const QString &) { ++printed; });
        ConnectionLogon logon(&database.connection());
        // Only the "noLogon" case leaves the printer without a connection; its call is an
        // otherwise ordinary print of a plausible admission number.
        if (call != QLatin1String("noLogon"))
            printer.SetTolvanUser(&logon);
        const auto run = [&] {
            if (call == QLatin1String("line0"))
                printer.Setline(0, QStringLiteral("X"));
            else if (call == QLatin1String("line7"))
                printer.Setline(7, QStringLiteral("X"));
            else if (call == QLatin1String("type"))
                printer.SetBarcodeType(QStringLiteral("Q"));
            else if (call == QLatin1String("emptyRow"))
                printer.PrintPatientCard(QStringList(outpatients::ColumnCount));
            else if (call == QLatin1String("noValue"))
                printer.PrintBarcodeValue(QStringLiteral("  "));
            else
                printer.PrintBarcodeValue(QStringLiteral("00000001B"));
        };
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, run());
        QCOMPARE(printed, 0);
    }

    void queueSlipNamesNumberDoctorAndClinic()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Picks the first visit whose primary doctor has a non-blank clinic, so the slip's "at rm"
        // part has something to show.
        db::Recordset visit = c.openRecordset(QStringLiteral(
            "SELECT TOP 1 o.IDNum, d.DrClinic FROM Patient_Data..tbOutPatient o JOIN Build_File..tbCoDoctor d ON d.DoctorID = o.DoctorID1 "
            "WHERE isnull(d.DrClinic, '') <> '' ORDER BY o.IDNum"));
        QVERIFY(!visit.isEmpty());
        const QString idNum = visit.field(0).toString().trimmed();
        const outpatients::QueueSlip slip = outpatients::loadQueueSlip(c, idNum);
        QCOMPARE(slip.clinic, visit.field(1).toString().trimmed());
        QVERIFY(!slip.doctor.isEmpty());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("queue.pdf"));
        QVERIFY(outpatients::writeQueueSlipPdf(pdf, slip));
        // simplified() collapses the spacing that -layout puts between words, so whole phrases can
        // be matched.
        const QString text = pdfText(pdf).simplified();
        QVERIFY2(text.contains(QStringLiteral("Your Queue Number is: ") + outpatients::queueNumberOf(idNum)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("for %1 at rm %2").arg(slip.doctor, slip.clinic)), qPrintable(text));
        // A visit that is not there still prints its number, without failing.
        const outpatients::QueueSlip unknown = outpatients::loadQueueSlip(c, QStringLiteral("NOSUCH01B"));
        QCOMPARE(unknown.queueNumber, QStringLiteral("CH01"));
        QVERIFY(unknown.doctor.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // A QGuiApplication rather than a core one, since the tests paint barcode images and PDF
    // pages, which needs the GUI-side font and painting support.
    QGuiApplication app(argc, argv);
    TestPatientLabels test;
    // Lets the test find files relative to its source directory when it is run from elsewhere.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_patient_labels.moc"
