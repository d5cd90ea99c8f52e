// The report engine on its own: the file format and its checks, the parameter list, filling,
// groups and totals, pages, and the PDF and spreadsheet outputs. Data come from a small table in
// memory, so every number below can be checked by hand.

#include "reports/ReportEngine.h"
#include "reports/ReportOutput.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "support/ReportFiles.h"

#include <QtTest>

using namespace reports;

using testsupport::pdfText;

namespace {

// Answers every query with the table registered for a word the SQL contains; records the calls.
class TableProvider : public DataProvider {
public:
    // Keys are matched as substrings of the SQL text, so each key should be a word that only one
    // source's SQL contains. QHash order is unspecified, so if two keys match, which table is
    // returned is not fixed.
    QHash<QString, DataTable> tables;   // by a word of the SQL text or the procedure name
    // Each SQL text or procedure name, in call order; params holds the argument list of the same
    // call at the same index.
    QStringList calls;
    QList<QVariantList> params;
    // When non-empty, every query throws this text before any table is looked up; callProcedure
    // ignores it.
    QString failWith;

    // The call is recorded before any throw, so calls and params show failed queries too. A query
    // no key matches throws, as a missing table would.
    DataTable query(const QString &sql, const QVariantList &p) override
    {
        calls.append(sql);
        params.append(p);
        if (!failWith.isEmpty())
            throw ReportError(failWith);
        for (auto it = tables.begin(); it != tables.end(); ++it)
            if (sql.contains(it.key()))
                return it.value();
        throw ReportError(QStringLiteral("Invalid object name"));
    }
    // Unlike query, an unregistered procedure name returns an empty DataTable instead of throwing,
    // and failWith is not consulted.
    DataTable callProcedure(const QString &name, const QVariantList &args) override
    {
        calls.append(name);
        params.append(args);
        return tables.value(name);
    }
};

// Visits of two services over two days: the totals are easy to add up.
DataTable visitTable()
{
    // The two MEDICINE rows come first and next to each other, so grouping on Service sees two
    // groups in row order. Amounts are text with four decimals, so the engine has to parse money
    // from strings. The expected sums are 150 + 1200.50 = 1350.50 for MEDICINE, 99.99 for
    // PEDIATRICS, and 1450.49 overall.
    DataTable t;
    t.columns = {"Service", "Patient", "AdmDate", "Amount"};
    auto add = [&](const char *service, const char *patient, QDateTime when, const char *amount) {
        t.rows.append(QVariantList{QString::fromLatin1(service), QString::fromLatin1(patient), when, QString::fromLatin1(amount)});
    };
    add("MEDICINE", "DELA CRUZ, JUAN", QDateTime(QDate(2026, 3, 2), QTime(9, 5)), "150.0000");
    add("MEDICINE", "SANTOS, MARIA", QDateTime(QDate(2026, 3, 2), QTime(10, 30)), "1200.5000");
    add("PEDIATRICS", "REYES, ANA", QDateTime(QDate(2026, 3, 3), QTime(14, 0)), "99.9900");
    return t;
}

// Two of the four parameters have no default. The SQL has four "?" for four args, and the last arg
// is a literal value rather than a parameter name. {HospName} and {HospAddress} come from
// setHospital, and text after a colon in a placeholder is a date pattern. Several malformedFile
// rows edit this text by exact string replacement, so its spelling and spacing matter to those
// tests.
const char *visitReport = R"json({
  "format": "clinora-report 1",
  "title": "Visits by Service",
  "parameters": [
    {"name": "FromDate", "type": "date"},
    {"name": "ToDate", "type": "date"},
    {"name": "Mode", "type": "text", "default": "1"},
    {"name": "Limit", "type": "number", "default": 10}
  ],
  "sources": [
    {"name": "visits", "sql": "SELECT * FROM visits WHERE AdmDate >= ? AND AdmDate < dateadd(day, 1, ?) AND ? = ?",
     "args": ["FromDate", "ToDate", "Mode", {"value": "1"}]}
  ],
  "layout": {
    "source": "visits",
    "reportHeader": [
      {"text": "{HospName}", "align": "center", "size": 14, "bold": true},
      {"text": "{HospAddress}", "align": "center"},
      {"text": "Visits from {FromDate} to {ToDate:MMMM d, yyyy}", "align": "center"}
    ],
    "columns": [
      {"title": "Patient", "field": "Patient", "width": 40},
      {"title": "Date", "field": "AdmDate", "format": "date", "width": 20},
      {"title": "Amount", "field": "Amount", "format": "money", "width": 20, "total": "sum"}
    ],
    "groups": [
      {"field": "Service", "header": {"text": "Service: {Service}", "bold": true}, "totals": "Total {Service} ({count()})"}
    ],
    "grandTotal": "GRAND TOTAL"
  }
})json";

