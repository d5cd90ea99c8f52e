#pragma once

// The charge slip: which layout a slip prints with and its preparation as the report runner's
// current report. Called after a save's commit, for a reprint, and by any window that reprints a
// slip. No widgets.

#include <QString>

namespace db { class Connection; }

namespace charges {

// "Clinora Cost Center Slip " + RefNum.
QString chargeSlipTitle(const QString &refNum);

// Prepares the slip as the runner's current report: ChargeSlipNew.RPT, or
// ChargeSlipNewDiscount.RPT when `discountFlag` is "Y"; a reprint takes the discount layout when
// the slip has a discount credit line, else ChargeSlipNew_Reprint.RPT. Throws
// reports::ReportError or db::DbError.
void PrepareChargeSlip(db::Connection &connection, const QString &refNum, const QString &idNum, bool reprint,
                       const QString &discountFlag = QStringLiteral("N"));

// The prepared slip laid out and written to a PDF file (printing without a window).
void writeChargeSlipPdf(db::Connection &connection, const QString &refNum, const QString &idNum, bool reprint,
                        const QString &discountFlag, const QString &pdfPath);

} // namespace charges
