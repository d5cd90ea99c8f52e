/*
 * Reads and writes a visit's clinical record through a db::Connection: imaging, heart station,
 * laboratory and rehabilitation results, vital-sign readings, nurses' notes and the patient
 * profile. Each write opens a db::Transaction, runs its checks, changes the rows and calls
 * core::audit, then commits last. A refusal throws a db::DbError, so nothing after it runs and the
 * transaction is left uncommitted. buildLabTable turns the flat laboratory results into a
 * day-by-exam grid. The check functions band typed vital signs before they are saved.
 */
#include "clinical/ClinicalRecord.h"
#include "components/LookupComponent.h"
#include <QHash>

#include "core/Audit.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace clinical {

namespace {

QString textOf(const db::Recordset &rs, int column)
{
    // Gives the column's text with surrounding blanks removed.
    return rs.field(column).toString().trimmed();
}

QDateTime dateOf(const db::Recordset &rs, int column)
{
    return rs.field(column).toDateTime();
}

// Every refusal in this file goes through here: error code 50000 with "Clinical record" as its
// source. When it is thrown inside a write, it happens before the commit.
[[noreturn]] void refuse(const QString &message)
{
    throw db::DbError({50000, message, QStringLiteral("Clinical record"), QString()});
}

// A blank or whitespace-only text becomes an SQL null; any other text is stored trimmed.
QVariant nullIfEmpty(const QString &text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
}

// An invalid moment becomes null, so "isnull(?, getdate())" in the inserts falls back to the
// server's time.
QVariant dateOrNull(const QDateTime &moment)
{
    return moment.isValid() ? QVariant(moment) : QVariant();
}

QVariantMap readingFields(const VitalSignReading &r)
{
    // The audit maps are keyed by the table's column names, so the before and after maps of an
    // edit line up key by key.
    return {{QStringLiteral("BP"), r.bloodPressure},
            {QStringLiteral("Temperature"), r.temperature},
            {QStringLiteral("PulseRate"), r.pulseRate},
            {QStringLiteral("RespRate"), r.respiratoryRate},
            {QStringLiteral("o2sat"), r.o2sat},
            {QStringLiteral("Remarks"), r.remarks}};
}

// Reads a number typed into a vital-sign box; nullopt when it is not one.
std::optional<double> number(const QString &text)
{
    // For example "37.5" gives 37.5, while "", "abc" or "120/80" give nullopt, so an empty or
    // half-typed box never trips a band check.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A null reads as an empty text (db::Field::toString).
const QString kVitalColumns = QStringLiteral(
    "TransNum, TransDate, TransDateEnd, BP, Temperature, PulseRate, RespRate, o2sat, Remarks, NInitial");

// A reading from a row of kVitalColumns, read by position.
VitalSignReading readingOf(const QVariantList &row)
{
    // A null column reads as an empty text; any other value is trimmed.
    auto text = [&row](int i) { return row.at(i).isNull() ? QString() : row.at(i).toString().trimmed(); };
    VitalSignReading r;
    // Reads by position, so the indexes must follow the column order of kVitalColumns (0 TransNum
    // … 9 NInitial).
    r.transNum = row.at(0).toLongLong();
    r.takenAt = db::Field(QString(), row.at(1)).toDateTime();
    // start is seeded with the stored time, so re-saving a loaded reading keeps its date instead
    // of passing an invalid one.
    r.start = r.takenAt;
    r.end = db::Field(QString(), row.at(2)).toDateTime();
    r.bloodPressure = text(3);
    r.temperature = text(4);
    r.pulseRate = text(5);
    r.respiratoryRate = text(6);
    r.o2sat = text(7);
    r.remarks = text(8);
    r.encoder = text(9);
    return r;
}

VitalSignReading readingOf(const db::Recordset &rs)
{
    // Reads the recordset's current row, not its first.
    return readingOf(rs.rows().at(rs.position()));
}

} // namespace

// ---- Results -----------------------------------------------------------------------------------

QString resultDepartmentTitle(ResultDepartment department)
{
    switch (department) {
    // The "&" in these titles marks the tab's keyboard mnemonic in Qt.
    case ResultDepartment::Xray: return QStringLiteral("&X-ray");
    case ResultDepartment::Ultrasound: return QStringLiteral("&Ultrasound");
    case ResultDepartment::CtScan: return QStringLiteral("CT-Scan");
    case ResultDepartment::Laboratory: return QStringLiteral("&Laboratory");
    case ResultDepartment::Heart: return QStringLiteral("Heart Station");
    case ResultDepartment::Rehabilitation: return QStringLiteral("Rehabilitation");
    case ResultDepartment::Nuclear: return QStringLiteral("Nuclear Medicine");
    case ResultDepartment::Pulmonary: return QStringLiteral("Pulmonary");
    }
    return {};
}

QString imagingKind(ResultDepartment department)
{
    switch (department) {
    case ResultDepartment::Xray: return QStringLiteral("XR");
    case ResultDepartment::Ultrasound: return QStringLiteral("US");
    case ResultDepartment::CtScan: return QStringLiteral("CT");
    case ResultDepartment::Nuclear: return QStringLiteral("NU");
    case ResultDepartment::Pulmonary: return QStringLiteral("PA");
    // Laboratory, Heart and Rehabilitation have no kind; loadImagingResults returns an empty list
    // for them.
    default: return {};
    }
}

QString heartReportFor(const QString &form, const QString &age)
{
    // Any form other than "A" (case ignored) gives an empty name, which means no report.
    if (form.trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) != 0)
        return {};
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = leading.match(age);
    // Only the leading digits of the age count. "15 yrs" gives 15, which picks the adult report.
    // "14" gives the pediatric one, and an age with no leading digits reads as 0, which also picks
    // the pediatric one.
    const int years = m.hasMatch() ? m.captured(1).toInt() : 0;
    return years > 14 ? QStringLiteral("Exam_2DEcho_Adult.rpt") : QStringLiteral("Exam_2DEcho_Pedia.rpt");
}

