/*
 * Draws report pages, held as lists of lines, boxes and text cells positioned in points, through
 * paintItems, which scales each item by a dots-per-point factor. renderPage uses it for screen
 * images at a zoom, and writePdf for PDF files, either through PdfFile when the report font can be
 * embedded or through Qt's PDF writer into a temporary file renamed over the target when done.
 * writeReportPdf first renders a whole report into a PagedReport and then writes it. When built
 * with libxlsxwriter, writeXlsx writes a filled report's blocks row by row into one worksheet.
 */
#include "reports/ReportOutput.h"

#include "reports/PdfDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <cmath>
#include <optional>

#ifdef CLINORA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace reports {

namespace {

// Widths of text in one font on one device: the advances of the first 256 characters are
// measured once; other text is measured by the font.
class TextWidths {
public:
    // Must run before width or metrics are used, as metrics_ is empty until then; each call
    // replaces the font and remeasures all 256 advances.
    void reset(const QFont &font, QPaintDevice *device)
    {
        metrics_.emplace(font, device);
        for (int c = 0; c < 256; ++c)
            advance_[c] = metrics_->horizontalAdvance(QChar(c));
    }
    // Sums cached advances; one character at or above 256 makes the whole text be measured by the
    // font instead.
    double width(const QString &text) const
    {
        double w = 0;
        for (const QChar c : text) {
            if (c.unicode() >= 256)
                return metrics_->horizontalAdvance(text);
            w += advance_[c.unicode()];
        }
        return w;
    }
    const QFontMetricsF &metrics() const { return *metrics_; }

private:
    std::optional<QFontMetricsF> metrics_;
    double advance_[256] = {};
};


} // namespace

