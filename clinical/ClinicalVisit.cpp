/*
 * Serves the out-patient clinical window: one UNION ALL query fills the exam catalogues, and
 * further reads give the visit header, attending doctor, rate class, nurse shifts and diet. Ward
 * order recordsets are turned into display grids of processed, pending and resulted requests.
 * Commands are gated in two steps: readVisitFacts reads only the facts a command needs, then
 * decide turns those facts into a Decision without touching the database. clearingDepartment links
 * the two steps by naming, for both, the department whose clearance blocks a command.
 */
#include "clinical/ClinicalVisit.h"

#include "components/WardOrdersComponent.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace clinical {

namespace {

// Common tail of the billing-staff refusals, appended after the sentence that names the reason.
const QString kBillingStaff = QStringLiteral(" immediately for further instructions.....");

// Reads by column name, so the select lists below must alias their computed columns to the names
// passed here.
QString trimmedField(const db::Recordset &rs, const char *name)
{
    return rs.field(QString::fromLatin1(name)).toString().trimmed();
}

// A null column, or one that does not convert to a valid time, yields an empty string. Valid
// values are shown as MM/dd/yyyy without the time.
QString dateText(const db::Recordset &rs, const char *name)
{
    const db::Field f = rs.field(QString::fromLatin1(name));
    if (f.isNull())
        return {};
    const QDateTime t = f.toDateTime();
    return t.isValid() ? t.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

} // namespace

// ---- Exam catalogues ---------------------------------------------------------------------------

QString catalogueLine(const QString &description, const QString &department, const QString &section,
                      const QString &code)
{
    // Builds a fixed-width display line. It holds up to 45 characters of the trimmed description
    // with only its first letter upper-cased, padded to column 50. Then come the department in 2,
    // the lab section in 3 (one space for other departments) and the code right-aligned in 4.
    // Example: " cbc ", "LB", "HEM", "12" gives "Cbc", 47 spaces, "LB", "HEM" and "  12", 59
    // characters in all. Longer sections and codes are kept whole and widen the line.
    const QStringView trimmed = QStringView(description).trimmed();
    const QStringView c = QStringView(code).trimmed();
    QString line;
    line.reserve(60 + int(c.size()));
    if (!trimmed.isEmpty()) {
        line += trimmed.front().toUpper();
        line += trimmed.mid(1, 44).toString().toLower();
    }
    // The cut at 45 characters can end on spaces. Dropping them lets the padding below be measured
    // on the visible text.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    // A description longer than 44 characters gets a fixed five-space gap instead of padding, so
    // its line is at most 50 wide before the department.
    if (trimmed.size() > 44)
        line += QLatin1String("     ");
    else if (line.size() < 50)
        line += QString(50 - line.size(), QLatin1Char(' '));
    // Departments are cut or padded to exactly two characters, keeping the section and code
    // columns aligned.
    line += department.left(2);
    if (department.size() < 2)
        line += QString(2 - department.size(), QLatin1Char(' '));
    if (department == QLatin1String("LB")) {
        const QStringView sec = QStringView(section).trimmed();
        line += sec;
        if (sec.size() < 3)
            line += QString(3 - sec.size(), QLatin1Char(' '));
    } else {
        line += QLatin1Char(' ');
    }
    if (c.size() < 4)
        line += QString(4 - c.size(), QLatin1Char(' '));
    line += c;
    return line;
}

CatalogueEntry catalogueEntry(const QString &description, const QString &department, const QString &section,
                              const QString &code)
{
    // The section is kept only for laboratory entries. For other departments it is empty whatever
    // the input.
    const bool lab = department == QLatin1String("LB");
    return {catalogueLine(description, department, section, code), department, lab ? section.trimmed() : QString(),
            code.trimmed(), description.trimmed()};
}

CatalogueEntry otherDepartmentEntry(const QString &revenueId, const QString &itemName)
{
    const QString id = revenueId.trimmed();
    // Other-exam entries display as "ID - Name" and use the trimmed revenue id both as department
    // and as code. For example, " R1 ", "Item " gives "R1 - Item".
    return {id + QStringLiteral(" - ") + itemName.trimmed(), id, QString(), id, itemName.trimmed()};
}

const QList<CatalogueSource> &catalogueSources()
{
    // Each source's position in this list is the Seq value that tags its rows in the combined
    // query, so catalogueStatement and loadCatalogues must read the same list. The empty
    // department marks the other-exams view, which is read by revenue id and item name.
    static const QList<CatalogueSource> sources{
        {QStringLiteral("LB"), QStringLiteral("STATION..LaboratoryExams"), true, true},
        {QStringLiteral("XR"), QStringLiteral("STATION..XrayExams"), true, true},
        {QStringLiteral("US"), QStringLiteral("STATION..UltraExams"), true, true},
        {QString(), QStringLiteral("STATION..OtherExams"), false, true},
        {QStringLiteral("PT"), QStringLiteral("STATION..PTExams"), false, true},
        {QStringLiteral("WC"), QStringLiteral("STATION..WCExams"), false, true},
        {QStringLiteral("CT"), QStringLiteral("STATION..CTExams"), false, true},
        {QStringLiteral("PA"), QStringLiteral("STATION..RTSExams"), false, true},
        {QStringLiteral("AU"), QStringLiteral("STATION..AudioExams"), false, true},
        {QStringLiteral("HS"), QStringLiteral("STATION..HSExams"), false, true},
        {QStringLiteral("NE"), QStringLiteral("STATION..NeuroExams"), false, false},
        {QStringLiteral("NU"), QStringLiteral("STATION..NuclearExams"), false, true},
        {QStringLiteral("LR"), QStringLiteral("STATION..LRExam"), false, true},
    };
    return sources;
}

QString catalogueStatement()
{
    // One statement over every view, in reading order, so that opening the window costs one
    // round trip for the catalogues; the rows come in the order the server returns them.
    QStringList parts;
    const QList<CatalogueSource> &sources = catalogueSources();
    for (int i = 0; i < sources.size(); ++i) {
        const CatalogueSource &s = sources.at(i);
        // The other-exams view is given the constants 'A' and 'Y' and an empty section, so it
        // yields the same six-column layout as the other views.
        if (s.department.isEmpty()) {
            parts << QStringLiteral("SELECT %1 AS Seq, RevenueID AS Code, ItemName AS Description, "
                                    "'A' AS Status, 'Y' AS Common, '' AS sectioncode FROM %2")
                         .arg(i)
                         .arg(s.view);
            continue;
        }
        const bool lab = s.department == QLatin1String("LB");
        // Columns must line up by position across all parts: Seq, code, description, status,
        // common flag, section. Views not limited to common items return a literal 'Y', and only
        // the laboratory view returns its real section code.
        parts << QStringLiteral("SELECT %1, Code, Description, Status, %2, %3 FROM %4")
                     .arg(i)
                     .arg(s.commonOnly ? QStringLiteral("Common") : QStringLiteral("'Y'"),
                          lab ? QStringLiteral("sectioncode") : QStringLiteral("''"), s.view);
    }
    // UNION ALL keeps duplicate rows and does no sorting across views.
    return parts.join(QStringLiteral(" UNION ALL "));
}

Catalogues loadCatalogues(db::Connection &connection)
{
    // Built once on the first call, since the source list it reads is static.
    static const QString statement = catalogueStatement();
    Catalogues out;
    const QList<CatalogueSource> &sources = catalogueSources();
    // One slot per source, parallel to the list. A listed department gets a pointer to its list in
    // byDepartment; taking it also creates an empty list when no rows arrive. Every other source
    // gets null.
    QList<QList<CatalogueEntry> *> lists;
    for (const CatalogueSource &source : sources)
        lists << (source.listed && !source.department.isEmpty() ? &out.byDepartment[source.department] : nullptr);
    db::Recordset rs = connection.openRecordset(statement);
    for (; !rs.eof(); rs.moveNext()) {
        const int seq = rs.field(0).toInt();
        // A Seq that does not index the source list is skipped rather than used to index lists.
        if (seq < 0 || seq >= sources.size())
            continue;
        const CatalogueSource &source = sources.at(seq);
        // Other-exam rows bypass the status and common filters, which their constant columns would
        // pass anyway.
        if (source.department.isEmpty()) {
            out.others.append(otherDepartmentEntry(rs.field(1).toString(), rs.field(2).toString()));
            continue;
        }
        // Unlisted sources hold a null slot, so they must be dropped before the append below.
        if (!source.listed)
            continue;
        // Only rows with status "A" are kept. Where a source is limited to common items, a row
        // must also have the flag "Y".
        if (rs.field(3).toString().trimmed() != QLatin1String("A"))
            continue;
        if (source.commonOnly && rs.field(4).toString().trimmed() != QLatin1String("Y"))
            continue;
        // Columns by position: 2 is the description, 5 the section, 1 the code.
        lists.at(seq)->append(
            catalogueEntry(rs.field(2).toString(), source.department, rs.field(5).toString(), rs.field(1).toString()));
    }
    return out;
}

// ---- The visit ---------------------------------------------------------------------------------

VisitHeader loadVisitHeader(db::Connection &connection, const QString &idNum, const QString &hospNum)
{
    // Without a match, the header keeps the trimmed inputs and found stays false. An empty
    // hospital number drops that filter and is then filled from the matched row.
    VisitHeader h;
    h.idNum = idNum.trimmed();
    h.hospNum = hospNum.trimmed();
    QString sql = QStringLiteral(
        "SELECT o.IDNum, o.HospNum, o.AdmDate, o.DcrDate, isnull(o.AccountNum, '') AS AccountNum, "
        "isnull(m.LastName, '') AS LastName, isnull(m.FirstName, '') AS FirstName, "
        "isnull(m.MiddleName, '') AS MiddleName, isnull(m.Sex, '') AS Sex, isnull(m.CivilStatus, '') AS CivilStatus, "
        "m.BirthDate, isnull(m.Age, isnull(o.Age, '')) AS Age, isnull(c.Company, '') AS Company, "
        "isnull(hi.ChiefComplaints, '') AS ChiefComplaints "
        "FROM Patient_Data..tbOutPatient o "
        "LEFT JOIN Patient_Data..tbMaster m ON m.HospNum = o.HospNum "
        "LEFT JOIN Build_File..tbCoCompany c ON c.AccountNum = o.AccountNum "
        "LEFT JOIN Patient_Data..tbOutPatientHistory hi ON hi.IdNum = o.IDNum "
        "WHERE o.IDNum = ?");
    QVariantList params{h.idNum};
    if (!h.hospNum.isEmpty()) {
        sql += QStringLiteral(" AND o.HospNum = ?");
        params << h.hospNum;
    }
    db::Recordset rs = connection.openRecordset(sql, params);
    if (rs.eof())
        return h;
    h.found = true;
    h.hospNum = trimmedField(rs, "HospNum");
    QString name = trimmedField(rs, "LastName");
    const QString first = trimmedField(rs, "FirstName"), middle = trimmedField(rs, "MiddleName");
    // The name is "Last, First Middle", with empty parts and their separators left out.
    if (!first.isEmpty())
        name += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        name += QLatin1Char(' ') + middle;
    h.patientName = name;
    h.sex = trimmedField(rs, "Sex");
    h.civilStatus = trimmedField(rs, "CivilStatus");
    h.birthDate = dateText(rs, "BirthDate");
    // Age comes from the master record and falls back to the visit row's age when the master has
    // none.
    h.age = trimmedField(rs, "Age");
    // The room is fixed to OPD because the header is read from the out-patient table.
    h.room = QStringLiteral("OPD");
    h.accountNum = trimmedField(rs, "AccountNum");
    h.company = trimmedField(rs, "Company");
    h.admitted = dateText(rs, "AdmDate");
    h.discharged = dateText(rs, "DcrDate");
    h.chiefComplaint = trimmedField(rs, "ChiefComplaints");
    return h;
}

AttendingDoctor loadAttendingDoctor(db::Connection &connection, const QString &idNum)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select p.IDNum, isnull(d.DoctorID,'') DoctorID, isnull(d.LastName,'') + ', ' + "
                       "isnull(d.FirstName,'') + ' ' + isnull(d.MiddleName,'') as Doctor "
                       "from PATIENT_DATA..tboutpatient p left join BUILD_FILE..tbCoDoctor d on p.DoctorID1 = d.DoctorID "
                       "Where IDNum = ?"),
        {idNum.trimmed()});
    if (rs.eof())
        return {};
    // The left join keeps a visit that has no doctor, giving an empty DoctorID. The name is the
    // server-built "Last, First Middle" behind "DR. ", and it is not trimmed.
    return {trimmedField(rs, "DoctorID"), QStringLiteral("DR. ") + rs.field(QStringLiteral("Doctor")).toString()};
}