QString doctorDisplayName(db::Connection &connection, const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    // The listing's rows are filtered to the one whose ResultCode equals the code with case
    // ignored; the first such row wins.
    for (const components::Record &doctor : components::searchListing(connection, components::listings::Doctor, wanted)) {
        if (doctor.text(QStringLiteral("ResultCode")).trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // simplified() collapses the double blank left by an empty name part, e.g. an empty first
        // name with "CRUZ" gives "DR. CRUZ".
        return (QStringLiteral("DR. ") + doctor.text(QStringLiteral("FirstName")).trimmed() + QLatin1Char(' ')
                + doctor.text(QStringLiteral("LastName")).trimmed())
            .simplified();
    }
    return wanted;
}

QList<ImagingResult> loadImagingResults(db::Connection &connection, const QString &idNum, ResultDepartment department)
{
    QList<ImagingResult> out;
    // Heart station results come from their own table and have no transaction date, so transDate
    // copies resultDate. AttendingDr goes to radiologist2 and Cardiologist to radiologist.
    if (department == ResultDepartment::Heart) {
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("select ResultID, isnull(TransNum, ''), isnull(Examination, ''), ResultDate, isnull(Form, ''), "
                           "isnull(AttendingDr, ''), isnull(Cardiologist, ''), isnull(Interpretation, '') "
                           "from Station..tbHeartResult where IDNum = ? order by ResultDate, ResultID"),
            {idNum.trimmed()});
        for (; !rs.eof(); rs.moveNext()) {
            ImagingResult r;
            r.resultId = rs.field(0).toInt();
            r.transNum = textOf(rs, 1);
            r.examination = textOf(rs, 2);
            r.resultDate = dateOf(rs, 3);
            r.transDate = r.resultDate;
            r.form = textOf(rs, 4);
            r.radiologist2 = textOf(rs, 5);
            r.radiologist = textOf(rs, 6);
            r.interpretation = rs.field(7).toString();
            out.append(r);
        }
        // Caches display names per code, so each distinct code is looked up only once across all
        // the rows.
        QHash<QString, QString> names;
        const auto nameOf = [&](const QString &code) {
            auto it = names.constFind(code);
            if (it == names.cend())
                it = names.insert(code, doctorDisplayName(connection, code));
            return *it;
        };
        for (ImagingResult &r : out) {
            r.radiologistName = nameOf(r.radiologist);
            r.radiologist2Name = nameOf(r.radiologist2);
        }
        return out;
    }
    // Every other department shares one imaging table and is filtered by its kind code. A
    // department without a kind returns the empty list without querying.
    const QString kind = imagingKind(department);
    if (kind.isEmpty())
        return out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select ResultID, isnull(TransNum, ''), isnull(Examination, ''), TransDate, ResultDate, "
                       "isnull(Radiologist, ''), isnull(Radiologist2, ''), isnull(Interpretation, ''), isnull(FileNum, ''), "
                       "isnull(RoomID, ''), isnull(Remarks, '') "
                       "from Station..tbImagingResult where IDNum = ? and Kind = ? order by ResultDate, ResultID"),
        {idNum.trimmed(), kind});
    for (; !rs.eof(); rs.moveNext()) {
        ImagingResult r;
        r.resultId = rs.field(0).toInt();
        r.transNum = textOf(rs, 1);
        r.examination = textOf(rs, 2);
        r.transDate = dateOf(rs, 3);
        r.resultDate = dateOf(rs, 4);
        r.radiologist = textOf(rs, 5);
        r.radiologist2 = textOf(rs, 6);
        r.interpretation = rs.field(7).toString();
        r.fileNum = textOf(rs, 8);
        r.roomId = textOf(rs, 9);
        r.remarks = textOf(rs, 10);
        out.append(r);
    }
    return out;
}

