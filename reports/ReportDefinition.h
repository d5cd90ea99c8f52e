#pragma once

// The station's report file format: a JSON document read with Qt only.
// docs/reports.md describes every key; this header is its in-memory form.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace reports {

// Every failure of the report engine: a missing or malformed file, a bad parameter, a failing
// query. The text names the report and the cause.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

enum class ParamType { Text, Date, Number };
QString paramTypeName(ParamType type);

struct ParameterDef {
    QString name;
    ParamType type = ParamType::Text;
    QVariant defaultValue;     // already converted to the type; null when none
    QString link;              // sub-reports: the parent's parameter whose value it takes by default
    QStringList values;        // the only values a text parameter takes; empty: any
};

// One argument of a procedure call or one `?` of a query: a parameter, a hospital text, or a
// literal value written in the file.
struct ArgumentDef {
    QString name;              // parameter or hospital field name; empty for a literal
    QVariant literal;
};

struct DataSourceDef {
    QString name;
    QString sql;               // T-SQL text with `?` placeholders
    QString procedure;         // or a procedure by its three-part name
    QList<ArgumentDef> arguments;
};

struct FontSpec {
    double size = 9.0;         // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class Align { Left, Center, Right };

// One cell of a text line: a text with {placeholders}, its share of the line's width.
struct LineCell {
    QString text;
    double width = 1.0;        // relative weight among the line's cells
    Align align = Align::Left;
    FontSpec font;
    bool border = false;       // a box around the cell (forms)
};

// A line chart of numeric values over a date axis, drawn from the rows where it stands: a
// group's rows in a group's header or footer, every row in the report footer.
struct ChartDef {
    QString x;                 // the field of the dates
    QString y;                 // the field of the values; a row whose value is not a number leaves a gap
    QString series;            // one line per value of this field; empty: one line
    QString title;             // a text with {placeholders}
    QString dateFormat = QStringLiteral("MM/dd/yyyy");   // the date axis' labels (Qt pattern)
    double height = 160.0;     // points
    bool omitEmpty = false;    // print nothing when there is no value to draw
};

// One line of a band: text cells, a horizontal rule, a blank space or a chart.
struct LineDef {
    enum Kind { Text, Rule, Space, Chart } kind = Text;
    QList<LineCell> cells;
    double space = 0.0;        // points, for Space (and extra space below a Text line or a chart)
    double thickness = 0.5;    // points, for Rule
    std::shared_ptr<const ChartDef> chart;
};

enum class TotalKind { None, Sum, Count, Average, Min, Max };

struct ColumnDef {
    QString title;
    QString field;             // a column of the data source
    QString text;              // or a text with {placeholders} of the row
    double width = 1.0;        // relative weight among the columns
    Align align = Align::Left;
    QString format;            // "", "money", "number", "integer", "date", "datetime", "time", or "date:<pattern>"
    TotalKind total = TotalKind::None;
};

struct GroupDef {
    QString field;             // rows are grouped while this column keeps its value
    QList<LineDef> header;
    QList<LineDef> footer;
    QString totalsLabel;       // when set, a totals row follows the group's rows
    bool newPage = false;
    QString treeText;          // the group tree's label; defaults to the field's value
};

struct SectionDef {
    QString source;            // the data source that drives rows; empty for a form of text only
    QList<LineDef> reportHeader;
    QList<LineDef> pageHeader;
    QList<ColumnDef> columns;
    bool columnHeadings = true;
    FontSpec headingFont{8.5, true, false, false};
    FontSpec rowFont;
    QList<GroupDef> groups;
    bool detail = true;        // print one row per record (false for summaries)
    QList<LineDef> detailLines;  // a record printed as lines instead of columns (forms)
    QString grandTotalLabel;   // when set, a totals row closes the rows
    QList<LineDef> reportFooter;
    QList<LineDef> pageFooter;
    QString emptyText;         // printed when the source has no rows
};

struct ReportDef;

struct PrepareStep {
    QString procedure;
    QList<ArgumentDef> arguments;
};

struct ReportDef {
    QString fileName;          // for messages: "ListDoctors.rpt"
    QString title;
    QString database = QStringLiteral("Patient_Data");
    QString pageSize = QStringLiteral("A4");      // "A4", "Letter", "Legal"
    bool landscape = false;
    double marginMm = 12.0;
    QString hospitalNameField = QStringLiteral("HospName");
    QString hospitalAddressField = QStringLiteral("HospAddress");
    QList<ParameterDef> parameters;
    QList<PrepareStep> prepare;
    QList<DataSourceDef> sources;
    SectionDef layout;
    QList<std::shared_ptr<ReportDef>> subreports;
    QString subreportName;     // for a sub-report: its name

    int parameterIndex(const QString &name) const;
    const DataSourceDef *source(const QString &name) const;
    std::shared_ptr<ReportDef> subreport(const QString &name) const;
};

// Why a source's T-SQL text could change the database, empty when it only reads: one SELECT
// (or WITH … SELECT), nothing after a closing ";", no statement or clause that writes (INSERT,
// UPDATE, DELETE, MERGE, SELECT … INTO, DROP, CREATE, ALTER, TRUNCATE, GRANT, …), and no EXEC
// except a call of one of `declaredProcedures` (the file's prepare steps) as the whole text.
// Strings, comments and bracketed or quoted names are read as T-SQL reads them.
QString readOnlyProblem(const QString &sql, const QStringList &declaredProcedures);
// True when `name` is one of `declared` ("Db.dbo.Name" and "Db..Name" alike, any letter case).
bool procedureDeclared(const QString &name, const QStringList &declared);

// Reads and checks a report file. Throws ReportError naming the file and the cause; also when a
// source could write (readOnlyProblem), or names a procedure the file's prepare steps do not
// declare.
std::shared_ptr<ReportDef> loadReportFile(const QString &path);
// The same from text in memory; `fileName` names it in messages.
std::shared_ptr<ReportDef> parseReport(const QByteArray &json, const QString &fileName);

// A value converted to a parameter's type: a date from "mm/dd/yyyy", "yyyy-mm-dd", QDate or
// QDateTime; a number from its text. Empty text gives null. Throws ReportError on a mismatch.
QVariant convertParameter(const ParameterDef &parameter, const QVariant &value, const QString &reportName);

} // namespace reports
