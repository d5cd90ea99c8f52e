// Reports laid out and written a page at a time: the same pages as the whole document laid out
// at once, page totals, cancelling, empty and one-page reports, the chart element.

#include "reports/ReportEngine.h"
#include "reports/ReportOutput.h"
#include "reports/frmReportViewer.h"
#include "support/ReportFiles.h"

#include "db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace reports;

namespace {

// Answers every query with its one table.
class FixedProvider : public DataProvider {
public:
    // Both query and callProcedure hand back this table, whatever the SQL, procedure name or
    // parameters are, so every source of a report reads the same rows. A test fills it before
    // rendering.
    DataTable table;
    DataTable query(const QString &, const QVariantList &) override { return table; }
    DataTable callProcedure(const QString &, const QVariantList &) override { return table; }
};

// Visits of three services over several days: enough rows for many pages, group breaks inside
// pages and at page ends, a service that starts on a new page, and long texts that wrap.
DataTable manyVisits(int perDay)
{
    // The rows come in service order and then day order, so each Service value and each VisitDay
    // value forms one unbroken run. The row count is 12 × perDay + 114: perDay 2 gives 138 rows,
    // 40 gives 594 and 400 gives 4914.
    DataTable t;
    t.columns = {"Service", "VisitDay", "Patient", "AdmDate", "Amount", "Note"};
    // The three services get 7 and 14 more rows a day than the first, so the later services fill
    // more pages than the earlier ones.
    const char *services[] = {"GENERAL MEDICINE", "PEDIATRICS", "SURGERY"};
    // n counts rows across all services and days, so each patient name and each amount below
    // differs from the rows before it.
    int n = 0;
    for (int s = 0; s < 3; ++s) {
        for (int day = 1; day <= 4; ++day) {
            // A day has perDay + s × 7 + day rows. With perDay 2, service 0 has 3, 4, 5 and 6 rows
            // on days 1 to 4, and service 2 has 17, 18, 19 and 20.
            for (int i = 0; i < perDay + s * 7 + day; ++i, ++n) {
                // The hour runs 8 to 16 through i % 9 and the minute is (i × 7) % 60. For i = 10
                // that gives 09:10. VisitDay is this date as text, and AdmDate keeps the whole
                // date and time.
                const QDateTime when(QDate(2026, 3, day), QTime(8 + i % 9, (i * 7) % 60));
                // The Amount is text: 100 plus (n × 13) % 900, a point, then n % 100 as two
                // digits. n = 7 gives "191.07" and n = 70 gives "110.70". The note is long on the
                // first row of each day and then on every eleventh row, and it is empty on all
                // others.
                t.rows.append(QVariantList{QString::fromLatin1(services[s]), when.date().toString(QStringLiteral("MM/dd/yyyy")),
                                           QStringLiteral("PATIENT %1, NAME'S %2").arg(n).arg(QChar('A' + i % 26)), when,
                                           QStringLiteral("%1.%2").arg(100 + n * 13 % 900).arg(n % 100, 2, 10, QLatin1Char('0')),
                                           i % 11 == 0 ? QStringLiteral("the patient's long remark that runs past the width of its "
                                                                        "cell and has to be broken into several lines of the page, as a clerk writes it when the"
                                                                        " visit needs more words than one line holds")
                                                       : QString()});
            }
        }
    }
    return t;
}

// The page footer's {PageCount} needs the final page total. The two group levels, with newPage on
// Service, put group breaks both inside pages and at forced page starts. The tests below compare
// paged layout and whole layout over all of this.
const char *pagedReport = R"json({
  "format": "clinora-report 1",
  "title": "Visits by Service and Day",
  "parameters": [{"name": "Title", "type": "text", "default": "Visits"}],
  "sources": [{"name": "visits", "sql": "SELECT * FROM visits"}],
  "layout": {
    "source": "visits",
    "reportHeader": [
      {"text": "{HospName}", "align": "center", "size": 14, "bold": true},
      {"text": "{Title} of the patient's services", "align": "center", "space": 4}
    ],
    "pageFooter": [{"text": "Page {PageNumber} of {PageCount}", "align": "right"}],
    "columns": [
      {"title": "Patient", "field": "Patient", "width": 40},
      {"title": "Time", "field": "AdmDate", "format": "time", "width": 15},
      {"title": "Amount", "field": "Amount", "format": "money", "width": 20, "total": "sum"}
    ],
    "groups": [
      {"field": "Service", "header": {"text": "Service: {Service}", "bold": true, "size": 11}, "newPage": true,
       "totals": "Total {Service}: {count()} visits"},
      {"field": "VisitDay", "header": [{"text": "{AdmDate:dddd, MMMM d, yyyy}", "bold": true}],
       "footer": [{"text": "{Note}"}], "totals": "Day total ({count()})"}
    ],
    "grandTotal": "GRAND TOTAL {count()} visits",
    "reportFooter": [{"text": "Highest amount {max(Amount):money}, {RecordCount} visits"}]
  }
})json";