QString visitRateClass(db::Connection &connection, const QString &accountNum, bool isHMORate, bool isAllowSocializeHMORate)
{
    // The class is "A" unless the visit uses an HMO rate and the account check returns at least
    // one row. In that case it is "SA" when socialized HMO rates are allowed, otherwise "H".
    if (!isHMORate)
        return QStringLiteral("A");
    db::Recordset rs = connection.callProcedure(QStringLiteral("Patient_Data..SP_AOPD_CheckCompanyAccount"), {accountNum.trimmed()});
    if (rs.recordCount() < 1)
        return QStringLiteral("A");
    return isAllowSocializeHMORate ? QStringLiteral("SA") : QStringLiteral("H");
}

QStringList loadNurseShifts(db::Connection &connection)
{
    QStringList out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select ISNULL(Shift,'') Shift From Station..tbNurseShifts With(NoLock) Where Status = '1' "));
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(QStringLiteral("Shift")).toString();
    return out;
}

QString loadDiet(db::Connection &connection, const QString &idNum)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT tbCoDiet.Diet,tbpatient2.DietID FROM PATIENT_DATA..tbpatient2 AS tbpatient2 "
                       "LEFT OUTER JOIN BUILD_FILE..tbCoDiet AS tbCoDiet ON tbpatient2.DietID = tbCoDiet.DietID "
                       "where tbpatient2.Idnum = ?"),
        {idNum.trimmed()});
    // An unmatched visit number gives an empty diet.
    return rs.eof() ? QString() : rs.field(QStringLiteral("Diet")).toString().trimmed();
}

