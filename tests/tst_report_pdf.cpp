// Report pages written to PDF: the text reads back (accents, Ñ, characters beyond Latin-1), the
// report font is embedded as a subset with its Unicode map, pages come out in order, and a file
// replaces an earlier one only once it is complete.

#include "reports/PdfDocument.h"
#include "reports/ReportOutput.h"
#include "support/ReportFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace reports;
using testsupport::pdfText;

namespace {

// Builds one text item for a page; a test that passes no font or alignment gets a
// default-constructed FontSpec and left alignment.
PageItem text(const QString &t, const QRectF &rect, FontSpec font = {}, Align align = Align::Left)
{
    PageItem item;
    item.kind = PageItem::Text;
    item.text = t;
    item.rect = rect;
    item.font = font;
    item.align = align;
    return item;
}

// Wraps the given pages in an A4 document, whose size in points is 595.28 by 841.89. The title
// holds Ñ and ñ so that pagesInOrder can check that non-ASCII metadata survives.
ReportDocument document(const QList<QList<PageItem>> &pages)
{
    ReportDocument doc;
    doc.title = QStringLiteral("Niños y Peñas");
    doc.pageSize = QStringLiteral("A4");
    doc.pageSizePt = QSizeF(595.28, 841.89);
    doc.pages = pages;
    return doc;
}

// Waits up to 30 seconds. A tool that is missing, hangs or exits with a non-zero code yields an
// empty string, so callers treat empty output as "no answer" rather than as an error.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// One temporary folder serves every test, so tests that reuse a file name overwrite the earlier
// file in it.
class TestReportPdf : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // A skip here skips every test in the class. A missing report font is a failure, not a skip,
    // because embedding it is what the class checks.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY2(PdfFile::canEmbedReportFont(), "the report font (DejaVu Sans) is not installed");
    }

    // The rows cover each face (regular, bold, italic, bold italic) and one line whose characters
    // (Œ, €, Ł, ź) lie outside Latin-1.
    void textReadsBack_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("Ñ and accents") << QStringLiteral("PEÑAFLOR, JOSÉ MARÍA — Niño Ángel Ülrich") << false << false;
        QTest::newRow("lower case accents, bold") << QStringLiteral("señora García, cañón, acción") << true << false;
        QTest::newRow("italic") << QStringLiteral("Dr. Muñoz (Cardiología)") << false << true;
        QTest::newRow("beyond Latin-1") << QStringLiteral("Œuvre € 1,250.00 – Łódź") << false << false;
        QTest::newRow("bold italic, digits") << QStringLiteral("Total 12,345.67 PHP") << true << true;
    }

    void textReadsBack()
    {
        QFETCH(QString, line);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        FontSpec font;
        font.bold = bold;
        font.italic = italic;
        // Every row writes to the same file, so each write must replace the previous row's output.
        const QString pdf = dir_.filePath(QStringLiteral("line.pdf"));
        writePdf(document({{text(line, QRectF(40, 40, 500, 14), font)}}), pdf);
        const QString read = pdfText(pdf);
        // The check uses contains rather than equality, so whitespace or page breaks added around
        // the line by extraction do not matter.
        QVERIFY2(read.contains(line), qPrintable(QStringLiteral("\"%1\" missing from:\n%2").arg(line, read)));
    }

    void linesAlignAndCut()
    {
        const QString pdf = dir_.filePath(QStringLiteral("lines.pdf"));
        // The page holds three items: a two-line text in a box 30 points high, a right-aligned
        // text, and a long string in a cell only 80 points wide.
        writePdf(document({{
                     text(QStringLiteral("First line\nSecond line"), QRectF(40, 40, 300, 30)),
                     text(QStringLiteral("Right aligned"), QRectF(300, 100, 250, 12), {}, Align::Right),
                     text(QStringLiteral("A name far too long for its narrow cell"), QRectF(40, 140, 80, 12)),
                 }}),
                 pdf);
        const QStringList lines = pdfText(pdf).split(QLatin1Char('\n'));
        // Returns the first extracted line that contains t, or an empty string, so a missing text
        // fails the isEmpty checks below.
        auto lineWith = [&](const QString &t) {
            for (const QString &l : lines)
                if (l.contains(t))
                    return l;
            return QString();
        };
        QVERIFY(!lineWith(QStringLiteral("First line")).isEmpty());
        QVERIFY(!lineWith(QStringLiteral("Second line")).isEmpty());
        // The embedded newline must produce two separate lines, not one joined line.
        QVERIFY(!lineWith(QStringLiteral("First line")).contains(QLatin1String("Second")));
        // Right aligned: it starts well to the right of the left-aligned lines.
        QVERIFY2(lineWith(QStringLiteral("Right aligned")).indexOf(QLatin1String("Right")) > 10,
                 qPrintable(lines.join('\n')));
        // The cut line ends with an ellipsis and holds no more than fits.
        const QString cut = lineWith(QStringLiteral("A name"));
        QVERIFY2(cut.contains(QChar(0x2026)), qPrintable(cut));
        // The tail words must be dropped; an ellipsis appended to the full text would still fail
        // here.
        QVERIFY2(!cut.contains(QLatin1String("narrow cell")), qPrintable(cut));
    }

    // One subset per face drawn, embedded, with a Unicode map; far smaller than the font file.
    void fontEmbeddedAsSubset()
    {
        const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
        // Only this test needs pdffonts, so only this test is skipped without it.
        if (pdffonts.isEmpty())
            QSKIP("pdffonts is not installed");
        FontSpec bold;
        bold.bold = true;
        const QString pdf = dir_.filePath(QStringLiteral("fonts.pdf"));
        // Regular text appears on both pages and bold only on the first. Two faces drawn therefore
        // means exactly two font rows, with the regular subset shared across pages.
        writePdf(document({{text(QStringLiteral("Regular text ÑÉ"), QRectF(40, 40, 400, 14)),
                            text(QStringLiteral("Bold text"), QRectF(40, 60, 400, 14), bold)},
                           {text(QStringLiteral("Second page, regular"), QRectF(40, 40, 400, 14))}}),
                 pdf);
        // mid(2) drops the header line and the dashed rule that pdffonts prints before its rows.
        const QStringList rows = run(pdffonts, {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(rows.size(), 2);
        for (const QString &row : rows) {
            // simplified() collapses runs of spaces, so each column becomes one field when split
            // on single spaces.
            const QStringList f = row.simplified().split(QLatin1Char(' '));
            // name type encoding emb sub uni object ID
            QVERIFY2(f.size() >= 8, qPrintable(row));
            // A subset font's name carries a tag joined to the base name by '+'.
            QVERIFY2(f[0].contains(QLatin1String("+DejaVuSans")), qPrintable(row));
            // The type and encoding columns may span several words, so the test counts from the
            // end. The last five fields are emb, sub, uni, object and ID. With nine fields, mid(4,
            // 3) picks emb, sub and uni.
            QCOMPARE(f.mid(f.size() - 5, 3), (QStringList{"yes", "yes", "yes"}));
        }
        // The limit is 61440 bytes. The failure message prints the actual size.
        QVERIFY2(QFileInfo(pdf).size() < 60 * 1024, qPrintable(QString::number(QFileInfo(pdf).size())));
    }

    void pagesInOrder()
    {
        QList<QList<PageItem>> pages;
        for (int p = 1; p <= 40; ++p)
            pages.append({text(QStringLiteral("Page %1 of 40").arg(p), QRectF(40, 800, 200, 12))});
        const QString pdf = dir_.filePath(QStringLiteral("pages.pdf"));
        writePdf(document(pages), pdf);
        // Page breaks in the extracted text are form feeds. value() returns an empty string past
        // the end, so a missing page fails its check instead of indexing out of range.
        const QStringList read = pdfText(pdf).split(QLatin1Char('\f'));
        for (int p = 1; p <= 40; ++p)
            QVERIFY2(read.value(p - 1).contains(QStringLiteral("Page %1 of 40").arg(p)), qPrintable(read.value(p - 1)));
        // An empty answer (pdfinfo missing or failing) skips the metadata checks.
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        if (!info.isEmpty()) {
            // The trailing \n makes the count exact. "Pages: 400" would not match, because a 0
            // follows the 40.
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+40\\n"))), qPrintable(info));
            QVERIFY2(info.contains(QStringLiteral("Niños y Peñas")), qPrintable(info));
        }
    }

    // The earlier file stays until the new one is complete; no partial file is left behind.
    void replacesOnlyWhenComplete()
    {
        // A private folder, so the file listings below see only what this test creates.
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("census.pdf"));
        {
            // The scope closes the file, so its bytes are on disk before the unfinished write
            // begins.
            QFile earlier(pdf);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier report");
        }
        {
            // Built directly rather than through writePdf, so it can be dropped after one page.
            PdfFile unfinished(pdf, QSizeF(595.28, 841.89), QStringLiteral("Census"));
            unfinished.addPage({text(QStringLiteral("half done"), QRectF(40, 40, 200, 12))});
            // Destroyed without finish(), as when a later page throws.
        }
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("earlier report"));
        }
        // No temporary or partial file may remain beside the report.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"census.pdf"});

        // A complete write does replace the earlier content, and still leaves a single file.
        writePdf(document({{text(QStringLiteral("new census"), QRectF(40, 40, 200, 12))}}), pdf);
        QVERIFY(pdfText(pdf).contains(QLatin1String("new census")));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"census.pdf"});
    }

    // A link is written through to the file it names, and stays a link.
    void writesThroughALink()
    {
        QTemporaryDir folder;
        const QString real = folder.filePath(QStringLiteral("real.pdf"));
        const QString link = folder.filePath(QStringLiteral("latest.pdf"));
        // The temporary QFile closes at the end of the statement, leaving an empty target for the
        // link.
        QVERIFY(QFile(real).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(real, link));
        writePdf(document({{text(QStringLiteral("through the link"), QRectF(40, 40, 200, 12))}}), link);
        // Writing must not replace the link with a regular file.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(pdfText(real).contains(QLatin1String("through the link")));
    }

    void unwritablePlaceFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent-folder/x.pdf");
        // Creates a folder named like a PDF, so this row's path exists but cannot be written as a
        // file.
        QDir(dir_.path()).mkpath(QStringLiteral("folder.pdf"));
        QTest::newRow("a folder's name") << dir_.filePath(QStringLiteral("folder.pdf"));
    }

    void unwritablePlaceFails()
    {
        QFETCH(QString, path);
        // writePdf reports an unwritable target by throwing ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError,
                                 writePdf(document({{text(QStringLiteral("x"), QRectF(40, 40, 100, 12))}}), path));
        // Nothing is left beside it.
        const QFileInfo info(path);
        // For the missing-folder row the directory does not exist, the listing is empty and the
        // loop checks nothing.
        for (const QString &name : info.absoluteDir().entryList(QDir::Files))
            QVERIFY2(!name.endsWith(QLatin1String(".part")), qPrintable(name));
    }
};

// Generates main, which creates the application object and runs the private slots in declaration
// order.
QTEST_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