// A page's items as text: kind, place, font and text, one item a line.
QString dumpPage(const QList<PageItem> &items)
{
    // Every measure is printed with two decimals, so differences smaller than that do not show.
    // The size is followed straight by "b" when the font is bold. The text sits between bars, so
    // empty texts and trailing spaces stay visible, and a test can look for "|{" or "|Page 13 of
    // 13|".
    QString out;
    for (const PageItem &i : items)
        out += QStringLiteral("%1 %2 %3 %4 %5 %6%7 %8 |%9|\n")
                   .arg(int(i.kind))
                   .arg(i.rect.x(), 0, 'f', 2)
                   .arg(i.rect.y(), 0, 'f', 2)
                   .arg(i.rect.width(), 0, 'f', 2)
                   .arg(i.rect.height(), 0, 'f', 2)
                   .arg(i.font.size)
                   .arg(i.font.bold ? QStringLiteral("b") : QString())
                   .arg(int(i.align))
                   .arg(i.text);
    return out;
}

QString dumpDocument(const ReportDocument &doc)
{
    // Pages are numbered from 1, and the group marks (level, text, page) come after all the pages,
    // so the outline entries are compared along with the items.
    QString out;
    for (int p = 0; p < doc.pageCount(); ++p)
        out += QStringLiteral("== page %1\n").arg(p + 1) + dumpPage(doc.pages[p]);
    for (const GroupMark &g : doc.groups)
        out += QStringLiteral("group %1 %2 %3\n").arg(g.level).arg(g.text).arg(g.page);
    return out;
}

// CLINORA_TEST_DATA_DIR is a string literal that the compiler joins to the file name, giving one
// path.
QString goldenPath() { return QStringLiteral(CLINORA_TEST_DATA_DIR "/report_paging_pages.txt"); }

// The report's pages as the station now makes them: filled forward, laid out and kept a page at a time.
QString pagedDump(Report &report, DataProvider &provider)
{
    PagedReport paged;
    renderReport(report, provider, paged);
    return dumpDocument(paged.toDocument());
}

// Reads its rows slowly, so that a test can stop the report while it runs.
class SlowProvider : public FixedProvider {
public:
    // With 5, the provider sleeps before rows 0, 5, 10 and so on. manyVisits(120) has 1554 rows,
    // so that is 311 pauses and at least about 3.1 seconds of reading, long enough for the viewer
    // test's 1300 ms timer to fire mid-run.
    int pauseEvery = 5;    // rows between pauses of 10 ms
    // Rows are pushed to the sink one by one after beginSet has given the columns, rather than
    // being returned as one table.
    void queryForward(const QString &, const QVariantList &, db::RowSink &sink) override
    {
        sink.beginSet(table.columns);
        for (int i = 0; i < table.rows.size(); ++i) {
            if (i % pauseEvery == 0)
                QThread::msleep(10);
            sink.row(QVariantList(table.rows[i]));
        }
    }
};