// ---- Request status ----------------------------------------------------------------------------

StatusGrid statusGrid(db::Recordset &answer)
{
    // Column names read from each request row, in the same order as the headers below after their
    // leading empty column.
    static const QStringList fields{
        QStringLiteral("ITEM DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("DEPT"),
        QStringLiteral("Request Date/Time"), QStringLiteral("Code"), QStringLiteral("REQUESTED BY"),
        QStringLiteral("PROCESS DATE/TIME"), QStringLiteral("PROCESSED BY"), QStringLiteral("RESULT DATE/TIME"),
        QStringLiteral("RESULT BY"), QStringLiteral("Remarks"), QStringLiteral("RequestNum")};
    StatusGrid grid;
    // An empty answer gets a shorter six-column header and no rows.
    if (answer.recordCount() == 0) {
        grid.headers = {QString(), QStringLiteral("ITEM DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("DEPT"),
                        QStringLiteral("DATE/TIME"), QStringLiteral("Code")};
        return grid;
    }
    grid.headers = {QString(), QStringLiteral("ITEM DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("DEPT"),
                    QStringLiteral("REQUEST DATE/TIME"), QStringLiteral("Code"), QStringLiteral("REQUESTED BY"),
                    QStringLiteral("PROCESS DATE/TIME"), QStringLiteral("PROCESSED BY"), QStringLiteral("RESULT DATE/TIME"),
                    QStringLiteral("RESULT BY"), QStringLiteral("REMARKS"), QStringLiteral("REQUESTNUM")};
    // moveFirst rewinds the recordset, so the cursor position on entry does not matter.
    for (answer.moveFirst(); !answer.eof(); answer.moveNext()) {
        // Each row starts with an empty cell so it sits under the empty first header.
        QStringList row{QString()};
        for (const QString &f : fields)
            row << answer.field(f).toString();
        grid.rows.append(row);
    }
    return grid;
}

RequestStatus loadRequestStatus(components::WardOrders &orders, const QString &connectionText, const QString &idNum)
{
    RequestStatus status;
    const QString id = idNum.trimmed();
    // The built-in service answers the three kinds from one read.
    if (auto *builtin = dynamic_cast<components::BuiltinWardOrders *>(&orders)) {
        components::WardRequestsByKind kinds = builtin->GetRequestsByKind(connectionText, id);
        status.processed = statusGrid(kinds.processed);
        status.pending = statusGrid(kinds.pending);
        status.withResults = statusGrid(kinds.withResults);
        return status;
    }
    db::Recordset processed = orders.GetRequests(connectionText, id, QStringLiteral("1"));
    status.processed = statusGrid(processed);
    db::Recordset pending = orders.GetRequests(connectionText, id, QStringLiteral("2"));
    status.pending = statusGrid(pending);
    db::Recordset results = orders.GetRequests(connectionText, id, QStringLiteral("3"));
    status.withResults = statusGrid(results);
    return status;
}

// ---- Commands and their checks -----------------------------------------------------------------

QString clearingDepartment(Command command)
{
    // Only the button commands for pharmacy, central supply and posting charges have a clearing
    // department. Every other command maps to empty, which makes both decide and readVisitFacts
    // skip the clearance test.
    switch (command) {
    case Command::Pharmacy: return QStringLiteral("PH");
    case Command::CentralSupply: return QStringLiteral("CS");
    case Command::PostCharges: return QStringLiteral("ER");
    default: return {};
    }
}

QString departmentName(const QString &department)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("LB"), QStringLiteral("Laboratory")}, {QStringLiteral("XR"), QStringLiteral("Xray")},
        {QStringLiteral("US"), QStringLiteral("Ultrasound")}, {QStringLiteral("PH"), QStringLiteral("Pharmacy")},
        {QStringLiteral("CS"), QStringLiteral("Central Supply")}, {QStringLiteral("ER"), QStringLiteral("ER")},
        {QStringLiteral("CT"), QStringLiteral("CT-Scan")}, {QStringLiteral("HS"), QStringLiteral("Heart Station")},
        {QStringLiteral("PT"), QStringLiteral("Rehab. Medicine")}, {QStringLiteral("NU"), QStringLiteral("Nuclear")},
        {QStringLiteral("PA"), QStringLiteral("Pulmonary")}, {QStringLiteral("AU"), QStringLiteral("Audiometry")},
        {QStringLiteral("WC"), QStringLiteral("Women's Centre")}, {QStringLiteral("LR"), QStringLiteral("Labor Room")},
    };
    // An unknown code is returned as its own name.
    return names.value(department, department);
}

