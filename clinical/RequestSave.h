#pragma once

// Sending the orders of the "&Send Requests" tab: the checks of "&Save" and of the
// requesting-doctor box, and the save of the batch. The whole batch is one transaction: one
// transaction number drawn inside it, one log-book row per order (with the department's
// communication-file row), the laboratory's stat rows, the direct charging the hospital
// switches on, the approval number and the audit row, all committed together or not at all.

#include "clinical/RequestChecks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace db { class Connection; }

namespace clinical {

// "&Save" before the doctor box: a blank batch, then the first order without an amount.
std::optional<Message> checkBatch(const QList<RequestOrder> &orders);

// The orders whose exam already has a pending request of the visit in the department's
// communication file, each as its message ("Same procedure  … is pending, Can not proceed
// request."). Empty when the batch may go. Throws db::DbError.
QList<Message> samePendingRequests(db::Connection &connection, const QString &idNum, const QList<RequestOrder> &orders);

// OK of the requesting-doctor box: the doctor must be given.
std::optional<Message> checkRequestingDoctor(const QString &doctorName);

// The hospital switches the save follows.
struct SaveSwitches {
    bool lbDirectCharging = false, xrDirectCharging = false, usDirectCharging = false, ctDirectCharging = false,
         hsDirectCharging = false;
    bool promptApprovalNumber = false;
};

struct RequestBatch {
    QString hospNum, idNum;
    QList<RequestOrder> orders;
    QString doctorId;          // "0" (or empty) for a doctor typed as free text
    QString doctorName;        // as typed or looked up: "DR. O'BRIEN"
    QString approvalNumber;    // with the approval-number prompt on
};

struct SavedBatch {
    qlonglong transNum = 0;
    QStringList requestNums;   // one per order, in order
};

// Saves the batch for the logged-in employee. Throws db::DbError with nothing written (a
// missing transaction-number counter, a refused row, a failed audit row all roll back).
SavedBatch saveRequests(db::Connection &connection, const RequestBatch &batch, const SaveSwitches &switches);

// The visit's approval number (HMOApprovalNum), the approval box's default.
QString currentApprovalNumber(db::Connection &connection, const QString &idNum);

} // namespace clinical