// Stops the report at a chosen point: rows read, pages laid out, or pages written to the file
// (told with rows -1).
class StopAt : public ReportProgress {
public:
    enum Where { Rows, Pages, Writing } where = Rows;
    // True lets the report go on and false stops it. In Rows mode it stops at the first call with
    // 300 or more rows. In Pages mode it stops at 3 or more pages. In Writing mode only calls with
    // rows −1 and at least 2 pages stop it, so step(-1, 1) goes on, step(-1, 2) stops, and
    // step(500, 9) goes on.
    bool step(qint64 rows, int pages) override
    {
        switch (where) {
        case Rows: return rows < 300;
        case Pages: return pages < 3;
        case Writing: return !(rows < 0 && pages >= 2);
        }
        // This is reached by none of the three Where values. It only gives the function a return
        // on every path.
        return true;
    }
};

// The report has a single plain-text header line, no groups, a grand total and an emptyText. The
// tests check that the emptyText appears only when there are no rows.
const char *oneTableReport = R"json({
  "format": "clinora-report 1",
  "title": "Visits",
  "sources": [{"name": "visits", "sql": "SELECT * FROM visits"}],
  "layout": {
    "source": "visits",
    "reportHeader": ["VISITS"],
    "pageFooter": [{"text": "Page {PageNumber} of {PageCount}", "align": "right"}],
    "columns": [
      {"title": "Patient", "field": "Patient", "width": 40},
      {"title": "Amount", "field": "Amount", "format": "money", "width": 20, "total": "sum"}
    ],
    "grandTotal": "TOTAL",
    "emptyText": "No visits."
  }
})json";

// The chart sits in the report footer. It plots Result against ResultDate, with one series for
// each Exam value.
const char *chartReport = R"json({
  "format": "clinora-report 1",
  "title": "Results",
  "sources": [{"name": "results", "sql": "SELECT * FROM results"}],
  "layout": {
    "source": "results",
    "columns": [
      {"title": "Exam", "field": "Exam", "width": 30},
      {"title": "Date", "field": "ResultDate", "format": "datetime", "width": 20},
      {"title": "Result", "field": "Result", "width": 30}
    ],
    "reportFooter": [{"chart": {"x": "ResultDate", "y": "Result", "series": "Exam", "title": "Results over time"}}]
  }
})json";

using ResultRows = QList<QPair<QString, QString>>;

// Each row gets the next day of March 2026 at 08:00, starting on the 1st, so dates follow row
// order. Three rows end on 03/03/2026, which the "a line" case looks for. Lists longer than 31
// rows would run past the month.
DataTable results(const ResultRows &examAndResult)
{
    DataTable t;
    t.columns = {"Exam", "ResultDate", "Result"};
    int day = 1;
    for (const auto &[exam, result] : examAndResult)
        t.rows.append(QVariantList{exam, QDateTime(QDate(2026, 3, day++), QTime(8, 0)), result});
    return t;
}

} // namespace

