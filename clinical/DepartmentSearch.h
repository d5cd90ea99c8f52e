#pragma once

// The department search (revenue codes) behind the "Search Department" window and the
// revenue-code check of the charge and assessment windows.

#include <QList>
#include <QString>

namespace db { class Connection; }

namespace clinical {

struct DepartmentRow {
    QString name;   // shown in the grid's first column
    QString code;   // the revenue code the pick returns
};

// STATION..sp_AOPD_SearchRevenue '0': the active out-patient departments whose code or name
// begins with the text (all for an empty text), by name. The text is bound as it is typed.
QList<DepartmentRow> searchDepartments(db::Connection &connection, const QString &text);

struct RevenueCode {
    QString revenueId, revenue, withItems, locationId;
    bool searchInventory = false;
};
// Mode '1': the department with exactly this code; false when there is none.
bool findRevenueCode(db::Connection &connection, const QString &code, RevenueCode *out);
// Mode '2': how many departments the search of the text lists.
int countDepartments(db::Connection &connection, const QString &text);

} // namespace clinical