QList<LabResult> loadLabResults(db::Connection &connection, const QString &idNum)
{
    QList<LabResult> out;
    // The order by section and exam name keeps one exam's results together, which the fast path in
    // buildLabTable relies on.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select RequestNum, LabExamID, ExamName, SectionName, ResultDate, Result, NormalValue, Reference "
                       "from Station..tbLabResult where IDNum = ? order by SectionName, ExamName, ResultDate, ResultID"),
        {idNum.trimmed()});
    out.reserve(rs.recordCount());
    // Walks the rows by index rather than moving the cursor.
    for (int i = 0; i < rs.recordCount(); ++i) {
        const auto &row = rs.rows().at(i);
        LabResult r;
        r.requestNum = row.at(0).toString().trimmed();
        r.examCode = row.at(1).toString().trimmed();
        r.examName = row.at(2).toString().trimmed();
        r.section = row.at(3).toString().trimmed();
        r.resultDate = db::Field(QString(), row.at(4)).toDateTime();
        r.result = row.at(5).toString().trimmed();
        r.normalValue = row.at(6).toString().trimmed();
        r.reference = row.at(7).toString().trimmed();
        out.append(std::move(r));
    }
    return out;
}

QList<RehabResult> loadRehabResults(db::Connection &connection, const QString &idNum)
{
    QList<RehabResult> out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select isnull(RefNum, ''), isnull(RequestNum, ''), ResultDate, isnull(Result, ''), "
                       "isnull(InitialEvaluation, ''), isnull(Endorsement, '') "
                       "from Station..tbRehabResult where IDNum = ? order by ResultDate, ResultID"),
        {idNum.trimmed()});
    for (; !rs.eof(); rs.moveNext())
        out.append({textOf(rs, 0), textOf(rs, 1), rs.field(3).toString(), rs.field(4).toString(),
                    rs.field(5).toString(), dateOf(rs, 2)});
    return out;
}

QList<int> LabTable::emptyDays() const
{
    QList<int> out;
    // Day d is empty when every row's cell for it is blank. value(d) gives an empty text for a row
    // with fewer cells. With no rows at all, every day counts as empty.
    for (int d = 0; d < days.size(); ++d) {
        bool empty = true;
        for (const Row &row : rows)
            if (!row.cells.value(d).isEmpty()) {
                empty = false;
                break;
            }
        if (empty)
            out.append(d);
    }
    return out;
}

