#pragma once

// The cash credit memo of a paid assessment: its paid lines with their credit-memo state, and the
// advice that credits the lines ticked, numbered from the counter row it shares with the
// assessments. No widgets.
//
// A save is one transaction: the advice number ("OP" + the counter's next number to give) and one
// pending advice per ticked line, then the audit row. A line is credited at most once: the server
// refuses a line that is no longer open (another station or a stale window credited it first),
// and the whole advice is then rolled back with a message. The slip prints after the commit.

#include "db/Money.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace db { class Connection; }

namespace assessment {

// The assessment row the credit memo is for (the status window's columns 5, 7, 2 and 8).
struct CreditMemoFor {
    QString assessNum;
    QString statusValue;   // the status column of a paid row: its payment date
    QString patientName;
    QString orNumber;
};

struct CreditMemoLine {
    qlonglong lineId = 0;
    QString revenueId, itemId, description;
    db::Money quantity, amount;
    QString state;         // "0" open, "1" processed by the cashier, anything else pending
    QString adviseNum;     // of a pending or processed line
    bool selected = false;

    bool open() const { return state == QLatin1String("0"); }
    bool processed() const { return state == QLatin1String("1"); }
    bool pending() const { return !open() && !processed(); }
};

// PATIENT_DATA..sp_AOPD_Get_CreditMemo_Details: the paid lines of the assessment. Throws db::DbError.
QList<CreditMemoLine> creditMemoLines(db::Connection &connection, const CreditMemoFor &memo);

// What a line is credited at: amount / quantity, quantity and amount. A line of quantity 0 (a
// doctor's fee or a direct amount) is credited as one unit of its amount.
struct CreditFigures {
    db::Money unit, quantity, amount;
};
CreditFigures creditFigures(const CreditMemoLine &line);

// A credit memo refused with a message; nothing was written and no number given out.
class CreditMemoRefused : public std::runtime_error {
public:
    CreditMemoRefused(const QString &message, const QString &title)
        : std::runtime_error(message.toStdString()), message_(message), title_(title) {}
    QString message() const { return message_; }
    QString title() const { return title_; }

private:
    QString message_, title_;
};

// Saves the ticked open lines as one advice and returns its number ("OP7"). Refuses (nothing
// written) when no line is ticked, when the counter row is missing, or when a ticked line is no
// longer open. Throws CreditMemoRefused or db::DbError (rolled back).
QString saveCreditMemo(db::Connection &connection, const CreditMemoFor &memo, const QList<CreditMemoLine> &lines,
                       const QString &employeeCode);

// The slip of an advice: the report file and its two values (status value, advice number).
inline QString creditMemoReport() { return QStringLiteral("CashCM_Slip.rpt"); }

} // namespace assessment