// Cell texts in order, so a whole block can be compared with one QStringList.
QStringList blockTexts(const StreamBlock &b)
{
    QStringList out;
    for (const auto &c : b.cells)
        out.append(c.text);
    return out;
}

// Keeps the order of f.blocks, so index 0 is the first block of that kind in the filled report.
QList<StreamBlock> blocksOf(const FilledReport &f, StreamBlock::Kind kind)
{
    QList<StreamBlock> out;
    for (const auto &b : f.blocks)
        if (b.kind == kind)
            out.append(b);
    return out;
}


// The cells of the first sheet of an .xlsx file as "A1" -> text, shared strings resolved.
QHash<QString, QString> xlsxCells(const QString &path)
{
    // unzip -p prints one archive member to standard output, waiting at most 30 seconds. If the
    // tool or the member is missing the output is empty, so the callers skip when unzip is not
    // installed.
    auto unzip = [&](const QString &member) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    QStringList shared;
    const QString sst = unzip(QStringLiteral("xl/sharedStrings.xml"));
    // The n-th <si> entry is shared string n. The match is non-greedy so neighbouring entries do
    // not merge. Inner tags such as formatting runs are stripped, and only &amp; is unescaped.
    static const QRegularExpression si(QStringLiteral("<si>(.*?)</si>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto it = si.globalMatch(sst); it.hasNext();) {
        QString s = it.next().captured(1);
        s.remove(tag);
        s.replace(QLatin1String("&amp;"), QLatin1String("&"));
        shared.append(s);
    }
    QHash<QString, QString> cells;
    const QString sheet = unzip(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Captures the cell reference, the attributes and the content. A self-closing <c .../> cell
    // has no closing tag and is not matched, so empty cells are absent from the map.
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(.*?)</c>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression value(QStringLiteral("<v>(.*?)</v>"));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        const QString v = value.match(m.captured(3)).captured(1);
        // t="s" marks the value as an index into the shared strings; an index out of range yields
        // an empty string. Other cells keep the raw <v> text, which is how numbers and date
        // serials read back.
        cells.insert(m.captured(1), m.captured(2).contains(QLatin1String("t=\"s\"")) ? shared.value(v.toInt()) : v);
    }
    return cells;
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    // ---- the parameter list ----

    void parameterList_data()
    {
        // Expected values are in stored form: dates as QDateTime at midnight, the number as
        // qlonglong (10LL) and text as QString. Positions without a default stay an invalid
        // QVariant when not given. Both MM/dd/yyyy and yyyy-MM-dd text are accepted, as is a
        // single-digit month, and values past the fourth are dropped.
        QTest::addColumn<QVariantList>("given");
        QTest::addColumn<QVariantList>("expected");
        const QVariant d1 = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
        const QVariant d2 = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
        QTest::newRow("empty list fills nothing") << QVariantList{} << QVariantList{QVariant(), QVariant(), "1", 10LL};
        QTest::newRow("shorter list keeps the defaults")
            << QVariantList{"03/01/2026", "03/31/2026"} << QVariantList{d1, d2, "1", 10LL};
        QTest::newRow("exact list") << QVariantList{"03/01/2026", "2026-03-31", "3", "25"} << QVariantList{d1, d2, "3", 25LL};
        QTest::newRow("longer list is cut")
            << QVariantList{"3/1/2026", "03/31/2026", "2", "7", "extra", "more"} << QVariantList{d1, d2, "2", 7LL};
        QTest::newRow("empty text gives no date") << QVariantList{"", "03/31/2026"} << QVariantList{QVariant(), d2, "1", 10LL};
    }

    // Compares element by element so a failure names the first differing position together with
    // both values.
    void parameterList()
    {
        QFETCH(QVariantList, given);
        QFETCH(QVariantList, expected);
        // The name given to parseReport is the one error messages quote; it does not need to exist
        // on disk.
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        r.setParameters(given);
        const QVariantList got = r.parameterValues();
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(got[i] == expected[i], qPrintable(QStringLiteral("parameter %1: %2 instead of %3")
                                                           .arg(i).arg(got[i].toString(), expected[i].toString())));
    }

    void wrongTypeNamesReportAndParameterAndKeepsValues_data()
    {
        // In each row only the last value is of the wrong type; the ones before it are valid,
        // including an impossible day of February.
        QTest::addColumn<QVariantList>("given");
        QTest::addColumn<QString>("parameter");
        QTest::newRow("not a date") << QVariantList{"yesterday"} << "FromDate";
        QTest::newRow("no 31st of February") << QVariantList{"03/01/2026", "02/31/2026"} << "ToDate";
        QTest::newRow("not a number") << QVariantList{"03/01/2026", "03/02/2026", "1", "ten"} << "Limit";
    }

    // The first call gives the Report known values. After the failing call, the values must equal
    // them: none of the valid values earlier in the bad list may be applied. So a rejected list is
    // all-or-nothing.
    void wrongTypeNamesReportAndParameterAndKeepsValues()
    {
        QFETCH(QVariantList, given);
        QFETCH(QString, parameter);
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        r.setParameters({"01/15/2026"});
        const QVariantList before = r.parameterValues();
        try {
            r.setParameters(given);
            QFAIL("a value of the wrong type was accepted");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QLatin1String("Visits.rpt")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(parameter), qPrintable(e.message()));
        }
        QCOMPARE(r.parameterValues(), before);
    }

    // Lookup by name ignores case ("mode" sets Mode). An unknown name returns false rather than
    // throwing.
    void parameterByName()
    {
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        QVERIFY(r.setParameter(QStringLiteral("mode"), QStringLiteral("2")));
        QVERIFY(!r.setParameter(QStringLiteral("NoSuchField"), QStringLiteral("x")));
        QCOMPARE(r.parameter(QStringLiteral("Mode")).toString(), QStringLiteral("2"));
    }

    // ---- malformed files ----

    void malformedFile_data()
    {
        // Each row breaks visitReport with a single replace, so exactly one rule fails; cause is a
        // fragment the message must contain. For example, adding "AND 1 = ?" raises the
        // placeholders to 5 while "args" still lists 4. Renaming Mode to FromDate declares
        // FromDate twice, and "ten" as the default of a number parameter does not fit its type.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("cause");
        const QString ok = QString::fromLatin1(visitReport);
        QTest::newRow("broken JSON names the line") << QStringLiteral("{\n \"format\": \"clinora-report 1\",\n \"title\": }") << "at line 3";
        QTest::newRow("not an object") << QStringLiteral("[1, 2]") << "not a JSON object";
        QTest::newRow("wrong format tag") << QString(ok).replace("clinora-report 1", "other 2") << "\"format\"";
        QTest::newRow("unknown key") << QString(ok).replace("\"title\"", "\"titel\"") << "unknown key \"titel\"";
        QTest::newRow("no layout") << QStringLiteral(R"({"format": "clinora-report 1", "title": "x"})") << "\"layout\" is missing";
        QTest::newRow("layout names an unknown source")
            << QString(ok).replace("\"source\": \"visits\"", "\"source\": \"visitz\"") << "source \"visitz\"";
        QTest::newRow("placeholders and arguments differ")
            << QString(ok).replace("AND ? = ?", "AND ? = ? AND 1 = ?") << "has 5 \"?\" but 4 arguments";
        QTest::newRow("argument names nothing")
            << QString(ok).replace("\"args\": [\"FromDate\"", "\"args\": [\"FromDat\"") << "\"FromDat\" is neither";
        QTest::newRow("unknown parameter type")
            << QString(ok).replace("\"type\": \"number\"", "\"type\": \"money\"") << "type \"money\"";
        QTest::newRow("parameter twice")
            << QString(ok).replace("{\"name\": \"Mode\"", "{\"name\": \"FromDate\"") << "declared twice";
        QTest::newRow("default of the wrong type")
            << QString(ok).replace("\"default\": 10", "\"default\": \"ten\"") << "default does not fit";
        QTest::newRow("unknown column format")
            << QString(ok).replace("\"format\": \"money\"", "\"format\": \"currency\"") << "unknown format \"currency\"";
        QTest::newRow("procedure name with a statement in it")
            << QString(ok).replace("\"sql\": \"SELECT * FROM visits WHERE AdmDate >= ? AND AdmDate < dateadd(day, 1, ?) AND ? = ?\"",
                                   "\"procedure\": \"x..y; DROP TABLE t\"")
            << "not a procedure name";
        QTest::newRow("column without field or text")
            << QString(ok).replace("{\"title\": \"Patient\", \"field\": \"Patient\", \"width\": 40}", "{\"title\": \"Patient\"}")
            << "either \"field\" or \"text\"";
    }

    // Every parse error must name the file in quotes as well as its cause.
    void malformedFile()
    {
        QFETCH(QString, json);
        QFETCH(QString, cause);
        try {
            parseReport(json.toUtf8(), QStringLiteral("Broken.rpt"));
            QFAIL("a malformed file was accepted");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QLatin1String("\"Broken.rpt\"")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
        }
    }

    // The folder exists but the file does not. The message quotes the bare file name, since the
    // quote sits directly before Nowhere and not before the folder path.
    void missingFileNamesItself()
    {
        QTemporaryDir dir;
        try {
            loadReportFile(dir.filePath(QStringLiteral("Nowhere.rpt")));
            QFAIL("a missing file loaded");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QLatin1String("\"Nowhere.rpt\" was not found")), qPrintable(e.message()));
        }
    }

    // ---- filling ----

    void bindsParametersInOrderNeverIntoTheText()
    {
        // Mode gets a value containing a quote. The SQL sent must not contain it, and the
        // arguments follow the "args" order: both dates as midnight QDateTime, then the text, then
        // the literal "1". Limit is in no args list, so it is not passed.
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        r.setParameters({"03/01/2026", "03/31/2026", "O'Brien"});
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        r.fill(p);
        // One source means exactly one query.
        QCOMPARE(p.calls.size(), 1);
        QVERIFY(!p.calls.first().contains(QLatin1String("O'Brien")));
        QCOMPARE(p.params.first(), (QVariantList{QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                 QDateTime(QDate(2026, 3, 31), QTime(0, 0)), "O'Brien", "1"}));
    }

    // The first three Line blocks are the report header. {FromDate} without a pattern uses the
    // default MM/dd/yyyy form, while {ToDate:...} uses its pattern. After those come the group
    // headers, whose groupText holds the bare group value.
    void groupsAndTotals()
    {
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        r.setHospital(QStringLiteral("ST. LUKE GENERAL"), QStringLiteral("12 Rizal Ave."));
        r.setParameters({"03/01/2026", "03/31/2026"});
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        const FilledReport f = r.fill(p);

        const QList<StreamBlock> lines = blocksOf(f, StreamBlock::Line);
        QCOMPARE(blockTexts(lines[0]), QStringList{"ST. LUKE GENERAL"});
        QCOMPARE(blockTexts(lines[1]), QStringList{"12 Rizal Ave."});
        QCOMPARE(blockTexts(lines[2]), QStringList{"Visits from 03/01/2026 to March 31, 2026"});
        QCOMPARE(blockTexts(lines[3]), QStringList{"Service: MEDICINE"});
        QCOMPARE(lines[3].groupText, QStringLiteral("MEDICINE"));
        QCOMPARE(blockTexts(lines[4]), QStringList{"Service: PEDIATRICS"});

        // Row 1 is the second visit. Its date-time prints as a date because the column format is
        // "date", and "1200.5000" prints as 1,200.50.
        const QList<StreamBlock> rows = blocksOf(f, StreamBlock::Row);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(blockTexts(rows[1]), (QStringList{"SANTOS, MARIA", "03/02/2026", "1,200.50"}));

        // Money adds up exactly: 150 + 1200.50 = 1,350.50; grand total 1,450.49.
        const QList<StreamBlock> totals = blocksOf(f, StreamBlock::Totals);
        // Each group gets one totals block, plus one grand total, in that order. The middle cell
        // is empty because the Date column has no total, and count() is the number of rows in the
        // group: 2, then 1.
        QCOMPARE(totals.size(), 3);
        QCOMPARE(blockTexts(totals[0]), (QStringList{"Total MEDICINE (2)", "", "1,350.50"}));
        QCOMPARE(blockTexts(totals[1]), (QStringList{"Total PEDIATRICS (1)", "", "99.99"}));
        QCOMPARE(blockTexts(totals[2]), (QStringList{"GRAND TOTAL", "", "1,450.49"}));
    }

    // No table is registered, because failWith makes the single query throw first. The fill error
    // must name the report and the source and keep the provider's text.
    void queryFailureNamesReportAndSource()
    {
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        TableProvider p;
        p.failWith = QStringLiteral("Invalid column name 'AdmDat'");
        try {
            r.fill(p);
            QFAIL("a failing query filled the report");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QLatin1String("\"Visits.rpt\"")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("source \"visits\"")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("AdmDat")), qPrintable(e.message()));
        }
    }

    void unknownFieldOrPlaceholderIsAnError_data()
    {
        // Each row misspells one name. parseReport runs outside the try, so these names must pass
        // parsing and fail only in fill, once the data's columns are known.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cause");
        QTest::newRow("column field") << "\"field\": \"Patient\"" << "\"field\": \"Patiant\"" << "column \"Patiant\"";
        QTest::newRow("group field") << "\"field\": \"Service\"" << "\"field\": \"Servise\"" << "group field \"Servise\"";
        QTest::newRow("placeholder") << "Service: {Service}" << "Service: {Servise}" << "{Servise} names no";
    }

    void unknownFieldOrPlaceholderIsAnError()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, cause);
        Report r(parseReport(QString::fromLatin1(visitReport).replace(from, to).toUtf8(), QStringLiteral("Visits.rpt")));
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        try {
            r.fill(p);
            QFAIL("the report filled");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
        }
    }

    void formatValue_data()
    {
        // Money adds thousands separators and two decimals, and rounds halves away from zero:
        // -0.005 becomes -0.01. A null value gives an empty string, and text that is not a number
        // is returned as given. Times use a 12-hour clock, so 12:00 prints as 12:00 PM and 00:30
        // as 12:30 AM. With no format, a midnight date-time prints only its date, while any other
        // time prints date and time.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("money text") << QVariant("1234567.5") << "money" << "1,234,567.50";
        QTest::newRow("money rounds half away") << QVariant("-0.005") << "money" << "-0.01";
        QTest::newRow("money of an integer") << QVariant(150) << "money" << "150.00";
        QTest::newRow("money of nothing") << QVariant() << "money" << "";
        QTest::newRow("integer") << QVariant(12345) << "integer" << "12,345";
        QTest::newRow("number with 3 decimals") << QVariant("2.5") << "number:3" << "2.500";
        QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 2, 9), QTime(15, 4))) << "date" << "02/09/2026";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 2, 9), QTime(15, 4))) << "datetime" << "02/09/2026 03:04 PM";
        QTest::newRow("date from text") << QVariant("2026-12-06 09:15:00.000") << "date" << "12/06/2026";
        QTest::newRow("date pattern") << QVariant(QDateTime(QDate(2024, 2, 29), QTime())) << "date:MMMM d, yyyy" << "February 29, 2024";
        QTest::newRow("midnight prints as a date") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(0, 0))) << "" << "01/05/2026";
        QTest::newRow("time at noon") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(12, 0))) << "time" << "12:00 PM";
        QTest::newRow("time after midnight") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(0, 30))) << "time" << "12:30 AM";
        QTest::newRow("time before midnight") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(23, 59))) << "time" << "11:59 PM";
        QTest::newRow("time from text") << QVariant("2026-12-06 09:15:00.000") << "time" << "09:15 AM";
        QTest::newRow("date-time without a format") << QVariant(QDateTime(QDate(2026, 1, 5), QTime(9, 7))) << "" << "01/05/2026 09:07 AM";
        QTest::newRow("a date without a format") << QVariant(QDate(2026, 11, 30)) << "" << "11/30/2026";
        QTest::newRow("text as it is") << QVariant("  A  ") << "" << "  A  ";
        QTest::newRow("money of text that is no number") << QVariant("N/A") << "money" << "N/A";
    }

    void formatValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        // Qualified with reports:: because the slot has the same name.
        QCOMPARE(reports::formatValue(value, format), text);
    }

    void subreportParameters()
    {
        // The sub-report's FromDate is linked to the main report's FromDate, and Kind has no type
        // but a default. Neither layout names a source and no table is registered, so any query
        // during fill would throw; the fills below must therefore run none.
        const QByteArray json = R"json({
          "format": "clinora-report 1", "title": "Main",
          "parameters": [{"name": "FromDate", "type": "date"}, {"name": "ToDate", "type": "date"}],
          "layout": {"reportHeader": ["Main from {FromDate}"]},
          "subreports": [
            {"name": "ServiceRendered",
             "parameters": [{"name": "FromDate", "type": "date", "link": "FromDate"}, {"name": "Kind", "default": "0"}],
             "layout": {"reportHeader": ["Sub from {FromDate} kind {Kind}"]}}
          ]})json";
        Report r(parseReport(json, QStringLiteral("Main.rpt")));
        r.setParameters({"03/01/2026", "03/31/2026"});
        TableProvider p;
        // Linked and default values when the caller sets nothing on the sub-report.
        FilledReport f = r.fill(p);
        // The last Line block belongs to the sub-report, so its lines follow the main report's.
        QCOMPARE(blockTexts(blocksOf(f, StreamBlock::Line).last()), QStringList{"Sub from 03/01/2026 kind 0"});
        // Values the caller gives win over the link.
        r.subreport(QStringLiteral("servicerendered")).setParameters({"02/01/2026", "2", "dropped"});
        f = r.fill(p);
        QCOMPARE(blockTexts(blocksOf(f, StreamBlock::Line).last()), QStringList{"Sub from 02/01/2026 kind 2"});
        // An unknown sub-report name throws instead of returning something empty.
        QVERIFY_THROWS_EXCEPTION(ReportError, r.subreport(QStringLiteral("NoSuchPart")));
    }

    // ---- pages and outputs ----

    void pagesRepeatHeadingsAndNumberThemselves()
    {
        // 150 rows do not fit one A4 page: headings repeat, and every page says "Page n of N".
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        // The SURGERY rows are appended after the three visitTable rows, so the groups are
        // MEDICINE, PEDIATRICS and SURGERY, in that order. No parameters are set, and the provider
        // ignores the arguments anyway.
        TableProvider p;
        DataTable t = visitTable();
        for (int i = 0; i < 150; ++i)
            t.rows.append(QVariantList{"SURGERY", QStringLiteral("PATIENT %1").arg(i), QDateTime(QDate(2026, 3, 4), QTime(8, 0)), "1"});
        p.tables.insert(QStringLiteral("visits"), t);
        const FilledReport f = r.fill(p);
        // layoutReport turns the block stream into pages of positioned text items, measured in
        // points.
        const ReportDocument doc = layoutReport(r.definition(), f);
        QVERIFY2(doc.pageCount() >= 2, qPrintable(QString::number(doc.pageCount())));
        for (int page = 0; page < doc.pageCount(); ++page) {
            QStringList texts;
            for (const auto &item : doc.pages[page])
                texts.append(item.text);
            // Every page carries "Page n of N" with the final count, so the total has to be known
            // for every page, the first one included.
            QVERIFY2(texts.contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(doc.pageCount())), qPrintable(texts.join('|')));
            QVERIFY(texts.contains(QStringLiteral("Patient")));
            // Checks the column title row, not the data, repeats on every page.
            for (const auto &item : doc.pages[page])
                QVERIFY2(item.rect.bottom() <= doc.pageSizePt.height(), "an item runs off the page");
        }
        // The group tree knows where each group starts.
        QCOMPARE(doc.groups.size(), 3);
        QCOMPARE(doc.groups[0].text, QStringLiteral("MEDICINE"));
        QCOMPARE(doc.groups[0].page, 0);
        QCOMPARE(doc.groups[2].text, QStringLiteral("SURGERY"));
    }

    void pdfHoldsTheReportText()
    {
        // The PDF is read back as text through pdftotext; without the tool the test is skipped
        // rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        r.setHospital(QStringLiteral("ST. LUKE GENERAL"), QStringLiteral("12 Rizal Ave."));
        r.setParameters({"03/01/2026", "03/31/2026"});
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        const ReportDocument doc = layoutReport(r.definition(), r.fill(p));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("visits.pdf"));
        writePdf(doc, pdf);
        const QString text = pdfText(pdf);
        // The same texts and sums as groupsAndTotals. Three rows fit one page, so the footer reads
        // "Page 1 of 1".
        for (const char *expected : {"ST. LUKE GENERAL", "Visits from 03/01/2026 to March 31, 2026", "Service: MEDICINE",
                                     "SANTOS, MARIA", "1,200.50", "Total MEDICINE (2)", "1,350.50", "GRAND TOTAL",
                                     "1,450.49", "Page 1 of 1"})
            QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(QStringLiteral("%1 missing from:\n%2").arg(expected, text)));
    }

    // Writing into a folder that does not exist must throw ReportError.
    void pdfToAMissingFolderFails()
    {
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        const ReportDocument doc = layoutReport(r.definition(), r.fill(p));
        // Writing into a folder that does not exist must throw ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError, writePdf(doc, QStringLiteral("/nonexistent-folder/x.pdf")));
    }

