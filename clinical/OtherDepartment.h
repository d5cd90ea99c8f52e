#pragma once

// The exams of a department without a pick list of its own (the other revenues of
// Build_File..tbcootherrevenue), and their amount at the room-class rate. No widgets.

#include "clinical/ClinicalVisit.h"
#include "clinical/RequestChecks.h"

#include <QList>
#include <QString>

namespace db { class Connection; }

namespace clinical {

// True when the department has no pick list or pick window of its own: its exams come from the
// other revenues.
bool isOtherRevenueDepartment(const QString &department);

// The active items of the department, in the order the server keeps them, each as
// "<code> - <description>" with its code and description carried in the entry. Throws db::DbError.
QList<CatalogueEntry> otherDepartmentExams(db::Connection &connection, const QString &department);

// The amount of an item: for a veterans' account its VA rate (0 without one), otherwise the
// room-class rate (Patient_Data..spOPD_GetRoomClassRate), empty when the item has none. Throws
// db::DbError.
QString otherDepartmentAmount(db::Connection &connection, const ExamPricing &pricing, const QString &department,
                              const QString &code);

// The orders grid's LIST of such an order.
inline QString otherDepartmentList() { return QStringLiteral("listOtherRev"); }

} // namespace clinical
