// The visit's clinical record through the station (T-SQL translated by the embedded server,
// values bound, rows materialised) against the same statements hand-written for SQLite and
// prepared once, on the same store: the laboratory tab of a visit with 300 results (the list
// and its tabular form), the vital-signs grid of a visit with 200 readings, and the clinical
// summary of a patient with ten years of visits and confinements.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "clinical/ClinicalRecord.h"
#include "clinical/ClinicalSummary.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

#include <stdexcept>

namespace {

// A history visit of the demo, picked by its place, and its patient.
QPair<QString, QString> visitAt(db::Connection &c, int offset)
{
    // The visit with the smallest number anchors the pick: the other visits are reached by adding
    // an offset to its numeric part. Visit numbers are therefore assumed to be digits followed by
    // one trailing letter.
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = (SELECT min(IDNum) FROM Patient_Data..tbOutPatient) "));
    // An empty outpatient table leaves nothing to anchor on, so the benchmark stops here rather
    // than seed rows for a visit that does not exist.
    if (rs.eof())
        throw std::runtime_error("clinical_record: the demo has no visits");
    // The last character is dropped before the arithmetic.
    QString id = rs.field(0).toString();
    // Worked example: a first visit '0000100B' with offset 3 gives 100 + 3 = 103.
    const qint64 n = id.left(id.size() - 1).toLongLong() + offset;
    // The sum is padded back to the original digit width with zeros, so 103 becomes '0000103B'.
    // The suffix written is always B, whatever letter the first visit had.
    id = QStringLiteral("%1B").arg(n, int(id.size()) - 1, 10, QLatin1Char('0'));
    // The rebuilt number must name a real visit. Its patient number is read from that visit's row.
    db::Recordset v = c.openRecordset(QStringLiteral("SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {id});
    if (v.eof())
        throw std::runtime_error("clinical_record: the visit picked is not in the demo");
    // Returns the visit number first and the patient number second. The callers use the visit
    // numbers for the laboratory and vital-sign rows, and only the patient number of the third
    // visit.
    return {v.field(0).toString(), v.field(1).toString()};
}

// Reads the first column of the first row. It relies on the statement always returning a row, as
// count(*) does.
int count(db::Connection &c, const QString &sql, const QVariantList &params)
{
    // No eof check is made here.
    return int(c.openRecordset(sql, params).field(0).toInt());
}

// The benchmark's own rows, added once to the demo (the demo is kept between runs).
void ensureData(db::Connection &c, const QString &labVisit, const QString &vitalVisit, const QString &patient)
{
    // All seed rows go in under one transaction, which is committed only after every insert has
    // run.
    db::Transaction t(c);
    // Only the missing rows are added: a first run inserts 300 rows, and later runs find 300 and
    // insert none. Worked row 45: request '4', exam EX15, BLOOD CHEMISTRY (45 is divisible by 3),
    // 1485 minutes after the base (second day plus 45 minutes), result 4 + 3*0.3 = 4.9, reference
    // S4. Thirty results share each day, so the 300 rows span ten days, which gives the tabular
    // form its day columns.
    const int lab = count(c, QStringLiteral("SELECT count(*) FROM Station..tbLabResult WHERE IDNum = ?"), {labVisit});
    for (int i = lab; i < 300; ++i)
        c.execute(QStringLiteral("INSERT INTO Station..tbLabResult (IDNum, RequestNum, LabExamID, ExamName, SectionName, "
                                 "ResultDate, Result, NormalValue, Reference) "
                                 "VALUES (?, ?, ?, ?, ?, dateadd(minute, ?, '2024-01-01 08:00'), ?, '3.9-6.1', ?)"),
                  {labVisit, QString::number(i / 10), QStringLiteral("EX%1").arg(i % 30), QStringLiteral("EXAM %1").arg(i % 30),
                   i % 3 == 0 ? QStringLiteral("BLOOD CHEMISTRY") : QStringLiteral("HEMATOLOGY"), (i / 30) * 1440 + i,
                   QString::number(4 + (i % 7) * 0.3), QStringLiteral("S%1").arg(i / 10)});
    // Vital signs are topped up to 200 the same way. They are 30 minutes apart, so reading 199
    // sits 5970 minutes after the first.
    const int vitals = count(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns WHERE Idnum = ?"), {vitalVisit});
    for (int i = vitals; i < 200; ++i)
        c.execute(QStringLiteral("INSERT INTO Station..tbNurseVitalSigns (Idnum, TransDate, TransDateEnd, BP, Temperature, "
                                 "PulseRate, RespRate, o2sat, NInitial) "
                                 "VALUES (?, dateadd(minute, ?, '2024-01-01 08:00'), NULL, '120/80', '37.1', '80', '18', '98', 'NURSE')"),
                  {vitalVisit, i * 30});
    // Ten years: an out-patient visit a month and a confinement a year with medicines and findings.
    const int confinements = count(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbPatient WHERE HospNum = ? AND IDNum LIKE 'BR%'"), {patient});
    // The whole ten-year block is guarded by the presence of any BR confinement for the patient.
    // Once one exists, neither confinements nor the 120 monthly visits are added again.
    if (confinements == 0) {
        for (int y = 0; y < 10; ++y) {
            // The numbers run from BR000000 to BR000009. The last is the confinement the summary
            // composes below.
            const QString id = QStringLiteral("BR%1").arg(y, 6, 10, QLatin1Char('0'));
            // Each confinement is admitted on the same calendar day of successive years and
            // discharged four days later, under doctor D001.
            c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatient (IDNum, HospNum, AdmDate, DcrDate, RoomID, AttendingDr1) "
                                     "VALUES (?, ?, dateadd(year, ?, '2014-03-01 10:00'), dateadd(year, ?, '2014-03-05 10:00'), '301-A', 'D001')"),
                      {id, patient, y, y});
            // One history row per confinement supplies the admission and final diagnoses for the
            // admission query's left join.
            c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatientHistory (IDNum, AdmDiagnosis, FinalDiagnosis) "
                                     "VALUES (?, 'PNEUMONIA', 'PNEUMONIA, RESOLVED')"),
                      {id});
            // Three imaging results per confinement, one each of XR, US and CT. These are exactly
            // the kinds the finding query keeps.
            for (int k = 0; k < 3; ++k)
                c.execute(QStringLiteral("INSERT INTO Station..tbImagingResult (IDNum, Kind, Examination, ResultDate, Interpretation, Radiologist) "
                                         "VALUES (?, ?, 'CHEST PA', dateadd(year, ?, '2014-03-02 10:00'), 'Clear lungs.', 'DR. RAMOS')"),
                          {id, QStringList{QStringLiteral("XR"), QStringLiteral("US"), QStringLiteral("CT")}.at(k), y});
            // Twenty stock-card rows, 4 hours apart from noon, all for the lowest ItemID. By
            // calendar day they fall 3, 6, 6 and 5, so the medicine query groups them into four
            // rows. This holds only when tbInvMaster has at least one item, since otherwise the
            // INSERT ... SELECT adds nothing.
            for (int m = 0; m < 20; ++m)
                c.execute(QStringLiteral("INSERT INTO Inventory..tbInvStockcard (IDNum, HospNum, ItemID, Quantity, TransDate) "
                                         "SELECT top 1 ?, ?, ItemID, 1, dateadd(hour, ?, dateadd(year, ?, '2014-03-01 12:00')) "
                                         "FROM Inventory..tbInvMaster ORDER BY ItemID"),
                          {id, patient, m * 4, y});
        }
        // The 120 monthly visits are numbered BO000000B to BO000119B with status E. Status E is
        // not R, so each one is listed among the patient's confinements and consultations.
        for (int month = 0; month < 120; ++month)
            c.execute(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus, RoomID) "
                                     "VALUES (?, ?, dateadd(month, ?, '2014-01-15 09:00'), 'E', 'ER/OPD')"),
                      {QStringLiteral("BO%1B").arg(month, 6, 10, QLatin1Char('0')), patient, month});
    }
    t.commit();
}