QPageSize reportPageSize(const QString &pageSize)
{
    if (pageSize.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Letter);
    if (pageSize.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

QPageSize reportPageSize(const ReportDocument &doc) { return reportPageSize(doc.pageSize); }

void paintPage(QPainter &painter, const ReportDocument &doc, int page, double dotsPerPoint)
{
    if (page < 0 || page >= doc.pages.size())
        return;
    paintItems(painter, doc.pages[page], dotsPerPoint);
}

// The painter's state is saved and restored, so the caller's pen, brush, font and hints are
// unchanged afterwards.
void paintItems(QPainter &painter, const QList<PageItem> &items, double dotsPerPoint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont lastFont;
    TextWidths widths;   // of lastFont on this device, measured once per font
    // Size -1 matches no real font, so the first text item always sets the font and measures it.
    FontSpec lastSpec{-1, false, false, false};
    const QColor ink(Qt::black);
    for (const PageItem &item : items) {
        const QRectF r(item.rect.x() * dotsPerPoint, item.rect.y() * dotsPerPoint,
                       item.rect.width() * dotsPerPoint, item.rect.height() * dotsPerPoint);
        switch (item.kind) {
        case PageItem::Line: {
            QPen pen(ink);
            // A line is never thinner than one device dot, however small the scale.
            pen.setWidthF(std::max(1.0, item.thickness * dotsPerPoint));
            painter.setPen(pen);
            // Draws from the rectangle's top-left to its bottom-right corner, so a horizontal rule
            // is an item of height zero.
            painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.bottom()));
            break;
        }
        case PageItem::Box: {
            QPen pen(ink);
            // Boxes always have a half-point border; item.thickness applies to lines only.
            pen.setWidthF(std::max(1.0, 0.5 * dotsPerPoint));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case PageItem::Text: {
            // The font and its width cache change only when the spec differs from the previous
            // text item's, so runs of same-styled cells skip the remeasuring.
            if (item.font.size != lastSpec.size || item.font.bold != lastSpec.bold
                || item.font.italic != lastSpec.italic || item.font.underline != lastSpec.underline) {
                lastFont = reportFont(item.font);
                lastSpec = item.font;
                painter.setFont(lastFont);
                widths.reset(lastFont, painter.device());
            }
            painter.setPen(ink);
            int flags = Qt::AlignTop;
            flags |= item.align == Align::Right ? Qt::AlignRight
                                                : item.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
            // Text with line breaks goes through Qt's layout with the alignment flags and is not
            // elided.
            if (item.text.contains(QLatin1Char('\n'))) {
                painter.drawText(r, flags, item.text);
            } else {
                // One line: cut what does not fit the cell rather than run into the next one.
                const double full = widths.width(item.text);
                const bool fits = full <= r.width();
                const QString shown = fits ? item.text : widths.metrics().elidedText(item.text, Qt::ElideRight, r.width());
                // A single line needs no layout: draw it at its baseline.
                const double w = fits ? full : widths.width(shown);
                double x = r.left();
                // For a cell 100 dots wide holding 60 dots of text, right alignment starts at left
                // + 40 and centring at left + 20.
                if (item.align == Align::Right)
                    x = r.right() - w;
                else if (item.align == Align::Center)
                    x = r.left() + (r.width() - w) / 2;
                // The y given is the baseline: the cell's top plus the font's ascent.
                painter.drawText(QPointF(x, r.top() + widths.metrics().ascent()), shown);
            }
            break;
        }
        }
    }
    painter.restore();
}

namespace {

QImage renderItems(const QList<PageItem> &items, const QSizeF &pageSizePt, double zoom)
{
    // Screen pages use 96 dots per inch; at zoom 1 that is about 1.333 dots per point, so a 612 by
    // 792 point page becomes an 816 by 1056 image.
    const double dotsPerPoint = 96.0 / 72.0 * zoom;
    QImage image(QSize(int(std::ceil(pageSizePt.width() * dotsPerPoint)), int(std::ceil(pageSizePt.height() * dotsPerPoint))),
                 QImage::Format_RGB32);
    // The image's resolution matches the scale so that fonts given in points come out right.
    const int dotsPerMeter = int(std::lround(dotsPerPoint * 72.0 / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintItems(painter, items, dotsPerPoint);
    return image;
}

// Pages written to a PDF file one at a time, by our own writer or, where the report font cannot
// be embedded, by Qt's PDF writer into a file beside `path` renamed over it when complete.
void writePages(const QString &path, const QString &title, const QString &pageSize, bool landscape,
                const QSizeF &pageSizePt, int count, const std::function<QList<PageItem>(int)> &pageAt,
                ReportProgress *progress)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw ReportError(QStringLiteral("Cannot write \"%1\": the folder %2 does not exist.")
                              .arg(path, QDir::toNativeSeparators(info.absolutePath())));
    // Called after each page with its 1-based count; a false from step aborts the write with
    // ReportCancelled. With no progress object nothing is checked.
    auto tick = [&](int p) {
        if (progress && !progress->step(-1, p))
            throw ReportCancelled();
    };
    if (PdfFile::canEmbedReportFont()) {
        // This path writes straight to the target file.
        PdfFile file(path, pageSizePt, title);
        for (int p = 0; p < count; ++p) {
            file.addPage(pageAt(p));
            tick(p + 1);
        }
        file.finish();
        return;
    }
    // Made in the target's folder so the final rename stays within one file system.
    QTemporaryFile partial(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!partial.open())
        throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(path, partial.errorString()));
    // Opened only to create the file and fix its unique name; QPdfWriter then writes to it by
    // name.
    partial.close();
    {
        QPdfWriter writer(partial.fileName());
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Clinora"));
        writer.setPageLayout(QPageLayout(reportPageSize(pageSize), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\".").arg(path));
        // At 300 dots per inch this is about 4.167 dots per point.
        const double dotsPerPoint = writer.resolution() / 72.0;
        for (int p = 0; p < count; ++p) {
            // The writer starts with one page, so a new one is added only before the second and
            // later pages.
            if (p > 0)
                writer.newPage();
            paintItems(painter, pageAt(p), dotsPerPoint);
            tick(p + 1);
        }
        if (!painter.end())
            throw ReportError(QStringLiteral("Cannot finish the PDF file \"%1\".").arg(path));
    }
    // An empty file counts as a failed write; QTemporaryFile removes it when this function throws.
    if (QFileInfo(partial.fileName()).size() == 0)
        throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\".").arg(path));
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // The file now lives at `path`; without this the temporary object would try to remove its old
    // name on destruction.
    partial.setAutoRemove(false);
}

} // namespace

QImage renderPage(const ReportDocument &doc, int page, double zoom)
{
    static const QList<PageItem> none;
    // A page number out of range gives a blank white page of the document's size.
    return renderItems(page >= 0 && page < doc.pages.size() ? doc.pages[page] : none, doc.pageSizePt, zoom);
}

QImage renderPage(const PagedReport &doc, int page, double zoom)
{
    return renderItems(doc.page(page), doc.pageSizePt, zoom);
}

void writePdf(const ReportDocument &doc, const QString &path)
{
    // No progress object, so this write cannot be cancelled.
    writePages(path, doc.title, doc.pageSize, doc.landscape, doc.pageSizePt, doc.pageCount(),
               [&](int p) { return doc.pages[p]; }, nullptr);
}

