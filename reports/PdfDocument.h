#pragma once

// Report pages written straight to PDF: text in the report font, embedded once per file as a
// TrueType subset of the glyphs drawn (HarfBuzz's subsetter makes it) with a Unicode map so that
// the text can be searched and copied; lines and boxes as PDF operators. It draws exactly what
// paintPage() paints, without a paint engine, so that a long report costs little more than its
// query (docs/reports.md, "Speed").

#include "reports/ReportEngine.h"

#include <QSizeF>
#include <QString>

#include <memory>

namespace reports {

// A PDF file written a page at a time: each page's drawing goes to the file as the page is
// added, so a long report never holds more than one page's drawing; what stays until the end is
// which glyphs were drawn, for the font subset. Nothing appears at `path` until finish()
// succeeds; an unfinished file is abandoned.
class PdfFile {
public:
    // Throws ReportError when the file cannot be created.
    PdfFile(const QString &path, const QSizeF &pageSizePt, const QString &title);
    ~PdfFile();
    PdfFile(const PdfFile &) = delete;
    PdfFile &operator=(const PdfFile &) = delete;

    // False when the report font is not a TrueType font on this machine (the caller then paints
    // through Qt's PDF writer).
    static bool canEmbedReportFont();

    // Draws one page and writes it. Throws ReportError.
    void addPage(const QList<PageItem> &items);
    int pageCount() const;

    // Writes the fonts and the file's end and puts the file in place. Throws ReportError.
    void finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace reports