Decision decide(Command command, const VisitFacts &facts)
{
    Decision d;
    // refuse returns a copy of d, so reloadStatus and any notices set before a refusal still reach
    // the caller.
    auto refuse = [&d](const QString &text, core::MsgIcon icon = core::MsgIcon::None) {
        d.refusal = {text, QStringLiteral("Message"), icon};
        d.opens = false;
        return d;
    };
    const QString cleared = clearingDepartment(command);
    const bool pharmacy = command == Command::Pharmacy || command == Command::PharmacyKey;
    const bool supplies = command == Command::CentralSupply || command == Command::CentralSupplyKey;

    // Statement of account, clearance and charge posting are decided here and return. Every other
    // command falls through to the pharmacy and supply checks below.
    switch (command) {
    case Command::StatementOfAccount:
        if (!facts.viewSoaRight)
            return refuse(QStringLiteral("You dont have rights to view the patient's statement of account."));
        d.opens = true;
        return d;
    case Command::SendClearance:
        if (facts.pendingRequests > 0)
            return refuse(QStringLiteral("You can`t send discharge order at this time.There are still pending requests."));
        d.opens = true;
        return d;
    case Command::PostCharges:
        // The discharge notice is checked before the ER clearance, so its message wins when both
        // hold.
        if (facts.dischargeNoticeSent)
            return refuse(QStringLiteral("A discharge order has already been sent to Billing Department. "
                                         "If you have charges to make, notify the Billing staff")
                          + kBillingStaff);
        if (facts.clearedDepartments.contains(cleared))
            return refuse(QStringLiteral("Patient is already cleared by (ER Department). "
                                         "If you have charges to make, notify the Billing staff")
                          + kBillingStaff);
        d.opens = true;
        return d;
    default:
        break;
    }

    // Pharmacy and central supply, by button (with the cleared test) or by key (without).
    if (!cleared.isEmpty() && facts.clearedDepartments.contains(cleared)) {
        d.reloadStatus = true;
        return refuse(QStringLiteral("Patient is already cleared by (%1 Department). ").arg(departmentName(cleared))
                          + QStringLiteral("If you have requests to make, notify the Billing staff") + kBillingStaff,
                      core::MsgIcon::Information);
    }
    // The patients-medicine note is only a notice on the pharmacy button. It does not stop the
    // window from opening.
    if (command == Command::Pharmacy && facts.patientsMedicine)
        d.notices.append({QStringLiteral("Records indicate that this Patient is under patients medicine."),
                          QStringLiteral("Message"), core::MsgIcon::None});
    if (facts.accountClosed)
        return refuse(QStringLiteral("The patient's account has already been closed . "
                                     "If you have charges to make, notify the Billing staff")
                          + kBillingStaff,
                      core::MsgIcon::Warning);
    // Cash basis is checked per kind: pharmacy commands look only at the pharmacy flag, and supply
    // commands only at the supply flag.
    if ((pharmacy && facts.cashBasisPharmacy) || (supplies && facts.cashBasisSupplies))
        return refuse(QStringLiteral("The patient's account has been placed under cash basis ")
                      + (pharmacy ? QStringLiteral("for ( Pharmacy Charges ) by the Billing Officer. ")
                                  : QStringLiteral("for ( Central Supply Charges ) by the Billing Officer. "))
                      + QStringLiteral("Please refer to Billing Department for further instructions."));
    d.opens = true;
    d.reloadStatus = true;   // the request windows change the status
    return d;
}

