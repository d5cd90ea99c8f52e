#pragma once

#include "reports/ReportEngine.h"

#include <QString>

namespace reports {

// Writes a laid-out report straight to PDF: text in the report font (embedded once per file as a
// TrueType font with Unicode text for search and copy), lines and boxes. It draws exactly what
// paintPage() paints, without going through a paint engine, so that a long report costs little
// more than its query. Returns false (and says why) when the report font cannot be embedded; the
// caller then paints through Qt's PDF writer.
bool writeReportPdf(const ReportDocument &doc, const QString &path, QString *error);

} // namespace reports
