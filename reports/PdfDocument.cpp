#include "reports/PdfDocument.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRawFont>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>
#include <memory>

namespace reports {

namespace {

quint16 be16(const QByteArray &b, int at)
{
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

void put32(QByteArray &b, quint32 v)
{
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v));
}

// A face of the report font, ready to embed: its TrueType tables put back together as a font
// file, its metrics in thousandths of an em. Built once per face and process.
struct Face {
    QRawFont raw;               // at 1000 pixels: advances come in thousandths of an em
    QMap<QByteArray, QByteArray> tables;   // the TrueType tables a PDF needs, by tag
    QList<quint32> loca;        // glyph outline offsets into glyf, numGlyphs + 1 of them
    QList<double> advances;     // design advance of every glyph, thousandths of an em (from hmtx)
    quint32 latin[256] = {};    // glyph of each of the first 256 characters
    QByteArray name;            // PostScript-style name without blanks
    double ascent = 0, descent = 0, capHeight = 0, leading = 0;
    int bbox[4] = {0, 0, 0, 0};
};

std::shared_ptr<Face> buildFace(const FontSpec &style)
{
    auto face = std::make_shared<Face>();
    face->raw = QRawFont::fromFont(reportFont(style));
    if (!face->raw.isValid())
        return nullptr;
    face->raw.setPixelSize(1000);
    static const char *const tags[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};
    for (const char *tag : tags) {
        const QByteArray data = face->raw.fontTable(tag);
        if (!data.isEmpty())
            face->tables.insert(QByteArray(tag, 4), data);
    }
    for (const char *tag : {"glyf", "loca", "head", "hhea", "hmtx", "maxp"})
        if (!face->tables.contains(QByteArray(tag, 4)))
            return nullptr;   // not a TrueType outline font
    const QByteArray &headTable = face->tables.value("head");
    const QByteArray &maxp = face->tables.value("maxp");
    const QByteArray &locaTable = face->tables.value("loca");
    if (headTable.size() < 54 || maxp.size() < 6)
        return nullptr;
    const int glyphCount = be16(maxp, 4);
    const bool longOffsets = be16(headTable, 50) == 1;
    if (locaTable.size() < (glyphCount + 1) * (longOffsets ? 4 : 2))
        return nullptr;
    for (int i = 0; i <= glyphCount; ++i)
        face->loca.append(longOffsets ? (quint32(be16(locaTable, 4 * i)) << 16) | be16(locaTable, 4 * i + 2)
                                      : quint32(be16(locaTable, 2 * i)) * 2);
    const QByteArray &head = headTable;
    {
        const QByteArray &hhea = face->tables.value("hhea");
        const QByteArray &hmtx = face->tables.value("hmtx");
        const double em = be16(head, 18) ? be16(head, 18) : 1000;
        const int metrics = hhea.size() >= 36 ? be16(hhea, 34) : 0;
        double last = 0;
        for (int g = 0; g < glyphCount; ++g) {
            if (g < metrics && 4 * g + 2 <= hmtx.size())
                last = be16(hmtx, 4 * g) * 1000.0 / em;
            face->advances.append(last);
        }
        QString latin(256, QChar());
        for (int c = 0; c < 256; ++c)
            latin[c] = QChar(c);
        const QList<quint32> glyphs = face->raw.glyphIndexesForString(latin);
        for (int c = 0; c < 256 && c < glyphs.size(); ++c)
            face->latin[c] = glyphs.at(c);
    }
    const double unitsPerEm = head.size() >= 54 ? be16(head, 18) : 1000;
    for (int i = 0; i < 4; ++i)
        face->bbox[i] = head.size() >= 54 ? int(qint16(be16(head, 36 + 2 * i)) * 1000.0 / unitsPerEm) : 0;
    face->ascent = face->raw.ascent();
    face->descent = face->raw.descent();
    face->capHeight = face->raw.capHeight();
    face->leading = face->raw.leading();
    face->name = face->raw.familyName().toLatin1().replace(' ', "");
    if (style.bold || style.italic)
        face->name += QByteArray("-") + (style.bold ? "Bold" : "") + (style.italic ? "Oblique" : "");
    return face;
}

// A TrueType file with the outlines of `used` glyphs only (and of the glyphs they are built from);
// every other glyph keeps its number with an empty outline, so glyph numbers stay as drawn.
QByteArray subsetFontFile(const Face &face, QSet<quint32> used)
{
    const QByteArray &glyf = face.tables.value("glyf");
    const int glyphCount = int(face.loca.size()) - 1;
    used.insert(0);
    QList<quint32> pending(used.begin(), used.end());
    while (!pending.isEmpty()) {
        const quint32 g = pending.takeLast();
        if (int(g) >= glyphCount)
            continue;
        const quint32 from = face.loca.at(g), to = face.loca.at(g + 1);
        if (to <= from + 10 || int(to) > glyf.size() || qint16(be16(glyf, int(from))) >= 0)
            continue;
        // A composite glyph: take its components too.
        int at = int(from) + 10;
        for (;;) {
            if (at + 4 > int(to))
                break;
            const quint16 flags = be16(glyf, at);
            const quint32 component = be16(glyf, at + 2);
            if (!used.contains(component)) {
                used.insert(component);
                pending.append(component);
            }
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    for (int g = 0; g < glyphCount; ++g) {
        put32(newLoca, quint32(newGlyf.size()));
        if (used.contains(quint32(g))) {
            const quint32 from = face.loca.at(g), to = face.loca.at(g + 1);
            if (to > from && int(to) <= glyf.size()) {
                newGlyf.append(glyf.constData() + from, int(to - from));
                while (newGlyf.size() % 4)
                    newGlyf.append('\0');
            }
        }
    }
    put32(newLoca, quint32(newGlyf.size()));
    QMap<QByteArray, QByteArray> tables = face.tables;
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;
    QByteArray head = tables.value("head");
    head[50] = 0;   // indexToLocFormat: long offsets
    head[51] = 1;
    head[8] = head[9] = head[10] = head[11] = 0;   // checkSumAdjustment, not kept up to date
    tables["head"] = head;

    // The file: offset table, table records (sorted by tag), then each table padded to 4 bytes.
    const quint16 count = quint16(tables.size());
    quint16 searchRange = 1, selector = 0;
    while (searchRange * 2 <= count) {
        searchRange *= 2;
        ++selector;
    }
    QByteArray file;
    put32(file, 0x00010000);
    put16(file, count);
    put16(file, quint16(searchRange * 16));
    put16(file, selector);
    put16(file, quint16(count * 16 - searchRange * 16));
    quint32 offset = 12 + 16 * count;
    QByteArray body;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
        QByteArray padded = it.value();
        while (padded.size() % 4)
            padded.append('\0');
        quint32 sum = 0;
        for (int i = 0; i < padded.size(); i += 4)
            sum += (quint32(quint8(padded.at(i))) << 24) | (quint32(quint8(padded.at(i + 1))) << 16)
                 | (quint32(quint8(padded.at(i + 2))) << 8) | quint32(quint8(padded.at(i + 3)));
        file.append(it.key());
        put32(file, sum);
        put32(file, offset);
        put32(file, quint32(it.value().size()));
        body.append(padded);
        offset += quint32(padded.size());
    }
    return file + body;
}

std::shared_ptr<Face> faceFor(const FontSpec &style)
{
    static QMutex mutex;
    static QHash<int, std::shared_ptr<Face>> faces;
    const int key = (style.bold ? 1 : 0) | (style.italic ? 2 : 0);
    QMutexLocker lock(&mutex);
    auto it = faces.find(key);
    if (it == faces.end())
        it = faces.insert(key, buildFace(style));
    return it.value();
}

// Appends a number in hundredths ("12.5", "-3", "0.25"), the precision of every coordinate.
void putNum(std::string &out, double v)
{
    long long n = std::llround(v * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char digits[24];
    int k = 0;
    long long whole = n / 100;
    do {
        digits[k++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (k)
        out += digits[--k];
    const int fraction = int(n % 100);
    if (fraction) {
        out += '.';
        out += char('0' + fraction / 10);
        if (fraction % 10)
            out += char('0' + fraction % 10);
    }
}

QByteArray num(double v)
{
    std::string s;
    putNum(s, v);
    return QByteArray::fromStdString(s);
}

// Appends numbers separated by blanks, then `op`.
void putOp(std::string &out, std::initializer_list<double> numbers, const char *op)
{
    for (const double v : numbers) {
        putNum(out, v);
        out += ' ';
    }
    out += op;
}

QByteArray textString(const QString &text)
{
    // A PDF text string in UTF-16 with its byte-order mark.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// One face as used in this file: which glyphs it drew and for which characters.
struct UsedFace {
    std::shared_ptr<Face> face;
    QByteArray resource;                 // "F1"
    int object = 0;                      // its Type0 font object
    QMap<quint32, QPair<char32_t, double>> glyphs;   // glyph -> character, advance
    std::vector<bool> seen;              // by glyph: already in `glyphs`
};

class Writer {
public:
    explicit Writer(const ReportDocument &doc) : doc_(doc) {}

    bool write(const QString &path, QString *error)
    {
        const int catalog = reserve();
        const int pages = reserve();
        const int resources = reserve();
        QList<int> pageObjects;
        for (int p = 0; p < doc_.pages.size(); ++p) {
            std::string text;
            text.reserve(64 * 1024);
            if (!paint(doc_.pages.at(p), text, error))
                return false;
            const QByteArray content = QByteArray::fromStdString(text);
            const int page = reserve();
            const int stream = reserve();
            objects_[stream] = "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
            objects_[page] = "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + num(doc_.pageSizePt.width()) + ' '
                           + num(doc_.pageSizePt.height()) + "] /Resources " + ref(resources) + " /Contents " + ref(stream) + " >>";
            pageObjects.append(page);
        }
        QByteArray kids;
        for (int p : pageObjects)
            kids += ref(p) + ' ';
        objects_[pages] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageObjects.size()) + " >>";
        objects_[catalog] = "<< /Type /Catalog /Pages " + ref(pages) + " >>";
        QByteArray fonts;
        for (UsedFace &f : faces_) {
            writeFont(f);
            fonts += '/' + f.resource + ' ' + ref(f.object) + ' ';
        }
        objects_[resources] = "<< /Font << " + fonts + ">> /ProcSet [/PDF /Text] >>";
        const int info = reserve();
        objects_[info] = "<< /Title " + textString(doc_.title) + " /Creator " + textString(QStringLiteral("Clinora")) + " >>";

        QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        QList<qint64> offsets(next_, 0);
        for (auto it = objects_.constBegin(); it != objects_.constEnd(); ++it) {
            offsets[it.key()] = out.size();
            out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
        }
        const qint64 xref = out.size();
        out += "xref\n0 " + QByteArray::number(next_) + "\n0000000000 65535 f \n";
        for (int i = 1; i < next_; ++i)
            out += QByteArray::number(offsets.at(i)).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(next_) + " /Root " + ref(catalog) + " /Info " + ref(info)
             + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
            *error = QStringLiteral("Cannot write the PDF file \"%1\".").arg(path);
            return false;
        }
        return true;
    }

private:
    int reserve() { return next_++; }
    static QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }

    UsedFace *use(const FontSpec &style)
    {
        const int key = (style.bold ? 1 : 0) | (style.italic ? 2 : 0);
        if (key == lastKey_)
            return &faces_[lastIndex_];
        auto it = byKey_.find(key);
        if (it != byKey_.end()) {
            lastKey_ = key;
            lastIndex_ = it.value();
            return &faces_[it.value()];
        }
        std::shared_ptr<Face> face = faceFor(style);
        if (!face)
            return nullptr;
        UsedFace used;
        used.face = face;
        used.resource = "F" + QByteArray::number(faces_.size() + 1);
        used.object = reserve();
        faces_.append(used);
        byKey_.insert(key, int(faces_.size()) - 1);
        return &faces_.last();
    }

    // Glyphs of a line (the first 256 characters from a table, others from the font).
    static QList<quint32> glyphsFor(const Face &face, const QString &text)
    {
        QList<quint32> glyphs;
        glyphs.reserve(text.size());
        for (const QChar c : text) {
            if (c.unicode() >= 256)
                return face.raw.glyphIndexesForString(text);
            glyphs.append(face.latin[c.unicode()]);
        }
        return glyphs;
    }

    static double widthOf(const Face &face, const QList<quint32> &glyphs)
    {
        double w = 0;
        for (const quint32 g : glyphs)
            w += face.advances.value(int(g));
        return w;
    }

    double widthOf(UsedFace &f, const QString &text) { return widthOf(*f.face, glyphsFor(*f.face, text)); }

    // The hex string that draws `glyphs`; records the glyphs used with their characters.
    static void show(std::string &out, UsedFace &f, const QString &text, const QList<quint32> &glyphs)
    {
        static const char digits[] = "0123456789ABCDEF";
        const QList<uint> chars = glyphs.size() == text.size() ? QList<uint>() : text.toUcs4();
        const size_t at = out.size();
        out.resize(at + 4 * size_t(glyphs.size()) + 2);
        char *p = &out[at];
        *p++ = '<';
        for (int i = 0; i < glyphs.size(); ++i) {
            const quint32 g = glyphs.at(i);
            if (g >= f.seen.size())
                f.seen.resize(std::max<size_t>(g + 1, f.face->advances.size()), false);
            if (!f.seen[g]) {
                f.seen[g] = true;
                f.glyphs.insert(g, {char32_t(chars.isEmpty() ? text.at(i).unicode() : chars.value(i)),
                                    f.face->advances.value(int(g))});
            }
            *p++ = digits[(g >> 12) & 15];
            *p++ = digits[(g >> 8) & 15];
            *p++ = digits[(g >> 4) & 15];
            *p++ = digits[g & 15];
        }
        *p = '>';
    }

    QString elide(UsedFace &f, const QString &text, double maxWidth)
    {
        const QString dots = QString(QChar(0x2026));
        QString t = text;
        while (!t.isEmpty() && widthOf(f, t + dots) > maxWidth)
            t.chop(1);
        return t.isEmpty() ? QString() : t + dots;
    }

    bool paint(const QList<PageItem> &items, std::string &out, QString *error)
    {
        const double height = doc_.pageSizePt.height();
        out += "0 g 0 G\n";
        for (const PageItem &item : items) {
            const QRectF &r = item.rect;
            switch (item.kind) {
            case PageItem::Line:
                putOp(out, {std::max(0.25, item.thickness)}, "w ");
                putOp(out, {r.left(), height - r.top()}, "m ");
                putOp(out, {r.right(), height - r.top()}, "l S\n");
                break;
            case PageItem::Box:
                out += "0.5 w ";
                putOp(out, {r.left(), height - r.bottom(), r.width(), r.height()}, "re S\n");
                break;
            case PageItem::Text: {
                UsedFace *f = use(item.font);
                if (!f) {
                    *error = QStringLiteral("the report font cannot be embedded");
                    return false;
                }
                const double size = item.font.size;
                const double scale = size / 1000.0;
                const QStringList lines = item.text.contains(QLatin1Char('\n')) ? item.text.split(QLatin1Char('\n'))
                                                                                 : QStringList{item.text};
                const double lineHeight = (f->face->ascent + f->face->descent + f->face->leading) * scale;
                double baseline = r.top() + f->face->ascent * scale;
                for (const QString &line0 : lines) {
                    QString line = line0;
                    QList<quint32> glyphs = glyphsFor(*f->face, line);
                    double w = widthOf(*f->face, glyphs) * scale;
                    if (lines.size() == 1 && w > r.width()) {
                        line = elide(*f, line, r.width() / scale);
                        glyphs = glyphsFor(*f->face, line);
                        w = widthOf(*f->face, glyphs) * scale;
                    }
                    double x = r.left();
                    if (item.align == Align::Right)
                        x = r.right() - w;
                    else if (item.align == Align::Center)
                        x = r.left() + (r.width() - w) / 2;
                    out += "BT /";
                    out += f->resource.constData();
                    out += ' ';
                    putOp(out, {size}, "Tf ");
                    putOp(out, {x, height - baseline}, "Td ");
                    show(out, *f, line, glyphs);
                    out += " Tj ET\n";
                    if (item.font.underline && w > 0) {
                        const double y = height - baseline - size * 0.12;
                        putOp(out, {size * 0.06}, "w ");
                        putOp(out, {x, y}, "m ");
                        putOp(out, {x + w, y}, "l S\n");
                    }
                    baseline += lineHeight;
                }
                break;
            }
            }
        }
        return true;
    }

    // The compressed font file of the glyphs `f` drew, and its length before compression. The
    // same report printed again draws the same glyphs: the last few subsets are kept.
    static QPair<QByteArray, int> packedSubset(const UsedFace &f)
    {
        static QMutex mutex;
        static QList<std::tuple<const Face *, QList<quint32>, QByteArray, int>> recent;
        const QList<quint32> used = f.glyphs.keys();
        {
            QMutexLocker lock(&mutex);
            for (const auto &[face, glyphs, packed, length] : recent)
                if (face == f.face.get() && glyphs == used)
                    return {packed, length};
        }
        const QByteArray subset = subsetFontFile(*f.face, QSet<quint32>(used.begin(), used.end()));
        const QByteArray packed = qCompress(subset, 1).mid(4);   // a zlib stream without Qt's length prefix
        QMutexLocker lock(&mutex);
        recent.append({f.face.get(), used, packed, int(subset.size())});
        if (recent.size() > 16)
            recent.removeFirst();
        return {packed, int(subset.size())};
    }

    void writeFont(UsedFace &f)
    {
        const Face &face = *f.face;
        const int cid = reserve(), descriptor = reserve(), file = reserve(), toUnicode = reserve();
        // A subset's name carries a six-letter tag of its own.
        const QByteArray name = QByteArray("CLNRA") + char('A' + int(&f - faces_.data()) % 26) + '+' + face.name;
        objects_[f.object] = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                           + " /Encoding /Identity-H /DescendantFonts [" + ref(cid) + "] /ToUnicode " + ref(toUnicode) + " >>";
        QByteArray widths;
        for (auto it = f.glyphs.constBegin(); it != f.glyphs.constEnd(); ++it)
            widths += QByteArray::number(it.key()) + " [" + num(it.value().second) + "] ";
        objects_[cid] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                      + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                      + ref(descriptor) + " /DW 1000 /W [" + widths + "] /CIDToGIDMap /Identity >>";
        objects_[descriptor] = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox ["
                             + QByteArray::number(face.bbox[0]) + ' ' + QByteArray::number(face.bbox[1]) + ' '
                             + QByteArray::number(face.bbox[2]) + ' ' + QByteArray::number(face.bbox[3]) + "] /ItalicAngle 0 /Ascent " + num(face.ascent) + " /Descent "
                             + num(-face.descent) + " /CapHeight " + num(face.capHeight) + " /StemV 80 /FontFile2 " + ref(file) + " >>";
        const auto [packed, length] = packedSubset(f);
        objects_[file] = "<< /Length " + QByteArray::number(packed.size()) + " /Length1 " + QByteArray::number(length)
                       + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream";
        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        QList<QByteArray> entries;
        for (auto it = f.glyphs.constBegin(); it != f.glyphs.constEnd(); ++it) {
            const QString ch = QString::fromUcs4(&it.value().first, 1);
            QByteArray utf16;
            for (const QChar c : ch)
                utf16 += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
            entries.append('<' + QByteArray::number(it.key(), 16).rightJustified(4, '0').toUpper() + "> <" + utf16 + '>');
        }
        for (int i = 0; i < entries.size(); i += 100) {
            const QList<QByteArray> chunk = entries.mid(i, 100);
            cmap += QByteArray::number(chunk.size()) + " beginbfchar\n";
            for (const QByteArray &e : chunk)
                cmap += e + '\n';
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        objects_[toUnicode] = "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream";
    }

    const ReportDocument &doc_;
    QMap<int, QByteArray> objects_;
    int next_ = 1;
    QList<UsedFace> faces_;
    QHash<int, int> byKey_;
    int lastKey_ = -1;     // the face of the previous text, which the next one usually shares
    int lastIndex_ = 0;
};

} // namespace

bool writeReportPdf(const ReportDocument &doc, const QString &path, QString *error)
{
    Writer writer(doc);
    return writer.write(path, error);
}

} // namespace reports