#ifdef CLINORA_HAVE_XLSXWRITER
    // writeXlsx takes the filled report, not a laid-out one, so there are no pages and no repeated
    // titles. Rows 1 to 3 are the header lines and row 4 the column titles. Then come MEDICINE
    // header 5, visits 6 and 7, its total 8, PEDIATRICS rows 9 to 11, and the grand total 12.
    void spreadsheetCellsReadBack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        r.setHospital(QStringLiteral("ST. LUKE GENERAL"), QStringLiteral("12 Rizal Ave."));
        r.setParameters({"03/01/2026", "03/31/2026"});
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("visits.xlsx"));
        writeXlsx(r.fill(p), path);
        const auto cells = xlsxCells(path);
        QCOMPARE(cells.value("A1"), QStringLiteral("ST. LUKE GENERAL"));
        QCOMPARE(cells.value("A4"), QStringLiteral("Patient"));
        QCOMPARE(cells.value("C4"), QStringLiteral("Amount"));
        QCOMPARE(cells.value("A5"), QStringLiteral("Service: MEDICINE"));
        QCOMPARE(cells.value("A6"), QStringLiteral("DELA CRUZ, JUAN"));
        // Numbers and dates are typed cells: the amount as a number, the date as a serial day.
        QCOMPARE(cells.value("C7").toDouble(), 1200.5);
        // The date cell holds the count of days since the epoch used on this line, not text.
        QCOMPARE(cells.value("B6").toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 2))));
        QCOMPARE(cells.value("A8"), QStringLiteral("Total MEDICINE (2)"));
        QCOMPARE(cells.value("C8").toDouble(), 1350.5);
        QCOMPARE(cells.value("A12"), QStringLiteral("GRAND TOTAL"));
        QCOMPARE(cells.value("C12").toDouble(), 1450.49);
    }

    void spreadsheetToAMissingFolderFails()
    {
        Report r(parseReport(visitReport, QStringLiteral("Visits.rpt")));
        TableProvider p;
        p.tables.insert(QStringLiteral("visits"), visitTable());
        // The failure comes from writeXlsx itself, since fill succeeds with the registered table.
        QVERIFY_THROWS_EXCEPTION(ReportError, writeXlsx(r.fill(p), QStringLiteral("/nonexistent-folder/x.xlsx")));
    }
#endif
};

// Creates the application object and runs every private slot in declaration order, each _data slot
// feeding its test.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