LabTable buildLabTable(const QList<LabResult> &results)
{
    LabTable table;
    QDate first, last;
    // First pass: finds the earliest and latest valid result day. Results without a valid date are
    // skipped here and again below.
    for (const LabResult &r : results) {
        const QDate day = r.resultDate.date();
        if (!day.isValid())
            continue;
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    // No dated result gives an empty table whose firstDay stays invalid.
    if (!first.isValid())
        return table;
    table.firstDay = first;
    // The range is inclusive: results on the 3rd and the 5th give three day columns, the 4th among
    // them.
    for (QDate d = first; d <= last; d = d.addDays(1))
        table.days.append(d);

    // The results come by section and exam: a row's results follow one another, so only the row
    // before is looked at; results out of that order find their row by a look-up.
    QHash<QString, int> rowOf;   // section + exam
    int previous = -1;
    for (const LabResult &r : results) {
        const QDate day = r.resultDate.date();
        if (!day.isValid())
            continue;
        int index = -1;
        // Fast path: the result belongs to the row used just before when section, code and name
        // all match.
        if (previous >= 0) {
            const LabTable::Row &prev = table.rows.at(previous);
            if (prev.examCode == r.examCode && prev.section == r.section && prev.examName == r.examName)
                index = previous;
        }
        if (index < 0) {
            // The 0x1f separator keeps keys from colliding, such as section "AB" with code "C" and
            // section "A" with code "BC".
            const QString key = r.section + QChar(0x1f) + r.examCode + QChar(0x1f) + r.examName;
            auto it = rowOf.constFind(key);
            if (it == rowOf.constEnd()) {
                index = int(table.rows.size());
                rowOf.insert(key, index);
                LabTable::Row row;
                row.section = r.section;
                row.examCode = r.examCode;
                row.examName = r.examName;
                // A new row starts with one empty cell per day column.
                row.cells = QStringList(int(table.days.size()));
                table.rows.append(std::move(row));
            } else {
                index = *it;
            }
        }
        previous = index;
        LabTable::Row &row = table.rows[index];
        // The first non-empty normal value seen for the row is kept; later ones are ignored.
        if (row.normalValue.isEmpty())
            row.normalValue = r.normalValue;
        // The column is the day's distance from the first day: a result on the 5th with a first
        // day of the 3rd lands in cell 2.
        QString &cell = row.cells[int(first.daysTo(day))];
        if (cell.isEmpty())
            cell = r.result;
        else
            cell += QStringLiteral(", ") + r.result;
        // Only results that read wholly as a number feed the graph: "5.2" adds a point, "positive"
        // does not. Each point carries the full result time.
        if (const auto v = number(r.result))
            row.points.append({r.resultDate, *v});
    }
    return table;
}

Rgb labSectionColour(const QString &section)
{
    static const QHash<QString, Rgb> colours = {
        {QStringLiteral("BLOOD CHEMISTRY"), {255, 192, 192}},
        {QStringLiteral("HEMATOLOGY"), {192, 255, 192}},
        {QStringLiteral("SEROLOGY"), {192, 192, 255}},
        {QStringLiteral("MICROBIOLOGY"), {255, 255, 192}},
        {QStringLiteral("MICBIOLOGY"), {255, 255, 192}},
        {QStringLiteral("IMMUNOLOGY"), {192, 255, 255}},
        {QStringLiteral("CLINICAL MICROSCOPY"), {255, 128, 255}},
    };
    // The look-up trims and upper-cases the section. The two microbiology spellings share one
    // colour. An unknown section gives a default Rgb whose -1 values make isValid() false.
    return colours.value(section.trimmed().toUpper());
}

// ---- Vital signs -------------------------------------------------------------------------------

QString vitalSignText(const QString &typed)
{
    // Keeps only digits, "." and "/": "120/80 mmHg" gives "120/80", and "-5" gives "5".
    QString out;
    for (const QChar c : typed)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('/'))
            out += c;
    return out;
}

VitalCheck checkBloodPressure(const QString &systolic, const QString &diastolic)
{
    const auto s = number(systolic), d = number(diastolic);
    // A systolic below the diastolic (e.g. 80/120) is Invalid; this needs both numbers.
    if (s && d && *s < *d)
        return VitalCheck::Invalid;
    // Outside the bands is Ask: systolic 70-200 and diastolic 50-150, bounds inclusive. So 210/90
    // asks, 200/90 is Ok, and a missing number skips its own band.
    if (s && (*s > 200 || *s < 70))
        return VitalCheck::Ask;
    if (d && (*d > 150 || *d < 50))
        return VitalCheck::Ask;
    return VitalCheck::Ok;
}

VitalCheck checkTemperature(const QString &temperature)
{
    const auto t = number(temperature);
    // Asks below 37 or above 42, so 36.5 asks; an empty box is Ok.
    return t && (*t > 42 || *t < 37) ? VitalCheck::Ask : VitalCheck::Ok;
}

VitalCheck checkRespiratoryRate(const QString &rate)
{
    const auto r = number(rate);
    // Only a rate above 100 asks; there is no lower band.
    return r && *r > 100 ? VitalCheck::Ask : VitalCheck::Ok;
}

VitalCheck checkPulseRate(const QString &rate)
{
    const auto p = number(rate);
    // Asks outside 50-110, bounds inclusive as Ok.
    return p && (*p > 110 || *p < 50) ? VitalCheck::Ask : VitalCheck::Ok;
}

