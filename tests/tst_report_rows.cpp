// The rows the catalogue's reports select, on small hand-made registers where the right answer
// is plain.

#include "support/ReportFiles.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "reports/ConnectionProvider.h"
#include "reports/ReportEngine.h"

#include <QtTest>

using namespace reports;
using testsupport::TestDatabase;

class tst_ReportRows : public QObject {
    Q_OBJECT

    static void addPatient(db::Connection &c, const QString &hospNum, const QVariant &last, const QVariant &first,
                           const QDate &birth)
    {
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbMaster (HospNum, LastName, FirstName, BirthDate) VALUES (?, ?, ?, ?)"),
                  {hospNum, last, first, QDateTime(birth, QTime(0, 0))});
    }
    static void addVisit(db::Connection &c, const QString &idNum, const QString &hospNum, const QDateTime &admitted)
    {
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus) VALUES (?, ?, ?, 'A')"),
                  {idNum, hospNum, admitted});
    }

private slots:
    // A patient is listed when seen in the period and another patient has the same last name,
    // first name (a missing and a blank first name being the same) and birth date.
    void duplicateRecordsOfThePeriod()
    {
        TestDatabase database(TestDatabase::Empty);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QDate born(1980, 5, 17);
        addPatient(c, QStringLiteral("00000001"), QStringLiteral("SANTOS"), QStringLiteral("MARIA"), born);
        addPatient(c, QStringLiteral("00000002"), QStringLiteral("Santos"), QStringLiteral("maria"), born);     // same, other case
        addPatient(c, QStringLiteral("00000003"), QStringLiteral("SANTOS"), QStringLiteral("MARIA"), born.addDays(1));  // other birth date
        addPatient(c, QStringLiteral("00000004"), QStringLiteral("CRUZ"), QVariant(), born);                    // no first name
        addPatient(c, QStringLiteral("00000005"), QStringLiteral("CRUZ"), QStringLiteral(""), born);           // blank first name
        addPatient(c, QStringLiteral("00000006"), QStringLiteral("REYES"), QStringLiteral("ANA"), born);
        addPatient(c, QStringLiteral("00000007"), QStringLiteral("REYES"), QStringLiteral("ANA"), born);        // twin of 6, no visit
        addPatient(c, QStringLiteral("00000008"), QStringLiteral("REYES"), QStringLiteral("ANA"), born);        // twin, seen before the period
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        addVisit(c, QStringLiteral("V1"), QStringLiteral("00000001"), QDateTime(from, QTime(8, 0)));
        addVisit(c, QStringLiteral("V2"), QStringLiteral("00000002"), QDateTime(to, QTime(23, 59, 59)));   // the last day, to its end
        addVisit(c, QStringLiteral("V3"), QStringLiteral("00000003"), QDateTime(from.addDays(3), QTime(9, 0)));
        addVisit(c, QStringLiteral("V4"), QStringLiteral("00000004"), QDateTime(from.addDays(4), QTime(9, 0)));
        addVisit(c, QStringLiteral("V5"), QStringLiteral("00000005"), QDateTime(from.addDays(5), QTime(9, 0)));
        addVisit(c, QStringLiteral("V6"), QStringLiteral("00000006"), QDateTime(from.addDays(6), QTime(9, 0)));
        addVisit(c, QStringLiteral("V6B"), QStringLiteral("00000006"), QDateTime(from.addDays(7), QTime(9, 0)));  // seen twice: listed once
        addVisit(c, QStringLiteral("V8"), QStringLiteral("00000008"), QDateTime(from.addDays(-1), QTime(9, 0)));

        auto report = Report::load(QDir(testsupport::reportFiles()).filePath(QStringLiteral("DuplicateRecordsReport.rpt")));
        report->setParameters({from.toString(QStringLiteral("MM/dd/yyyy")), to.toString(QStringLiteral("MM/dd/yyyy"))});
        ConnectionProvider provider(c);
        const FilledReport filled = report->fill(provider);
        const DataTable rows = filled.data.value(QStringLiteral("rows"));
        const int hosp = rows.column(QStringLiteral("HospNum"));
        QVERIFY(hosp >= 0);
        QStringList listed;
        for (const QVariantList &row : rows.rows)
            listed.append(row.value(hosp).toString());
        // Ordered by name, first name, birth date and number.
        QCOMPARE(listed, (QStringList{QStringLiteral("00000004"), QStringLiteral("00000005"), QStringLiteral("00000006"),
                                      QStringLiteral("00000001"), QStringLiteral("00000002")}));
    }
};

QTEST_MAIN(tst_ReportRows)
#include "tst_report_rows.moc"
