#pragma once

// What the previous-charges and receivable-charges windows list: the visit's heading and its
// charge lines. No widgets.

#include "db/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace db { class Connection; }

namespace charges {

// The visit's patient, consultation date and first doctor; `found` false for an unknown visit.
struct VisitChargesHeader {
    bool found = false;
    QString patientName;
    QDateTime consultation;
    QString doctorName;
};
VisitChargesHeader visitChargesHeader(db::Connection &connection, const QString &idNum);

// One listed charge line.
struct ListedCharge {
    QString department, item, description;
    db::Money quantity, amount;
    QString slip, location;   // location: the receivable list's only
};

// The receivable list: every charge of the one visit (`Opd_List_AllCharges`); otherwise the
// patient's charges over all visits (`sp_AOPD_ListPreviousCharges`). Throws db::DbError.
QList<ListedCharge> listVisitCharges(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                     bool receivable);

} // namespace charges
