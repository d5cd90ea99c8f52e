/*
 * Runs the checks that a pick of an exam goes through, and prices the exam. readPickFacts reads
 * the database in the order that decidePick tests, and stops as soon as a fact would end the pick.
 * decidePick then turns those facts, the current orders and the profile members into a refusal, a
 * question, notices and order changes, without touching the database. loadExamPricing is read once
 * per visit and feeds examAmount, while makeOrder and removeOrder keep the orders and the
 * profile-member list in step.
 */
#include "clinical/RequestChecks.h"

#include "db/Connection.h"

#include <QHash>

namespace clinical {

namespace {

const QString kBillingStaff = QStringLiteral(" immediately for further instructions.....");

// Builds a Message titled "Message" by default; the pending and processed-today texts pass
// "Message " instead.
Message message(const QString &text, core::MsgIcon icon = core::MsgIcon::None,
                const QString &title = QStringLiteral("Message"))
{
    return {text, title, icon};
}

// The admission flag that places a department under cash basis; WC and LR read tbPatient2.
QString cashBasisFlag(const QString &department)
{
    // A department missing from this table gets an empty flag. readPickFacts then selects only
    // BillingDate, and cash basis stays off except for the WC/LR check in tbPatient2.
    static const QHash<QString, QString> flags{
        {QStringLiteral("XR"), QStringLiteral("OkeyXray")}, {QStringLiteral("PT"), QStringLiteral("OkeyPT")},
        {QStringLiteral("CT"), QStringLiteral("OkeyCT")},   {QStringLiteral("NU"), QStringLiteral("OkeyNU")},
        {QStringLiteral("HS"), QStringLiteral("OkeyHS")},   {QStringLiteral("AU"), QStringLiteral("OkeyAU")},
        {QStringLiteral("PA"), QStringLiteral("OkeyRTS")},
    };
    return flags.value(department);
}

} // namespace

QList<PendingRequest> pendingRequests(db::Connection &connection, const QString &idNum)
{
    // Blank and NULL RecordStatus both count as pending. RequestNum, RevenueID and Description
    // come back as '' rather than NULL, and rows are ordered by request date, then by LogID within
    // the same date.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT isnull(RequestNum, '') AS RequestNum, isnull(RevenueID, '') AS RevenueID, ItemID, "
                       "isnull(Description, '') AS Description, Requestdate FROM Station..tbNurseLogBook "
                       "WHERE idnum = ? AND isnull(RecordStatus, '') IN ('', ' ') ORDER BY Requestdate, LogID"),
        {idNum.trimmed()});
    QList<PendingRequest> out;
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString(), rs.field(3).toString(),
                    rs.field(4).toString()});
    return out;
}

QString pickDepartmentName(const QString &department)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("LB"), QStringLiteral("Laboratory")},     {QStringLiteral("XR"), QStringLiteral("Xray")},
        {QStringLiteral("US"), QStringLiteral("Ultrasound")},     {QStringLiteral("PT"), QStringLiteral("Physical Therapy")},
        {QStringLiteral("CT"), QStringLiteral("CT-Scan ")},       {QStringLiteral("NU"), QStringLiteral("Nuclear Medicine")},
        {QStringLiteral("NE"), QStringLiteral("Neurology")},      {QStringLiteral("HS"), QStringLiteral("Heart Station")},
        {QStringLiteral("AU"), QStringLiteral("Audiometry")},     {QStringLiteral("PA"), QStringLiteral("Pulmonary")},
        {QStringLiteral("WC"), QStringLiteral("Women Center")},   {QStringLiteral("LR"), QStringLiteral("EYE CARE")},
        {QStringLiteral("PH"), QStringLiteral("Pharmacy")},       {QStringLiteral("CS"), QStringLiteral("Central Supply")},
    };
    // An unknown code is returned as itself, so messages still name it. The CT name carries a
    // trailing space, which callers trim.
    return names.value(department, department);
}

