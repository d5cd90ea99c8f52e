/*
 * Reads the paid lines of an assessment for its cash credit memo, works out what each line is
 * credited at, and saves the ticked open lines as one numbered advice. saveCreditMemo filters the
 * list, draws the number, makes one save call per line using creditFigures, writes an audit row
 * and commits, all in one transaction.
 */
#include "assessment/CreditMemo.h"

#include "charges/Packages.h"
#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

using db::Money;

namespace assessment {

QList<CreditMemoLine> creditMemoLines(db::Connection &connection, const CreditMemoFor &memo)
{
    QList<CreditMemoLine> out;
    db::Recordset rs = connection.callProcedure(QStringLiteral("PATIENT_DATA..sp_AOPD_Get_CreditMemo_Details"),
                                                {memo.assessNum.trimmed(), QStringLiteral("OP"), memo.statusValue.trimmed()});
    for (; !rs.eof(); rs.moveNext()) {
        CreditMemoLine l;
        // A line id that does not parse as a number becomes 0.
        l.lineId = rs.field(0).toString().trimmed().toLongLong();
        l.revenueId = rs.field(2).toString().trimmed();
        l.itemId = rs.field(3).toString().trimmed();
        l.description = rs.field(4).toString().trimmed();
        l.quantity = rs.field(5).toMoney();
        l.amount = rs.field(6).toMoney();
        l.state = rs.field(7).toString().trimmed();
        l.adviseNum = rs.field(9).toString().trimmed();
        out.append(l);
    }
    return out;
}

CreditFigures creditFigures(const CreditMemoLine &line)
{
    // A quantity of zero or below credits one unit at the full amount: amount 500 with quantity 0
    // gives unit 500, quantity 1, amount 500.
    if (line.quantity <= Money())
        return {line.amount, Money::fromInt(1), line.amount};
    charges::PackageItem share;   // the same exact division as a package's unit amount
    share.quantity = line.quantity;
    share.amount = line.amount;
    // Otherwise quantity and amount pass through and only the unit is divided: amount 300 over
    // quantity 4 gives a unit of 75.
    return {share.unitAmount(), line.quantity, line.amount};
}

QString saveCreditMemo(db::Connection &connection, const CreditMemoFor &memo, const QList<CreditMemoLine> &lines,
                       const QString &employeeCode)
{
    // Only lines ticked and still open in this list go on; the server checks each line again
    // below.
    QList<CreditMemoLine> ticked;
    for (const CreditMemoLine &l : lines)
        if (l.selected && l.open())
            ticked.append(l);
    if (ticked.isEmpty())
        throw CreditMemoRefused(QStringLiteral("Please select item(s) to Process Cash Credit Memo!"), QStringLiteral("Message"));

    // Opened before the number is drawn, so the counter, the advice rows and the audit row commit
    // together; every throw below leaves before commit().
    db::Transaction transaction(connection);
    qlonglong next = 0;
    try {
        // The counter holds the next number to give.
        next = connection.drawNextNumber(QStringLiteral("BILLING..tbAssessmentNum"), QStringLiteral("CMAdvisenum"));
    } catch (const db::DbError &e) {
        // Any other database error propagates unchanged.
        if (e.info().number != db::errors::RowNotFound)
            throw;
        throw CreditMemoRefused(QStringLiteral("The credit memo cannot be numbered: the counter row of BILLING..tbAssessmentNum "
                                               "is missing. Nothing was saved; please call the system administrator."),
                                QStringLiteral("Cash Credit Memo"));
    }
    // A drawn value of 8 numbers the advice OP7.
    const QString number = QStringLiteral("OP") + QString::number(next - 1);
    QVariantList written;
    Money total;
    for (const CreditMemoLine &l : ticked) {
        const CreditFigures f = creditFigures(l);
        const db::Recordset saved = connection.callProcedure(
            QStringLiteral("BILLING..spCash_SaveCMAdvise"),
            {l.revenueId, number, memo.statusValue.trimmed(), memo.patientName.trimmed(), l.itemId, f.unit.toString(4),
             f.quantity.toString(2), f.amount.toString(2), employeeCode, memo.assessNum.trimmed(), l.lineId});
        // The procedure answers 1 in its first column when it took the line; no row or any other
        // value refuses the whole advice, including lines already sent in this loop.
        if (saved.isEmpty() || saved.field(0).toInt() != 1)
            throw CreditMemoRefused(QStringLiteral("%1 (%2) has already been credited or is no longer a paid item. No credit "
                                                   "memo was saved; the list is read again.")
                                        .arg(l.description, l.itemId),
                                    QStringLiteral("Message"));
        written << QStringLiteral("%1 %2 %3").arg(l.revenueId, l.itemId, f.amount.toString(2));
        total += f.amount;
    }
    core::audit(connection, QStringLiteral("Credit memo saved"), QStringLiteral("Billing..tbCashCMAdvise"), number, {},
                {{QStringLiteral("AssessNum"), memo.assessNum.trimmed()},
                 {QStringLiteral("Lines"), written},
                 {QStringLiteral("Total"), total.toString(2)}},
                {});
    // The audit row is written before the commit, so it is saved together with the advice.
    transaction.commit();
    return number;
}

} // namespace assessment
