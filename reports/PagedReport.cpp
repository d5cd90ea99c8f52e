#include "reports/ReportEngine.h"

#include <QDataStream>
#include <QTemporaryFile>

namespace reports {

// Pages are kept in a scratch file, each as one record: its items with their place, font and
// text. Only where each page starts is held in memory.
struct PagedReport::Private {
    QTemporaryFile file;
    QList<qint64> starts;      // where each page starts in the file; the file's end follows
    bool complete = false;
    QByteArray buffer;

    void open()
    {
        if (file.isOpen())
            return;
        if (!file.open())
            throw ReportError(QStringLiteral("Cannot lay out the report: no scratch file (%1).").arg(file.errorString()));
        starts.append(0);
    }
};

PagedReport::PagedReport() : d(std::make_unique<Private>()) {}
PagedReport::~PagedReport() = default;

void PagedReport::append(const QList<PageItem> &page)
{
    d->open();
    d->buffer.clear();
    {
        QDataStream out(&d->buffer, QIODevice::WriteOnly);
        out << quint32(page.size());
        for (const PageItem &i : page)
            out << quint8(i.kind) << i.rect << i.text << i.font.size << i.font.bold << i.font.italic
                << i.font.underline << quint8(i.align) << i.thickness;
    }
    if (!d->file.seek(d->starts.last()) || d->file.write(d->buffer) != d->buffer.size())
        throw ReportError(QStringLiteral("Cannot lay out the report: the scratch file cannot be written (%1).")
                              .arg(d->file.errorString()));
    d->starts.append(d->starts.last() + d->buffer.size());
}

int PagedReport::pageCount() const { return d->starts.isEmpty() ? 0 : int(d->starts.size()) - 1; }
bool PagedReport::isComplete() const { return d->complete; }
void PagedReport::setComplete() { d->complete = true; }

QList<PageItem> PagedReport::page(int page) const
{
    QList<PageItem> items;
    if (page < 0 || page >= pageCount())
        return items;
    const qint64 at = d->starts[page];
    const qint64 size = d->starts[page + 1] - at;
    if (!d->file.seek(at))
        throw ReportError(QStringLiteral("Cannot read the laid-out report back (%1).").arg(d->file.errorString()));
    const QByteArray record = d->file.read(size);
    if (record.size() != size)
        throw ReportError(QStringLiteral("Cannot read the laid-out report back (%1).").arg(d->file.errorString()));
    QDataStream in(record);
    quint32 n = 0;
    in >> n;
    items.reserve(n);
    for (quint32 k = 0; k < n; ++k) {
        PageItem i;
        quint8 kind = 0, align = 0;
        in >> kind >> i.rect >> i.text >> i.font.size >> i.font.bold >> i.font.italic >> i.font.underline >> align
            >> i.thickness;
        i.kind = PageItem::Kind(kind);
        i.align = Align(align);
        items.append(std::move(i));
    }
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
    PageLayouter layout(def, [&](QList<PageItem> &&page) {
        out.append(page);
        tally.pages = out.pageCount();
        if (pageAdded)
            pageAdded(out.pageCount());
        if (progress && !progress->step(tally.rows, tally.pages))
            throw ReportCancelled();
    });
    out.pageSizePt = layout.pageSizePt();
    report.fill(provider, layout, &tally);
    layout.finish();
    out.groups = layout.groups();
    out.setComplete();
}

} // namespace reports