QString pickListName(const QString &department)
{
    static const QHash<QString, QString> lists{
        {QStringLiteral("LB"), QStringLiteral("lstListLaboratory")}, {QStringLiteral("XR"), QStringLiteral("lstListXray")},
        {QStringLiteral("US"), QStringLiteral("lstListUltra")},      {QStringLiteral("HS"), QStringLiteral("lstListHS")},
        {QStringLiteral("CT"), QStringLiteral("lstListCT")},         {QStringLiteral("PA"), QStringLiteral("lstListRTS")},
        {QStringLiteral("PT"), QStringLiteral("lstListPT")},         {QStringLiteral("LR"), QStringLiteral("lstListLR")},
        {QStringLiteral("NU"), QStringLiteral("lstListNuclear")},    {QStringLiteral("WC"), QStringLiteral("lstListWC")},
        {QStringLiteral("AU"), QStringLiteral("lstListAudio")},
    };
    // PH, CS and NE have no entry here, so they and any unknown code give an empty name and count
    // as other-revenue departments.
    return lists.value(department);
}

bool pendingCheckRuns(const QString &department, bool allowMultipleRequest)
{
    static const QStringList always{QStringLiteral("HS"), QStringLiteral("PA"), QStringLiteral("LR"), QStringLiteral("NU"),
                                    QStringLiteral("AU")};
    return !allowMultipleRequest || always.contains(department);
}

QString cashBasisWarning(const QString &department)
{
    // Audiometry refers the user to Credit & Collection. Every other code, known or not, gets the
    // Billing text with its trimmed pickDepartmentName.
    if (department == QLatin1String("AU"))
        return QStringLiteral("The patient's account has been placed under cash basis for ( Audiometry Charges ) "
                              "by the Credit & Collection Officer. "
                              "Please refer to Credit & Collection Department for further instructions.");
    return QStringLiteral("The patient's account has been placed under cash basis for ( %1 Charges ) by the Billing Officer. "
                          "Please refer to Billing Department for further instructions.")
        .arg(pickDepartmentName(department).trimmed());
}

// The tests run in a fixed order, and each refusal returns at once, so only the first stopping
// fact is reported. Every refusal made after the processed-today check also clears the question,
// so a decision never carries both.
PickDecision decidePick(const CatalogueEntry &exam, const PickFacts &facts, const QList<RequestOrder> &orders,
                        const QList<ProfileMember> &profileList)
{
    PickDecision d;
    if (facts.cleared) {
        d.refusal = message(QStringLiteral("Patient is already cleared by (%1 Department). ")
                                    .arg(pickDepartmentName(exam.department).trimmed())
                                + QStringLiteral("If you have requests to make, notify the Billing staff") + kBillingStaff,
                            core::MsgIcon::Information);
        // Only the cleared refusal asks the caller to reload the visit's status.
        d.reloadStatus = true;
        return d;
    }
    if (facts.accountClosed) {
        d.refusal = message(QStringLiteral("The patient's account has already been closed . "
                                           "If you have charges to make, notify the Billing staff")
                                + kBillingStaff,
                            core::MsgIcon::Warning);
        return d;
    }
    if (facts.cashBasis) {
        d.refusal = message(cashBasisWarning(exam.department), core::MsgIcon::Warning);
        return d;
    }
    // pendingSince is filled only when readPickFacts ran the pending look-up, so an empty value
    // can also mean the look-up was skipped.
    if (!facts.pendingSince.isEmpty()) {
        d.refusal = message(QStringLiteral("The same exam had been requested at...") + facts.pendingSince.trimmed()
                                + QStringLiteral("   and it is Pending..."),
                            core::MsgIcon::None, QStringLiteral("Message "));
        return d;
    }
    // Processed today is not a refusal. The question is kept and the pick goes on to the later
    // checks, which may still replace it with a refusal.
    if (!facts.processedAt.isEmpty())
        d.question = message(QStringLiteral("This Request has been PROCCESSED TODAY AT ") + facts.processedAt.trimmed()
                                 + QStringLiteral("! Do you wish to REPEAT it ?"),
                             core::MsgIcon::Question, QStringLiteral("Message "));
    for (const RequestOrder &o : orders) {
        if (o.exam.code == exam.code) {
            d.question.reset();
            d.refusal = message(QStringLiteral("Examination is already in the Orders List!"), core::MsgIcon::Warning);
            return d;
        }
    }
    // Profile rules apply only to laboratory picks; any other department ends here with at most
    // the question.
    if (exam.department != QLatin1String("LB"))
        return d;
    // The picked exam is itself a profile. Each member already in the orders gets one notice and
    // one remove code, and the contains test stops a repeat when two orders share a code. Example:
    // a profile with members A and B, where A is ordered, gives one notice for A, removeCodes [A],
    // and both A and B in addProfile.
    if (!facts.profile.isEmpty()) {
        for (const ProfileMember &m : facts.profile) {
            for (const RequestOrder &o : orders) {
                if (o.exam.code == m.examId && !d.removeCodes.contains(m.examId)) {
                    d.notices.append(message(QStringLiteral("The Exam ") + m.examName
                                                 + QStringLiteral(" in the ORDER LIST is included in this Profile(")
                                                 + m.profileName + QStringLiteral(")"),
                                             core::MsgIcon::Warning));
                    d.removeCodes.append(m.examId);
                }
            }
        }
        d.addProfile = facts.profile;
        return d;
    }
    // A plain laboratory exam that is already a member of an ordered profile is refused.
    for (const ProfileMember &m : profileList) {
        if (m.examId == exam.code) {
            d.question.reset();
            d.refusal = message(QStringLiteral("This Exam ") + m.examName + QStringLiteral(" is included in this Profile(")
                                    + m.profileName + QStringLiteral(")"),
                                core::MsgIcon::Warning);
            return d;
        }
    }
    return d;
}

