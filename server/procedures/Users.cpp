// User rights and the user-update log.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

#include <QHash>

namespace server::procedures {

namespace {

// The station's switchable menus and rights, by the tab of the rights editor that shows them:
// group "" level 1 the menu bar, "A" the File menu, "B" the Reports menu, "E" charging and
// cash rights, "F" the out-patient list's commands, "G" the clinical window's tabs.
struct MenuEntry {
    const char *group;
    const char *level;
    int id;
    const char *description;
};

const MenuEntry kMenus[] = {
    {"", "1", 1, "File"},
    {"", "1", 16, "Reports"},

    {"A", "2", 10, "Receivable Charges"},
    {"A", "2", 13, "Edit Names"},
    {"A", "2", 15, "Build OPD Package"},
    {"A", "2", 50, "Assessment Status"},
    {"A", "2", 61, "Module Settings"},
    {"A", "2", 81, "User Log"},

    {"B", "2", 17, "Indexes"},
    {"B", "2", 18, "Physician"},
    {"B", "2", 19, "Service"},
    {"B", "2", 20, "Disease"},
    {"B", "2", 21, "Census"},
    {"B", "2", 22, "Daily OPD Logbook"},
    {"B", "2", 23, "Daily Census Report"},
    {"B", "2", 24, "Service Census Report"},
    {"B", "2", 25, "Per Unit Census Report"},
    {"B", "2", 26, "Census Report by Period"},
    {"B", "2", 27, "With PHIC"},
    {"B", "2", 28, "Company"},
    {"B", "2", 29, "Personal"},
    {"B", "2", 30, "Causes of Consultation Report"},
    {"B", "2", 31, "Monthly DOH Report"},
    {"B", "2", 32, "Monthly OPD Logbook"},
    {"B", "2", 33, "Monthly Report"},
    {"B", "2", 34, "Chief Complaints"},
    {"B", "2", 35, "Services"},
    {"B", "2", 36, "Payment Category"},
    {"B", "2", 37, "Gender"},
    {"B", "2", 38, "Doctors"},
    {"B", "2", 39, "Sumary of HMO LOA Monitoring"},
    {"B", "2", 40, "OPD Census HMO And Company"},
    {"B", "2", 41, "Daily Census by Patient Type"},
    {"B", "2", 42, "Doctor's Patient List"},
    {"B", "2", 43, "Report of Activities"},
    {"B", "2", 44, "Summary of Demography"},
    {"B", "2", 45, "Monthly Physician Index"},
    {"B", "2", 46, "DOH Reports"},
    {"B", "2", 47, "Services Rendered"},
    {"B", "2", 48, "Causes of Consultation"},
    {"B", "2", 49, "Out Patient Index Card"},
    {"B", "2", 51, "Master File"},

    {"E", "2", 52, "Transactions"},
    {"E", "2", 55, "Assessment Entry"},
    {"E", "2", 58, "View Previous Charges"},
    {"E", "2", 59, "Assessment Status (Cash)"},
    {"E", "2", 78, "Assessment Discount"},
    {"E", "2", 82, "Validate User on Transaction"},

    {"F", "3", 62, "New Registration"},
    {"F", "3", 63, "Edit Registration"},
    {"F", "3", 66, "Result Entry"},
    {"F", "3", 68, "Data Sheet"},
    {"F", "3", 69, "Medical Certificate"},
    {"F", "3", 79, "Discharge"},
    {"F", "3", 84, "Registration History"},
    {"F", "3", 85, "Photo"},
    {"F", "3", 86, "Patient Label"},
    {"F", "3", 87, "Print Card"},
    {"F", "3", 88, "Print Queue No."},
    {"F", "3", 89, "Edit Admission/Discharge Date"},
    {"F", "3", 90, "Register with New Hospital Number"},
    {"F", "3", 92, "Allow HMO Tagging"},
    {"F", "3", 93, "CF4 Entries"},
    {"F", "3", 94, "CF4 on Registration"},
    {"F", "3", 95, "CF4 Required Fields upon Discharge"},

    {"G", "4", 70, "Send Request"},
    {"G", "4", 71, "Nurses Activity Request"},
    {"G", "4", 72, "View Results"},
    {"G", "4", 73, "Vital Signs"},
    {"G", "4", 74, "Nurses Notes"},
    {"G", "4", 75, "Patient Profile"},
    {"G", "4", 76, "Clinical Summary"},
    {"G", "4", 77, "Clinical Procedures"},
    {"G", "4", 80, "View Statement of Account"},
};

// Menu id as stored ("64 " included) to its number; -1 when it is not a whole number.
int menuNumber(const QVariant &value)
{
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : -1;
}

// The menu catalogue lives in patient_data..tbOPDMenu; a new database gets the station's own
// menus there on first use, after which the table is what the rights editor lists.
void ensureMenuCatalogue(ProcedureContext &ctx)
{
    if (!ctx.scalar(QStringLiteral("SELECT 1 FROM tbOPDMenu LIMIT 1")).isNull())
        return;
    int order = 0;
    for (const MenuEntry &m : kMenus) {
        ctx.exec(QStringLiteral("INSERT OR IGNORE INTO tbOPDMenu "
                                "(MenuID, Description, MenuGroup, MenuLevel, SortOrder) VALUES (?1, ?2, ?3, ?4, ?5)"),
                 {QString::number(m.id), QString::fromLatin1(m.description), QString::fromLatin1(m.group),
                  QString::fromLatin1(m.level), ++order});
    }
}

// Patient_Data..sp_AOPD_GetUserMenu user, group, level:
// Code, Description, Status ("1" on, "0" off) of the menus of that tab, in menu-id order.
void getUserMenu(ProcedureContext &ctx, const QVariantList &a)
{
    const QString user = requiredText(a, 0, QStringLiteral("The user id"));
    const QString group = args::text(a, 1).trimmed();
    const QString level = args::text(a, 2).trimmed();
    ensureMenuCatalogue(ctx);

    // The last row of a menu id decides its state.
    const ResultSet stored = ctx.query(QStringLiteral("SELECT menuid, Status FROM tbOPDUserSetting "
                                                      "WHERE EmployeeID = ?1 ORDER BY rowid"),
                                       {user});
    QHash<int, bool> on;
    for (const QVariantList &row : stored.rows) {
        const int id = menuNumber(row.value(0));
        if (id >= 0)
            on.insert(id, row.value(1).toString().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    }

    const ResultSet menus = ctx.query(QStringLiteral("SELECT trim(MenuID), Description FROM tbOPDMenu "
                                                     "WHERE MenuGroup = ?1 AND MenuLevel = ?2 "
                                                     "ORDER BY CAST(trim(MenuID) AS INTEGER), SortOrder"),
                                      {group, level});
    ResultSet rs;
    rs.columns = {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Status")};
    for (const QVariantList &m : menus.rows) {
        const int id = menuNumber(m.value(0));
        rs.rows.append({m.value(0).toString(), m.value(1).toString(),
                        on.value(id, false) ? QStringLiteral("1") : QStringLiteral("0")});
    }
    ctx.addResult(std::move(rs));
}

// Patient_Data..sp_AOPD_SaveUserRights user, menu id, 1 or 0: stores the setting as "True" or
// "False" (every row of that menu id for the user, so duplicates agree), adding the row when
// the user has none.
void saveUserRights(ProcedureContext &ctx, const QVariantList &a)
{
    const QString user = requiredText(a, 0, QStringLiteral("The user id"));
    const QString menu = requiredText(a, 1, QStringLiteral("The menu id"));
    const QString status = args::integer(a, 2) != 0 ? QStringLiteral("True") : QStringLiteral("False");

    qint64 n = ctx.exec(QStringLiteral("UPDATE tbOPDUserSetting SET Status = ?3 "
                                       "WHERE EmployeeID = ?1 AND trim(menuid) = ?2"),
                        {user, menu, status});
    if (n == 0)
        n = ctx.exec(QStringLiteral("INSERT INTO tbOPDUserSetting (EmployeeID, menuid, Status) "
                                    "VALUES (?1, ?2, ?3)"),
                     {user, menu, status});
    ctx.setRowsAffected(n);
}

// Patient_Data..Sp_Adm_SearchUserUpdates start, end, user id, hospital number, type, ID number:
// the recorded changes, newest first. Type picks the filters: "1" hospital number, "2" user,
// "4" ID number, "5" hospital and ID number, "6" hospital number and user, "7" ID number and
// user. Empty dates leave the period open.
void searchUserUpdates(ProcedureContext &ctx, const QVariantList &a)
{
    const QString user = args::text(a, 2).trimmed();
    const QString hospNum = args::text(a, 3).trimmed();
    const QString type = args::text(a, 4).trimmed();
    const QString idNum = args::text(a, 5).trimmed();

    bool byHosp = false, byUser = false, byId = false;
    if (type == QLatin1String("1") || type.isEmpty())
        byHosp = true;
    else if (type == QLatin1String("2"))
        byUser = true;
    else if (type == QLatin1String("4"))
        byId = true;
    else if (type == QLatin1String("5"))
        byHosp = byId = true;
    else if (type == QLatin1String("6"))
        byHosp = byUser = true;
    else if (type == QLatin1String("7"))
        byId = byUser = true;
    else
        ProcedureContext::raise(QStringLiteral("Unknown search type '%1'.").arg(type));

    QString where = QStringLiteral("WHERE 1 = 1");
    QVariantList params;
    auto bindValue = [&params](const QVariant &v) {
        params.append(v);
        return QStringLiteral("?%1").arg(params.size());
    };
    if (byHosp) {
        // Compared column first, so that the comparison follows the column's collation.
        const QString mark = bindValue(hospNum);
        where += QStringLiteral(" AND (u.HospNum = %1 OR (u.HospNum IS NULL AND o.HospNum = %1))").arg(mark);
    }
    if (byId)
        where += QStringLiteral(" AND u.IDNum = %1").arg(bindValue(idNum));
    if (byUser)
        where += QStringLiteral(" AND u.UserID = %1").arg(bindValue(user));
    if (!args::text(a, 0).trimmed().isEmpty()) {
        const QDateTime from = requiredDate(a, 0, QStringLiteral("The start date"));
        where += QStringLiteral(" AND u.TransDate >= %1").arg(bindValue(dayStart(from)));
    }
    if (!args::text(a, 1).trimmed().isEmpty()) {
        const QDateTime to = requiredDate(a, 1, QStringLiteral("The end date"));
        where += QStringLiteral(" AND u.TransDate <= %1").arg(bindValue(dayEnd(to)));
    }

    const QString sql =
        QStringLiteral("SELECT ifnull(u.HospNum, o.HospNum) AS [Hospital #], u.IDNum AS [Admission#], "
                       "%1 AS [Patient Name], "
                       "u.TransDate AS [Transaction Date], upper(ifnull(fn_getemployeename(u.UserID), u.UserID)) "
                       "AS [User Name], u.Remarks AS Remarks "
                       "FROM tbAdmUserUpdates u "
                       "LEFT JOIN tbOutPatient o ON o.IDNum = u.IDNum "
                       "LEFT JOIN tbMaster m ON m.HospNum = ifnull(u.HospNum, o.HospNum) %2 "
                       "ORDER BY u.TransDate DESC, u.UpdateID DESC")
            .arg(personNameSql(QStringLiteral("m.LastName"), QStringLiteral("m.FirstName"),
                               QStringLiteral("m.MiddleName")),
                 where);
    ctx.select(sql, params);
}

} // namespace

void registerUsers(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..sp_aopd_getusermenu"), getUserMenu);
    registry.add(QStringLiteral("patient_data..sp_aopd_saveuserrights"), saveUserRights);
    registry.add(QStringLiteral("patient_data..sp_adm_searchuserupdates"), searchUserUpdates);
}

} // namespace server::procedures
