/*
 * Stores the pages a report lays out, and builds them by driving the report's fill through a
 * PageLayouter. PagedReport holds up to 64 pages as item lists. Appending one more moves all of
 * them into a temporary file, one encoded record per page, and from then on only each page's start
 * offset stays in memory. page() reads a record back, decodes it and numbers it, giving the total
 * only after setComplete. renderReport copies the definition's page settings, appends each
 * laid-out page while reporting progress, and marks the report complete after layout.finish().
 */
#include "reports/ReportEngine.h"

#include <QTemporaryFile>

#include <cstring>
#include <utility>

namespace reports {

namespace {

// A page's items as bytes: kind, place, font, alignment, thickness and text (UTF-16) of each.
template <typename T>
void put(QByteArray &out, const T &v)
{
    // Raw bytes of the value in host size and order; take reads them back the same way.
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T>
T take(const char *&p)
{
    T v;
    // memcpy rather than a cast, since a field inside a record need not be aligned for T.
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

void encode(const QList<PageItem> &page, QByteArray &out)
{
    out.resize(0);   // keeps its room for the next page
    put(out, quint32(page.size()));
    for (const PageItem &i : page) {
        // Kind sits in bits 0–1 and alignment in bits 2–3, with bold 16, italic 32 and underline
        // 64. For example, kind value 1 with alignment 2 and italic gives 1|8|32 = 41.
        const quint8 flags = quint8(i.kind) | quint8(quint8(i.align) << 2) | (i.font.bold ? 16 : 0)
                             | (i.font.italic ? 32 : 0) | (i.font.underline ? 64 : 0);
        put(out, flags);
        put(out, i.rect.x());
        put(out, i.rect.y());
        put(out, i.rect.width());
        put(out, i.rect.height());
        put(out, i.font.size);
        put(out, i.thickness);
        // The length is counted in QChar units, and two bytes per unit follow.
        put(out, quint32(i.text.size()));
        out.append(reinterpret_cast<const char *>(i.text.constData()), i.text.size() * qsizetype(sizeof(QChar)));
    }
}

QList<PageItem> decode(const QByteArray &record)
{
    const char *p = record.constData();
    const char *const end = p + record.size();
    QList<PageItem> items;
    // A record too short for its count gives an empty page.
    if (record.size() < 4)
        return items;
    const quint32 n = take<quint32>(p);
    items.reserve(n);
    // Stops once the read position reaches the record's end, even if fewer than n items were
    // decoded.
    for (quint32 k = 0; k < n && p < end; ++k) {
        PageItem i;
        const quint8 flags = take<quint8>(p);
        i.kind = PageItem::Kind(flags & 3);
        i.align = Align((flags >> 2) & 3);
        i.font.bold = flags & 16;
        i.font.italic = flags & 32;
        i.font.underline = flags & 64;
        const double x = take<double>(p), y = take<double>(p), w = take<double>(p), h = take<double>(p);
        i.rect = QRectF(x, y, w, h);
        i.font.size = take<double>(p);
        i.thickness = take<double>(p);
        const quint32 chars = take<quint32>(p);
        i.text = QString(reinterpret_cast<const QChar *>(p), qsizetype(chars));
        p += qsizetype(chars) * qsizetype(sizeof(QChar));
        items.append(std::move(i));
    }
    return items;
}

// Pages kept in memory before they go to the scratch file: a short report never touches it.
constexpr int PagesInMemory = 64;

} // namespace

// The first pages are kept as they are; from the 65th on, every page is kept in a scratch file,
// each as one record, and only where each page starts is held in memory.
struct PagedReport::Private {
    QList<QList<PageItem>> inMemory;
    QTemporaryFile file;
    QList<qint64> starts;      // where each page starts in the file; the file's end follows
    bool complete = false;
    QByteArray buffer;

    // Before the file is used, the count is the in-memory list's size. After that, starts holds
    // one offset per page plus the end, e.g. 65 pages give 66 starts.
    int count() const { return starts.isEmpty() ? int(inMemory.size()) : int(starts.size()) - 1; }

    void write(const QList<PageItem> &page)
    {
        // The file opens on the first write, and offset 0 becomes the first page's start.
        if (!file.isOpen()) {
            if (!file.open())
                throw ReportError(QStringLiteral("Cannot lay out the report: no scratch file (%1).").arg(file.errorString()));
            starts.append(0);
        }
        // encode reuses buffer, so its capacity carries over from page to page.
        encode(page, buffer);
        if (file.write(buffer) != buffer.size())
            throw ReportError(QStringLiteral("Cannot lay out the report: the scratch file cannot be written (%1).")
                                  .arg(file.errorString()));
        // The new end is the next page's start: a 300-byte record at 0 leaves starts as 0, 300.
        starts.append(starts.last() + buffer.size());
    }
};

PagedReport::PagedReport() : d(std::make_unique<Private>()) {}
PagedReport::~PagedReport() = default;

void PagedReport::append(const QList<PageItem> &page)
{
    // While nothing is in the file and fewer than 64 pages are held, the page stays in memory.
    if (d->starts.isEmpty() && d->inMemory.size() < PagesInMemory) {
        d->inMemory.append(page);
        return;
    }
    // The 65th page first sends the 64 held pages to the file in order, so every page is then read
    // from the one place.
    if (d->starts.isEmpty()) {
        for (const QList<PageItem> &p : std::as_const(d->inMemory))
            d->write(p);
        d->inMemory.clear();
    }
    // page() seeks the same file to read, so the position is put back at the end before each
    // write.
    d->file.seek(d->starts.last());
    d->write(page);
}

int PagedReport::pageCount() const { return d->count(); }
bool PagedReport::isComplete() const { return d->complete; }
void PagedReport::setComplete() { d->complete = true; }

QList<PageItem> PagedReport::page(int page) const
{
    // A page number out of range gives an empty page, not an error.
    if (page < 0 || page >= pageCount())
        return {};
    QList<PageItem> items;
    if (d->starts.isEmpty()) {
        items = d->inMemory[page];
    } else {
        const qint64 at = d->starts[page];
        // The record's size is the distance to the next start, which always exists because starts
        // ends with the file's end.
        const qint64 size = d->starts[page + 1] - at;
        if (!d->file.seek(at))
            throw ReportError(QStringLiteral("Cannot read the laid-out report back (%1).").arg(d->file.errorString()));
        const QByteArray record = d->file.read(size);
        if (record.size() != size)
            throw ReportError(QStringLiteral("Cannot read the laid-out report back (%1).").arg(d->file.errorString()));
        items = decode(record);
    }
    // Until setComplete, -1 is passed in place of the total, since pages may still be added.
    numberPage(items, page, d->complete ? pageCount() : -1);
    return items;
}

ReportDocument PagedReport::toDocument() const
{
    ReportDocument doc;
    doc.title = title;
    doc.pageSize = pageSize;
    doc.landscape = landscape;
    doc.pageSizePt = pageSizePt;
    doc.groups = groups;
    // Every page is read back and decoded, including those in the file, so the document holds them
    // all in memory.
    for (int p = 0; p < pageCount(); ++p)
        doc.pages.append(page(p));
    return doc;
}

void renderReport(Report &report, DataProvider &provider, PagedReport &out, ReportProgress *progress,
                  const std::function<void(int pages)> &pageAdded)
{
    const ReportDef &def = report.definition();
    out.title = def.title;
    out.pageSize = def.pageSize;
    out.landscape = def.landscape;
    // The rows read so far (told by the fill) and the pages laid out so far (told by the layout).
    struct Tally : ReportProgress {
        // The fill tells rows and the layout callback tells pages; each step passes both to the
        // caller's progress and returns its answer.
        ReportProgress *outer = nullptr;
        qint64 rows = 0;
        int pages = 0;
        bool step(qint64 r, int) override
        {
            rows = r;
            return !outer || outer->step(rows, pages);
        }
    } tally;
    tally.outer = progress;
    // Each finished page is appended, counted and announced. A refusal from progress throws
    // ReportCancelled, which stops the fill mid-way.
    PageLayouter layout(def, [&](QList<PageItem> &&page) {
        out.append(page);
        tally.pages = out.pageCount();
        if (pageAdded)
            pageAdded(out.pageCount());
        if (progress && !progress->step(tally.rows, tally.pages))
            throw ReportCancelled();
    });
    // The page size in points is known from the layout before any row is read.
    out.pageSizePt = layout.pageSizePt();
    report.fill(provider, layout, &tally);
    // finish comes after fill, so the last page reaches the callback before the groups are taken
    // and the report is marked complete.
    layout.finish();
    out.groups = layout.groups();
    out.setComplete();
}

} // namespace reports