// Reads the facts in the order decidePick tests them and returns early once a fact will stop the
// pick, so later fields keep their defaults. Cleared is read first, and when it is set every other
// read is skipped.
PickFacts readPickFacts(db::Connection &connection, const QString &idNum, const CatalogueEntry &exam,
                        bool allowMultipleRequest)
{
    PickFacts f;
    const QString id = idNum.trimmed();
    const QString dept = exam.department.trimmed();
    f.cleared = departmentCleared(connection, id, dept);
    if (f.cleared)
        return f;
    const QString flag = cashBasisFlag(dept);
    // The department's flag column joins the same query only when there is one. Without it,
    // field(1) is never read, because the flag test comes first.
    db::Recordset v = connection.openRecordset(
        QStringLiteral("SELECT BillingDate%1 FROM Patient_Data..tbOutPatient WHERE IDNum = ?")
            .arg(flag.isEmpty() ? QString() : QStringLiteral(", ") + flag),
        {id});
    if (!v.eof()) {
        // Any non-NULL BillingDate marks the account closed. A visit with no tbOutPatient row is
        // neither closed nor under cash basis here.
        f.accountClosed = !v.field(0).isNull();
        // A flag that was never set (null) does not place the account under cash basis.
        f.cashBasis = !flag.isEmpty() && !v.field(1).isNull() && !v.field(1).toBool();
    }
    if (f.accountClosed || f.cashBasis)
        return f;
    // WC and LR have no entry in the flag table; a nonzero OkeyOB in tbPatient2 places them under
    // cash basis instead.
    if (dept == QLatin1String("WC") || dept == QLatin1String("LR")) {
        db::Recordset ob = connection.openRecordset(
            QStringLiteral("SELECT OkeyOB FROM PATIENT_DATA..tbpatient2 WHERE IdNum = ?"), {id});
        f.cashBasis = !ob.eof() && ob.field(0).toInt() != 0;
        if (f.cashBasis)
            return f;
    }
    if (pendingCheckRuns(dept, allowMultipleRequest)) {
        // Only the first row's Requestdate is kept, and a row whose date is empty does not stop
        // the pick.
        db::Recordset p = connection.callProcedure(QStringLiteral("STATION..Nurse_CheckExamStatus"), {id, exam.code, dept});
        if (!p.eof())
            f.pendingSince = p.field(QStringLiteral("Requestdate")).toString();
        if (!f.pendingSince.isEmpty())
            return f;
    }
    db::Recordset posted = connection.callProcedure(QStringLiteral("STATION..Nurse_CheckExam_Posted"), {id, exam.code, dept});
    if (!posted.eof())
        f.processedAt = posted.field(QStringLiteral("ProcessDate")).toString();
    if (dept == QLatin1String("LB")) {
        // When the procedure returns no rows, profile stays empty and decidePick treats the exam
        // as a plain laboratory exam.
        db::Recordset p = connection.callProcedure(QStringLiteral("STATION..sp_Nurse_Get_ProfileList"), {exam.code});
        for (; !p.eof(); p.moveNext())
            f.profile.append({p.field(QStringLiteral("ExamID")).toString(), p.field(QStringLiteral("ExamName")).toString(),
                              p.field(QStringLiteral("ProfileID")).toString(),
                              p.field(QStringLiteral("ProfileName")).toString()});
    }
    return f;
}

