// Cash assessments through the station against the same work hand-written for SQLite, prepared
// once, on the same store:
//
//   assessment_save_8_lines    saving an 8-line assessment: the number drawn, the eight lines
//                              through the line procedure and the audit row, in one transaction;
//                              the baseline writes the same rows (counter, lines, chain head and
//                              audit row) in one transaction;
//   assessment_status_1m       the status list of one visit (mode '3') on a history of a million
//                              assessment lines; the baseline runs the procedure's query.
//
// Rows are compared cell by cell before the ratio is printed (money as the server gives it: four
// decimals).

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "assessment/AssessmentStore.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "server/Clock.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

using assessment::AssessmentLine;
using db::Money;

// Eight one-unit lines over five revenue codes, each described by its own item code, priced from
// 120 to 1200. Both sides save rows built from this same list.
QList<AssessmentLine> eightLines()
{
    static const char *const items[][3] = {{"LB", "CBC", "250"},  {"LB", "FBS", "150"},   {"LB", "UA", "120"},
                                           {"XR", "CXRPA", "350"}, {"XR", "KNEE", "500"},  {"US", "KUB", "1200"},
                                           {"HS", "ECG", "400"},   {"PA", "NEBU", "250"}};
    QList<AssessmentLine> out;
    for (const auto &i : items) {
        AssessmentLine l;
        l.revenueId = QString::fromLatin1(i[0]);
        l.itemId = QString::fromLatin1(i[1]);
        l.description = l.itemId;
        l.price = Money::fromText(QString::fromLatin1(i[2]));
        l.quantity = Money::fromInt(1);
        out << l;
    }
    return out;
}

// The baseline's line insert fixes the department to 'OP' and casts quantity and amount from text
// to REAL. Specimen, package and discount type are left empty, the discount is zero and
// RecordStatus is NULL.
const QByteArray kLineInsert =
    "INSERT INTO tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, ItemID, Quantity, "
    "Amount, DoctorID, DoctorName, SpecimenID, PackageID, DiscountType, DiscountAmount, UserID, TransDate, RecordStatus) "
    "VALUES (?1, 'OP', ?2, ?3, ?4, ?5, ?6, CAST(?7 AS REAL), CAST(?8 AS REAL), ?9, ?10, '', '', '', 0, ?11, ?12, NULL)";

