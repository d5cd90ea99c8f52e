/*
 * Writes laid-out report pages as a PDF file, embedding the report font as TrueType subsets found
 * through fontconfig and cut by HarfBuzz. PdfFile writes into a randomly named part file beside
 * the target. addPage paints each page's items into a content stream, writes the page at once and
 * records which glyphs each face drew. finish then writes every used face (Type0 font, CID font,
 * descriptor, subset and ToUnicode map), the resources, page tree, catalog, info and
 * cross-reference table, and renames the part file over the target. Object numbers are reserved as
 * needed and their byte offsets kept for the xref, so finish must follow every addPage; a PdfFile
 * destroyed uncommitted removes its part file.
 */
#include "reports/PdfDocument.h"

#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRawFont>
#include <QFile>
#include <QRandomGenerator>

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace reports {

namespace {

// A face of the report font, ready to embed: the font file as HarfBuzz reads it (glyphs,
// advances, subsets), and the vertical metrics Qt gives it, so that baselines fall where the
// preview puts them. Built once per face and process.
struct Face {
    hb_face_t *face = nullptr;
    hb_font_t *font = nullptr;
    double perUnit = 1;            // thousandths of an em per font unit
    quint32 latin[256] = {};       // glyph of each of the first 256 characters
    double latinAdvance[256] = {}; // and its advance, thousandths of an em
    QByteArray name;               // PostScript-style name without blanks
    double ascent = 0, descent = 0, capHeight = 0, leading = 0;

    ~Face()
    {
        if (font)
            hb_font_destroy(font);
        if (face)
            hb_face_destroy(face);
    }

    // Characters below 256 come from the table buildFace fills. Others are asked of HarfBuzz,
    // giving glyph 0 when the font lacks them.
    quint32 glyph(char32_t c) const
    {
        if (c < 256)
            return latin[c];
        hb_codepoint_t g = 0;
        return hb_font_get_nominal_glyph(font, c, &g) ? g : 0;
    }
    // The scale equals units per em, so font units times perUnit give thousandths of an em; e.g.
    // 1229 units in a 2048-unit em is about 600.
    double advance(quint32 g) const { return hb_font_get_glyph_h_advance(font, g) * perUnit; }
};

// The font file fontconfig gives for the report font's family and style, as Qt's own choice is
// made through fontconfig.
QByteArray fontFile(const QFont &font, const FontSpec &style, int *index)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(font.family().toUtf8().constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The pattern gets the configured and default substitutions, as fontconfig requires before
    // FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    // No match gives an empty path, which buildFace treats as no face.
    if (!match)
        return {};
    FcChar8 *file = nullptr;
    QByteArray path;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char *>(file);
    // A file holding several faces needs the face's index; it is 0 when fontconfig gives none.
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
        *index = 0;
    FcPatternDestroy(match);
    return path;
}

std::shared_ptr<Face> buildFace(const FontSpec &style)
{
    const QFont qfont = reportFont(style);
    int index = 0;
    const QByteArray path = fontFile(qfont, style, &index);
    if (path.isEmpty())
        return nullptr;
    auto face = std::make_shared<Face>();
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(path.constData());
    if (!blob)
        return nullptr;
    face->face = hb_face_create(blob, unsigned(index));
    hb_blob_destroy(blob);
    // Only TrueType outlines are embedded this way.
    hb_blob_t *glyf = hb_face_reference_table(face->face, HB_TAG('g', 'l', 'y', 'f'));
    // A face whose file has no glyf table gives no Face, so a PDF cannot be written with it.
    const bool trueType = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    if (!trueType || hb_face_get_glyph_count(face->face) == 0)
        return nullptr;
    face->font = hb_font_create(face->face);
    const unsigned upem = hb_face_get_upem(face->face);
    // Scaling to units per em makes HarfBuzz answer in font units, which perUnit then converts.
    hb_font_set_scale(face->font, int(upem), int(upem));
    face->perUnit = 1000.0 / upem;
    for (char32_t c = 0; c < 256; ++c) {
        hb_codepoint_t g = 0;
        face->latin[c] = hb_font_get_nominal_glyph(face->font, c, &g) ? g : 0;
        face->latinAdvance[c] = face->advance(face->latin[c]);
    }
    // Vertical metrics come from Qt at a pixel size of 1000, i.e. in thousandths of an em,
    // matching the preview. HarfBuzz's extents are used only when Qt gives no valid raw font, with
    // the cap height taken as the ascent.
    QRawFont raw = QRawFont::fromFont(qfont);
    if (raw.isValid()) {
        raw.setPixelSize(1000);
        face->ascent = raw.ascent();
        face->descent = raw.descent();
        face->capHeight = raw.capHeight();
        face->leading = raw.leading();
    } else {
        hb_font_extents_t extents{};
        hb_font_get_h_extents(face->font, &extents);
        face->ascent = extents.ascender * face->perUnit;
        // HarfBuzz gives the descender as a negative value, so it is negated to match Qt's
        // positive descent.
        face->descent = -extents.descender * face->perUnit;
        face->capHeight = face->ascent;
        face->leading = extents.line_gap * face->perUnit;
    }
    // The family loses its blanks; bold italic adds "-BoldOblique", bold alone "-Bold".
    face->name = qfont.family().toLatin1().replace(' ', "");
    if (style.bold || style.italic)
        face->name += QByteArray("-") + (style.bold ? "Bold" : "") + (style.italic ? "Oblique" : "");
    return face;
}

std::shared_ptr<Face> faceFor(const FontSpec &style)
{
    static QMutex mutex;
    static QHash<int, std::shared_ptr<Face>> faces;
    // Faces are cached by bold and italic only, so there are at most four keys. A failed build is
    // cached as null too and is not tried again.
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
    // Rounding to hundredths comes first: -3.004 writes "-3", and 12.499 writes "12.5".
    long long n = std::llround(v * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char digits[24];
    int k = 0;
    long long whole = n / 100;
    // A do-while, so zero still writes "0"; the digits are gathered backwards and then written in
    // reverse.
    do {
        digits[k++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (k)
        out += digits[--k];
    const int fraction = int(n % 100);
    if (fraction) {
        out += '.';
        // Tenths are always written and hundredths only when not zero: 25 gives ".25", 50 gives
        // ".5" and 5 gives ".05".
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
    // Each UTF-16 unit becomes four uppercase hex digits; a character beyond the BMP appears as
    // its two surrogates.
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// An indirect reference to generation 0 of the object.
QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }

// The subset of `face` holding the glyphs `used` (and those they are built from), glyph numbers
// kept as drawn; HarfBuzz makes it. Compressed, with its length before compression. The same
// report printed again draws the same glyphs: the last few subsets are kept.
QPair<QByteArray, int> packedSubset(const Face &face, const QList<quint32> &used)
{
    static QMutex mutex;
    static QList<std::tuple<const Face *, QList<quint32>, QByteArray, int>> recent;
    {
        QMutexLocker lock(&mutex);
        // A hit needs the same Face address and the same glyph list, order included.
        for (const auto &[f, glyphs, packed, length] : recent)
            if (f == &face && glyphs == used)
                return {packed, length};
    }
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    for (const quint32 g : used)
        hb_set_add(glyphs, g);
    // Glyph numbers stay as in the full font, so the content streams' codes and the Identity
    // CIDToGIDMap still name the right glyphs.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    // A PDF places every glyph itself: the layout tables are of no use in it.
    hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('k', 'e', 'r', 'n'), HB_TAG('M', 'A', 'T', 'H'), HB_TAG('B', 'A', 'S', 'E'),
                               HB_TAG('J', 'S', 'T', 'F')})
        hb_set_add(drop, tag);
    hb_face_t *subset = hb_subset_or_fail(face.face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        return {};
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    // Compressed at the fastest level. The returned length is the size before compression, which
    // the font stream records as /Length1.
    const QByteArray packed =
        qCompress(reinterpret_cast<const uchar *>(data), int(length), 1).mid(4); // zlib, without Qt's length prefix
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    QMutexLocker lock(&mutex);
    recent.append({&face, used, packed, int(length)});
    // At most 16 subsets are kept, and the oldest is dropped first.
    if (recent.size() > 16)
        recent.removeFirst();
    return {packed, int(length)};
}

// One face as used in this file: which glyphs it drew and for which characters.
struct UsedFace {
    std::shared_ptr<Face> face;
    QByteArray resource;                           // "F1"
    int object = 0;                                // its Type0 font object
    QMap<quint32, QPair<char32_t, double>> glyphs; // glyph -> character, advance
    // Sized to the face's glyph count on first need, so a glyph seen before skips the map.
    std::vector<bool> seen;                        // by glyph: already in `glyphs`
};

} // namespace

struct PdfFile::Private {
    QString path;   // as given, for messages
    QString target; // the file replaced: `path`, or the file a link at `path` names
    QSizeF pageSize;
    QString title;
    // The file is written beside its final name and renamed over it once complete, so no reader
    // sees half a file and a failure leaves the earlier file as it was. It is not flushed to disk
    // before the rename: that flush took longer than writing a long report, and a report is
    // simply made again after a power cut.
    QFile file;
    bool committed = false;
    QByteArray buffer;           // written to the file in large pieces
    qint64 written = 0;          // bytes before `buffer`
    std::vector<qint64> offsets; // of each object, by number (0: not written yet)
    // The next object number to hand out; 0 is reserved for the xref's free entry.
    int next = 1;
    int catalog = 0, pagesObject = 0, resources = 0;
    QList<int> pageObjects;
    QList<UsedFace> faces;
    // Face key (bold 1, italic 2) to the face's index in faces.
    QHash<int, int> byKey;
    int lastKey = -1; // the face of the previous text, which the next one usually shares
    int lastIndex = 0;
    std::string content;
    QList<quint32> glyphs;
    bool failed = false;

    ~Private()
    {
        if (!committed && !file.fileName().isEmpty()) {
            file.close();
            QFile::remove(file.fileName());
        }
    }

    bool openBeside(const QString &target)
    {
        // Up to 16 random names of the form target.xxxxxxxx.part. NewOnly makes a clash fail
        // rather than overwrite, and only a clash with an existing file leads to another try.
        for (int attempt = 0; attempt < 16; ++attempt) {
            file.setFileName(QStringLiteral("%1.%2.part")
                                 .arg(target)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return true;
            if (file.error() != QFileDevice::OpenError || !QFileInfo(file.fileName()).exists())
                break;
        }
        return false;
    }

    // Numbers are given out before objects are written, so a page can name its parent and
    // resources ahead of them; offsets[n-1] belongs to object n.
    int reserve()
    {
        offsets.push_back(0);
        return next++;
    }

    void flush(bool all = false)
    {
        // Writes once the buffer reaches 1 MiB, or whenever all is set. A short write only sets
        // failed, which finish reports, and written still advances so later offsets match the
        // buffer.
        if (buffer.isEmpty() || (!all && buffer.size() < (1 << 20)))
            return;
        if (file.write(buffer) != buffer.size())
            failed = true;
        written += buffer.size();
        buffer.clear();
    }

    void writeObject(int object, const QByteArray &body)
    {
        // An object's offset is its byte position in the whole file: the bytes already written
        // plus what waits in the buffer.
        offsets[size_t(object - 1)] = written + buffer.size();
        buffer += QByteArray::number(object) + " 0 obj\n" + body + "\nendobj\n";
        flush();
    }

    void writeStream(int object, const QByteArray &dictionary, const char *data, qsizetype size)
    {
        offsets[size_t(object - 1)] = written + buffer.size();
        // /Length comes first, and the caller's extra keys follow it inside the same dictionary.
        buffer += QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(size) + dictionary
                  + " >>\nstream\n";
        buffer.append(data, size);
        buffer += "\nendstream\nendobj\n";
        flush();
    }

    UsedFace *use(const FontSpec &style)
    {
        const int key = (style.bold ? 1 : 0) | (style.italic ? 2 : 0);
        // Texts mostly run in one face, so the previous key is checked before the hash.
        if (key == lastKey)
            return &faces[lastIndex];
        auto it = byKey.find(key);
        if (it != byKey.end()) {
            lastKey = key;
            lastIndex = it.value();
            return &faces[it.value()];
        }
        std::shared_ptr<Face> face = faceFor(style);
        // Null when the face cannot be embedded; paint turns that into a ReportError.
        if (!face)
            return nullptr;
        UsedFace used;
        used.face = face;
        // A new face gets the next resource name, F1, F2 and so on, and a reserved object number
        // that finish writes.
        used.resource = "F" + QByteArray::number(faces.size() + 1);
        used.object = reserve();
        faces.append(used);
        byKey.insert(key, int(faces.size()) - 1);
        lastKey = key;
        lastIndex = int(faces.size()) - 1;
        return &faces.last();
    }

    // Glyphs of a line, one per character: no shaping, no kerning, as the layout measures.
    static void glyphsFor(const Face &face, const QString &text, QList<quint32> &out)
    {
        out.clear();
        out.reserve(text.size());
        for (const QChar c : text) {
            // The first character beyond Latin-1 restarts the line from UCS-4 code points, so a
            // surrogate pair becomes one glyph and the list may be shorter than the text.
            if (c.unicode() >= 256) {
                out.clear();
                for (const char32_t u : text.toUcs4())
                    out.append(face.glyph(u));
                return;
            }
            out.append(face.latin[c.unicode()]);
        }
    }

    static double widthOf(const Face &face, const QString &text, const QList<quint32> &glyphs)
    {
        double w = 0;
        // The advance table serves only when glyphs match the text one to one and every character
        // is below 256. Otherwise each glyph's advance is asked of HarfBuzz.
        if (glyphs.size() == text.size()) {
            bool latin = true;
            for (const QChar c : text)
                if (c.unicode() >= 256) {
                    latin = false;
                    break;
                }
            if (latin) {
                for (const QChar c : text)
                    w += face.latinAdvance[c.unicode()];
                return w;
            }
        }
        for (const quint32 g : glyphs)
            w += face.advance(g);
        return w;
    }

    // The hex string that draws `glyphs`; records the glyphs used with their characters.
    static void show(std::string &out, UsedFace &f, const QString &text, const QList<quint32> &glyphs)
    {
        static const char digits[] = "0123456789ABCDEF";
        // When the lengths differ, the glyphs were built from code points, so the characters are
        // taken from the UCS-4 form by the same index.
        const QList<uint> chars = glyphs.size() == text.size() ? QList<uint>() : text.toUcs4();
        const size_t at = out.size();
        // Room is made up front: four hex digits per glyph plus the two angle brackets.
        out.resize(at + 4 * size_t(glyphs.size()) + 2);
        char *p = &out[at];
        *p++ = '<';
        for (int i = 0; i < glyphs.size(); ++i) {
            const quint32 g = glyphs.at(i);
            // seen grows straight to the face's glyph count, or past it for a larger glyph number.
            if (g >= f.seen.size())
                f.seen.resize(std::max<size_t>(g + 1, hb_face_get_glyph_count(f.face->face)), false);
            // The first character met with a glyph is the one its ToUnicode entry gives.
            if (!f.seen[g]) {
                f.seen[g] = true;
                f.glyphs.insert(
                    g, {char32_t(chars.isEmpty() ? text.at(i).unicode() : chars.value(i)), f.face->advance(g)});
            }
            *p++ = digits[(g >> 12) & 15];
            *p++ = digits[(g >> 8) & 15];
            *p++ = digits[(g >> 4) & 15];
            *p++ = digits[g & 15];
        }
        *p = '>';
    }

    QString elide(const Face &f, const QString &text, double maxWidth)
    {
        const QString dots = QString(QChar(0x2026));
        QString t = text;
        QList<quint32> g;
        // Drops one UTF-16 unit at a time until the text plus an ellipsis fits. If nothing fits,
        // the result is an empty string, not a lone ellipsis.
        while (!t.isEmpty()) {
            glyphsFor(f, t + dots, g);
            if (widthOf(f, t + dots, g) <= maxWidth)
                break;
            t.chop(1);
        }
        return t.isEmpty() ? QString() : t + dots;
    }

    void paint(const QList<PageItem> &items)
    {
        std::string &out = content;
        // PDF's y axis rises from the bottom, so each y is the page height minus the layout's
        // top-down coordinate.
        const double height = pageSize.height();
        // Fill and stroke are both set to black at the start of each page.
        out += "0 g 0 G\n";
        for (const PageItem &item : items) {
            const QRectF &r = item.rect;
            switch (item.kind) {
            case PageItem::Line:
                // A line is drawn at least a quarter point thick.
                putOp(out, {std::max(0.25, item.thickness)}, "w ");
                putOp(out, {r.left(), height - r.top()}, "m ");
                putOp(out, {r.right(), height - r.bottom()}, "l S\n");
                break;
            case PageItem::Box:
                out += "0.5 w ";
                // re takes the lower-left corner, which is the rect's bottom edge once flipped.
                putOp(out, {r.left(), height - r.bottom(), r.width(), r.height()}, "re S\n");
                break;
            case PageItem::Text: {
                UsedFace *f = use(item.font);
                if (!f)
                    throw ReportError(
                        QStringLiteral("Cannot write the PDF file \"%1\": the report font cannot be embedded.")
                            .arg(path));
                const Face &face = *f->face;
                const double size = item.font.size;
                const double scale = size / 1000.0;
                const QStringList lines = item.text.contains(QLatin1Char('\n')) ? item.text.split(QLatin1Char('\n'))
                                                                                : QStringList{item.text};
                // Metrics are in thousandths of an em, so scale turns them into points. With an
                // ascent of 900 at size 10, the first baseline falls 9 points below the cell's
                // top.
                const double lineHeight = (face.ascent + face.descent + face.leading) * scale;
                double baseline = r.top() + face.ascent * scale;
                for (const QString &line0 : lines) {
                    QString line = line0;
                    glyphsFor(face, line, glyphs);
                    double w = widthOf(face, line, glyphs) * scale;
                    // Only a single-line text is elided; each line of a multi-line text is drawn
                    // whole.
                    if (lines.size() == 1 && w > r.width()) {
                        // One line: cut what does not fit the cell rather than run into the next one.
                        line = elide(face, line, r.width() / scale);
                        glyphsFor(face, line, glyphs);
                        w = widthOf(face, line, glyphs) * scale;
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
                        // The underline sits 0.12 em below the baseline and is 0.06 em thick.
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
    }

    void writeFont(UsedFace &f)
    {
        const Face &face = *f.face;
        // The four objects are reserved only now, in finish, after every page's number.
        const int cid = reserve(), descriptor = reserve(), fontFile = reserve(), toUnicode = reserve();
        // A subset's name carries a six-letter tag of its own.
        const QByteArray name = QByteArray("CLNRA") + char('A' + int(&f - faces.data()) % 26) + '+' + face.name;
        writeObject(f.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                                  + " /Encoding /Identity-H /DescendantFonts [" + ref(cid) + "] /ToUnicode "
                                  + ref(toUnicode) + " >>");
        QByteArray widths;
        // The box of the glyphs drawn, thousandths of an em.
        double box[4] = {0, 0, 0, 0};
        // QMap keeps glyph order, so /W lists each drawn glyph's width in ascending glyph number.
        for (auto it = f.glyphs.constBegin(); it != f.glyphs.constEnd(); ++it) {
            widths += QByteArray::number(it.key()) + " [" + num(it.value().second) + "] ";
            hb_glyph_extents_t e{};
            if (hb_font_get_glyph_extents(face.font, it.key(), &e)) {
                box[0] = std::min(box[0], e.x_bearing * face.perUnit);
                // HarfBuzz gives y_bearing as the glyph's top and height as negative, so the
                // bottom is y_bearing plus height.
                box[1] = std::min(box[1], (e.y_bearing + e.height) * face.perUnit);
                box[2] = std::max(box[2], (e.x_bearing + e.width) * face.perUnit);
                box[3] = std::max(box[3], e.y_bearing * face.perUnit);
            }
        }
        writeObject(cid,
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                        + ref(descriptor) + " /DW 1000 /W [" + widths + "] /CIDToGIDMap /Identity >>");
        writeObject(descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" + num(box[0])
                                    + ' ' + num(box[1]) + ' ' + num(box[2]) + ' ' + num(box[3])
                                    + "] /ItalicAngle 0 /Ascent " + num(face.ascent) + " /Descent " + num(-face.descent)
                                    + " /CapHeight " + num(face.capHeight) + " /StemV 80 /FontFile2 " + ref(fontFile)
                                    + " >>");
        // The subset holds exactly the glyphs drawn in this file, in ascending order.
        const auto [packed, length] = packedSubset(face, f.glyphs.keys());
        if (packed.isEmpty())
            throw ReportError(
                QStringLiteral("Cannot write the PDF file \"%1\": the report font could not be subset.").arg(path));
        // /Length1 is the font's size before compression; /FlateDecode tells readers the stream is
        // zlib data.
        writeStream(fontFile, " /Length1 " + QByteArray::number(length) + " /Filter /FlateDecode", packed.constData(),
                    packed.size());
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
            entries.append('<' + QByteArray::number(it.key(), 16).rightJustified(4, '0').toUpper() + "> <" + utf16
                           + '>');
        }
        // Mappings are written in blocks of at most 100 per beginbfchar section.
        for (int i = 0; i < entries.size(); i += 100) {
            const QList<QByteArray> chunk = entries.mid(i, 100);
            cmap += QByteArray::number(chunk.size()) + " beginbfchar\n";
            for (const QByteArray &e : chunk)
                cmap += e + '\n';
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        writeStream(toUnicode, QByteArray(), cmap.constData(), cmap.size());
    }
};

PdfFile::PdfFile(const QString &path, const QSizeF &pageSizePt, const QString &title) : d(std::make_unique<Private>())
{
    d->path = path;
    d->pageSize = pageSizePt;
    d->title = title;
    // A link is written through, to the file it names; an existing file the user may not write
    // is refused rather than replaced.
    const QFileInfo given(path);
    d->target = given.isSymLink() ? given.symLinkTarget() : path;
    if (QFileInfo(d->target).exists() && !QFileInfo(d->target).isWritable())
        throw ReportError(
            QStringLiteral("Cannot write the PDF file \"%1\": the existing file is not writable.").arg(path));
    if (!d->openBeside(d->target)) {
        const QString why = d->file.errorString();
        // The name is cleared so the destructor has no part file to remove.
        d->file.setFileName(QString());
        throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(path, why));
    }
    // The header goes into the buffer and reaches the file with the first flush.
    d->buffer = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // Catalog, page tree and resources take numbers 1, 2 and 3, and are written last, in finish.
    d->catalog = d->reserve();
    d->pagesObject = d->reserve();
    d->resources = d->reserve();
    d->content.reserve(64 * 1024);
}

PdfFile::~PdfFile() = default; // an unfinished file is removed: nothing replaces `path`

int PdfFile::pageCount() const { return int(d->pageObjects.size()); }

// Building the regular face also caches it for later files.
bool PdfFile::canEmbedReportFont() { return faceFor(FontSpec{}) != nullptr; }

void PdfFile::addPage(const QList<PageItem> &items)
{
    // One content string is reused for each page and cleared first.
    d->content.clear();
    d->paint(items);
    // Painting first lets a new face reserve its number before the page and its stream do.
    const int page = d->reserve();
    const int stream = d->reserve();
    d->writeStream(stream, QByteArray(), d->content.data(), qsizetype(d->content.size()));
    d->writeObject(page, "<< /Type /Page /Parent " + ref(d->pagesObject) + " /MediaBox [0 0 " + num(d->pageSize.width())
                             + ' ' + num(d->pageSize.height()) + "] /Resources " + ref(d->resources) + " /Contents "
                             + ref(stream) + " >>");
    d->pageObjects.append(page);
}

void PdfFile::finish()
{
    QByteArray fonts;
    // Fonts are written after every page, once each face's set of drawn glyphs is final.
    for (UsedFace &f : d->faces) {
        d->writeFont(f);
        fonts += '/' + f.resource + ' ' + ref(f.object) + ' ';
    }
    d->writeObject(d->resources, "<< /Font << " + fonts + ">> /ProcSet [/PDF /Text] >>");
    QByteArray kids;
    for (const int p : d->pageObjects)
        kids += ref(p) + ' ';
    d->writeObject(d->pagesObject,
                   "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(d->pageObjects.size()) + " >>");
    d->writeObject(d->catalog, "<< /Type /Catalog /Pages " + ref(d->pagesObject) + " >>");
    const int info = d->reserve();
    d->writeObject(info,
                   "<< /Title " + textString(d->title) + " /Creator " + textString(QStringLiteral("Clinora")) + " >>");

    // The xref's own offset, which startxref points to.
    const qint64 xref = d->written + d->buffer.size();
    QByteArray &out = d->buffer;
    // Entries cover objects 0 to next-1: the free entry for 0, then one 20-byte line per offset.
    out += "xref\n0 " + QByteArray::number(d->next) + "\n0000000000 65535 f \n";
    for (const qint64 offset : d->offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(d->next) + " /Root " + ref(d->catalog) + " /Info " + ref(info)
           + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    d->flush(true);
    d->file.close();
    // Any short write or close error leaves the target as it was; the part file is removed by the
    // destructor.
    if (d->failed || d->file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(d->path, d->file.errorString()));
    // rename(2) replaces an earlier file in one step (QFile::rename would refuse to).
    if (std::rename(QFile::encodeName(d->file.fileName()).constData(), QFile::encodeName(d->target).constData()) != 0)
        throw ReportError(QStringLiteral("Cannot write the PDF file \"%1\": %2")
                              .arg(d->path, QString::fromLocal8Bit(std::strerror(errno))));
    // Marks the file as in place, so the destructor no longer removes it.
    d->committed = true;
}

} // namespace reports