class TestReportPaging : public QObject {
    Q_OBJECT

private slots:
    // The whole layout is compared with a stored file of pages. Setting CLINORA_WRITE_PAGING_PAGES
    // rewrites that file from this run first, so the first compare then holds by construction, and
    // the paged compare is what still tests anything.
    void wholeDocumentKeepsItsPages()
    {
        auto def = parseReport(pagedReport, QStringLiteral("paged.rpt"));
        Report report(def);
        // The hospital name fills {HospName} in the report header, so the stored pages depend on
        // it.
        report.setHospital(QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"));
        FixedProvider provider;
        provider.table = manyVisits(40);
        // fill reads all 594 rows before layoutReport lays out the whole document at once.
        const ReportDocument doc = layoutReport(*def, report.fill(provider));
        QVERIFY(doc.pageCount() > 5);
        const QString dump = dumpDocument(doc);
        if (qEnvironmentVariableIsSet("CLINORA_WRITE_PAGING_PAGES")) {
            QFile f(goldenPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(dump.toUtf8());
        }
        QFile f(goldenPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString golden = QString::fromUtf8(f.readAll());
        QCOMPARE(dump, golden);
        // Filled forward and laid out a page at a time: the same pages, item for item.
        Report again(def);
        again.setHospital(QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"));
        QCOMPARE(pagedDump(again, provider), golden);
    }

    void pageAtATimeGivesTheWholeDocumentsPages_data()
    {
        // perDay sets the number of rows. headerLine, when it is not empty, replaces the report's
        // second header line with text that needs rows from the whole report.
        QTest::addColumn<int>("perDay");
        QTest::addColumn<QString>("headerLine");
        QTest::newRow("two rows a day") << 2 << QString();
        QTest::newRow("many pages") << 60 << QString();
        QTest::newRow("more pages than are kept in memory") << 400 << QString();
        // Counted in the header: the rows are all read before the first line is printed.
        QTest::newRow("count in the header") << 25 << QStringLiteral("{count()} visits, {sum(Amount):money}");
        QTest::newRow("record count in the header") << 25 << QStringLiteral("{RecordCount} visits");
    }

    void pageAtATimeGivesTheWholeDocumentsPages()
    {
        QFETCH(int, perDay);
        QFETCH(QString, headerLine);
        // The replace matches the header's exact JSON string, quotes included. If that text ever
        // changes, the replace does nothing and the header cases silently test the plain header.
        QByteArray json(pagedReport);
        if (!headerLine.isEmpty())
            json.replace("\"{Title} of the patient's services\"", "\"" + headerLine.toUtf8() + "\"");
        auto def = parseReport(json, QStringLiteral("paged.rpt"));
        FixedProvider provider;
        provider.table = manyVisits(perDay);
        Report whole(def);
        const QString expected = dumpDocument(layoutReport(*def, whole.fill(provider)));
        if (!headerLine.isEmpty())
            QVERIFY2(!expected.contains(QStringLiteral("|{")), qPrintable(expected.left(400)));
        Report paged(def);
        QCOMPARE(pagedDump(paged, provider), expected);
    }

    void emptyAndOnePageReports_data()
    {
        // rows is the number of table rows, pages the page count expected, and texts the strings
        // that must appear somewhere on the pages.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no rows") << 0 << 1 << QStringList{"VISITS", "No visits.", "Page 1 of 1"};
        QTest::newRow("one row") << 1 << 1 << QStringList{"VISITS", "PATIENT 0", "TOTAL", "Page 1 of 1"};
        // 55 rows and their total fill the page; with one more the total goes to a second page.
        QTest::newRow("exactly one page") << 55 << 1 << QStringList{"PATIENT 54", "TOTAL", "Page 1 of 1"};
        QTest::newRow("one row more") << 56 << 2 << QStringList{"PATIENT 55", "TOTAL", "Page 1 of 2", "Page 2 of 2"};
    }

    void emptyAndOnePageReports()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QFETCH(QStringList, texts);
        auto def = parseReport(oneTableReport, QStringLiteral("visits.rpt"));
        FixedProvider provider;
        provider.table.columns = {"Patient", "Amount"};
        // Every row carries the same amount, "10.00", so only the number of rows changes the
        // layout.
        for (int i = 0; i < rows; ++i)
            provider.table.rows.append(QVariantList{QStringLiteral("PATIENT %1").arg(i), QStringLiteral("10.00")});
        Report report(def);
        PagedReport paged;
        renderReport(report, provider, paged);
        // pageCount is read straight from the PagedReport, before any PDF is written.
        QCOMPARE(paged.pageCount(), pages);
        QString all;
        for (int p = 0; p < paged.pageCount(); ++p)
            for (const PageItem &i : paged.page(p))
                all += i.text + QLatin1Char('\n');
        for (const QString &t : texts)
            QVERIFY2(all.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + all.right(300)));
        // "No visits." is allowed only when there are no rows: its presence alongside rows would
        // make this false.
        QVERIFY(!all.contains(QStringLiteral("No visits.")) || rows == 0);
        // The same as the whole document, and the PDF reads the same page count back.
        Report whole(def);
        // A separate Report, filled whole, gives the reference layout. The paged run must match it
        // in both items and group marks.
        QCOMPARE(dumpDocument(paged.toDocument()), dumpDocument(layoutReport(*def, whole.fill(provider))));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("visits.pdf"));
        writePdf(paged, pdf);
        // arg fills both %1 with the same number. With 2 pages it looks for "Page 2 of 2", which
        // can only come from the last page.
        QVERIFY(testsupport::pdfText(pdf).contains(QStringLiteral("Page %1 of %1").arg(pages)));
    }

    void cancelledReportLeavesNoFile_data()
    {
        // where is a StopAt::Where value, stored as int for the test data. fileThere says whether
        // a file with known contents is already at the target path.
        QTest::addColumn<int>("where");
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("reading rows, new file") << int(StopAt::Rows) << false;
        QTest::newRow("laying out, new file") << int(StopAt::Pages) << false;
        QTest::newRow("writing the file, new file") << int(StopAt::Writing) << false;
        QTest::newRow("reading rows, earlier file kept") << int(StopAt::Rows) << true;
        QTest::newRow("writing the file, earlier file kept") << int(StopAt::Writing) << true;
    }

    void cancelledReportLeavesNoFile()
    {
        QFETCH(int, where);
        QFETCH(bool, fileThere);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("visits.pdf"));
        // The earlier file holds fixed bytes, so the test can tell afterwards whether the
        // cancelled run touched it.
        if (fileThere) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier report");
        }
        auto def = parseReport(pagedReport, QStringLiteral("paged.rpt"));
        FixedProvider provider;
        provider.table = manyVisits(40);
        Report report(def);
        StopAt stop;
        stop.where = StopAt::Where(where);
        // Beyond throwing ReportCancelled, the run must leave behind no other file in the
        // directory, hidden ones included. It must also leave the earlier file's contents
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(ReportCancelled, writeReportPdf(report, provider, pdf, &stop));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), fileThere ? QStringList{"visits.pdf"} : QStringList());
        if (fileThere) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("earlier report"));
        }
        // Not stopped, the same report is written.
        Report again(def);
        // With no progress object the run goes to its end. The 594 rows of manyVisits(40) come to
        // 13 pages.
        writeReportPdf(again, provider, pdf);
        QVERIFY(testsupport::pdfText(pdf).contains(QStringLiteral("Page 13 of 13")));
    }

    void viewerCancelsAndStaysUsable()
    {
        auto def = parseReport(pagedReport, QStringLiteral("paged.rpt"));
        SlowProvider slow;
        slow.table = manyVisits(120);
        frmReportViewer viewer;
        viewer.show();
        bool progressShown = false;
        int pagesWhenCancelled = -1;
        // The lambda has to run before runReport returns, or progressShown stays false. So the
        // test counts on runReport handling events while it works. Clicking cmdCancel there stops
        // the run partway through the slow provider's reading.
        QTimer::singleShot(1300, &viewer, [&] {
            auto *frame = viewer.findChild<QWidget *>(QStringLiteral("fraProgress"));
            progressShown = frame && frame->isVisible();
            pagesWhenCancelled = viewer.pageCount();
            viewer.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        // runReport returns false for a run that was cancelled.
        QVERIFY(!viewer.runReport(std::make_shared<Report>(def), slow));
        QVERIFY(progressShown);
        QVERIFY(viewer.wasCancelled());
        QVERIFY(!viewer.isRunning());
        // After a cancel, printing stays disabled and the progress frame is hidden again.
        QVERIFY(!viewer.findChild<QPushButton *>(QStringLiteral("cmdPrint"))->isEnabled());
        QVERIFY(!viewer.findChild<QWidget *>(QStringLiteral("fraProgress"))->isVisible());
        // The pages laid out before the cancel can still be looked through.
        QVERIFY(pagesWhenCancelled >= 1);
        // The last page laid out before the cancel is shown. Its label marks the report as
        // cancelled, and its image is still drawn.
        viewer.showPage(viewer.pageCount() - 1);
        QVERIFY(viewer.findChild<QLabel *>(QStringLiteral("lblPage"))->text().contains(QStringLiteral("cancelled")));
        QVERIFY(!viewer.findChild<QLabel *>(QStringLiteral("imgPage"))->pixmap().isNull());

        // The same viewer runs a report to its end afterwards.
        FixedProvider fast;
        fast.table = manyVisits(40);
        // With the same viewer and a fast provider, the full 13 pages come out: Print is enabled,
        // the first page is shown, and the document's footer reads its final total.
        QVERIFY(viewer.runReport(std::make_shared<Report>(def), fast));
        QVERIFY(!viewer.wasCancelled());
        QCOMPARE(viewer.pageCount(), 13);
        QVERIFY(viewer.findChild<QPushButton *>(QStringLiteral("cmdPrint"))->isEnabled());
        QCOMPARE(viewer.findChild<QLabel *>(QStringLiteral("lblPage"))->text(), QStringLiteral("Page 1 of 13"));
        QCOMPARE(viewer.document().pageCount(), 13);
        QVERIFY(dumpDocument(viewer.document()).contains(QStringLiteral("|Page 13 of 13|")));
    }

    void chart_data()
    {
        QTest::addColumn<ResultRows>("rows");
        // segments counts lines of thickness 1.0, points counts boxes 3 wide, and texts are
        // strings that must appear both on the page and in the PDF.
        QTest::addColumn<int>("segments");   // lines joining two points
        QTest::addColumn<int>("points");
        QTest::addColumn<QStringList>("texts");
        using Rows = ResultRows;
        // With no rows the chart still draws its title and frame, together with "No values to
        // chart.".
        QTest::newRow("no points") << Rows{} << 0 << 0 << QStringList{"Results over time", "No values to chart."};
        QTest::newRow("no numeric value") << Rows{{"URINALYSIS", "the patient's sample was clear"}} << 0 << 0
                                          << QStringList{"No values to chart.", "the patient's sample was clear"};
        QTest::newRow("one point") << Rows{{"FBS", "5.4"}} << 0 << 1 << QStringList{"03/01/2026", "FBS"};
        // Three points in one series join into two segments.
        QTest::newRow("a line") << Rows{{"FBS", "5.4"}, {"FBS", "6.1"}, {"FBS", "5.9"}} << 2 << 3 << QStringList{"03/03/2026"};
        // "hemolyzed" is not a number, so it breaks the line. 5.4 and 6.1 make one segment and 5.9
        // and 6.0 another, which gives 4 points and 2 segments, and the text value is still
        // printed.
        QTest::newRow("a gap") << Rows{{"FBS", "5.4"}, {"FBS", "6.1"}, {"FBS", "hemolyzed"}, {"FBS", "5.9"}, {"FBS", "6.0"}}
                               << 2 << 4 << QStringList{"hemolyzed"};
        // Each exam is its own series, with two points and one segment each, so the chart has 4
        // points and 2 segments in all.
        QTest::newRow("two series") << Rows{{"FBS", "5.4"}, {"HBA1C", "6.1"}, {"FBS", "5.9"}, {"HBA1C", "6.5"}} << 2 << 4
                                    << QStringList{"FBS", "HBA1C"};
    }

    void chart()
    {
        QFETCH(ResultRows, rows);
        QFETCH(int, segments);
        QFETCH(int, points);
        QFETCH(QStringList, texts);
        auto def = parseReport(chartReport, QStringLiteral("results.rpt"));
        FixedProvider provider;
        provider.table = results(rows);
        Report report(def);
        PagedReport paged;
        renderReport(report, provider, paged);
        QCOMPARE(paged.pageCount(), 1);
        // Items are sorted by shape. A line of thickness 1.0 counts as a segment, a box 3 wide as
        // a point mark, and a box wider than 100 as the chart frame. If the chart's sizes change,
        // these tests change with them.
        int lines = 0, marks = 0;
        QString all;
        QRectF frame;
        for (const PageItem &i : paged.page(0)) {
            if (i.kind == PageItem::Line && i.thickness == 1.0)
                ++lines;
            if (i.kind == PageItem::Box && i.rect.width() == 3)
                ++marks;
            if (i.kind == PageItem::Box && i.rect.width() > 100)
                frame = i.rect;
            all += i.text + QLatin1Char('\n');
        }
        QCOMPARE(lines, segments);
        QCOMPARE(marks, points);
        // The frame must be there even when nothing is plotted.
        QVERIFY(frame.isValid());
        for (const PageItem &i : paged.page(0))
            if (i.kind == PageItem::Box && i.rect.width() == 3)
                QVERIFY(frame.adjusted(-2, -2, 2, 2).contains(i.rect.center()));
        for (const QString &t : texts)
            QVERIFY2(all.contains(t), qPrintable(t));
        // The PDF draws it too: its texts read back, its lines are vector strokes.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("results.pdf"));
        writePdf(paged, pdf);
        const QString text = testsupport::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Results over time")));
        for (const QString &t : texts)
            QVERIFY2(text.contains(t), qPrintable(t));
    }

    void laboratoryResultsPrintTheirGraph()
    {
        // This loads a report file kept with the tests instead of an inline definition, so its own
        // layout decides where the graph goes.
        auto def = loadReportFile(testsupport::reportFiles() + QStringLiteral("/LaboratoryResult_InTabularFormat_Graph.rpt"));
        FixedProvider provider;
        provider.table.columns = {"SectionName", "LabExamID", "ExamName", "ResultDate", "Result", "NormalValue", "RequestNum", "Reference"};
        auto add = [&](const char *section, const char *exam, int day, const char *result, const char *normal) {
            provider.table.rows.append(QVariantList{QString::fromLatin1(section), QStringLiteral("X"), QString::fromLatin1(exam),
                                                    QDateTime(QDate(2026, 3, day), QTime(7, 30)), QString::fromLatin1(result),
                                                    QString::fromLatin1(normal), QStringLiteral("R1"), QStringLiteral("CS1")});
        };
        add("BLOOD CHEMISTRY", "FBS", 1, "5.4", "4.1-5.9");
        add("BLOOD CHEMISTRY", "FBS", 2, "6.3", "4.1-5.9");
        add("BLOOD CHEMISTRY", "FBS", 3, "5.8", "4.1-5.9");
        add("CLINICAL MICROSCOPY", "URINE COLOR", 1, "patient's: clear", "");
        Report report(def);
        // This sets the report's one parameter value.
        report.setParameters({QStringLiteral("00000123")});
        PagedReport paged;
        renderReport(report, provider, paged);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lab.pdf"));
        writePdf(paged, pdf);
        const QString text = testsupport::pdfText(pdf);
        // The table and, under the numeric exam's rows, its graph; none for a text result.
        QVERIFY2(text.contains(QStringLiteral("FBS (normal 4.1-5.9)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("patient's: clear")));
        QVERIFY(!text.contains(QStringLiteral("URINE COLOR (normal")));
        QVERIFY(!text.contains(QStringLiteral("No values to chart.")));
        int marks = 0;
        for (int p = 0; p < paged.pageCount(); ++p)
            for (const PageItem &i : paged.page(p))
                marks += i.kind == PageItem::Box && i.rect.width() == 3;
        // There are three FBS results, so there are three point marks across all pages.
        QCOMPARE(marks, 3);
    }

    void chartNeedsItsFields()
    {
        QByteArray json(chartReport);
        // The y field is renamed to a column the table lacks, so the failure comes at render time
        // and not at parse time.
        json.replace("\"y\": \"Result\"", "\"y\": \"Value\"");
        auto def = parseReport(json, QStringLiteral("results.rpt"));
        FixedProvider provider;
        provider.table = results({{"FBS", "5.4"}});
        Report report(def);
        PagedReport paged;
        try {
            renderReport(report, provider, paged);
            QFAIL("a chart of a missing field was drawn");
        } catch (const ReportError &e) {
            // The error message must name the missing field in quotes.
            QVERIFY2(e.message().contains(QStringLiteral("\"Value\"")), qPrintable(e.message()));
        }
        // A misspelled key, "titel", is rejected by parseReport itself.
        QVERIFY_THROWS_EXCEPTION(ReportError, parseReport(QByteArray(chartReport).replace("\"title\": \"Results", "\"titel\": \"Results"),
                                                          QStringLiteral("results.rpt")));
    }
};

// QTEST_MAIN supplies main(). When the test is built with Qt Widgets, it also creates the
// QApplication the viewer test needs.
QTEST_MAIN(TestReportPaging)
#include "tst_report_paging.moc"