void writePdf(const PagedReport &doc, const QString &path, ReportProgress *progress)
{
    writePages(path, doc.title, doc.pageSize, doc.landscape, doc.pageSizePt, doc.pageCount(),
               [&](int p) { return doc.page(p); }, progress);
}

void writeReportPdf(Report &report, DataProvider &provider, const QString &path, ReportProgress *progress)
{
    PagedReport paged;
    // The whole report is laid out before any PDF is written; the same progress object serves both
    // stages.
    renderReport(report, provider, paged, progress);
    writePdf(paged, path, progress);
}

#ifdef CLINORA_HAVE_XLSXWRITER

namespace {

class Workbook {
public:
    // Creates one worksheet named "Report" and all cell formats up front; a failure to create the
    // workbook throws before any other member is set.
    explicit Workbook(const QString &path) : path_(path)
    {
        book_ = workbook_new(QFile::encodeName(path).constData());
        if (!book_)
            throw ReportError(QStringLiteral("Cannot create the spreadsheet \"%1\".").arg(path));
        sheet_ = workbook_add_worksheet(book_, "Report");
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        title_ = workbook_add_format(book_);
        format_set_bold(title_);
        format_set_font_size(title_, 13);
        money_ = workbook_add_format(book_);
        format_set_num_format(money_, "#,##0.00");
        moneyBold_ = workbook_add_format(book_);
        format_set_num_format(moneyBold_, "#,##0.00");
        format_set_bold(moneyBold_);
        integer_ = workbook_add_format(book_);
        format_set_num_format(integer_, "#,##0");
        integerBold_ = workbook_add_format(book_);
        format_set_num_format(integerBold_, "#,##0");
        format_set_bold(integerBold_);
        date_ = workbook_add_format(book_);
        format_set_num_format(date_, "mm/dd/yyyy");
        dateTime_ = workbook_add_format(book_);
        format_set_num_format(dateTime_, "mm/dd/yyyy hh:mm AM/PM");
        heading_ = workbook_add_format(book_);
        format_set_bold(heading_);
        format_set_bottom(heading_, LXW_BORDER_THIN);
    }
    ~Workbook()
    {
        // close sets book_ to null, so the workbook is closed here only when close was never
        // reached.
        if (book_)
            workbook_close(book_);   // only reached on an error path: the file is abandoned
    }

    void close()
    {
        const lxw_error err = workbook_close(book_);
        // Cleared before any throw so the destructor does not close the workbook a second time.
        book_ = nullptr;
        if (err != LXW_NO_ERROR)
            throw ReportError(QStringLiteral("Cannot write the spreadsheet \"%1\": %2.")
                                  .arg(path_, QString::fromUtf8(lxw_strerror(err))));
    }

    void text(int row, int col, const QString &t, lxw_format *f = nullptr)
    {
        // Empty text writes no cell and does not widen the column.
        if (t.isEmpty())
            return;
        worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), t.toUtf8().constData(), f);
        widen(col, t.size());
    }

    void value(int row, int col, const StreamCell &c, bool bold)
    {
        const QString &fmt = c.format;
        // "money", "integer" and any "number..." format count as numeric; only "integer" gets the
        // whole-number format, the rest get two decimals.
        const bool numeric = fmt == QLatin1String("money") || fmt == QLatin1String("integer")
                             || fmt.startsWith(QLatin1String("number"));
        const bool date = fmt == QLatin1String("date") || fmt == QLatin1String("datetime")
                          || fmt.startsWith(QLatin1String("date:"));
        if (numeric && !c.value.isNull()) {
            bool ok = false;
            // Thousands separators are removed first, so "1,234.50" is written as the number
            // 1234.5; text that still does not parse falls through to the later cases.
            const double d = QString(c.value.toString()).remove(QLatin1Char(',')).toDouble(&ok);
            if (ok) {
                lxw_format *f = fmt == QLatin1String("integer") ? (bold ? integerBold_ : integer_)
                                                                 : (bold ? moneyBold_ : money_);
                worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), d, f);
                widen(col, c.text.size());
                return;
            }
        }
        // Only a valid QDateTime value becomes a spreadsheet date; a value held in any other type,
        // a QDate included, is written as its text.
        if (date && c.value.metaType().id() == QMetaType::QDateTime && c.value.toDateTime().isValid()) {
            const QDateTime d = c.value.toDateTime();
            // A column printed as a date holds the day only; a date-time keeps its time.
            const bool withTime = fmt == QLatin1String("datetime");
            lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(),
                            withTime ? d.time().hour() : 0, withTime ? d.time().minute() : 0,
                            withTime ? double(d.time().second()) : 0.0};
            worksheet_write_datetime(sheet_, lxw_row_t(row), lxw_col_t(col), &dt,
                                     fmt == QLatin1String("datetime") ? dateTime_ : date_);
            widen(col, c.text.size());
            return;
        }
        // Anything neither written as a number nor as a date keeps its displayed text, in bold for
        // totals.
        text(row, col, c.text, bold ? bold_ : nullptr);
    }

    // Must run before close. Width is characters times 1.1 plus 2, kept between 8 and 60: 20
    // characters give 24, 3 give 8, 80 give 60.
    void finishColumns()
    {
        for (auto it = widths_.begin(); it != widths_.end(); ++it)
            worksheet_set_column(sheet_, lxw_col_t(it.key()), lxw_col_t(it.key()),
                                 std::min(60.0, std::max(8.0, it.value() * 1.1 + 2)), nullptr);
    }

    lxw_format *bold_ = nullptr;
    lxw_format *title_ = nullptr;
    lxw_format *heading_ = nullptr;