bool VitalSignReading::isEmpty() const
{
    QString bp = bloodPressure;
    // The "/" is removed first, so a blood pressure box holding only " / " still counts as empty.
    bp.remove(QLatin1Char('/'));
    return bp.trimmed().isEmpty() && temperature.trimmed().isEmpty() && pulseRate.trimmed().isEmpty()
        && respiratoryRate.trimmed().isEmpty() && o2sat.trimmed().isEmpty() && remarks.trimmed().isEmpty();
}

QList<VitalSignReading> loadVitalSigns(db::Connection &connection, const QString &idNum)
{
    QList<VitalSignReading> out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select %1 from Station..tbNurseVitalSigns where Idnum = ? order by TransDate desc, TransNum desc")
            .arg(kVitalColumns),
        {idNum.trimmed()});
    out.reserve(rs.recordCount());
    // The rows are in newest-first order: by TransDate, then TransNum.
    for (const QVariantList &row : rs.rows())
        out.append(readingOf(row));
    return out;
}

VitalSignReading loadVitalSign(db::Connection &connection, qint64 transNum)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select %1 from Station..tbNurseVitalSigns where TransNum = ?").arg(kVitalColumns), {transNum});
    // With no such reading, the default reading is returned, with transNum 0.
    return rs.eof() ? VitalSignReading{} : readingOf(rs);
}