ExamPricing loadExamPricing(db::Connection &connection, const QString &accountNum, const QString &rateClass,
                            bool isAllowSpecializedCompanyRate)
{
    ExamPricing p;
    p.rateClass = rateClass.isEmpty() ? QStringLiteral("A") : rateClass;
    p.accountNum = accountNum.trimmed();
    // Without an account both flags stay false, so examAmount gives the rate-class amount
    // unchanged.
    if (p.accountNum.isEmpty())
        return p;
    if (isAllowSpecializedCompanyRate)
        p.companyRates = !connection.callProcedure(QStringLiteral("Build_File..spBuild_CanAddItems"), {p.accountNum}).eof();
    p.veteran = !connection.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_CheckVAAccount"), {p.accountNum}).eof();
    return p;
}

QString examAmount(db::Connection &connection, const ExamPricing &pricing, const QString &department, const QString &code)
{
    db::Recordset a = connection.callProcedure(QStringLiteral("STATION..Nurse_GetExamAmount"),
                                               {department.trimmed(), pricing.rateClass, code.trimmed()});
    // An exam with no rate-class row gives an empty string, and no company rate or VA rate is
    // looked up.
    if (a.eof())
        return {};
    db::Money amount = a.field(QStringLiteral("Amount")).toMoney();
    const bool listed = department == QLatin1String("LB") || department == QLatin1String("XR")
                        || department == QLatin1String("US");
    // The company rate replaces the amount only when the account has company rates, the department
    // is LB, XR or US, and the rate is nonzero. Example: 350.00 with a RateA of 300.00 gives
    // 300.00, while a RateA of 0 keeps 350.00.
    if (pricing.companyRates && listed) {
        db::Recordset r = connection.callProcedure(QStringLiteral("Build_File..spBuild_GetItemRate"),
                                                   {pricing.accountNum, department.trimmed(), code.trimmed()});
        if (!r.eof()) {
            const db::Money rate = r.field(QStringLiteral("RateA")).toMoney();
            if (!rate.isZero())
                amount = rate;
        }
    }
    // The VA rate is applied last and overrides any company rate; with no VA row, the amount
    // becomes a default Money.
    if (pricing.veteran) {
        db::Recordset r = connection.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_GetVARate"),
                                                   {pricing.accountNum, department.trimmed(), code.trimmed(), QString()});
        amount = r.eof() ? db::Money() : r.field(QStringLiteral("VARate")).toMoney();
    }
    return amount.toString();
}

RequestOrder makeOrder(const CatalogueEntry &exam, RequestDetails details, const QString &amount)
{
    if (exam.department != QLatin1String("LB"))
        details.specimen = QStringLiteral("0");
    if (exam.department == QLatin1String("AU"))
        details.stat.clear();
    // The list comes from the department, so an other-revenue department gets an empty list here.
    return {exam, details, amount, pickListName(exam.department)};
}

// Members are matched by profileId and orders by exam code, and every matching row is removed, not
// only the first.
void removeOrder(QList<RequestOrder> &orders, QList<ProfileMember> &profileList, const QString &code)
{
    profileList.erase(std::remove_if(profileList.begin(), profileList.end(),
                                     [&](const ProfileMember &m) { return m.profileId == code; }),
                      profileList.end());
    orders.erase(std::remove_if(orders.begin(), orders.end(), [&](const RequestOrder &o) { return o.exam.code == code; }),
                 orders.end());
}

} // namespace clinical
