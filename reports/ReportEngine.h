#pragma once

// The report engine: a report file with its parameter values, filled from the database and laid
// out into pages (ReportDocument) or into rows for a spreadsheet.

#include "reports/ReportDefinition.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QFont;

namespace db { class RowSink; }

namespace reports {

// The rows one data source gave.
struct DataTable {
    QStringList columns;
    QList<QVariantList> rows;
    int column(const QString &name) const;   // case-insensitive; -1 when absent
};

// Where a report reads its data: the station's connection in the program (ConnectionProvider),
// anything that answers T-SQL in principle.
class DataProvider {
public:
    virtual ~DataProvider() = default;
    // Throws on failure (any std::exception; its text is shown).
    virtual DataTable query(const QString &sql, const QVariantList &params) = 0;
    virtual DataTable callProcedure(const QString &name, const QVariantList &args) = 0;
    // The report's queries run between readOnly(true) and readOnly(false): a provider that can
    // refuses writes there.
    virtual void readOnly(bool on) { (void)on; }
    // The rows of a query handed to `sink` one at a time as they are read, none kept, for a
    // report that reads its rows once from first to last. By default query()'s rows.
    virtual void queryForward(const QString &sql, const QVariantList &params, db::RowSink &sink);
};

// Thrown when the user stops a report that is running (ReportProgress::step returned false).
class ReportCancelled : public ReportError {
public:
    ReportCancelled() : ReportError(QStringLiteral("The report was cancelled.")) {}
};

// Told now and then how far a running report is: the rows read and the pages laid out so far.
// Returning false stops the report: ReportCancelled is thrown from the call that runs it.
class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    virtual bool step(qint64 rows, int pages) = 0;
};

// One cell of a block of the filled report.
struct StreamCell {
    QString text;              // as printed
    QVariant value;            // typed value for the spreadsheet (null for plain text)
    QString format;
    Align align = Align::Left;
    double width = 1.0;        // relative weight within its block
    FontSpec font;
    bool border = false;
};

// A chart's lines as filled: x in milliseconds since the epoch, y the value; a y that is not a
// number (NaN) is a gap in its line.
struct ChartSeries {
    QString name;
    QList<QPointF> points;
};

struct ChartData {
    QString title;
    QString dateFormat;
    double height = 160;
    QList<ChartSeries> series;
};

// The filled report before it meets a page: a sequence of blocks, each one row high.
struct StreamBlock {
    enum Kind { Line, Rule, Space, Headings, Row, Totals, PageBreak, SectionEnd, Chart } kind = Line;
    QList<StreamCell> cells;
    double space = 0;          // points of space below (Line) or the space itself (Space, Rule)
    double thickness = 0.5;
    int groupLevel = -1;       // group headers: their level, for the group tree
    QString groupText;
    bool keepWithNext = false;
    std::shared_ptr<const ChartData> chart;   // Chart
};

// Receives a filled report as it is made: the page bands first (main report only), then every
// block in order. Nothing need be kept: a sink may lay the blocks out as they come.
class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual void pageBands(const QList<StreamBlock> &header, const QList<StreamBlock> &footer)
    {
        (void)header;
        (void)footer;
    }
    virtual void block(StreamBlock &&block) = 0;
    // False when the sink prints the rows' texts only: a row's cells then carry no typed value
    // (totals rows always do).
    virtual bool wantsValues() const { return true; }
};

struct FilledReport {
    QString title;
    QList<StreamBlock> blocks;
    QList<StreamBlock> pageHeader;     // printed at the top of every page
    QList<StreamBlock> pageFooter;     // printed at the foot of every page
    QHash<QString, DataTable> data;    // every source's rows, by lower-case name (main report)
};

// One report: its file, its parameter values, its hospital texts and its sub-reports.
class Report {
public:
    explicit Report(std::shared_ptr<const ReportDef> definition);
    // Loads a report file; throws ReportError.
    static std::shared_ptr<Report> load(const QString &path);

    const ReportDef &definition() const { return *def_; }
    QString name() const { return def_->subreportName.isEmpty() ? def_->fileName : def_->subreportName; }

    // The ordered parameter list: value i goes to the i-th parameter field. Fields beyond the
    // list keep their values (their defaults); values beyond the fields are dropped. Each value
    // is converted to its field's type; a value that does not fit throws ReportError and leaves
    // every field as it was.
    void setParameters(const QVariantList &values);
    // One parameter by name (case-insensitive). Returns false when the report has no such field.
    bool setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;
    QVariantList parameterValues() const { return values_; }
    int parameterCount() const { return int(def_->parameters.size()); }

    void setHospital(const QString &name, const QString &address);
    QString hospitalName() const { return hospitalName_; }
    QString hospitalAddress() const { return hospitalAddress_; }
    // The database the report's sources are run against; written where a query says $(Database).
    void setDatabase(const QString &database);
    QString database() const { return database_; }

    // The named sub-report of this report (created on first use); throws ReportError when the
    // file has none of that name.
    Report &subreport(const QString &name);

