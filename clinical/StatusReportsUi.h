#pragma once

// The "Request Status" tab's report labels, run through the report engine.

#include "clinical/RequestStatus.h"

class QWidget;

namespace db { class Connection; }

namespace clinical {

// The label's caption as the tab shows it.
QString statusReportLabel(StatusReport report);
// Reads the server time, prepares the report's rows when it needs them and shows the report;
// an error is reported ("Application Error") and nothing is shown. The visit's lists need `idNum`.
void runStatusReport(db::Connection &connection, StatusReport report, const QString &idNum, QWidget *parent);

} // namespace clinical
