/*
 * Gathers one visit's clinical summary from the patient master, the in-patient or out-patient
 * visit tables, the inventory stock card and the imaging results, then renders it as HTML.
 * loadClinicalSummary runs its queries in a fixed order and reports progress in three bands: 0 to
 * 25 for identification and visit, 25 to 60 for medicines, and 60 to 100 for findings, each band
 * scaled by progressPercent. clinicalSummaryHtml only formats a filled ClinicalSummary and touches
 * no database. loadConfinements separately lists the visits a summary can be asked for.
 */
#include "clinical/ClinicalSummary.h"

#include "components/WardResultsComponent.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <algorithm>

namespace clinical {

namespace {

// Every text column read into the summary is trimmed here, so padding stored with the value never
// reaches the rendered page.
QString textOf(const db::Recordset &rs, int column)
{
    return rs.field(column).toString().trimmed();
}

// An invalid time, such as a visit with no discharge date, renders as an empty cell. Valid times
// use the 12-hour clock with AM/PM.
QString dateTimeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")) : QString();
}

// Builds "DR. Last, First Middle" and skips empty parts. A missing last name gives an empty string
// even when other names are present: ("LAST", "FIRST", "") gives "DR. LAST, FIRST", but ("",
// "FIRST", "M") gives "".
QString doctorName(const QString &last, const QString &first, const QString &middle)
{
    if (last.isEmpty())
        return {};
    QString name = QStringLiteral("DR. ") + last;
    if (!first.isEmpty())
        name += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        name += QLatin1Char(' ') + middle;
    return name;
}

} // namespace

QList<Confinement> loadConfinements(db::Connection &connection, const QString &hospNum)
{
    QList<Confinement> out;
    // Columns are read by position: 0 visit number, 1 admitted, 2 discharged, 3 room. Rows keep
    // the order the recordset returns them in.
    db::Recordset rs = components::confinementPeriod(connection, hospNum, QString());
    out.reserve(rs.recordCount());
    for (const QVariantList &row : rs.rows()) {
        const QString id = row.at(0).toString().trimmed();
        // Raw row values are wrapped in a db::Field so they get the same date conversion as
        // recordset fields. The out-patient flag tests only for an upper-case 'B' suffix.
        out.append({id, db::Field(QString(), row.at(1)).toDateTime(), db::Field(QString(), row.at(2)).toDateTime(),
                    row.at(3).toString().trimmed(), id.endsWith(QLatin1Char('B'))});
    }
    return out;
}

// Clamping keeps the band ordered (to is never below from) and keeps done within 0..count, so the
// result stays inside the band. For example, done 3 of 10 in the band 25..60 gives 25 + 35*3/10 =
// 25 + 10 = 35, truncated.
int progressPercent(qint64 done, qint64 count, int from, int to)
{
    from = std::clamp(from, 0, 100);
    to = std::clamp(to, from, 100);
    if (count <= 0)
        return to;
    done = std::clamp<qint64>(done, 0, count);
    return from + int((to - from) * done / count);
}

