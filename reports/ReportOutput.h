#pragma once

// Where a laid-out report goes: a painter (preview, printer), a PDF file, a spreadsheet file.

#include "reports/ReportEngine.h"

#include <QImage>

class QPainter;
class QPrinter;

namespace reports {

// Paints one page on a painter whose device has `dotsPerPoint` device pixels per point, with the
// page's top left corner at the painter's origin.
void paintPage(QPainter &painter, const ReportDocument &doc, int page, double dotsPerPoint);

// One page as an image for the viewer: zoom 1.0 is 96 dots per inch.
QImage renderPage(const ReportDocument &doc, int page, double zoom);

// Writes every page to a PDF file. Throws ReportError when the file cannot be written.
void writePdf(const ReportDocument &doc, const QString &path);

// Prints every page (or pages from..to, from 1) on a printer already set up by the caller.
void printDocument(const ReportDocument &doc, QPrinter &printer, int fromPage = 0, int toPage = 0);

// Writes the filled report to an .xlsx spreadsheet: the heading lines, the column headings, one
// spreadsheet row per report row with numbers and dates as typed cells, group and grand totals.
// Throws ReportError when the file cannot be written or spreadsheets are not built in.
void writeXlsx(const FilledReport &filled, const QString &path);

} // namespace reports