void saveEight(const bench::Options &options)
{
    // A fresh temporary store for this benchmark, so it holds only the demo and the assessments
    // saved here.
    QTemporaryDir dir;
    {
        // The server lives only inside this block. It is destroyed once the demo is made, before
        // the connection and the direct handle open the same folder.
        server::EmbeddedServer srv(dir.path());
        server::createDemo(srv, server::DemoOptions());
    }
    auto connection = db::Connection::open(QStringLiteral("embedded:") + dir.path());
    db::Connection &c = *connection;
    core::session().EmployeeCode = QStringLiteral("BENCH");
    bench::DirectSqlite direct(dir.path());
    sqlite3 *db = direct.handle();
    // With FULL synchronous, each baseline COMMIT waits for its sync to disk.
    bench::execSql(db, "PRAGMA synchronous=FULL");

    // The visit with the lowest IDNum. Its numbers are trimmed before use, so the same identifiers
    // go into both sides' rows.
    db::Recordset visit = c.openRecordset(QStringLiteral("SELECT top 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    assessment::AssessmentHeader header;
    header.idNum = visit.field(0).toString().trimmed();
    header.hospNum = visit.field(1).toString().trimmed();
    // The name contains an apostrophe, and PatientName is among the columns compared below, so
    // both sides must store the quoted text unchanged.
    header.patientName = QStringLiteral("O'BRIEN, JOHN");
    header.doctorId = QStringLiteral("D001");
    header.doctorName = QStringLiteral("DR. REYES, ANA");
    header.employeeCode = QStringLiteral("BENCH");
    const QList<AssessmentLine> lines = eightLines();
    // Only each priced line's amount is filled, from charges::lineAmount of quantity and price.
    // The baseline writes that same amount with two decimals.
    QList<assessment::PricedAssessmentLine> priced;
    for (const AssessmentLine &l : lines) {
        assessment::PricedAssessmentLine p;
        p.amount = charges::lineAmount(l.quantity, l.price);
        priced << p;
    }

    QString stationNumber, directNumber;
    auto station = [&] { stationNumber = assessment::saveAssessment(c, header, lines, priced); };
    auto baseline = [&] {
        // BEGIN IMMEDIATE takes the write lock at the start, so the counter read and all the
        // inserts fall inside one write transaction.
        bench::execSql(db, "BEGIN IMMEDIATE");
        direct.run("UPDATE tbAssessmentNum SET AssessmentNum = AssessmentNum + 1", {});
        // The number is the counter's value before the increment, prefixed with OP: a counter that
        // reads 42 after the update gives OP41.
        const QByteArray number = "OP" + QByteArray::number(direct.rows("SELECT AssessmentNum FROM tbAssessmentNum", {})
                                                                .first().first().toLongLong() - 1);
        // One timestamp, in the store's text form, is shared by all eight lines and the audit row.
        const QByteArray now = server::toStorageText(QDateTime::currentDateTime()).toUtf8();
        // Quantity is bound as the text 1.00 and the amount with two decimals. UserID BENCHD
        // differs from the header's employee code BENCH.
        for (int i = 0; i < lines.size(); ++i)
            direct.run(kLineInsert, {number, header.idNum.toUtf8(), header.hospNum.toUtf8(), header.patientName.toUtf8(),
                                     lines[i].revenueId.toUtf8(), lines[i].itemId.toUtf8(), "1.00",
                                     priced[i].amount.toString(2).toUtf8(), header.doctorId.toUtf8(),
                                     header.doctorName.toUtf8(), "BENCHD", now});
        // The chain head is advanced first and then read, so the sequence read back is the new one
        // and becomes the audit row's ID.
        direct.run("UPDATE tbAuditChain SET LastSeq = LastSeq + 1 WHERE ChainID = 1", {});
        const QList<QStringList> head = direct.rows("SELECT LastSeq, LastHash FROM tbAuditChain WHERE ChainID = 1", {});
        // The row hash is the hex SHA-256 of the assessment number followed by the previous head
        // hash. It is stored as this row's RowHash and then as the chain's new LastHash.
        const QByteArray hash = QCryptographicHash::hash(number + head.first().value(1).toUtf8(), QCryptographicHash::Sha256).toHex();
        direct.run("INSERT INTO tbAuditTrail (AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, HospNum, "
                   "IDNum, Changes, PrevHash, RowHash) VALUES (?1, ?2, 'BENCHD', 'bench', 'Assessment saved', "
                   "'Billing..tbcashassessment', ?3, ?4, ?5, '{}', ?6, ?7)",
                   {head.first().first().toUtf8(), now, number, header.hospNum.toUtf8(), header.idNum.toUtf8(),
                    head.first().value(1).toUtf8(), hash});
        direct.run("UPDATE tbAuditChain SET LastHash = ?1 WHERE ChainID = 1", {hash});
        bench::execSql(db, "COMMIT");
        directNumber = QString::fromUtf8(number);
    };
    // Each timed run saves one more assessment on each side. With the warm-up, that is repeats + 1
    // per side; the default 15 gives 16.
    const auto [t, d] = bench::medianMsPair(options.repeats, station, baseline);
    // The two last assessments hold the same lines.
    const QByteArray compare = "SELECT RevenueID, ItemID, Quantity, Amount, PatientName, DoctorID, DoctorName, Idnum, HospNum "
                               "FROM tbcashassessment WHERE AssessNum = ?1 ORDER BY LineID";
    // Only each side's last number is compared. Both must hold equal lines in LineID order, and
    // exactly eight of them, or the benchmark throws before anything is reported.
    if (direct.rows(compare, {stationNumber.toUtf8()}) != direct.rows(compare, {directNumber.toUtf8()})
        || direct.rows(compare, {stationNumber.toUtf8()}).size() != 8)
        throw std::runtime_error("assessment_save: the station's lines differ from the baseline's");
    // The ratio is station time over baseline time; a value above 1 means the station took longer.
    bench::report(QStringLiteral("assessment_save_8_lines"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}},
                  t / d);
}

// The status procedure's query for one visit, as the server runs it.
const QByteArray kStatus =
    "SELECT c.LineID, ifnull(c.PatientName, '') AS PatientName, ifnull(c.HospNum, '') AS HospNum, "
    "coalesce((SELECT x.Description FROM tbBillExamListing x WHERE x.RevenueID = c.RevenueID AND x.ItemID = c.ItemID), "
    "(SELECT m.ItemName FROM tbInvMaster m WHERE m.ItemID = c.ItemID AND c.RevenueID NOT IN ('MD', 'RD')), "
    "(SELECT '(PF) DR. ' || d.LastName || ', ' || ifnull(d.FirstName, '') FROM tbCoDoctor d "
    " WHERE d.DoctorID = c.ItemID AND c.RevenueID IN ('MD', 'RD')), "
    "(SELECT r.ItemName FROM tbCoRevenueCode r WHERE r.RevenueID = c.RevenueID), '') AS Description, c.AssessNum, "
    "c.Amount, CASE WHEN ifnull(c.RecordStatus, '') = '' THEN 'PENDING' WHEN c.RecordStatus = 'R' THEN 'REVOKED' "
    "ELSE ifnull(substr(c.PaymentDate, 6, 2) || '/' || substr(c.PaymentDate, 9, 2) || '/' || "
    "substr(c.PaymentDate, 1, 4), 'PAID') END AS Status, ifnull(c.ORNumber, '') AS ORNumber, c.RevenueID, "
    "ifnull(c.ItemID, '') AS ItemID, c.Idnum AS IDNum FROM tbcashassessment c "
    "WHERE c.Idnum = ?1 AND c.DepartmentID = 'OP' ORDER BY c.TransDate DESC, c.AssessNum DESC, c.LineID";

// Fills a fresh demo store with a million lines through direct SQLite, then times the station's
// status call against the same query run directly, moving to another visit on each station run.
void statusOfAMillion(const bench::Options &options)
{
    QTemporaryDir dir;
    {
        server::EmbeddedServer srv(dir.path());
        server::createDemo(srv, server::DemoOptions());
    }
    // 1,000,000 lines at four per assessment make 250,000 assessments. Spread by remainder over
    // 100,000 visits, visits V0 to V49999 get three assessments (12 lines) and the rest get two (8
    // lines).
    constexpr int Lines = 1000000;
    constexpr int PerAssessment = 4;
    constexpr int Visits = 100000;
    {
        bench::DirectSqlite fill(dir.path());
        // The million inserts run in one transaction with syncing off. The journal goes back to
        // WAL once the fill commits.
        bench::execSql(fill.handle(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; BEGIN");
        static const char *const items[][2] = {{"LB", "CBC"}, {"XR", "CXRPA"}, {"US", "KUB"}, {"HS", "ECG"}, {"MD", "D001"}};
        const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < Lines; ++i) {
            const int assessment = i / PerAssessment;
            const QByteArray number = "H" + QByteArray::number(assessment);
            const QByteArray idNum = "V" + QByteArray::number(assessment % Visits);
            const auto &item = items[i % 5];
            // Assessments cycle through 'P', 'R' and empty. nullif stores the empty status as
            // NULL, which the status query shows as PENDING.
            const QByteArray status = assessment % 3 == 0 ? QByteArray("P") : assessment % 3 == 1 ? QByteArray("R") : QByteArray();
            // Only 'P' assessments get an OR number and a payment date 600 seconds after their
            // transaction time. Each assessment's time is 97 seconds after the previous one's,
            // counting from the start time.
            fill.run("INSERT INTO tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, ItemID, "
                     "Quantity, Amount, UserID, TransDate, RecordStatus, ORNumber, PaymentDate) VALUES (?1, 'OP', ?2, ?3, "
                     "'DELA CRUZ, JUAN', ?4, ?5, 1, 250, 'NURSE', ?6, nullif(?7, ''), nullif(?8, ''), ?9)",
                     {number, idNum, "H" + idNum, item[0], item[1],
                      server::toStorageText(start.addSecs(qint64(assessment) * 97)).toUtf8(), status,
                      status == "P" ? "OR" + number : QByteArray(),
                      status == "P" ? server::toStorageText(start.addSecs(qint64(assessment) * 97 + 600)).toUtf8()
                                    : QByteArray()});
        }
        // ANALYZE gives the planner statistics on the filled table before the plan is checked.
        bench::execSql(fill.handle(), "COMMIT; ANALYZE; PRAGMA journal_mode=WAL");
    }
    auto connection = db::Connection::open(QStringLiteral("embedded:") + dir.path());
    db::Connection &c = *connection;
    bench::DirectSqlite direct(dir.path());
    // The plan must name ixcashassessment_Idnum, or the benchmark throws rather than timing a full
    // scan.
    const QString plan = direct.plan(kStatus);
    if (!plan.contains(QLatin1String("ixcashassessment_Idnum")))
        throw std::runtime_error("assessment_status: the query does not use the visit's index: " + plan.toStdString());
    int n = 0;
    QList<assessment::StatusRow> rows;
    // Only the station call advances n. Each station run therefore queries a new visit, and the
    // baseline queries whichever visit n points to at its turn.
    auto station = [&] { rows = assessment::statusOfVisit(c, QStringLiteral("V%1").arg(n++ % Visits)); };
    auto baseline = [&] { direct.run(kStatus, {"V" + QByteArray::number(n % Visits)}); };
    // Twenty times options.repeats: the default 15 gives 300 timed runs per side.
    const auto [t, d] = bench::medianMsPair(options.repeats * 20, station, baseline);
    const QString visit = QStringLiteral("V77");
    // The check calls the procedure itself with mode '3'. The baseline's Amount is rewritten
    // through printf to four decimals so it matches the server's money text. V77 has assessments
    // 77, 100077 and 200077, so twelve rows are compared.
    bench::requireSameRows(QStringLiteral("assessment_status_1m"),
                           c.callProcedure(QStringLiteral("Patient_Data..spOPD_AssessmentStatus"), {QStringLiteral("3"), visit}),
                           direct.rows(QByteArray(kStatus).replace("c.Amount, CASE", "printf('%.4f', c.Amount), CASE"),
                                       {visit.toUtf8()}));
    bench::report(QStringLiteral("assessment_status_1m"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}},
                  t / d);
}

// Each Registration is built at static initialization with the benchmark's name, description and
// function.
bench::Registration saveRegistration(QStringLiteral("assessment_save"),
                                     QStringLiteral("saving an 8-line cash assessment with its number and audit row"),
                                     saveEight);
bench::Registration statusRegistration(QStringLiteral("assessment_status"),
                                       QStringLiteral("the assessment status of a visit on a million assessment lines"),
                                       statusOfAMillion);

} // namespace
