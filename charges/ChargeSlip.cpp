/*
 * Prepares the charge slip as the report runner's current report, choosing the discount layout on
 * a reprint when the slip carries a discount credit line. writeChargeSlipPdf then fills that
 * current report and writes it to a file, so it only works because PrepareChargeSlip runs first.
 */
#include "charges/ChargeSlip.h"

#include "charges/ChargeSave.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"

namespace charges {

QString chargeSlipTitle(const QString &refNum) { return QStringLiteral("Clinora Cost Center Slip ") + refNum.trimmed(); }

void PrepareChargeSlip(db::Connection &connection, const QString &refNum, const QString &idNum, bool reprint,
                       const QString &discountFlag)
{
    // The discount credit line is looked up only on a reprint; a first print leaves the layout to
    // discountFlag and makes no database read here.
    const bool discounted = reprint && slipDiscounted(connection, refNum, idNum);
    reports::PrepareChargeSlip(refNum.trimmed(), idNum.trimmed(), chargeSlipTitle(refNum), discountFlag, reprint, discounted);
}

void writeChargeSlipPdf(db::Connection &connection, const QString &refNum, const QString &idNum, bool reprint,
                        const QString &discountFlag, const QString &pdfPath)
{
    PrepareChargeSlip(connection, refNum, idNum, reprint, discountFlag);
    reports::ReportRunner &runner = reports::ReportRunner::instance();
    const std::shared_ptr<reports::Report> report = runner.current();
    const reports::FilledReport filled = runner.fill(*report);
    reports::writePdf(reports::layoutReport(report->definition(), filled), pdfPath);
}

} // namespace charges
