/*
 * Reads, checks and writes the OPD mark-up settings row and the registration's required-entry
 * statuses. loadMarkupSettings reads the settings row with SQL defaults for NULL columns.
 * validateMarkupSettings walks a fixed list of rules and reports the first rate that fails.
 * saveMarkupSettings validates, then inside one transaction reads the row as it was, calls the
 * save procedure, reads the row again and hands both images to core::audit before committing.
 * saveRequiredEntries follows the same before, write, after, audit and commit order, one update
 * per entry.
 */
#include "ModuleSettings.h"

#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

namespace settings {

namespace {

// Trims, then needs a whole base-10 number above zero: " 12 " passes, while "0", "-3", "", "1.5"
// and "12%" all fail.
bool positive(const QString &rate)
{
    bool ok = false;
    const int v = rate.trimmed().toInt(&ok);
    return ok && v > 0;
}

// Switches go to the save procedure as the text "1" or "0".
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Snapshot of the settings as a map keyed by table column names, with the rates trimmed; it is
// built twice per save to give core::audit the before and after images.
QVariantMap auditFields(const MarkupSettings &s)
{
    return {{QStringLiteral("isAllowNewOPStatRate"), s.stat},        {QStringLiteral("isAllowHolidayRate"), s.holiday},
            {QStringLiteral("isAllowAfterFivePMRate"), s.afterFive}, {QStringLiteral("isAllowWeekendRate"), s.weekend},
            {QStringLiteral("isAllowAfterFiveLabChemOnly"), s.chemistryOnly},
            {QStringLiteral("isAllowAfterFiveAllRevenues"), s.allRevenues},
            {QStringLiteral("isAssesmentMarkUp"), s.assessment},    {QStringLiteral("isPostChargeMarkUp"), s.postCharge},
            {QStringLiteral("OPDStatRate"), s.statRate.trimmed()},   {QStringLiteral("HolidayRate"), s.holidayRate.trimmed()},
            {QStringLiteral("AfterFivePmRate"), s.afterFiveRate.trimmed()},
            {QStringLiteral("WeekendRate"), s.weekendRate.trimmed()}, {QStringLiteral("MaxMarkupRate"), s.maximumRate.trimmed()},
            {QStringLiteral("StatAndAfterFivePmRate"), s.statAfterFive.trimmed()},
            {QStringLiteral("StatAndWeekendRate"), s.statWeekend.trimmed()},
            {QStringLiteral("HolidayAndWeekend"), s.holidayWeekend.trimmed()},
            {QStringLiteral("HolidayAndAfterFivePmRate"), s.holidayAfterFive.trimmed()},
            {QStringLiteral("WeekendAfterFive"), s.afterFiveWeekend.trimmed()},
            {QStringLiteral("dtWeekendStartMarkup"), s.saturdayStart}, {QStringLiteral("dtWeekendEndMarkup"), s.saturdayEnd},
            {QStringLiteral("dtWeekendStartMarkup2"), s.sundayStart}, {QStringLiteral("dtWeekendEndMarkup2"), s.sundayEnd}};
}

// A rate whose trimmed text is exactly "0" (which is also what isnull gives for NULL) comes back
// as empty text, so the box shows blank instead of 0. Any other text is kept as it is.
QString rateText(const db::Recordset &rs, const char *column)
{
    const QString v = rs.field(QString::fromLatin1(column)).toString().trimmed();
    return v == QLatin1String("0") ? QString() : v;
}

} // namespace

// Only the first row the query returns is read. When the table has no row, the struct defaults are
// returned: every switch off, every rate empty, and both weekend windows 00:00:00 to 12:00:00, the
// same times the isnull defaults give.
MarkupSettings loadMarkupSettings(db::Connection &connection)
{
    MarkupSettings s;
    db::Recordset rs = connection.openRecordset(QStringLiteral(
        "select isnull(isAllowNewOPStatRate, 0) AS isAllowNewOPStatRate, isnull(isAllowHolidayRate, 0) AS isAllowHolidayRate, "
        "isnull(isAllowAfterFivePmRate, 0) AS isAllowAfterFivePmRate, isnull(isAllowWeekendRate, 0) AS isAllowWeekendRate, "
        "isnull(isAllowAfterFiveLabChemOnly, 0) AS isAllowAfterFiveLabChemOnly, "
        "isnull(isAllowAfterFiveAllRevenues, 0) AS isAllowAfterFiveAllRevenues, isnull(isAssesmentMarkUp, 0) AS isAssesmentMarkUp, "
        "isnull(isPostChargeMarkUp, 0) AS isPostChargeMarkUp, isnull(OPDStatRate, 0) AS OPDStatRate, "
        "isnull(HolidayRate, 0) AS HolidayRate, isnull(AfterFivePmRate, 0) AS AfterFivePmRate, "
        "isnull(WeekendRate, 0) AS WeekendRate, isnull(MaxMarkupRate, 0) AS MaxMarkupRate, "
        "isnull(StatAndAfterFivePmRate, 0) AS StatAndAfterFivePmRate, isnull(StatAndWeekendRate, 0) AS StatAndWeekendRate, "
        "isnull(HolidayAndWeekend, 0) AS HolidayAndWeekend, isnull(HolidayAndAfterFivePmRate, 0) AS HolidayAndAfterFivePmRate, "
        "isnull(WeekendAfterFive, 0) AS WeekendAfterFive, isnull(dtWeekendStartMarkup, '00:00:00') AS SaturdayStart, "
        "isnull(dtWeekendEndMarkup, '12:00:00') AS SaturdayEnd, isnull(dtWeekendStartMarkup2, '00:00:00') AS SundayStart, "
        "isnull(dtWeekendEndMarkup2, '12:00:00') AS SundayEnd from Patient_Data..tbOPD_settings"));
    if (rs.eof())
        return s;
    // isnull in the query turns NULL into 0, so an unset switch reads as false here.
    auto on = [&rs](const char *c) { return rs.field(QString::fromLatin1(c)).toBool(); };
    s.stat = on("isAllowNewOPStatRate");
    s.holiday = on("isAllowHolidayRate");
    s.afterFive = on("isAllowAfterFivePmRate");
    s.weekend = on("isAllowWeekendRate");
    s.chemistryOnly = on("isAllowAfterFiveLabChemOnly");
    s.allRevenues = on("isAllowAfterFiveAllRevenues");
    s.assessment = on("isAssesmentMarkUp");
    s.postCharge = on("isPostChargeMarkUp");
    s.statRate = rateText(rs, "OPDStatRate");
    s.holidayRate = rateText(rs, "HolidayRate");
    s.afterFiveRate = rateText(rs, "AfterFivePmRate");
    s.weekendRate = rateText(rs, "WeekendRate");
    s.maximumRate = rateText(rs, "MaxMarkupRate");
    s.statAfterFive = rateText(rs, "StatAndAfterFivePmRate");
    s.statWeekend = rateText(rs, "StatAndWeekendRate");
    s.holidayWeekend = rateText(rs, "HolidayAndWeekend");
    s.holidayAfterFive = rateText(rs, "HolidayAndAfterFivePmRate");
    s.afterFiveWeekend = rateText(rs, "WeekendAfterFive");
    // Times stay text here; display() parses them with the HH:mm:ss format.
    s.saturdayStart = rs.field(QStringLiteral("SaturdayStart")).toString().trimmed();
    s.saturdayEnd = rs.field(QStringLiteral("SaturdayEnd")).toString().trimmed();
    s.sundayStart = rs.field(QStringLiteral("SundayStart")).toString().trimmed();
    s.sundayEnd = rs.field(QStringLiteral("SundayEnd")).toString().trimmed();
    return s;
}

// Rules are checked in array order, and the first failure decides both the message and the box to
// focus. Example: stat and weekend ticked, statRate "5", weekendRate empty gives "Please enter a
// valid Weekend rate." with field "weekendRate", before statWeekend is reached. A combination rate
// is required only when every switch it combines is ticked. The maximum rate is required for stat
// and holiday plus after-five or weekend.
SettingsProblem validateMarkupSettings(const MarkupSettings &s)
{
    struct Rule {
        bool applies;
        // A reference into s, good only for this call.
        const QString &rate;
        const char *field;
        const char *message;
    };
    const Rule rules[] = {
        {s.stat, s.statRate, "statRate", "Please enter a valid Stat rate."},
        {s.holiday, s.holidayRate, "holidayRate", "Please enter a valid Holiday rate."},
        {s.afterFive, s.afterFiveRate, "afterFiveRate", "Please enter a valid After 5PM rate."},
        {s.afterFive && s.holiday, s.holidayAfterFive, "holidayAfterFive",
         "Please enter a valid rate for a combination of Holiday and After 5PM."},
        {s.afterFive && s.stat, s.statAfterFive, "statAfterFive",
         "Please enter a valid rate for a combination of Stat and After 5PM."},
        {s.weekend, s.weekendRate, "weekendRate", "Please enter a valid Weekend rate."},
        {s.weekend && s.stat, s.statWeekend, "statWeekend", "Please enter a valid rate for a combination of Stat and Weekend."},
        {s.weekend && s.holiday, s.holidayWeekend, "holidayWeekend",
         "Please enter a valid rate for a combination of Holiday and Weekend."},
        {s.weekend && s.afterFive, s.afterFiveWeekend, "afterFiveWeekend",
         "Please enter a valid rate for a combination of Weekend and After 5PM."},
        {s.stat && s.holiday && (s.afterFive || s.weekend), s.maximumRate, "maximumRate",
         "Please enter a valid rate for the maximum rate."},
    };
    for (const Rule &r : rules) {
        if (r.applies && !positive(r.rate))
            return {QString::fromLatin1(r.message), QString::fromLatin1(r.field)};
    }
    return {};
}

// Validation runs before the transaction opens, so rejected settings never touch the database.
void saveMarkupSettings(db::Connection &connection, const MarkupSettings &s)
{
    const SettingsProblem problem = validateMarkupSettings(s);
    if (!problem.ok())
        throw db::DbError({50000, problem.message, QStringLiteral("Module settings"), QString()});
    // The before image is read inside the transaction, so it, the procedure call and the audit row
    // form one unit.
    db::Transaction transaction(connection);
    const MarkupSettings before = loadMarkupSettings(connection);
    // Arguments are positional in the procedure's order: Saturday times sit between the rates and
    // the assessment and post-charge flags, with Sunday times last. The chemistry-only and
    // all-revenues flags are sent as "0" unless after-five is ticked. Rates of unticked switches
    // are still sent, as their trimmed text.
    connection.callProcedure(
        QStringLiteral("Patient_Data..OPD_SaveOPDSettings"),
        {flag(s.stat), flag(s.holiday), flag(s.afterFive), flag(s.weekend), flag(s.afterFive && s.chemistryOnly),
         flag(s.afterFive && s.allRevenues), s.statRate.trimmed(), s.holidayRate.trimmed(), s.afterFiveRate.trimmed(),
         s.weekendRate.trimmed(), s.maximumRate.trimmed(), s.statAfterFive.trimmed(), s.statWeekend.trimmed(),
         s.holidayWeekend.trimmed(), s.holidayAfterFive.trimmed(), s.afterFiveWeekend.trimmed(), s.saturdayStart,
         s.saturdayEnd, flag(s.assessment), flag(s.postCharge), s.sundayStart, s.sundayEnd});
    // The after image is read back from the table, not taken from s, so the audit shows what the
    // procedure actually stored.
    core::audit(connection, QStringLiteral("Mark-up settings changed"), QStringLiteral("Patient_Data..tbOPD_settings"),
                QStringLiteral("1"), auditFields(before), auditFields(loadMarkupSettings(connection)));
    // Any exception above skips the commit.
    transaction.commit();
}

// Columns are taken by position: id, entry text, status. Only a status of exactly 1 counts as
// required.
QList<RequiredEntry> loadRequiredEntries(db::Connection &connection)
{
    QList<RequiredEntry> out;
    db::Recordset rs = connection.openRecordset(QStringLiteral(
        "select EntryID, isnull(Entry, '') AS Entry, Status from Patient_Data..tbOPDReqEntrySettings order by EntryID"));
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed(), rs.field(2).toInt() == 1});
    return out;
}

void saveRequiredEntries(db::Connection &connection, const QList<RequiredEntry> &entries)
{
    db::Transaction transaction(connection);
    // Both audit maps are keyed by the entry text, not the id.
    QVariantMap before, after;
    for (const RequiredEntry &old : loadRequiredEntries(connection))
        before.insert(old.entry, old.required);
    for (const RequiredEntry &e : entries) {
        // Parameters bind in order: Status first, then EntryID.
        const qint64 n = connection.execute(
            QStringLiteral("update Patient_Data..tbOPDReqEntrySettings set Status = ? where EntryID = ?"),
            {e.required ? 1 : 0, e.entryId});
        // Zero rows (an id not on file) or more than one both throw, so commit is never reached.
        if (n != 1)
            throw db::DbError({50000, QStringLiteral("Required entry %1 is not on file.").arg(e.entryId),
                               QStringLiteral("Required entries"), QString()});
        after.insert(e.entry, e.required);
    }
    // Empty record key, since the change spans many rows.
    core::audit(connection, QStringLiteral("Required entries changed"), QStringLiteral("Patient_Data..tbOPDReqEntrySettings"),
                QString(), before, after);
    transaction.commit();
}

} // namespace settings