qint64 addVitalSign(db::Connection &connection, const QString &hospNum, const QString &idNum, VitalSignReading reading)
{
    // The empty check runs before the transaction opens, so an empty form touches nothing.
    if (reading.isEmpty())
        refuse(QStringLiteral("Please fill up atleast one entry on the form."));
    db::Transaction transaction(connection);
    // An invalid start takes the server's time, while an invalid end stores null. Remarks are null
    // when blank; the other boxes are stored trimmed, as empty texts rather than nulls. NInitial
    // is the session's employee code.
    connection.execute(
        QStringLiteral("insert into Station..tbNurseVitalSigns (Idnum, TransDate, TransDateEnd, BP, Temperature, PulseRate, "
                       "RespRate, o2sat, Remarks, NInitial) "
                       "values (?, isnull(?, getdate()), ?, ?, ?, ?, ?, ?, ?, ?)"),
        {idNum.trimmed(), dateOrNull(reading.start), dateOrNull(reading.end), reading.bloodPressure.trimmed(),
         reading.temperature.trimmed(), reading.pulseRate.trimmed(), reading.respiratoryRate.trimmed(),
         reading.o2sat.trimmed(), nullIfEmpty(reading.remarks), core::session().EmployeeCode});
    // scope_identity() gives the number of the insert just made in this scope.
    db::Recordset id = connection.openRecordset(QStringLiteral("select scope_identity()"));
    const qint64 transNum = id.eof() ? 0 : id.field(0).toInt();
    // A missing number refuses before the commit, so the inserted row is not committed.
    if (transNum <= 0)
        refuse(QStringLiteral("The reading was not numbered"));
    // A new reading is audited with an empty before map.
    core::audit(connection, QStringLiteral("Vital signs added"), QStringLiteral("Station..tbNurseVitalSigns"),
                QString::number(transNum), {}, readingFields(reading), {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
    return transNum;
}

void updateVitalSign(db::Connection &connection, const QString &hospNum, const QString &idNum, const VitalSignReading &reading)
{
    if (reading.isEmpty())
        refuse(QStringLiteral("Please fill up atleast one entry on the form."));
    db::Transaction transaction(connection);
    // Reading the row inside the transaction, filtered by both number and Idnum, refuses a reading
    // of another visit and gives the old values for the audit.
    db::Recordset before = connection.openRecordset(
        QStringLiteral("select %1 from Station..tbNurseVitalSigns where TransNum = ? and Idnum = ?").arg(kVitalColumns),
        {reading.transNum, idNum.trimmed()});
    if (before.eof())
        refuse(QStringLiteral("Vital signs %1 are not a reading of this visit any more.").arg(reading.transNum));
    const VitalSignReading old = readingOf(before);
    // "isnull(?, TransDate)" keeps the stored date when start is invalid, but TransDateEnd is
    // always overwritten, becoming null when end is invalid.
    connection.execute(
        QStringLiteral("update Station..tbNurseVitalSigns set TransDate = isnull(?, TransDate), TransDateEnd = ?, BP = ?, "
                       "Temperature = ?, PulseRate = ?, RespRate = ?, o2sat = ?, Remarks = ? "
                       "where TransNum = ? and Idnum = ?"),
        {dateOrNull(reading.start), dateOrNull(reading.end), reading.bloodPressure.trimmed(), reading.temperature.trimmed(),
         reading.pulseRate.trimmed(), reading.respiratoryRate.trimmed(), reading.o2sat.trimmed(), nullIfEmpty(reading.remarks),
         reading.transNum, idNum.trimmed()});
    core::audit(connection, QStringLiteral("Vital signs edited"), QStringLiteral("Station..tbNurseVitalSigns"),
                QString::number(reading.transNum), readingFields(old), readingFields(reading),
                {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
}

void deleteVitalSign(db::Connection &connection, const QString &hospNum, const QString &idNum, qint64 transNum,
                     const QString &stationId)
{
    db::Transaction transaction(connection);
    db::Recordset before = connection.openRecordset(
        QStringLiteral("select %1 from Station..tbNurseVitalSigns where TransNum = ? and Idnum = ?").arg(kVitalColumns),
        {transNum, idNum.trimmed()});
    if (before.eof())
        refuse(QStringLiteral("Vital signs %1 are not a reading of this visit any more.").arg(transNum));
    const VitalSignReading old = readingOf(before);
    // Exactly one row must go; any other count refuses before the log and audit rows are written.
    const qint64 removed = connection.execute(
        QStringLiteral("delete from Station..tbNurseVitalSigns where TransNum = ? and Idnum = ?"), {transNum, idNum.trimmed()});
    if (removed != 1)
        refuse(QStringLiteral("Vital signs %1 could not be deleted.").arg(transNum));
    // The station log line reads e.g. "DELETE VITAL SIGNS: 42", with the user, the workstation
    // name and the station.
    connection.execute(
        QStringLiteral("insert into Station..tbStationLogs (Idnum, Transdate, Remarks, UserID, Hostname, StationID) "
                       "values (?, getdate(), ?, ?, ?, ?)"),
        {idNum.trimmed(), QStringLiteral("DELETE VITAL SIGNS: %1").arg(transNum), core::session().EmployeeCode,
         core::workstationName(), stationId});
    // A deletion is audited with an empty after map.
    core::audit(connection, QStringLiteral("Vital signs deleted"), QStringLiteral("Station..tbNurseVitalSigns"),
                QString::number(transNum), readingFields(old), {}, {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
}

// ---- Nurses' notes -----------------------------------------------------------------------------

QList<NurseNote> loadNurseNotes(db::Connection &connection, const QString &idNum)
{
    QList<NurseNote> out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select NoteID, Transdate, isnull(Dayshift, ''), isnull(Notes, ''), isnull(UserID, '') "
                       "from Station..tbNurseNotes where IDNum = ? order by Transdate desc, NoteID desc"),
        {idNum.trimmed()});
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toInt(), dateOf(rs, 1), textOf(rs, 2), rs.field(3).toString(), textOf(rs, 4)});
    return out;
}

qint64 saveNurseNote(db::Connection &connection, const QString &hospNum, const QString &idNum, const QDateTime &date,
                     const QString &shift, const QString &notes, const QString &stationId)
{
    // Whitespace-only text is refused; the text is otherwise stored exactly as typed.
    if (notes.trimmed().isEmpty())
        refuse(QStringLiteral("No Data to Save?"));
    db::Transaction transaction(connection);
    connection.execute(
        QStringLiteral("insert into Station..tbNurseNotes (IDNum, Transdate, Dayshift, Notes, UserID, StationID) "
                       "values (?, isnull(?, getdate()), ?, ?, ?, ?)"),
        {idNum.trimmed(), dateOrNull(date), shift.trimmed(), notes, core::session().EmployeeCode, stationId});
    db::Recordset id = connection.openRecordset(QStringLiteral("select scope_identity()"));
    // Unlike addVitalSign, a missing number is not refused; it is reported and audited as 0.
    const qint64 noteId = id.eof() ? 0 : id.field(0).toInt();
    core::audit(connection, QStringLiteral("Nurse's note saved"), QStringLiteral("Station..tbNurseNotes"),
                QString::number(noteId), {},
                {{QStringLiteral("Dayshift"), shift.trimmed()}, {QStringLiteral("Notes"), notes}},
                {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
    return noteId;
}

// ---- Patient profile ---------------------------------------------------------------------------

QStringList examinationTitles()
{
    // The order must match kExamColumns, since both are indexed 0-8 for the same boxes.
    return {QStringLiteral("Skin"), QStringLiteral("Head and Neck"), QStringLiteral("Thorax"),
            QStringLiteral("Abdomen"), QStringLiteral("Extremities"), QStringLiteral("Lymph Nodes"),
            QStringLiteral("Genitalia"), QStringLiteral("Rectal"), QStringLiteral("Neurological")};
}

namespace {

// The column names are written exactly as the table spells them.
const QStringList kExamColumns = {QStringLiteral("PEskin"),        QStringLiteral("PEheadneck"),  QStringLiteral("PEthorax"),
                                  QStringLiteral("PEabdomen"),     QStringLiteral("PEextremeties"), QStringLiteral("PElympnodes"),
                                  QStringLiteral("PEgenitalia"),   QStringLiteral("PErectal"),    QStringLiteral("PEneurological")};

QStringList padded(QStringList list, int count)
{
    // Pads with empty texts and then cuts to count. ["a"] with 4 gives ["a", "", "", ""]; six
    // items with 5 keep the first five.
    while (list.size() < count)
        list.append(QString());
    return list.mid(0, count);
}

QVariantMap profileFields(const PatientProfile &p)
{
    // Always writes the same fixed set of keys, with empty slots as "", so the before and after
    // maps of a save compare slot by slot.
    QVariantMap m;
    const QStringList allergies = padded(p.allergies, kMaxAllergies);
    for (int i = 0; i < kMaxAllergies; ++i)
        m.insert(QStringLiteral("Allergy%1").arg(i + 1), allergies.at(i));
    const QStringList ph = padded(p.pastHistory, 4), psh = padded(p.personalSocial, 3), fh = padded(p.familyHistory, 4);
    for (int i = 0; i < 4; ++i) {
        m.insert(QStringLiteral("PH%1").arg(i + 1), ph.at(i));
        m.insert(QStringLiteral("FH%1").arg(i + 1), fh.at(i));
    }
    for (int i = 0; i < 3; ++i)
        m.insert(QStringLiteral("PSH%1").arg(i + 1), psh.at(i));
    const QStringList exam = padded(p.examination, 9);
    for (int i = 0; i < 9; ++i)
        m.insert(kExamColumns.at(i), exam.at(i));
    m.insert(QStringLiteral("BriefHistory"), p.briefHistory);
    return m;
}

QStringList nonEmpty(const db::Recordset &rs, int from, int count)
{
    QStringList out;
    // Blank columns are dropped and the rest close up. PH1 "3", PH2 "", PH3 "7" load as ["3",
    // "7"], which a later save writes into PH1 and PH2.
    for (int i = from; i < from + count; ++i) {
        const QString v = textOf(rs, i);
        if (!v.isEmpty())
            out.append(v);
    }
    return out;
}

} // namespace

PatientProfile loadPatientProfile(db::Connection &connection, const QString &hospNum, const QString &idNum)
{
    PatientProfile p;
    db::Recordset m = connection.openRecordset(
        QStringLiteral("select Allergy1, Allergy2, Allergy3, Allergy4, Allergy5 from Patient_Data..tbMaster where HospNum = ?"),
        {hospNum.trimmed()});
    // The allergies come from the patient master whether or not the visit has a profile row.
    if (!m.eof())
        p.allergies = nonEmpty(m, 0, 5);
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select PH1, PH2, PH3, PH4, PSH1, PSH2, PSH3, FH1, FH2, FH3, FH4, isnull(BriefHistory, ''), %1 "
                       "from Station..tbNurseProfile where Hospnum = ? and IDNum = ?")
            .arg(kExamColumns.join(QStringLiteral(", "))),
        {hospNum.trimmed(), idNum.trimmed()});
    // With no profile row, stored stays false and only the allergies are filled.
    if (rs.eof())
        return p;
    p.stored = true;
    p.pastHistory = nonEmpty(rs, 0, 4);
    p.personalSocial = nonEmpty(rs, 4, 3);
    p.familyHistory = nonEmpty(rs, 7, 4);
    p.briefHistory = rs.field(11).toString();
    // Columns 12-20 are the exam boxes in kExamColumns order, read untrimmed.
    for (int i = 0; i < 9; ++i)
        p.examination.append(rs.field(12 + i).toString());
    return p;
}

void savePatientProfile(db::Connection &connection, const QString &hospNum, const QString &idNum,
                        const PatientProfile &profile)
{
    // The limits are checked before the transaction opens; personal and social has a fixed limit
    // of three.
    if (profile.allergies.size() > kMaxAllergies)
        refuse(QStringLiteral("Choose only Five"));
    if (profile.pastHistory.size() > kMaxHistory || profile.familyHistory.size() > kMaxHistory)
        refuse(QStringLiteral("Choose only Four"));
    if (profile.personalSocial.size() > 3)
        refuse(QStringLiteral("Choose at most three personal and social entries"));
    const QString hosp = hospNum.trimmed(), id = idNum.trimmed();
    db::Transaction transaction(connection);
    // The old profile is read inside the transaction, for the audit's before map.
    const PatientProfile before = loadPatientProfile(connection, hosp, id);
    const QStringList allergies = padded(profile.allergies, kMaxAllergies);
    QVariantList allergyArgs;
    for (const QString &a : allergies)
        allergyArgs.append(nullIfEmpty(a));
    allergyArgs.append(hosp);
    // The master update must hit exactly one row; no row refuses with the patient's number.
    if (connection.execute(QStringLiteral("update Patient_Data..tbMaster set Allergy1 = ?, Allergy2 = ?, Allergy3 = ?, "
                                          "Allergy4 = ?, Allergy5 = ? where HospNum = ?"),
                           allergyArgs)
        != 1)
        refuse(QStringLiteral("Patient %1 is not in the patient master.").arg(hosp));

    // Blank history slots are stored as null, while the brief history and the exam boxes are
    // stored as given. values must follow columns exactly: 4 PH, 3 PSH, 4 FH, BriefHistory, 9 exam
    // boxes and UserID, 22 in all.
    const QStringList ph = padded(profile.pastHistory, 4), psh = padded(profile.personalSocial, 3),
                      fh = padded(profile.familyHistory, 4), exam = padded(profile.examination, 9);
    QVariantList values;
    for (const QString &v : ph)
        values.append(nullIfEmpty(v));
    for (const QString &v : psh)
        values.append(nullIfEmpty(v));
    for (const QString &v : fh)
        values.append(nullIfEmpty(v));
    values.append(profile.briefHistory);
    for (const QString &v : exam)
        values.append(v);
    values.append(core::session().EmployeeCode);
    QStringList setters;
    const QStringList columns = QStringList{QStringLiteral("PH1"), QStringLiteral("PH2"), QStringLiteral("PH3"),
                                            QStringLiteral("PH4"), QStringLiteral("PSH1"), QStringLiteral("PSH2"),
                                            QStringLiteral("PSH3"), QStringLiteral("FH1"), QStringLiteral("FH2"),
                                            QStringLiteral("FH3"), QStringLiteral("FH4"), QStringLiteral("BriefHistory")}
        + kExamColumns + QStringList{QStringLiteral("UserID")};
    for (const QString &c : columns)
        setters.append(c + QStringLiteral(" = ?"));
    QVariantList updateArgs = values;
    updateArgs << hosp << id;
    const qint64 changed = connection.execute(
        QStringLiteral("update Station..tbNurseProfile set %1, TransDate = getdate() where Hospnum = ? and IDNum = ?")
            .arg(setters.join(QStringLiteral(", "))),
        updateArgs);
    // An update that changed no row means the visit has no profile yet, so the same 22 values are
    // inserted after Hospnum and IDNum, with one "?" per column.
    if (changed == 0) {
        QVariantList insertArgs{hosp, id};
        insertArgs += values;
        connection.execute(QStringLiteral("insert into Station..tbNurseProfile (Hospnum, IDNum, %1, TransDate) "
                                          "values (?, ?, %2, getdate())")
                               .arg(columns.join(QStringLiteral(", ")),
                                    QStringList(int(columns.size()), QStringLiteral("?")).join(QStringLiteral(", "))),
                           insertArgs);
    }
    core::audit(connection, QStringLiteral("Patient profile saved"), QStringLiteral("Station..tbNurseProfile"),
                hosp + QLatin1Char('/') + id, before.stored || !before.allergies.isEmpty() ? profileFields(before) : QVariantMap{},
                profileFields(profile), {hosp, id});
    transaction.commit();
}

} // namespace clinical
