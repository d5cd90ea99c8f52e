/*
 * Looks up codes for the station: builds parameterized SELECTs over the doctor, service, dosage,
 * ICD and exam price-list tables and turns each result row into a Record. StationLookup and
 * StationIcdLookup run the same sequence. They search, take a row whose code equals the typed text
 * without asking, and otherwise let the chooser pick from the rows. The injected chooser is used
 * when set, the modal pick list when not. The chosen row is kept in chosen_ until the next
 * successful choice. The kExamListings table links each exam listing number to its department
 * code, its record object name and its description member.
 */
#include "components/LookupComponent.h"

#include "db/Connection.h"
#include "db/Money.h"
#include "db/Recordset.h"

namespace components {

namespace {

// The LIKE prefix of a typed filter, its wildcards taken literally.
QString likePrefix(const QString &filter)
{
    // Brackets each LIKE wildcard so it matches itself, after trimming, and appends one trailing
    // %: " A_1 " becomes "A[_]1%". An empty filter becomes "%", which matches every row.
    QString out;
    for (const QChar c : filter.trimmed()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out + QLatin1Char('%');
}

// Copies only the named columns of every row. A NULL becomes an empty string and any other value
// its trimmed text, so codes compare cleanly in exactCode.
QList<Record> records(db::Recordset rs, const QStringList &names)
{
    QList<Record> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Record r;
        for (const QString &name : names)
            r.set(name, rs.field(name).isNull() ? QString() : rs.field(name).toString().trimmed());
        out << r;
    }
    return out;
}

// A row whose code is exactly the filter, or -1.
int exactCode(const QList<Record> &rows, const QString &codeName, const QString &filter)
{
    // Compares without case against the trimmed filter and returns the first hit: "d01 " finds the
    // row whose code is "D01".
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).text(codeName).compare(filter.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An injected chooser takes precedence and gets no caption. Otherwise the modal pick list is
// shown. Either returns the chosen index or -1.
int choose(const LookupChooser &chooser, const QList<Record> &rows, const QStringList &columns,
           const QStringList &headings, const QString &filter, const QString &caption)
{
    if (chooser)
        return chooser(rows, columns, headings, filter);
    return showLookupList(rows, columns, headings, filter, caption);
}

} // namespace

// The typed text reaches the server only as bound parameters. The row cap is formatted into the
// SQL as a number of at least 1, so a limit of 0 still gives "top 1".
QList<Record> searchListing(db::Connection &connection, int listing, const QString &filter, int limit)
{
    const QString like = likePrefix(filter);
    const QString top = QString::number(qMax(1, limit));
    // Each listing counts a NULL Status as active ('A'), and the same prefix is matched against
    // the code and the name columns.
    switch (listing) {
    case listings::Doctor:
        return records(connection.openRecordset(
                           QStringLiteral("SELECT top %1 DoctorID AS ResultCode, LastName, FirstName, MiddleName "
                                          "FROM Build_File..tbCoDoctor WHERE isnull(Status, 'A') = 'A' "
                                          "AND (DoctorID LIKE ? OR LastName LIKE ? OR FirstName LIKE ?) "
                                          "ORDER BY LastName, FirstName, DoctorID").arg(top),
                           {like, like, like}),
                       {QStringLiteral("ResultCode"), QStringLiteral("LastName"), QStringLiteral("FirstName"),
                        QStringLiteral("MiddleName")});
    case listings::Service:
        return records(connection.openRecordset(
                           QStringLiteral("SELECT top %1 ServiceID AS ResultCode, Service FROM Build_File..tbCoService "
                                          "WHERE isnull(Status, 'A') = 'A' AND (ServiceID LIKE ? OR Service LIKE ?) "
                                          "ORDER BY Service, ServiceID").arg(top),
                           {like, like}),
                       {QStringLiteral("ResultCode"), QStringLiteral("Service")});
    case listings::Dosage:
        return records(connection.openRecordset(
                           QStringLiteral("SELECT top %1 DosageID AS ResultCode, Dosage, isnull(Frequency, 0) AS Frequency "
                                          "FROM Build_File..tbCoDosage WHERE isnull(Status, 'A') = 'A' "
                                          "AND (DosageID LIKE ? OR Dosage LIKE ?) ORDER BY Dosage, DosageID").arg(top),
                           {like, like}),
                       {QStringLiteral("ResultCode"), QStringLiteral("Dosage"), QStringLiteral("Frequency")});
    // Any listing other than these three is reported through notAvailable.
    default:
        notAvailable(QStringLiteral("LookupForms.clsLookup"), "SearchListing");
    }
}

namespace {

// One exam listing: its listing number, its department's RevenueID on the price list, the record
// object name it is returned under, and the member that also carries its description.
struct ExamListing {
    int listing;
    const char *revenueId;
    const char *recordName;
    const char *member;
};

// Other revenue has an empty department code, so examListingOf never matches it by code and only
// reaches it as the fallback.
const ExamListing kExamListings[] = {
    {listings::AudioExam, "AU", "AudioExamRecord", "AudioExam"},
    {listings::CTExam, "CT", "CTExamRecord", "CTExam"},
    {listings::HSExam, "HS", "HSExamRecord", "HSExam"},
    {listings::LabExam, "LB", "LABExamRecord", "LabExam"},
    {listings::NuclearExam, "NU", "NuclearExamRecord", "NuclearExam"},
    {listings::OtherRevenue, "", "OtherRevenueRecord", "OtherRevenue"},
    {listings::PTExam, "PT", "PTExamRecord", "PTExam"},
    {listings::PathologyExam, "PA", "RTSExamRecord", "PathologyExam"},
    {listings::UltraSound, "US", "UltraSoundRecord", "UltraExam"},
    {listings::XRayExam, "XR", "XRayExamRecord", "XrayExam"},
};

// A linear scan of the table; nullptr for any listing that is not an exam listing.
const ExamListing *examListing(int listing)
{
    for (const ExamListing &l : kExamListings)
        if (l.listing == listing)
            return &l;
    return nullptr;
}

// Lower case: the names records keep.
const QStringList kRateMembers = {QStringLiteral("ratea"), QStringLiteral("rateb"), QStringLiteral("ratec"),
                                  QStringLiteral("rated"), QStringLiteral("ratee"), QStringLiteral("ratef"),
                                  QStringLiteral("rateg"), QStringLiteral("rateh"), QStringLiteral("ratei"),
                                  QStringLiteral("ratesa")};

} // namespace

// Trims and upper-cases the code before matching: " lb" gives 18. An empty or unknown code gives
// 21, other revenue.
int examListingOf(const QString &revenueId)
{
    const QString code = revenueId.trimmed().toUpper();
    for (const ExamListing &l : kExamListings)
        if (!code.isEmpty() && code == QLatin1String(l.revenueId))
            return l.listing;
    return listings::OtherRevenue;
}

bool isExamListing(int listing) { return examListing(listing) != nullptr; }

// An empty string for a non-exam listing. The same holds for examDescriptionMember below.
QString examRecordName(int listing)
{
    const ExamListing *l = examListing(listing);
    return l ? QLatin1String(l->recordName) : QString();
}

QString examDescriptionMember(int listing)
{
    const ExamListing *l = examListing(listing);
    return l ? QLatin1String(l->member) : QString();
}

QList<Record> searchExamListing(db::Connection &connection, int listing, const QString &filter,
                                const QString &otherSectionId, bool exact, int limit)
{
    // An unknown listing is reported through notAvailable, the same as in searchListing.
    const ExamListing *l = examListing(listing);
    if (!l)
        notAvailable(QStringLiteral("LookupForms.clsLookup"), "SearchListing");
    // The trailing space lets %1 sit directly before the first column name. An exact search asks
    // for one row and ignores limit.
    const QString top = QStringLiteral("top %1 ").arg(exact ? 1 : qMax(1, limit));
    const QString code = filter.trimmed();
    QString sql;
    QVariantList params;
    // Other revenue reads its own table for the given section and fills in constant FixRate 'Y',
    // IsPatientCard 0 and LabSectionID ''. Its columns therefore sit in the same order as the exam
    // query's, with a single Amount in place of the ten rates.
    if (listing == listings::OtherRevenue) {
        sql = QStringLiteral("SELECT %1otherRevenueid AS ResultCode, otherRevenue AS Description, Amount AS Rate, "
                             "'Y' AS FixRate, 0 AS IsPatientCard, '' AS LabSectionID "
                             "FROM Build_File..tbcootherrevenue WHERE othersectionid = ? AND isnull(Status, 'A') = 'A' ")
                  .arg(top);
        params << otherSectionId.trimmed();
        if (exact) {
            // The exact form compares the trimmed code with = and adds no ORDER BY, because at
            // most one row is asked for.
            sql += QStringLiteral("AND otherRevenueid = ?");
            params << code;
        } else {
            sql += QStringLiteral("AND (otherRevenueid LIKE ? OR otherRevenue LIKE ?) ORDER BY otherRevenue, otherRevenueid");
            params << likePrefix(code) << likePrefix(code);
        }
    } else {
        // Only the laboratory listing joins the lab exam table, to get LabSectionID. The LEFT JOIN
        // with isnull keeps lab exams that have no section row, giving them ''. Every other
        // listing selects ''.
        sql = QStringLiteral("SELECT %1e.ItemID AS ResultCode, e.Description, e.RateA, e.RateB, e.RateC, e.RateD, "
                             "e.RateE, e.RateF, e.RateG, e.RateH, e.RateI, e.RateSA, isnull(e.FixRate, 'Y') AS FixRate, "
                             "isnull(e.IsPatientCard, 0) AS IsPatientCard, %2 AS LabSectionID "
                             "FROM Billing..tbBillExamListing e %3WHERE e.RevenueID = ? AND isnull(e.Status, 'A') = 'A' ")
                  .arg(top,
                       listing == listings::LabExam ? QStringLiteral("isnull(x.LabSectionID, '')") : QStringLiteral("''"),
                       listing == listings::LabExam
                           ? QStringLiteral("LEFT JOIN Build_File..tbcoLabExam x ON x.LabExamID = e.ItemID ")
                           : QString());
        // The department code comes from the table, for example "LB", and never from the user.
        params << QString::fromLatin1(l->revenueId);
        if (exact) {
            sql += QStringLiteral("AND e.ItemID = ?");
            params << code;
        } else {
            sql += QStringLiteral("AND (e.ItemID LIKE ? OR e.Description LIKE ?) ORDER BY e.Description, e.ItemID");
            params << likePrefix(code) << likePrefix(code);
        }
    }
    db::Recordset rs = connection.openRecordset(sql, params);
    QList<Record> out;
    const bool other = listing == listings::OtherRevenue;
    // Columns by position: code, description, the rates (one Amount for other revenue), FixRate,
    // IsPatientCard, LabSectionID. Rates stay as the server's exact decimal text.
    const int rates = other ? 1 : int(kRateMembers.size());
    // Lower-cased to match the record's other names: "LabExam" becomes "labexam".
    const QString member = QString::fromLatin1(l->member).toLower();
    static const QString resultCode = QStringLiteral("resultcode"), descriptionName = QStringLiteral("description"),
                         fixRate = QStringLiteral("fixrate"), patientCard = QStringLiteral("ispatientcard"),
                         labSection = QStringLiteral("labsectionid");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Record r;   // names in lower case, as records keep them
        const QString description = rs.field(1).toString().trimmed();
        r.set(resultCode, rs.field(0).toString().trimmed());
        r.set(descriptionName, description);
        // The description is stored twice, under "description" and under the listing's own member,
        // so callers can use either name.
        r.set(member, description);
        // For other revenue the column is always 2, so all ten rate members carry the item's
        // Amount. A NULL rate becomes the text "0". Any other value keeps the server's QVariant
        // unconverted.
        for (int i = 0; i < kRateMembers.size(); ++i) {
            const QVariant &v = rs.field(2 + (other ? 0 : i)).value();
            r.set(kRateMembers.at(i), v.isNull() ? QVariant(QStringLiteral("0")) : v);
        }
        // FixRate is upper-cased so a stored 'n' reads as 'N'. IsPatientCard is stored as a bool.
        r.set(fixRate, rs.field(2 + rates).toString().trimmed().toUpper());
        r.set(patientCard, rs.field(3 + rates).toBool());
        r.set(labSection, rs.field(4 + rates).toString().trimmed());
        out << r;
    }
    return out;
}

// Unlike the other listings, this query has no Status filter, and it orders the rows by code.
QList<Record> searchIcdCodes(db::Connection &connection, const QString &filter, int limit)
{
    const QString like = likePrefix(filter);
    return records(connection.openRecordset(
                       QStringLiteral("SELECT top %1 ICDCode, Description FROM Build_File..tbCoICD "
                                      "WHERE ICDCode LIKE ? OR Description LIKE ? ORDER BY ICDCode")
                           .arg(qMax(1, limit)),
                       {like, like}),
                   {QStringLiteral("ICDCode"), QStringLiteral("Description")});
}

bool StationLookup::SearchListing(const QString &filter, int listing)
{
    // Cleared on every call, so Cancelled() reports only this search. It becomes true only when a
    // pick list was shown and the user backed out.
    cancelled_ = false;
    // Only the laboratory, ultrasound and X-ray exam listings are served here, beside doctors,
    // services and dosages.
    const bool exams = listing == listings::LabExam || listing == listings::UltraSound || listing == listings::XRayExam;
    if (listing != listings::Doctor && listing != listings::Service && listing != listings::Dosage && !exams)
        notAvailable("SearchListing");   // the other exam listings come with the windows that use them
    if (!connection_)
        throw ComponentError(errors::CannotCreate, QStringLiteral("LookupForms.clsLookup has no connection."));
    if (exams) {
        // The exam of that code at once, otherwise the pick list of the exams beginning with it.
        QList<Record> rows = searchExamListing(*connection_, listing, filter, otherSectionId_, true);
        // The exact search returns at most one row, and that row is taken without showing
        // anything.
        int index = rows.isEmpty() ? -1 : 0;
        if (index < 0) {
            // The prefix search runs only after the exact search found nothing. No matching rows
            // returns false with cancelled_ still false.
            rows = searchExamListing(*connection_, listing, filter, otherSectionId_, false);
            if (!rows.isEmpty()) {
                index = choose(chooser_, rows, {"ResultCode", examDescriptionMember(listing)}, {"Code", "Examination"},
                               filter, QStringLiteral("Examinations"));
                cancelled_ = index < 0;
            }
        }
        // Also guards against an injected chooser that returns an index outside the rows.
        if (index < 0 || index >= rows.size())
            return false;
        chosen_ = rows.at(index);
        // Stored so record() can hand back this row under its exam record name, for example
        // "LABExamRecord".
        chosenName_ = examRecordName(listing);
        return true;
    }
    // Runs one prefix search with the default limit of 200 and then looks for the exact code among
    // those rows. An exact hit is taken without a pick list.
    const QList<Record> rows = searchListing(*connection_, listing, filter);
    const bool doctors = listing == listings::Doctor;
    int index = exactCode(rows, QStringLiteral("ResultCode"), filter);
    if (index < 0 && !rows.isEmpty() && listing == listings::Dosage) {
        // The dosage pick list shows Frequency under the heading "Quantity".
        index = choose(chooser_, rows, {"ResultCode", "Dosage", "Frequency"}, {"Code", "Dosage", "Quantity"}, filter,
                       QStringLiteral("Dosages"));
        cancelled_ = index < 0;
    } else if (index < 0 && !rows.isEmpty()) {
        index = doctors ? choose(chooser_, rows, {"ResultCode", "LastName", "FirstName", "MiddleName"},
                                 {"Code", "Last Name", "First Name", "Middle Name"}, filter, QStringLiteral("Doctors"))
                        : choose(chooser_, rows, {"ResultCode", "Service"}, {"Code", "Service"}, filter,
                                 QStringLiteral("Services"));
        cancelled_ = index < 0;
    }
    if (index < 0 || index >= rows.size())
        return false;
    chosen_ = rows.at(index);
    // The name record() must be asked for to get this row back.
    chosenName_ = doctors                           ? QStringLiteral("DoctorRecord")
                  : listing == listings::Dosage ? QStringLiteral("DosageRecord")
                                                : QStringLiteral("ServiceRecord");
    return true;
}

Record StationLookup::record(const QString &recordName) const
{
    // The name is matched without case. Any other name gives an empty Record. A failed search
    // leaves the earlier choice in place.
    return recordName.compare(chosenName_, Qt::CaseInsensitive) == 0 ? chosen_ : Record();
}

// The kind argument is ignored. This look-up keeps no cancelled flag, so a false return is the
// same whether nothing matched or the user cancelled.
bool StationIcdLookup::ValidateICDCode(const QString &code, const QString &kind)
{
    (void)kind;
    if (!connection_)
        throw ComponentError(errors::CannotCreate, QStringLiteral("DiagnosisCodes.clsIcdLookup has no connection."));
    const QList<Record> rows = searchIcdCodes(*connection_, code);
    int index = exactCode(rows, QStringLiteral("ICDCode"), code);
    if (index < 0 && !rows.isEmpty())
        index = choose(chooser_, rows, {"ICDCode", "Description"}, {"ICD Code", "Description"}, code,
                       QStringLiteral("ICD-10 Codes"));
    if (index < 0 || index >= rows.size())
        return false;
    chosen_ = rows.at(index);
    return true;
}

} // namespace components