private:
    // Each column keeps the largest character count written to it.
    void widen(int col, qsizetype chars)
    {
        if (col == 0 && chars > 40)
            return;   // long heading lines in the first column do not set its width
        widths_[col] = std::max(widths_.value(col), double(chars));
    }

    QString path_;
    lxw_workbook *book_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    lxw_format *money_ = nullptr;
    lxw_format *moneyBold_ = nullptr;
    lxw_format *integer_ = nullptr;
    lxw_format *integerBold_ = nullptr;
    lxw_format *date_ = nullptr;
    lxw_format *dateTime_ = nullptr;
    QMap<int, double> widths_;
};

} // namespace

void writeXlsx(const FilledReport &filled, const QString &path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw ReportError(QStringLiteral("Cannot write \"%1\": the folder %2 does not exist.")
                              .arg(path, QDir::toNativeSeparators(info.absolutePath())));
    Workbook book(path);
    int row = 0;
    auto writeLine = [&](const StreamBlock &b) {
        int col = 0;
        bool any = false;
        for (const auto &c : b.cells) {
            if (!c.text.trimmed().isEmpty()) {
                // Blank cells still move the column on, so cells keep their positions; text is
                // simplified and cells of 11 points or more take the title format.
                book.text(row, col, c.text.simplified(),
                          c.font.size >= 11 ? book.title_ : (c.font.bold ? book.bold_ : nullptr));
                any = true;
            }
            ++col;
        }
        // A line with no visible text leaves no empty row.
        if (any)
            ++row;
    };
    // Only the text lines of the page header are written, once, at the top of the sheet.
    for (const auto &b : filled.pageHeader)
        if (b.kind == StreamBlock::Line)
            writeLine(b);
    bool blankPending = false;
    for (const auto &b : filled.blocks) {
        switch (b.kind) {
        case StreamBlock::Line:
            // A section end leaves a single empty row, inserted before the next text line only;
            // headings or rows that follow a section end get no gap, and the gap stays pending
            // until a line comes.
            if (blankPending) {
                ++row;
                blankPending = false;
            }
            writeLine(b);
            break;
        case StreamBlock::Headings:
            for (int c = 0; c < b.cells.size(); ++c)
                book.text(row, c, b.cells[c].text, book.heading_);
            ++row;
            break;
        case StreamBlock::Row:
            for (int c = 0; c < b.cells.size(); ++c)
                book.value(row, c, b.cells[c], false);
            ++row;
            break;
        case StreamBlock::Totals:
            for (int c = 0; c < b.cells.size(); ++c)
                book.value(row, c, b.cells[c], true);
            ++row;
            break;
        case StreamBlock::SectionEnd:
            blankPending = true;
            break;
        // Layout-only blocks and charts have nothing to put in cells.
        case StreamBlock::Space:
        case StreamBlock::Rule:
        case StreamBlock::PageBreak:
        case StreamBlock::Chart:
            break;
        }
    }
    // Column widths are set from the text written above, before the file is closed.
    book.finishColumns();
    book.close();
}

#else

void writeXlsx(const FilledReport &, const QString &path)
{
    // Builds without libxlsxwriter always fail here, whatever the report.
    throw ReportError(QStringLiteral("Cannot write the spreadsheet \"%1\": this build has no spreadsheet support.").arg(path));
}

#endif

} // namespace reports