    // Runs the prepare steps and the sources, and builds the blocks. Throws ReportError naming
    // the report, the source and the cause.
    FilledReport fill(DataProvider &provider);
    // The same, the blocks handed to `sink` as they are made. The rows of the driving source are
    // read forward (DataProvider::queryForward) and kept only a group at a time (the outermost
    // group's rows, or a few hundred rows without groups) where the report allows it: not when
    // a report or page header or footer adds up the rows ({sum(…)}, {RecordCount}, …), since
    // those are printed before the rows are read. `progress` may stop it (ReportCancelled).
    void fill(DataProvider &provider, BlockSink &sink, ReportProgress *progress = nullptr);

    // The state of one run of fill() (rows read, the progress to tell).
    struct FillRun;

private:
    void fillInto(DataProvider &provider, BlockSink &sink, const Report *parent, FillRun &run,
                  QHash<QString, DataTable> *keepData);
    // True when the headers and page bands never add up the section's rows.
    bool readsForward() const;
    QVariantList bindArguments(const QList<ArgumentDef> &args) const;
    QVariant namedValue(const QString &name) const;

    std::shared_ptr<const ReportDef> def_;
    QVariantList values_;
    QList<bool> given_;        // set by the caller rather than left at the default
    QString hospitalName_;
    QString hospitalAddress_;
    QString database_;
    QHash<QString, std::shared_ptr<Report>> subreports_;
    friend class StreamBuilder;
};

// A value printed with a column format: "money" 1,234.50; "number" 1,234.50; "number:N" with N
// decimals; "integer" 1,234; "date" MM/dd/yyyy; "datetime" MM/dd/yyyy hh:mm AM; "time" hh:mm AM;
// "date:<pattern>" any Qt date pattern. Text without a format prints as it is; a date-time
// without a format prints as a date when its time is midnight.
QString formatValue(const QVariant &value, const QString &format);

// ---- pages ----

struct PageItem {
    enum Kind { Text, Line, Box } kind = Text;
    QRectF rect;               // points from the page's top left corner
    QString text;
    FontSpec font;
    Align align = Align::Left;
    double thickness = 0.5;
};

struct GroupMark {
    int level = 0;
    QString text;
    int page = 0;              // from 0
};

struct ReportDocument {
    QString title;
    QString pageSize;          // "A4", "Letter", "Legal"
    bool landscape = false;
    QSizeF pageSizePt;
    QList<QList<PageItem>> pages;
    QList<GroupMark> groups;
    int pageCount() const { return int(pages.size()); }
};

// Lays the filled report out on pages of the report's size.
ReportDocument layoutReport(const ReportDef &definition, const FilledReport &filled);

// Lays blocks out as they come (a BlockSink): each page goes to `pageDone` as soon as it is
// full, with the marks of its page number and page count still in its texts (numberPage puts the
// numbers in once the count is known). Only the page being filled is held.
class PageLayouter : public BlockSink {
public:
    using PageDone = std::function<void(QList<PageItem> &&page)>;
    PageLayouter(const ReportDef &definition, PageDone pageDone);
    ~PageLayouter() override;
    void pageBands(const QList<StreamBlock> &header, const QList<StreamBlock> &footer) override;
    void block(StreamBlock &&block) override;
    bool wantsValues() const override;
    // Lays out what is left and hands over the last page.
    void finish();
    int pageCount() const;
    const QList<GroupMark> &groups() const;
    QSizeF pageSizePt() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes page `page` (from 0) of `count` into the texts of a page laid out by PageLayouter;
// a count below 0 (not yet known) prints as "…".
void numberPage(QList<PageItem> &items, int page, int count);

// A laid-out report kept in a compact form: each page is written to a scratch file as it is laid
// out and read back when it is shown, printed or written, so that a report of thousands of pages
// holds one page at a time. Pages come back numbered ("Page N of M") once the report is complete.
class PagedReport {
public:
    PagedReport();
    ~PagedReport();
    PagedReport(const PagedReport &) = delete;
    PagedReport &operator=(const PagedReport &) = delete;

    QString title;
    QString pageSize;          // "A4", "Letter", "Legal"
    bool landscape = false;
    QSizeF pageSizePt;
    QList<GroupMark> groups;

    void append(const QList<PageItem> &page);   // throws ReportError when the scratch file fails
    int pageCount() const;
    bool isComplete() const;
    void setComplete();
    // Page `page` (from 0), numbered. Throws ReportError when the scratch file cannot be read.
    QList<PageItem> page(int page) const;
    // Every page in memory, as layoutReport gives them.
    ReportDocument toDocument() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Fills and lays the report out a page at a time into `out` (which is complete when this returns).
// `pageAdded` is told of each page as it is added (the viewer shows the first one at once).
// Throws ReportError, ReportCancelled when `progress` stops it.
void renderReport(Report &report, DataProvider &provider, PagedReport &out, ReportProgress *progress = nullptr,
                  const std::function<void(int pages)> &pageAdded = {});

// The face every report is laid out, drawn and written in: DejaVu Sans at the style's size, without
// shaping or kerning, so that a line's width is the sum of its characters' advances.
QFont reportFont(const FontSpec &style);

} // namespace reports
