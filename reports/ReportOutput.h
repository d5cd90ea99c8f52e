#pragma once

// Where a laid-out report goes: a painter (preview, printer), a PDF file, a spreadsheet file.

#include "reports/ReportEngine.h"

#include <QImage>

class QPainter;
class QPageSize;

namespace reports {

// Paints one page on a painter whose device has `dotsPerPoint` device pixels per point, with the
// page's top left corner at the painter's origin.
void paintPage(QPainter &painter, const ReportDocument &doc, int page, double dotsPerPoint);

// One page's items, as paintPage paints them.
void paintItems(QPainter &painter, const QList<PageItem> &items, double dotsPerPoint);

// One page as an image for the viewer: zoom 1.0 is 96 dots per inch.
QImage renderPage(const ReportDocument &doc, int page, double zoom);
QImage renderPage(const PagedReport &doc, int page, double zoom);

// Writes every page to a PDF file. Throws ReportError when the file cannot be written.
// Nothing appears at `path` (and a file already there stays as it was) unless every page is
// written: the file is written beside it and renamed over it when complete.
void writePdf(const ReportDocument &doc, const QString &path);
void writePdf(const PagedReport &doc, const QString &path, ReportProgress *progress = nullptr);

// Fills, lays out and writes a report to a PDF file a page at a time (renderReport, then the
// pages read back one by one): a report of thousands of pages holds about one page.
// Throws ReportError; ReportCancelled when `progress` stops it, leaving no file at `path`.
void writeReportPdf(Report &report, DataProvider &provider, const QString &path, ReportProgress *progress = nullptr);

// The paper of a laid-out report (A4 unless it says Letter or Legal).
QPageSize reportPageSize(const ReportDocument &doc);
QPageSize reportPageSize(const QString &pageSize);

// Writes the filled report to an .xlsx spreadsheet: the heading lines, the column headings, one
// spreadsheet row per report row with numbers and dates as typed cells, group and grand totals.
// Throws ReportError when the file cannot be written or spreadsheets are not built in.
void writeXlsx(const FilledReport &filled, const QString &path);

} // namespace reports