bool departmentCleared(db::Connection &connection, const QString &idNum, const QString &department)
{
    db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..sp_Nurse_Check_ClearedDepartment"),
                                                {idNum.trimmed(), department.trimmed()});
    // A department counts as cleared only when the procedure returns a row with a non-empty
    // ClearDate.
    return !rs.eof() && !rs.field(QStringLiteral("ClearDate")).toString().trimmed().isEmpty();
}

VisitFacts readVisitFacts(db::Connection &connection, const QString &idNum, Command command)
{
    // Reads only what decide needs for the given command. viewSoaRight and pendingRequests are
    // never set here and stay as constructed unless the caller fills them.
    VisitFacts facts;
    const QString id = idNum.trimmed();
    const QString cleared = clearingDepartment(command);
    if (!cleared.isEmpty() && departmentCleared(connection, id, cleared))
        facts.clearedDepartments.insert(cleared);
    if (command == Command::PostCharges) {
        db::Recordset n = connection.openRecordset(
            QStringLiteral("Select * from STATION..tbNurseDischargeNotice Where IDnum = ?"), {id});
        // Posting charges needs only the clearance and the discharge notice, so it returns before
        // the visit's billing columns are read.
        facts.dischargeNoticeSent = !n.eof();
        return facts;
    }
    if (command == Command::Pharmacy) {
        db::Recordset m = connection.openRecordset(
            QStringLiteral("Select Isnull(PatientsMed,0) as PatientsMed from Patient_data..tbPatient2 where IDNum = ?"), {id});
        facts.patientsMedicine = !m.eof() && m.field(QStringLiteral("PatientsMed")).toBool();
    }
    if (command == Command::Pharmacy || command == Command::CentralSupply || command == Command::PharmacyKey
        || command == Command::CentralSupplyKey) {
        db::Recordset v = connection.openRecordset(
            QStringLiteral("SELECT BillingDate, OkeyPH, OkeyCS FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {id});
        if (!v.eof()) {
            // Any BillingDate, whatever its value, marks the account closed.
            facts.accountClosed = !v.field(QStringLiteral("BillingDate")).isNull();
            // Not set means not placed under cash basis.
            facts.cashBasisPharmacy = !v.field(QStringLiteral("OkeyPH")).isNull() && !v.field(QStringLiteral("OkeyPH")).toBool();
            // The supply flag follows the pharmacy rule: a flag that is set and false places
            // central supply charges on cash basis.
            facts.cashBasisSupplies = !v.field(QStringLiteral("OkeyCS")).isNull() && !v.field(QStringLiteral("OkeyCS")).toBool();
        }
    }
    return facts;
}

} // namespace clinical
