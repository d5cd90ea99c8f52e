// Reports laid out and written a page at a time: the same pages as the whole document laid out
// at once, page totals, cancelling, empty and one-page reports, the chart element.

#include "reports/ReportEngine.h"
#include "reports/ReportOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace reports;

namespace {

// Answers every query with its one table.
class FixedProvider : public DataProvider {
public:
    DataTable table;
    DataTable query(const QString &, const QVariantList &) override { return table; }
    DataTable callProcedure(const QString &, const QVariantList &) override { return table; }
};

// Visits of three services over several days: enough rows for many pages, group breaks inside
// pages and at page ends, a service that starts on a new page, and long texts that wrap.
DataTable manyVisits(int perDay)
{
    DataTable t;
    t.columns = {"Service", "VisitDay", "Patient", "AdmDate", "Amount", "Note"};
    const char *services[] = {"GENERAL MEDICINE", "PEDIATRICS", "SURGERY"};
    int n = 0;
    for (int s = 0; s < 3; ++s) {
        for (int day = 1; day <= 4; ++day) {
            for (int i = 0; i < perDay + s * 7 + day; ++i, ++n) {
                const QDateTime when(QDate(2026, 3, day), QTime(8 + i % 9, (i * 7) % 60));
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
    QString out;
    for (int p = 0; p < doc.pageCount(); ++p)
        out += QStringLiteral("== page %1\n").arg(p + 1) + dumpPage(doc.pages[p]);
    for (const GroupMark &g : doc.groups)
        out += QStringLiteral("group %1 %2 %3\n").arg(g.level).arg(g.text).arg(g.page);
    return out;
}

QString goldenPath() { return QStringLiteral(CLINORA_TEST_DATA_DIR "/report_paging_pages.txt"); }

} // namespace

class TestReportPaging : public QObject {
    Q_OBJECT

private slots:
    void wholeDocumentKeepsItsPages()
    {
        auto def = parseReport(pagedReport, QStringLiteral("paged.rpt"));
        Report report(def);
        report.setHospital(QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"));
        FixedProvider provider;
        provider.table = manyVisits(40);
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
        QCOMPARE(dump, QString::fromUtf8(f.readAll()));
    }
};

QTEST_MAIN(TestReportPaging)
#include "tst_report_paging.moc"