ClinicalSummary loadClinicalSummary(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                    const SummaryProgress &progress)
{
    // Lets each stage report unconditionally while an empty progress callback is never invoked.
    const auto tell = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    tell(0);
    ClinicalSummary s;
    s.hospNum = hospNum.trimmed();
    s.idNum = idNum.trimmed();
    // Name and address are assembled on the server with isnull on every part, because one null
    // column would make the whole concatenation null. ltrim drops the leading space left by an
    // empty street.
    db::Recordset p = connection.openRecordset(
        QStringLiteral("select isnull(LastName, '') + ', ' + isnull(FirstName, '') + ' ' + isnull(MiddleName, ''), "
                       "isnull(Sex, ''), isnull(Age, ''), BirthDate, "
                       "ltrim(isnull(HouseStreet, '') + ' ' + isnull(Barangay, '') + ' ' + isnull(Town, '') + ' ' + isnull(Province, '')), "
                       "isnull(BirthPlace, ''), isnull(Nationality, ''), isnull(Religion, ''), isnull(CivilStatus, ''), "
                       "isnull(Spouse, ''), isnull(Father, ''), isnull(Mother, '') "
                       "from Patient_Data..tbMaster where HospNum = ?"),
        {s.hospNum});
    // Without a master row the identification fields stay empty, but the visit, medicines and
    // findings are still read.
    if (!p.eof()) {
        s.patientName = textOf(p, 0);
        s.sex = textOf(p, 1);
        s.age = textOf(p, 2);
        const QDateTime birth = p.field(3).toDateTime();
        s.birthDate = birth.isValid() ? birth.toString(QStringLiteral("MM/dd/yyyy")) : QString();
        // simplified collapses the double spaces left by empty middle address parts, so "A  B"
        // becomes "A B".
        s.address = textOf(p, 4).simplified();
        s.birthPlace = textOf(p, 5);
        s.nationality = textOf(p, 6);
        s.religion = textOf(p, 7);
        s.civilStatus = textOf(p, 8);
        s.spouse = textOf(p, 9);
        s.father = textOf(p, 10);
        s.mother = textOf(p, 11);
    }

    // A visit number ending in 'B', in either case, selects the out-patient tables. Every other
    // number is read as a confinement.
    const bool outPatient = s.idNum.endsWith(QLatin1Char('B'), Qt::CaseInsensitive);
    if (outPatient) {
        // The left joins keep the visit row when it has no doctor or no history record, so found
        // depends on the visit row alone.
        db::Recordset v = connection.openRecordset(
            QStringLiteral("select o.AdmDate, o.DcrDate, isnull(d.LastName, ''), isnull(d.FirstName, ''), isnull(d.MiddleName, ''), "
                           "isnull(h.AdmDiagnosis, ''), isnull(h.Findings, ''), isnull(h.ChiefComplaints, '') "
                           "from Patient_Data..tbOutPatient o "
                           "left join Build_File..tbCoDoctor d on d.DoctorID = o.DoctorID1 "
                           "left join Patient_Data..tbOutPatientHistory h on h.IdNum = o.IDNum "
                           "where o.IDNum = ? and o.HospNum = ?"),
            {s.idNum, s.hospNum});
        if (!v.eof()) {
            s.found = true;
            // Out-patient visits carry no room column, so the room shows the fixed label ER/OPD.
            s.room = QStringLiteral("ER/OPD");
            s.admitted = v.field(0).toDateTime();
            s.discharged = v.field(1).toDateTime();
            s.attendingDoctor = doctorName(textOf(v, 2), textOf(v, 3), textOf(v, 4));
            s.finalDiagnosis = textOf(v, 5);
            // The findings are appended to the admission diagnosis with "; " only when both are
            // non-empty. "FEVER" and "CLEAR" give "FEVER; CLEAR", while an empty diagnosis gives
            // just "CLEAR".
            if (!textOf(v, 6).isEmpty())
                s.finalDiagnosis += (s.finalDiagnosis.isEmpty() ? QString() : QStringLiteral("; ")) + textOf(v, 6);
            s.chiefComplaints = textOf(v, 7);
        }
    } else {
        db::Recordset v = connection.openRecordset(
            QStringLiteral("select a.AdmDate, a.DcrDate, isnull(a.RoomID, ''), isnull(d.LastName, ''), isnull(d.FirstName, ''), "
                           "isnull(d.MiddleName, ''), isnull(h.AdmDiagnosis, ''), isnull(h.FinalDiagnosis, '') "
                           "from Patient_Data..tbPatient a "
                           "left join Build_File..tbCoDoctor d on d.DoctorID = a.AttendingDr1 "
                           "left join Patient_Data..tbPatientHistory h on h.IDNum = a.IDNum "
                           "where a.IDNum = ? and a.HospNum = ?"),
            {s.idNum, s.hospNum});
        if (!v.eof()) {
            s.found = true;
            s.admitted = v.field(0).toDateTime();
            s.discharged = v.field(1).toDateTime();
            s.room = textOf(v, 2);
            s.attendingDoctor = doctorName(textOf(v, 3), textOf(v, 4), textOf(v, 5));
            s.admittingDiagnosis = textOf(v, 6);
            s.finalDiagnosis = textOf(v, 7);
        }
    }

    // found is not checked here: medicines and findings are queried by visit number even when no
    // visit row matched.
    tell(25);
    // Medicines: the stock card of the visit, reversals netted per item and day.
    db::Recordset m = connection.openRecordset(
        QStringLiteral("select min(c.TransDate), isnull(i.ItemName, c.ItemID), sum(c.Quantity), isnull(i.Unit, '') "
                       "from Inventory..tbInvStockcard c left join Inventory..tbInvMaster i on i.ItemID = c.ItemID "
                       "where c.IDNum = ? "
                       "group by c.ItemID, i.ItemName, i.Unit, convert(varchar(10), c.TransDate, 112) "
                       "having sum(c.Quantity) <> 0 order by 1, 2"),
        {s.idNum});
    // Style 112 turns TransDate into a yyyymmdd day, which is what the netting groups on.
    // min(TransDate) keeps the earliest time of that day, and an item missing from the master
    // shows its ItemID.
    const qint64 medicines = m.recordCount();
    // i counts from 1, so the last record reports exactly the top of the 25..60 band.
    for (qint64 i = 1; !m.eof(); m.moveNext(), ++i) {
        s.medicines.append({m.field(0).toDateTime(), textOf(m, 1), m.field(2).toDouble(), textOf(m, 3)});
        tell(progressPercent(i, medicines, 25, 60));
    }
    // Reported again so the end of the stage is heard even when there were no medicines.
    tell(60);

    // ResultID breaks ties between results with the same time, keeping their order stable within
    // each HTML section.
    db::Recordset f = connection.openRecordset(
        QStringLiteral("select Kind, ResultDate, isnull(Examination, ''), isnull(Interpretation, ''), isnull(Radiologist, '') "
                       "from Station..tbImagingResult where IDNum = ? and Kind in ('XR', 'US', 'CT') "
                       "order by ResultDate, ResultID"),
        {s.idNum});
    const qint64 findings = f.recordCount();
    for (qint64 i = 1; !f.eof(); f.moveNext(), ++i) {
        // The interpretation is not trimmed, so its line breaks survive into the HTML.
        s.findings.append({textOf(f, 0), f.field(1).toDateTime(), textOf(f, 2), f.field(3).toString(), textOf(f, 4)});
        tell(progressPercent(i, findings, 60, 100));
    }
    tell(100);
    return s;
}