// Runs three timed comparisons in turn. Each throws before reporting if the two sides disagree on
// their row counts.
void clinicalRecord(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    db::Connection &c = *connection;
    // Offsets 3, 7 and 11 pick three different history visits. The lab and vital-sign rows land on
    // separate visits, and the summary works on the third visit's patient.
    const auto labVisit = visitAt(c, 3), vitalVisit = visitAt(c, 7), patientVisit = visitAt(c, 11);
    ensureData(c, labVisit.first, vitalVisit.first, patientVisit.second);
    // The direct SQLite side is opened on the same folder after the seed rows are committed.
    bench::DirectSqlite direct(folder);

    // The laboratory tab: the list (and the tabular form built from the same rows).
    const QByteArray labSql =
        "SELECT RequestNum, LabExamID, ExamName, SectionName, ResultDate, Result, NormalValue, Reference "
        "FROM tbLabResult WHERE IDNum = ?1 "
        "ORDER BY SectionName, ExamName, ResultDate, ResultID";
    // The direct side takes its bound values as UTF-8 bytes.
    const QByteArray labId = labVisit.first.toUtf8();
    int stationLab = 0, directLab = 0, labDays = 0;
    // The first lambda is the station side and the second the direct one. The returned pair holds
    // their median milliseconds in that order.
    const auto [lt, ld] = bench::medianMsPair(
        options.repeats * 4,
        [&] {
            // The tabular form is built inside the timed call, so its cost counts toward the
            // station side.
            const QList<clinical::LabResult> rows = clinical::loadLabResults(c, labVisit.first);
            const clinical::LabTable table = clinical::buildLabTable(rows);
            stationLab = int(rows.size());
            labDays = int(table.days.size());
        },
        [&] { directLab = direct.run(labSql, {labId}); });
    // Checked after timing: equal row counts, at least the 300 seeded results, and a lab table
    // with at least one day.
    if (stationLab != directLab || stationLab < 300 || labDays == 0)
        throw std::runtime_error(qPrintable(QStringLiteral("record_lab_tab: %1 rows through the station, %2 directly")
                                                .arg(stationLab).arg(directLab)));
    // A ratio above 1 means the station is slower than the prepared SQLite statement.
    bench::report(QStringLiteral("record_lab_tab"), {{QStringLiteral("station"), lt}, {QStringLiteral("sqlite"), ld}}, lt / ld);

    // The vital-signs grid.
    const QByteArray vitalSql =
        "SELECT TransNum, TransDate, TransDateEnd, BP, Temperature, PulseRate, RespRate, o2sat, Remarks, NInitial "
        "FROM tbNurseVitalSigns "
        "WHERE Idnum = ?1 ORDER BY TransDate DESC, TransNum DESC";
    const QByteArray vitalId = vitalVisit.first.toUtf8();
    int stationVitals = 0, directVitals = 0;
    const auto [vt, vd] = bench::medianMsPair(
        options.repeats * 4, [&] { stationVitals = int(clinical::loadVitalSigns(c, vitalVisit.first).size()); },
        [&] { directVitals = direct.run(vitalSql, {vitalId}); });
    // At least the 200 seeded readings must come back, with the same count on both sides.
    if (stationVitals != directVitals || stationVitals < 200)
        throw std::runtime_error(qPrintable(QStringLiteral("record_vital_signs: %1 rows through the station, %2 directly")
                                                .arg(stationVitals).arg(directVitals)));
    bench::report(QStringLiteral("record_vital_signs"), {{QStringLiteral("station"), vt}, {QStringLiteral("sqlite"), vd}}, vt / vd);

    // The clinical summary: the confinements and consultations, then one confinement composed.
    const QByteArray hosp = patientVisit.second.toUtf8();
    // Confinements and non-revoked outpatient visits are merged and ordered newest first, matching
    // the list the station loads for the patient.
    const QByteArray confinementSql =
        "SELECT IDNum, AdmDate, DcrDate, ifnull(RoomID, '') FROM tbPatient WHERE HospNum = ?1 "
        "UNION ALL SELECT IDNum, AdmDate, DcrDate, 'ER/OPD' FROM tbOutPatient WHERE HospNum = ?1 AND OPDStatus <> 'R' "
        "ORDER BY 2 DESC, 1 DESC";
    // One master row, with the name and address joined from parts so that missing parts read as
    // empty text.
    const QByteArray masterSql =
        "SELECT ifnull(LastName, '') || ', ' || ifnull(FirstName, '') || ' ' || ifnull(MiddleName, ''), ifnull(Sex, ''), "
        "ifnull(Age, ''), BirthDate, ltrim(ifnull(HouseStreet, '') || ' ' || ifnull(Barangay, '') || ' ' || ifnull(Town, '') "
        "|| ' ' || ifnull(Province, '')), ifnull(BirthPlace, ''), ifnull(Nationality, ''), ifnull(Religion, ''), "
        "ifnull(CivilStatus, ''), ifnull(Spouse, ''), ifnull(Father, ''), ifnull(Mother, '') FROM tbMaster WHERE HospNum = ?1";
    // Both the visit number and the patient number are required, so a confinement of another
    // patient yields no row.
    const QByteArray admissionSql =
        "SELECT a.AdmDate, a.DcrDate, ifnull(a.RoomID, ''), ifnull(d.LastName, ''), ifnull(d.FirstName, ''), "
        "ifnull(d.MiddleName, ''), ifnull(h.AdmDiagnosis, ''), ifnull(h.FinalDiagnosis, '') FROM tbPatient a "
        "LEFT JOIN tbCoDoctor d ON d.DoctorID = a.AttendingDr1 LEFT JOIN tbPatientHistory h ON h.IDNum = a.IDNum "
        "WHERE a.IDNum = ?1 AND a.HospNum = ?2";
    // Medicines are grouped per item and per calendar day, using the first ten characters of the
    // stored date text. Groups whose quantities cancel to zero are dropped.
    const QByteArray medicineSql =
        "SELECT min(c.TransDate), ifnull(i.ItemName, c.ItemID), sum(c.Quantity), ifnull(i.Unit, '') FROM tbInvStockcard c "
        "LEFT JOIN tbInvMaster i ON i.ItemID = c.ItemID WHERE c.IDNum = ?1 "
        "GROUP BY c.ItemID, i.ItemName, i.Unit, substr(c.TransDate, 1, 10) HAVING sum(c.Quantity) <> 0 ORDER BY 1, 2";
    const QByteArray findingSql =
        "SELECT Kind, ResultDate, ifnull(Examination, ''), ifnull(Interpretation, ''), ifnull(Radiologist, '') "
        "FROM tbImagingResult WHERE IDNum = ?1 AND Kind IN ('XR', 'US', 'CT') ORDER BY ResultDate, ResultID";
    // The last seeded confinement, as bytes for the direct side and as text for the station.
    const QByteArray latest = "BR000009";
    int stationSummary = 0, directSummary = 0;
    const auto [st, sd] = bench::medianMsPair(
        options.repeats * 4,
        [&] {
            const QList<clinical::Confinement> list = clinical::loadConfinements(c, patientVisit.second);
            const clinical::ClinicalSummary s = clinical::loadClinicalSummary(c, patientVisit.second, QString::fromLatin1(latest));
            // The station total mirrors the direct one. The confinement count matches the union
            // query, the found flag matches the admission row, a non-empty name matches the master
            // row, and the medicine and finding rows are counted as they are.
            stationSummary = int(list.size()) + (s.found ? 1 : 0) + (s.patientName.isEmpty() ? 0 : 1)
                             + int(s.medicines.size()) + int(s.findings.size());
        },
        [&] {
            // Five separate statements per call, each prepared once and summed by their row
            // counts.
            directSummary = direct.run(confinementSql, {hosp}) + direct.run(masterSql, {hosp})
                            + direct.run(admissionSql, {latest, hosp}) + direct.run(medicineSql, {latest})
                            + direct.run(findingSql, {latest});
        });
    // 130 is the floor set by the seed alone: 10 confinements plus 120 monthly visits.
    if (stationSummary != directSummary || stationSummary < 130)
        throw std::runtime_error(qPrintable(QStringLiteral("record_clinical_summary: %1 rows through the station, %2 directly")
                                                .arg(stationSummary).arg(directSummary)));
    bench::report(QStringLiteral("record_clinical_summary"), {{QStringLiteral("station"), st}, {QStringLiteral("sqlite"), sd}},
                  st / sd);
}

// Registered at static initialisation under the name clinical_record, with clinicalRecord as the
// function to run.
bench::Registration registration(QStringLiteral("clinical_record"),
                                 QStringLiteral("the laboratory tab of a visit with 300 results, the vital-signs grid of 200 "
                                                "readings and a ten-year clinical summary through the station vs the same "
                                                "statements prepared once on SQLite"),
                                 clinicalRecord);

} // namespace
