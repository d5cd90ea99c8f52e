// Procedures the shell and many windows share: the holiday of the day, company accounts and
// the item rates agreed with specialised companies.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// Build_file..Build_GetHolidayToday: HolidayName, HolidayGreeting of each holiday falling on the
// server's date: fixed holidays on their month and day of any year, the others on their date.
void getHolidayToday(ProcedureContext &ctx, const QVariantList &)
{
    const QDate today = ctx.now().date();
    const QString monthDay = today.toString(QStringLiteral("MM-dd"));
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    ctx.select(QStringLiteral("SELECT HolidayName, ifnull(HolidayGreeting, '') AS HolidayGreeting, HolidayDate "
                              "FROM tbcoHolidays "
                              "WHERE (ifnull(isFixed, 0) <> 0 AND substr(HolidayDate, 6, 5) = ?1) "
                              "OR (ifnull(isFixed, 0) = 0 AND substr(HolidayDate, 1, 10) = ?2) "
                              "ORDER BY HolidayDate, HolidayID"),
               {monthDay, date});
}

// Patient_Data..SP_AOPD_CheckCompanyAccount account: a row when the account is an active HMO or
// company account (rate class "H" or "SA", or marked HMO).
void checkCompanyAccount(ProcedureContext &ctx, const QVariantList &a)
{
    const QString account = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT AccountNum, Company, RateClass FROM tbCoCompany "
                              "WHERE AccountNum = ?1 AND ?1 <> '' AND ifnull(Status, 'A') = 'A' "
                              "AND (upper(trim(ifnull(RateClass, ''))) IN ('H', 'SA') OR ifnull(IsHMO, 0) <> 0)"),
               {account});
}

// Build_File..spBuild_CanAddItems account: a row when the account is an active specialised
// company, whose agreed item rates replace the price list.
void canAddItems(ProcedureContext &ctx, const QVariantList &a)
{
    const QString account = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT AccountNum, Company FROM tbCoCompany "
                              "WHERE AccountNum = ?1 AND ?1 <> '' AND ifnull(Status, 'A') = 'A' "
                              "AND ifnull(IsSpecialized, 0) <> 0"),
               {account});
}

// Build_File..spBuild_GetItemRate account, RevenueID, ItemID: RateA, the rate agreed with the
// account for the item (no row when none is agreed).
void getItemRate(ProcedureContext &ctx, const QVariantList &a)
{
    const QString account = args::text(a, 0).trimmed();
    const QString revenue = args::text(a, 1).trimmed();
    const QString item = args::text(a, 2).trimmed();
    ctx.select(QStringLiteral("SELECT RateA FROM tbCoCompanyRates "
                              "WHERE AccountNum = ?1 AND RevenueID = ?2 AND ItemID = ?3"),
               {account, revenue, item});
}

} // namespace

void registerShell(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("build_file..build_getholidaytoday"), getHolidayToday);
    registry.add(QStringLiteral("patient_data..sp_aopd_checkcompanyaccount"), checkCompanyAccount);
    registry.add(QStringLiteral("build_file..spbuild_canadditems"), canAddItems);
    registry.add(QStringLiteral("build_file..spbuild_getitemrate"), getItemRate);
}

} // namespace server::procedures