QString clinicalSummaryHtml(const ClinicalSummary &s, const QString &company, const QString &address)
{
    // Every label and value passes through this escaping. Only the fixed markup and headings are
    // inserted raw.
    auto e = [](const QString &t) { return t.toHtmlEscaped(); };
    auto line = [&](const QString &label, const QString &value) {
        return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(e(label), e(value));
    };
    QString html;
    html += QStringLiteral("<div align=\"center\"><b>%1</b><br>%2</div>").arg(e(company), e(address));
    html += QStringLiteral("<p align=\"center\"><span style=\"font-family:'Monotype Corsiva'; font-size:14pt; "
                           "color:blue\">Clinical Summary</span></p>");
    html += QStringLiteral("<table cellspacing=\"2\">");
    html += line(QStringLiteral("Hospital No. :"), s.hospNum) + line(QStringLiteral("Admission No. :"), s.idNum)
        + line(QStringLiteral("Patient :"), s.patientName) + line(QStringLiteral("Sex / Age :"), s.sex + QStringLiteral(" / ") + s.age)
        + line(QStringLiteral("Birth Date :"), s.birthDate) + line(QStringLiteral("Room :"), s.room)
        + line(QStringLiteral("ADDRESS :"), s.address) + line(QStringLiteral("BIRTH PLACE :"), s.birthPlace)
        + line(QStringLiteral("NATIONALITY :"), s.nationality) + line(QStringLiteral("RELIGION :"), s.religion)
        + line(QStringLiteral("CIVIL STATUS :"), s.civilStatus) + line(QStringLiteral("SPOUSE :"), s.spouse)
        + line(QStringLiteral("FATHER :"), s.father) + line(QStringLiteral("MOTHER :"), s.mother);
    html += QStringLiteral("</table><p>%1</p>").arg(QString(57, QLatin1Char('_')));

    html += QStringLiteral("<p><b><u>ADMISSION</u></b></p><table cellspacing=\"2\">");
    html += line(QStringLiteral("Admission Date/Time :"), dateTimeText(s.admitted))
        + line(QStringLiteral("Discharged Date/Time :"), dateTimeText(s.discharged))
        + line(QStringLiteral("Attending Physician :"), s.attendingDoctor)
        + line(QStringLiteral("Admitting Physician :"), s.admittingDoctor)
        + line(QStringLiteral("Admitting Diagnosis :"), s.admittingDiagnosis)
        + line(QStringLiteral("Final Diagnosis :"), s.finalDiagnosis)
        + line(QStringLiteral("Chief Complaints :"), s.chiefComplaints);
    html += QStringLiteral("</table>");

    html += QStringLiteral("<p><b><u>MEDICINES</u></b></p><pre style=\"font-family:'Courier New'; font-size:8pt\">");
    // Each medicine is one fixed-width line inside the pre block. The date is left-aligned in 10
    // and the name left-aligned in 30, with longer names not cut. The quantity is right-aligned in
    // 20 with up to 10 significant digits, so 2.0 prints as 2, followed by the first three
    // characters of the unit. Escaping happens after padding, so widths count raw characters.
    for (const auto &med : s.medicines)
        html += e(QStringLiteral("%1 %2 %3 %4")
                      .arg(med.date.toString(QStringLiteral("MM/dd/yyyy")), -10)
                      .arg(med.name, -30)
                      .arg(QString::number(med.quantity, 'g', 10), 20)
                      .arg(med.unit.left(3)))
            + QLatin1Char('\n');
    if (s.medicines.isEmpty())
        html += QStringLiteral("None\n");
    html += QStringLiteral("</pre>");

    const QList<QPair<QString, QString>> sections = {{QStringLiteral("XR"), QStringLiteral("X-RAY FINDINGS")},
                                                     {QStringLiteral("US"), QStringLiteral("ULTRASOUND FINDINGS")},
                                                     {QStringLiteral("CT"), QStringLiteral("CT-SCAN FINDINGS")}};
    // Every heading appears in the fixed XR, US, CT order, even without findings. Within a
    // section, findings keep the date order of the load.
    for (const auto &[kind, heading] : sections) {
        html += QStringLiteral("<p><b><u>%1</u></b></p>").arg(heading);
        bool any = false;
        for (const auto &f : s.findings) {
            if (f.kind != kind)
                continue;
            any = true;
            html += QStringLiteral("<p><b>%1</b> %2<br>%3<br><i>%4</i></p>")
                        .arg(e(f.date.toString(QStringLiteral("MM/dd/yyyy"))), e(f.examination),
                             e(f.interpretation).replace(QLatin1Char('\n'), QStringLiteral("<br>")), e(f.radiologist));
        }
        if (!any)
            html += QStringLiteral("<p>None</p>");
    }
    return html;
}

} // namespace clinical
