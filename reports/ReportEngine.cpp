/*
 * Turns a report definition and its query results into laid-out pages in two stages. Report binds
 * parameters, runs the prepare procedures and the data sources, and feeds the driving source's
 * rows to StreamBuilder, either as one table or in runs as a forward query delivers them through
 * ChunkFeeder. The builder resolves {placeholders}, groups and totals into StreamBlocks handed to
 * a BlockSink. PageLayout places those blocks on pages, wrapping long cells, keeping group headers
 * with their first row, repeating column headings after a break and drawing charts as plain items.
 * numberPage fills in page numbers last, once the count is known, and formatValue prints numbers
 * from exact ten-thousandths.
 */
#include "reports/ReportEngine.h"

#include "db/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <memory>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <exception>
#include <optional>

namespace reports {

namespace {

// Written into resolved text where {PageNumber} and {PageCount} appear, since neither is known
// while blocks are built; numberPage replaces them with the page's number and the page count.
const QChar PageNumberMark(0xE000);
const QChar PageCountMark(0xE001);

// ---- exact decimals: ten-thousandths, as money is kept ----

bool toUnits(const QVariant &v, qint64 &units)
{
    if (v.isNull() || !v.isValid())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        units = v.toLongLong() * 10000;
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        units = qint64(std::llround(v.toDouble() * 10000.0));
        return true;
    default:
        break;
    }
    // Text is parsed digit by digit so that decimals stay exact: thousands commas are dropped,
    // four fraction digits are kept, and a fifth digit of 5 or more adds one unit. Example:
    // "1,234.56789" gives whole 1234, frac 5678 and a fifth digit 9, so 12345679 units.
    QString t = v.toString().trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return false;
    bool negative = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool any = false;
    bool roundUp = false;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        whole = whole * 10 + t[i].digitValue();
        any = true;
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < t.size() && t[i].isDigit(); ++i) {
            any = true;
            if (fracDigits < 4) {
                frac = frac * 10 + t[i].digitValue();
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = t[i].digitValue() >= 5;
                ++fracDigits;
            }
        }
    }
    // Text with no digits at all, or with characters left after the digits (an exponent, letters),
    // falls back to a double read of the whole text. If that read also fails, the value is not a
    // number.
    if (!any || i != t.size()) {
        bool ok = false;
        const double d = t.toDouble(&ok);   // 1e3 and the like
        if (!ok)
            return false;
        units = qint64(std::llround(d * 10000.0));
        return true;
    }
    // Pads fewer than four fraction digits: "2.5" has frac 5 after one digit, which is scaled to
    // 5000, giving 25000 units.
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    units = whole * 10000 + frac + (roundUp ? 1 : 0);
    if (negative)
        units = -units;
    return true;
}

// Inserts a comma before every group of three digits counted from the right: "1234567" has n = 7,
// so commas go before indexes 1 and 4, giving "1,234,567". Expects digits only, with no sign.
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

QString unitsText(qint64 units, int decimals, bool grouped)
{
    // Half away from zero to `decimals` (0..4).
    const bool negative = units < 0;
    // Works on the magnitude so that rounding goes away from zero; div drops the unneeded decimals
    // and adding half of it rounds. Example: 12345679 units with 2 decimals gives div 100 and u =
    // 123457, so whole 1234 and fraction 57, printed "1,234.57".
    quint64 u = quint64(negative ? -units : units);
    quint64 div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    u = (u + div / 2) / div;
    quint64 scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    const QString whole = QString::number(u / scale);
    QString text = grouped ? groupThousands(whole) : whole;
    if (decimals > 0)
        text += QLatin1Char('.') + QString::number(u % scale).rightJustified(decimals, QLatin1Char('0'));
    // A value that rounds to zero prints without a minus sign.
    if (negative && u != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

// Reads a date and time from a QDateTime, from a QDate (at midnight), or from text in m/d/yyyy
// form with an optional time, then from ISO forms. Returns an invalid QDateTime when none of these
// fits.
QDateTime toDateTime(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?)?$"));
    if (auto m = us.match(t); m.hasMatch()) {
        // Twelve-hour times: 12 with AM becomes 0, and 1 to 11 with PM gain 12. Without AM or PM
        // the hour stays as written, and a missing time gives midnight.
        int h = m.captured(4).toInt();
        const QString ap = m.captured(7).toUpper();
        if (ap == QLatin1String("PM") && h < 12) h += 12;
        if (ap == QLatin1String("AM") && h == 12) h = 0;
        return QDateTime(QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt()),
                         QTime(h, m.captured(5).toInt(), m.captured(6).toInt()));
    }
    // Tries ISO with milliseconds first, then plain ISO, then the first 19 characters as a date
    // and time separated by a space, then a bare date of exactly ten characters.
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!d.isValid() && t.size() == 10)
        d = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return d;
}

// The station's own date and time texts, written without a format pattern to parse: MM/dd/yyyy
// and hh:mm AM (a twelve-hour clock), as QDateTime::toString writes them.
QString usDateText(const QDate &d)
{
    // An invalid date, or a year outside four digits, goes through QDate::toString. All other
    // dates are written digit by digit, always with two digits for month and day.
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return d.toString(QStringLiteral("MM/dd/yyyy"));
    char buf[11];
    const int m = d.month(), day = d.day(), y = d.year();
    buf[0] = char('0' + m / 10);
    buf[1] = char('0' + m % 10);
    buf[2] = '/';
    buf[3] = char('0' + day / 10);
    buf[4] = char('0' + day % 10);
    buf[5] = '/';
    buf[6] = char('0' + y / 1000);
    buf[7] = char('0' + y / 100 % 10);
    buf[8] = char('0' + y / 10 % 10);
    buf[9] = char('0' + y % 10);
    return QString::fromLatin1(buf, 10);
}

QString usTimeText(const QTime &t)
{
    if (!t.isValid())
        return QString();
    // Hour 0 shows as 12 AM and hour 13 as 01 PM; the hour keeps its leading zero.
    const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const char buf[8] = {char('0' + h / 10), char('0' + h % 10), ':', char('0' + t.minute() / 10),
                         char('0' + t.minute() % 10), ' ', t.hour() < 12 ? 'A' : 'P', 'M'};
    return QString::fromLatin1(buf, 8);
}

// The numeric formats shared by formatValue and resolve: money, integer, number and
// number:<decimals>.
bool isNumericFormat(const QString &f)
{
    return f == QLatin1String("money") || f == QLatin1String("integer") || f.startsWith(QLatin1String("number"));
}

// The date formats: the fixed date, datetime and time, or date: followed by a Qt pattern.
bool isDateFormat(const QString &f)
{
    return f == QLatin1String("date") || f == QLatin1String("datetime") || f == QLatin1String("time")
           || f.startsWith(QLatin1String("date:"));
}

} // namespace

// Turns a value into its printed text under a column or placeholder format. Null gives an empty
// text. A value the format cannot read, such as text that is not a number or a date that does not
// parse, prints as its plain text.
QString formatValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Without a format, dates print in the station's form, with the time left out when it is
    // midnight, and doubles print with two decimals.
    if (format.isEmpty() || format == QLatin1String("text")) {
        if (value.metaType().id() == QMetaType::QDateTime) {
            const QDateTime d = value.toDateTime();
            return d.time() == QTime(0, 0) ? usDateText(d.date())
                                           : usDateText(d.date()) + QLatin1Char(' ') + usTimeText(d.time());
        }
        if (value.metaType().id() == QMetaType::QDate)
            return usDateText(value.toDate());
        if (value.metaType().id() == QMetaType::Double)
            return QString::number(value.toDouble(), 'f', 2);
        return value.toString();
    }
    if (isNumericFormat(format)) {
        qint64 units = 0;
        if (!toUnits(value, units))
            return value.toString();
        // integer rounds half away from zero to whole units and adds commas. money and a plain
        // number use two decimals; number:<n> takes n clamped to 0..4, so number:6 prints four.
        if (format == QLatin1String("integer"))
            return unitsText(units, 0, true);
        int decimals = 2;
        if (format.startsWith(QLatin1String("number:")))
            decimals = std::clamp(format.mid(7).toInt(), 0, 4);
        return unitsText(units, decimals, true);
    }
    if (isDateFormat(format)) {
        const QDateTime d = toDateTime(value);
        if (!d.isValid())
            return value.toString();
        if (format == QLatin1String("date"))
            return usDateText(d.date());
        if (format == QLatin1String("datetime"))
            return usDateText(d.date()) + QLatin1Char(' ') + usTimeText(d.time());
        if (format == QLatin1String("time"))
            return usTimeText(d.time());
        // The pattern after "date:" goes straight to QDateTime::toString.
        return d.toString(format.mid(5));
    }
    return value.toString();
}

// Finds a column by name regardless of letter case; returns -1 when it is absent.
int DataTable::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- Report ----

Report::Report(std::shared_ptr<const ReportDef> definition)
    : def_(std::move(definition)), database_(def_->database)
{
    // Each parameter starts at its file default. given_ marks the ones the caller set, so fillInto
    // knows which linked sub-report parameters it may overwrite.
    for (const auto &p : def_->parameters)
        values_.append(p.defaultValue);
    given_.fill(false, values_.size());
}

std::shared_ptr<Report> Report::load(const QString &path)
{
    return std::make_shared<Report>(loadReportFile(path));
}

void Report::setParameters(const QVariantList &values)
{
    // Converts into a copy and stores it only when every conversion succeeds, so a ReportError on
    // the third value leaves all values as they were. Values beyond the parameter count are
    // ignored, and parameters beyond the values keep theirs.
    QVariantList next = values_;
    const int n = std::min(int(values.size()), int(def_->parameters.size()));
    for (int i = 0; i < n; ++i)
        next[i] = convertParameter(def_->parameters[i], values[i], name());
    values_ = next;
    for (int i = 0; i < n; ++i)
        given_[i] = true;
}

bool Report::setParameter(const QString &parameterName, const QVariant &value)
{
    // Returns false for an unknown name instead of throwing; a value of the wrong type still
    // throws from convertParameter.
    const int i = def_->parameterIndex(parameterName);
    if (i < 0)
        return false;
    values_[i] = convertParameter(def_->parameters[i], value, name());
    given_[i] = true;
    return true;
}

QVariant Report::parameter(const QString &parameterName) const
{
    const int i = def_->parameterIndex(parameterName);
    return i < 0 ? QVariant() : values_.value(i);
}

void Report::setHospital(const QString &hospitalName, const QString &address)
{
    hospitalName_ = hospitalName;
    hospitalAddress_ = address;
    for (auto &s : subreports_)
        s->setHospital(hospitalName, address);
}

void Report::setDatabase(const QString &database)
{
    // The name replaces $(Database) in query text, so only an identifier made of letters, digits
    // and underscores, not starting with a digit, is accepted. Anything else throws and keeps the
    // current name.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(database).hasMatch())
        throw ReportError(QStringLiteral("Report \"%1\": \"%2\" is not a database name.").arg(name(), database));
    database_ = database;
}

Report &Report::subreport(const QString &subName)
{
    // Sub-reports are created on first use and cached under their lowercase name, so the caller's
    // parameter settings on them last until fillInto runs them.
    auto it = subreports_.find(subName.toLower());
    if (it != subreports_.end())
        return **it;
    auto def = def_->subreport(subName);
    if (!def)
        throw ReportError(QStringLiteral("Report \"%1\" has no sub-report \"%2\".").arg(name(), subName));
    auto sub = std::make_shared<Report>(def);
    // A new sub-report takes the current hospital texts and database. Later setHospital calls
    // reach it as well; a later setDatabase does not.
    sub->setHospital(hospitalName_, hospitalAddress_);
    sub->database_ = database_;
    subreports_.insert(subName.toLower(), sub);
    return *sub;
}

// Resolves an argument name: a parameter first, then the two hospital fields by their configured
// names, without regard to case. Any other name gives a null value.
QVariant Report::namedValue(const QString &n) const
{
    const int i = def_->parameterIndex(n);
    if (i >= 0)
        return values_.value(i);
    if (n.compare(def_->hospitalNameField, Qt::CaseInsensitive) == 0)
        return hospitalName_;
    if (n.compare(def_->hospitalAddressField, Qt::CaseInsensitive) == 0)
        return hospitalAddress_;
    return QVariant();
}

// Builds the values for a procedure call or for the `?` marks of a query, in the order of the
// arguments.
QVariantList Report::bindArguments(const QList<ArgumentDef> &args) const
{
    QVariantList out;
    out.reserve(args.size());
    for (const auto &a : args) {
        if (a.name.isEmpty()) {
            out.append(a.literal);
            continue;
        }
        QVariant v = namedValue(a.name);
        // Text parameters travel as text even when empty; the server reads '' as the callers sent it.
        const int i = def_->parameterIndex(a.name);
        if (v.isNull() && i >= 0 && def_->parameters[i].type == ParamType::Text)
            v = QString();
        out.append(v);
    }
    return out;
}

// ---- filling: from the rows to the blocks ----

namespace {

// sum, count, avg, min and max of one column, added up a value at a time: over a group's rows, or
// over every row of a report read forward.
class Aggregate {
public:
    // Nulls are skipped and not counted. Values that read as numbers add to the exact sum and
    // compare by their units for min and max, while the original value is kept for printing. Other
    // values only count and compare as text.
    void add(const QVariant &v)
    {
        if (v.isNull())
            return;
        ++count_;
        qint64 u = 0;
        if (toUnits(v, u)) {
            sum_ += u;
            if (!min_.isValid() || u < minUnits_) {
                min_ = v;
                minUnits_ = u;
            }
            if (!max_.isValid() || u > maxUnits_) {
                max_ = v;
                maxUnits_ = u;
            }
            return;
        }
        if (!min_.isValid() || v.toString() < min_.toString())
            min_ = v;
        if (!max_.isValid() || v.toString() > max_.toString())
            max_ = v;
    }

    // count sets the integer format; min and max leave the caller's default untouched; sum and avg
    // return text with four decimals and set the number format. Example: 1.5 and 2.25 sum to 37500
    // units, "3.7500", which prints as "3.75".
    QVariant result(const QString &func, QString *defaultFormat) const
    {
        if (func == QLatin1String("count")) {
            *defaultFormat = QStringLiteral("integer");
            return count_;
        }
        if (func == QLatin1String("min"))
            return min_;
        if (func == QLatin1String("max"))
            return max_;
        *defaultFormat = QStringLiteral("number");
        if (func == QLatin1String("avg"))
            return count_ == 0 ? QVariant() : QVariant(unitsText(sum_ / count_, 4, false));
        return unitsText(sum_, 4, false);
    }

private:
    qint64 sum_ = 0;
    qlonglong count_ = 0;
    QVariant min_;
    QVariant max_;
    qint64 minUnits_ = 0;
    qint64 maxUnits_ = 0;
};

// A chart's points gathered from rows: one line per value of its series field, a value that is
// not a number a gap.
class ChartPoints {
public:
    // Points built this way have every column index at -1.
    ChartPoints() = default;
    // `columns` must hold the chart's fields (missing() names the first that is not there).
    ChartPoints(const ChartDef &def, const DataTable &columns)
        : x_(columns.column(def.x)), y_(columns.column(def.y)),
          series_(def.series.isEmpty() ? -1 : columns.column(def.series))
    {
        // Only the first missing field is recorded, checked in the order date, value, series;
        // chartPoints turns it into a ReportError.
        if (x_ < 0)
            missing_ = def.x;
        else if (y_ < 0)
            missing_ = def.y;
        else if (!def.series.isEmpty() && series_ < 0)
            missing_ = def.series;
    }
    QString missing() const { return missing_; }

    void add(const QVariantList &row)
    {
        // Rows without a readable date are left out. A value that is null or not a number is kept
        // as NaN, which drawChart treats as a gap.
        const QDateTime when = toDateTime(row.value(x_));
        if (!when.isValid())
            return;
        qint64 units = 0;
        const QVariant v = row.value(y_);
        const double y = !v.isNull() && toUnits(v, units) ? double(units) / 10000.0 : std::nan("");
        // The series is named by the row's value in default formatting. Each new name starts a new
        // line, and lines keep the order in which their names first appear.
        const QString name = series_ >= 0 ? formatValue(row.value(series_), QString()) : QString();
        auto it = index_.constFind(name);
        if (it == index_.constEnd()) {
            it = index_.insert(name, int(lines_.size()));
            lines_.append(ChartSeries{name, {}});
        }
        // x is the time in milliseconds since the epoch, the scale drawChart maps across the plot.
        lines_[*it].points.append(QPointF(double(when.toMSecsSinceEpoch()), y));
    }

    const QList<ChartSeries> &lines() const { return lines_; }

private:
    int x_ = -1;
    int y_ = -1;
    int series_ = -1;
    QString missing_;
    QHash<QString, int> index_;
    QList<ChartSeries> lines_;
};

// The whole report's count, the aggregates of the columns its closing lines add up and the
// points of the charts of its footer, kept while the rows go by.
struct RunningTotals {
    qlonglong rows = 0;
    // Aggregates keyed by the column's index in the driving source.
    QHash<int, Aggregate> columns;
    // Keyed by the chart definition's address, which stays valid as long as the report definition
    // does.
    QHash<const ChartDef *, ChartPoints> charts;
};

// What a placeholder sees: the row its fields come from, and the run of rows aggregates cover,
// begin inclusive and end exclusive. Example: a group footer over rows 3 to 5 has row 5, begin 3
// and end 6.
struct Scope {
    const DataTable *table = nullptr;
    int row = -1;              // the current row; -1 none
    int begin = 0;             // rows that aggregates cover
    int end = 0;
    const RunningTotals *running = nullptr;   // when set, aggregates and counts cover every row read
};

// One piece of a parsed text: a literal followed by at most one {name}, {name:format} or
// {func(name)}. A count() without a field gets the name "*".
struct Placeholder {
    QString literal;           // text before the placeholder (or all of it)
    QString name;              // empty: literal only
    QString func;              // sum, count, avg, min, max
    QString format;
};

using Template = QList<Placeholder>;

} // namespace

// Builds the block stream of one report section. Calls come in order: start with the driving
// source's columns, chunk for each run of rows, then finish; a section without rows calls
// buildWithoutRows instead. head runs once, on the first chunk or at finish, and end runs at
// finish.
class StreamBuilder {
public:
    // data holds the other sources' results, read through {Source.Field}. The builder keeps its
    // own copy in data_ and adds the driving source's first row to it.
    StreamBuilder(const Report &report, const QHash<QString, DataTable> &data, BlockSink &sink, bool main)
        : report_(report), def_(report.definition()), data_(data), sink_(sink), main_(main) {}

    // A section without a driving source: its lines only.
    void buildWithoutRows()
    {
        // With no table, aggregates fail and field names are unknown; only parameters, hospital
        // fields and built-in names resolve.
        head(Scope{});
        end(Scope{});
    }

    // The driving source's columns, before any of its rows.
    void start(const QStringList &columns)
    {
        // checkFields fails early, before any row is printed, when a column or group field is not
        // among the source's columns.
        const SectionDef &s = def_.layout;
        first_.columns = columns;
        checkFields(s, first_);
        // The columns the closing lines add up over every row.
        auto want = [&](const QString &text) {
            for (const Placeholder &p : parse(text))
                if (!p.func.isEmpty() && p.name != QLatin1String("*") && first_.column(p.name) >= 0)
                    running_.columns.insert(first_.column(p.name), Aggregate());
        };
        for (const LineDef &l : s.reportFooter)
            for (const LineCell &c : l.cells)
                want(c.text);
        want(s.grandTotalLabel);
        // Columns with a total are added up over every row for the grand totals row.
        for (const ColumnDef &c : s.columns)
            if (c.total != TotalKind::None && !c.field.isEmpty() && first_.column(c.field) >= 0)
                running_.columns.insert(first_.column(c.field), Aggregate());
        // Each footer chart gathers its points as the rows pass, one ChartPoints per chart
        // definition.
        for (const LineDef &l : s.reportFooter)
            if (l.kind == LineDef::Chart)
                running_.charts.insert(l.chart.get(), chartPoints(*l.chart, first_));
        started_ = true;
    }

    // The next rows of the driving source: whole runs of the outermost group (or any rows
    // without groups), so that a group's aggregates see all of its rows.
    void chunk(const DataTable &t)
    {
        if (t.rows.isEmpty())
            return;
        const SectionDef &s = def_.layout;
        // The header is built on the first non-empty chunk. At that point first_ holds the first
        // row, and the source's name in data_ maps to it, so {Source.Field} reads that row. The
        // header's aggregates cover only this chunk, which is every row whenever readsForward
        // refused forward reading.
        if (!headDone_) {
            first_.rows = {t.rows.first()};
            data_.insert(s.source.toLower(), first_);
            head(Scope{&t, 0, 0, int(t.rows.size())});
        }
        // Running totals and footer charts take each row before rows() prints the chunk.
        for (const QVariantList &r : t.rows) {
            for (auto it = running_.columns.begin(); it != running_.columns.end(); ++it)
                it->add(r.value(it.key()));
            for (auto it = running_.charts.begin(); it != running_.charts.end(); ++it)
                it->add(r);
        }
        rows(s, t);
        // Counted after rows(), so the newPage check sees zero earlier rows only for the report's
        // very first group.
        running_.rows += t.rows.size();
    }

    // After the last row.
    void finish()
    {
        // A query that never delivered a row set still gets its footer, with no columns.
        if (!started_)
            start(QStringList());
        const bool any = running_.rows > 0;
        if (!headDone_)
            head(Scope{&first_, -1, 0, 0});
        // The footer scope reads fields from the first row, or from no row when there were none,
        // and takes aggregates and counts from the running totals.
        end(Scope{&first_, any ? 0 : -1, 0, 0, &running_});
    }

private:
    // Hands the blocks to the sink in order and empties the list.
    void push(QList<StreamBlock> &blocks)
    {
        for (StreamBlock &b : blocks)
            sink_.block(std::move(b));
        blocks.clear();
    }

    void push(StreamBlock &&b) { sink_.block(std::move(b)); }

    // The report header and the page bands, printed before the rows.
    void head(const Scope &all)
    {
        const SectionDef &s = def_.layout;
        // Set first, so that finish does not build the header a second time.
        headDone_ = true;
        QList<StreamBlock> blocks;
        emitLines(s.reportHeader, all, blocks);
        // The main report gives its page header and footer to the sink to repeat on every page. A
        // sub-report prints its page header once, inline after its report header, and its page
        // footer is not used.
        if (main_) {
            QList<StreamBlock> header, footer;
            emitLines(s.pageHeader, all, header);
            emitLines(s.pageFooter, all, footer);
            sink_.pageBands(header, footer);
        } else {
            emitLines(s.pageHeader, all, blocks);
        }
        if (all.table) {
            // An empty source prints its emptyText in italics instead of headings. Column headings
            // print only when there are rows to head, and not for a summary without groups.
            if (all.table->rows.isEmpty()) {
                if (!s.emptyText.isEmpty()) {
                    LineDef l;
                    LineCell c;
                    c.text = s.emptyText;
                    c.font.italic = true;
                    l.cells.append(c);
                    emitLine(l, all, blocks);
                }
            } else if (!s.columns.isEmpty() && s.columnHeadings && (s.detail || !s.groups.isEmpty())) {
                blocks.append(headings(s));
            }
        }
        push(blocks);
    }

    // The grand totals and the report footer, printed after the rows.
    void end(const Scope &all)
    {
        const SectionDef &s = def_.layout;
        QList<StreamBlock> blocks;
        // Grand totals come before the SectionEnd block, so the layout still repeats the headings
        // if the totals break to a new page; the report footer comes after it.
        if (all.table && !s.grandTotalLabel.isEmpty() && !s.columns.isEmpty())
            blocks.append(totals(s, s.grandTotalLabel, all, true));
        StreamBlock end;
        end.kind = StreamBlock::SectionEnd;
        blocks.append(end);
        emitLines(s.reportFooter, all, blocks);
        push(blocks);
    }

private:
    // Every builder error names the report; the cause text comes from the caller.
    [[noreturn]] void fail(const QString &cause) const
    {
        throw ReportError(QStringLiteral("Report \"%1\": %2").arg(report_.name(), cause));
    }

    void checkFields(const SectionDef &s, const DataTable &t) const
    {
        for (const auto &c : s.columns)
            if (!c.field.isEmpty() && t.column(c.field) < 0)
                fail(QStringLiteral("column \"%1\" is not among the fields of source \"%2\" (%3).")
                         .arg(c.field, s.source, t.columns.join(QStringLiteral(", "))));
        for (const auto &g : s.groups)
            if (t.column(g.field) < 0)
                fail(QStringLiteral("group field \"%1\" is not among the fields of source \"%2\".").arg(g.field, s.source));
    }

    // Parses a text into placeholders once and caches the result under the text itself. {{ and }}
    // give literal braces, and a { without a following } fails.
    const Template &parse(const QString &text)
    {
        auto it = templates_.find(text);
        if (it != templates_.end())
            return *it;
        Template t;
        QString lit;
        for (int i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch == QLatin1Char('{') && i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
                lit += ch;
                ++i;
            } else if (ch == QLatin1Char('}') && i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                lit += ch;
                ++i;
            } else if (ch == QLatin1Char('{')) {
                const int close = int(text.indexOf(QLatin1Char('}'), i + 1));
                if (close < 0)
                    fail(QStringLiteral("the text \"%1\" has a \"{\" without its \"}\".").arg(text));
                QString inner = text.mid(i + 1, close - i - 1).trimmed();
                Placeholder p;
                p.literal = lit;
                lit.clear();
                // The format follows the first ":" that is outside the parentheses.
                const int colon = int(inner.indexOf(QLatin1Char(':')));
                if (colon >= 0) {
                    p.format = inner.mid(colon + 1).trimmed();
                    inner = inner.left(colon).trimmed();
                }
                // A function takes the part between its parentheses as the field name. count()
                // alone becomes count(*), and any other function without a field fails. Example:
                // "{sum(Amount):money}" gives func sum, name Amount and format money.
                static const QRegularExpression fn(QStringLiteral("^(sum|count|avg|min|max)\\(\\s*([^)]*)\\s*\\)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
                if (auto m = fn.match(inner); m.hasMatch()) {
                    p.func = m.captured(1).toLower();
                    p.name = m.captured(2).trimmed();
                    if (p.name.isEmpty() && p.func != QLatin1String("count"))
                        fail(QStringLiteral("%1() in \"%2\" needs a field.").arg(p.func, text));
                    if (p.name.isEmpty())
                        p.name = QStringLiteral("*");
                } else {
                    p.name = inner;
                }
                if (p.name.isEmpty())
                    fail(QStringLiteral("the text \"%1\" has an empty {}.").arg(text));
                t.append(p);
                i = close;
            } else {
                lit += ch;
            }
        }
        // Literal text after the last placeholder, or a text with no placeholders at all (even an
        // empty one), ends in a literal-only piece, so every template has at least one piece.
        if (!lit.isEmpty() || t.isEmpty()) {
            Placeholder p;
            p.literal = lit;
            t.append(p);
        }
        return *templates_.insert(text, t);
    }

    // count(*) counts the scope's rows; every other function needs a field of the scope's table
    // and fails without one.
    QVariant aggregate(const Placeholder &p, const Scope &scope, QString *defaultFormat)
    {
        const DataTable *t = scope.table;
        if (!t)
            fail(QStringLiteral("%1(%2) is used where there are no rows.").arg(p.func, p.name));
        if (p.func == QLatin1String("count")) {
            *defaultFormat = QStringLiteral("integer");
            if (p.name == QLatin1String("*"))
                return scopeCount(scope);
        }
        const int c = t->column(p.name);
        if (c < 0)
            fail(QStringLiteral("%1(%2): \"%2\" is not a field of the report's rows.").arg(p.func, p.name));
        return aggregateOf(p.func, scope, c, defaultFormat);
    }

    // With running totals, every row read so far; otherwise the rows from begin to end.
    static qlonglong scopeCount(const Scope &scope)
    {
        return scope.running ? scope.running->rows : qlonglong(scope.end - scope.begin);
    }

    // Group and detail scopes add up their own rows directly. The footer scope has only the
    // columns start() collected, and any other column fails here.
    QVariant aggregateOf(const QString &func, const Scope &scope, int c, QString *defaultFormat) const
    {
        if (!scope.running)
            return aggregateColumn(func, *scope.table, c, scope.begin, scope.end, defaultFormat);
        const auto it = scope.running->columns.constFind(c);
        if (it == scope.running->columns.constEnd())
            fail(QStringLiteral("%1(%2) cannot be added up here.").arg(func, scope.table->columns.value(c)));
        return it->result(func, defaultFormat);
    }

public:
    // Adds up one column over rows begin to end, end exclusive, with a fresh Aggregate.
    static QVariant aggregateColumn(const QString &func, const DataTable &t, int c, int begin, int end,
                                    QString *defaultFormat)
    {
        Aggregate a;
        for (int r = begin; r < end; ++r)
            a.add(t.rows[r][c]);
        return a.result(func, defaultFormat);
    }

private:
    // Resolves a name in a fixed order: a field of the current row, a parameter, the hospital
    // fields, PrintDate, PrintTime, ReportTitle, Database, RecordCount, then Source.Field from
    // another source's first row. found is false only when nothing matches.
    QVariant lookup(const QString &name, const Scope &scope, bool *found)
    {
        *found = true;
        if (scope.table && scope.row >= 0) {
            const int c = scope.table->column(name);
            if (c >= 0)
                return scope.table->rows[scope.row][c];
        }
        const int pi = def_.parameterIndex(name);
        if (pi >= 0)
            return report_.parameterValues().value(pi);
        if (name.compare(def_.hospitalNameField, Qt::CaseInsensitive) == 0)
            return report_.hospitalName();
        if (name.compare(def_.hospitalAddressField, Qt::CaseInsensitive) == 0)
            return report_.hospitalAddress();
        const QString lower = name.toLower();
        if (lower == QLatin1String("printdate"))
            return QDate::currentDate();
        if (lower == QLatin1String("printtime"))
            return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm AP"));
        if (lower == QLatin1String("reporttitle"))
            return def_.title;
        if (lower == QLatin1String("database"))
            return report_.database();
        // In the footer, RecordCount is the running row count; elsewhere it is every row of the
        // scope's table, which is the whole chunk and not just the group.
        if (lower == QLatin1String("recordcount"))
            return scope.running ? scope.running->rows : qlonglong(scope.table ? scope.table->rows.size() : 0);
        const int dot = int(name.indexOf(QLatin1Char('.')));
        if (dot > 0) {
            // The part before the first dot names a source, looked up in lowercase as sources are
            // stored. A source with no rows gives null.
            const auto it = data_.constFind(name.left(dot).toLower());
            if (it != data_.constEnd()) {
                const int c = it->column(name.mid(dot + 1));
                if (c >= 0)
                    return it->rows.isEmpty() ? QVariant() : it->rows.first()[c];
            }
        }
        // A field of the section's rows where there is no current row prints empty.
        if (scope.table && scope.table->column(name) >= 0)
            return QVariant();
        *found = false;
        return QVariant();
    }

    QString resolve(const QString &text, const Scope &scope)
    {
        const Template &t = parse(text);
        QString out;
        for (const auto &p : t) {
            out += p.literal;
            if (p.name.isEmpty())
                continue;
            const QString lower = p.name.toLower();
            // PageNumber and PageCount become marks that are replaced once the pages exist; any
            // format given with them is ignored.
            if (p.func.isEmpty() && lower == QLatin1String("pagenumber")) {
                out += PageNumberMark;
                continue;
            }
            if (p.func.isEmpty() && lower == QLatin1String("pagecount")) {
                out += PageCountMark;
                continue;
            }
            QVariant v;
            QString fmt = p.format;
            if (!p.func.isEmpty()) {
                QString def;
                v = aggregate(p, scope, &def);
                if (fmt.isEmpty())
                    fmt = def;
            } else {
                bool found = false;
                v = lookup(p.name, scope, &found);
                if (!found)
                    fail(QStringLiteral("{%1} names no parameter, field or source.").arg(p.name));
            }
            // A format that is none of the known words is read as a date pattern: {Born:yyyy}
            // formats with "date:yyyy".
            if (!fmt.isEmpty() && !isNumericFormat(fmt) && !isDateFormat(fmt) && fmt != QLatin1String("text"))
                fmt = QStringLiteral("date:") + fmt;
            out += formatValue(v, fmt);
        }
        return out;
    }

    // Turns one line definition into one block and appends it. The exception is a chart with
    // omitEmpty and no value, which adds nothing.
    void emitLine(const LineDef &l, const Scope &scope, QList<StreamBlock> &to)
    {
        StreamBlock b;
        switch (l.kind) {
        case LineDef::Rule:
            b.kind = StreamBlock::Rule;
            b.thickness = l.thickness;
            b.space = l.space;
            break;
        case LineDef::Space:
            b.kind = StreamBlock::Space;
            b.space = l.space;
            break;
        case LineDef::Chart: {
            const ChartDef &c = *l.chart;
            auto data = std::make_shared<ChartData>();
            data->title = resolve(c.title, scope);
            data->dateFormat = c.dateFormat;
            data->height = c.height;
            // The report footer uses the points gathered while the rows were read, and a group
            // band gathers points from its own rows. With no table the chart has no series, so it
            // draws its empty note unless omitEmpty is set.
            if (scope.running) {
                const auto it = scope.running->charts.constFind(&c);
                if (it != scope.running->charts.constEnd())
                    data->series = it->lines();
            } else if (scope.table) {
                ChartPoints points = chartPoints(c, *scope.table);
                for (int r = scope.begin; r < scope.end; ++r)
                    points.add(scope.table->rows[r]);
                data->series = points.lines();
            }
            if (c.omitEmpty) {
                bool any = false;
                for (const ChartSeries &line : data->series)
                    for (const QPointF &p : line.points)
                        any = any || !std::isnan(p.y());
                if (!any)
                    return;
            }
            b.kind = StreamBlock::Chart;
            b.space = l.space;
            b.chart = data;
            break;
        }
        case LineDef::Text:
            b.kind = StreamBlock::Line;
            b.space = l.space;
            for (const auto &c : l.cells) {
                StreamCell sc;
                sc.text = resolve(c.text, scope);
                sc.align = c.align;
                sc.width = c.width;
                sc.font = c.font;
                sc.border = c.border;
                b.cells.append(sc);
            }
            break;
        }
        to.append(b);
    }

    // Builds points for a chart over a table's columns, and fails naming the first missing field.
    ChartPoints chartPoints(const ChartDef &c, const DataTable &t) const
    {
        ChartPoints points(c, t);
        if (!points.missing().isEmpty())
            fail(QStringLiteral("the chart's field \"%1\" is not among the fields of source \"%2\".")
                     .arg(points.missing(), def_.layout.source));
        return points;
    }

    void emitLines(const QList<LineDef> &lines, const Scope &scope, QList<StreamBlock> &to)
    {
        for (const auto &l : lines)
            emitLine(l, scope, to);
    }

    // Headings reuse each column's width and alignment, in the section's heading font.
    StreamBlock headings(const SectionDef &s)
    {
        StreamBlock b;
        b.kind = StreamBlock::Headings;
        for (const auto &c : s.columns) {
            StreamCell sc;
            sc.text = c.title;
            sc.align = c.align;
            sc.width = c.width;
            sc.font = s.headingFont;
            b.cells.append(sc);
        }
        return b;
    }

    // A field column prints the row's value under its format, and a text column resolves its
    // placeholders against the row. rows() must have filled fieldColumns_ for this table first.
    StreamBlock row(const SectionDef &s, const Scope &scope)
    {
        StreamBlock b;
        b.kind = StreamBlock::Row;
        b.cells.reserve(s.columns.size());
        for (int i = 0; i < s.columns.size(); ++i) {
            const ColumnDef &c = s.columns[i];
            StreamCell sc;
            if (!c.field.isEmpty()) {
                const QVariant &value = scope.table->rows[scope.row][fieldColumns_[i]];
                sc.text = formatValue(value, c.format);
                // Raw values are sent only to sinks that ask for them; the page layout does not.
                if (sink_.wantsValues())
                    sc.value = value;
            } else {
                sc.text = resolve(c.text, scope);
            }
            sc.format = c.format;
            sc.align = c.align;
            sc.width = c.width;
            sc.font = s.rowFont;
            b.cells.append(sc);
        }
        return b;
    }

    // Builds a totals row with one cell per column. The first column without a total carries the
    // label, left aligned, and later untotalled columns stay empty.
    StreamBlock totals(const SectionDef &s, const QString &label, const Scope &scope, bool grand)
    {
        StreamBlock b;
        b.kind = StreamBlock::Totals;
        bool labelled = false;
        for (const auto &c : s.columns) {
            StreamCell sc;
            sc.align = c.align;
            sc.width = c.width;
            sc.font = s.rowFont;
            sc.font.bold = true;
            if (c.total != TotalKind::None) {
                // Indexed by TotalKind in its declared order, so Sum gives "sum" and Max gives
                // "max".
                static const char *names[] = {"", "sum", "count", "avg", "min", "max"};
                QString def;
                // A total on a column without a field counts the scope's rows.
                if (c.field.isEmpty()) {
                    sc.value = scopeCount(scope);
                    def = QStringLiteral("integer");
                } else {
                    sc.value = aggregateOf(QLatin1String(names[int(c.total)]), scope, scope.table->column(c.field), &def);
                }
                // Counts always print as integers. Other totals take the column's format, or the
                // aggregate's default when the column has none.
                sc.format = c.total == TotalKind::Count ? QStringLiteral("integer")
                                                        : (c.format.isEmpty() ? def : c.format);
                sc.text = formatValue(sc.value, sc.format);
            } else if (!labelled) {
                sc.text = resolve(label, scope);
                sc.align = Align::Left;
                labelled = true;
            }
            b.cells.append(sc);
        }
        // Extra space below: 2 points for the grand totals and 1 for a group's totals.
        b.space = grand ? 2 : 1;
        return b;
    }

    // Prints one chunk. For each row it prints the headers of the groups that start there, outer
    // first, then the detail, then the footers of the groups that end there, inner first.
    void rows(const SectionDef &s, const DataTable &t)
    {
        fieldColumns_.clear();
        for (const auto &c : s.columns)
            fieldColumns_.append(c.field.isEmpty() ? -1 : t.column(c.field));
        const int n = int(t.rows.size());
        const int levels = int(s.groups.size());
        QList<int> groupColumn;
        for (const auto &g : s.groups)
            groupColumn.append(t.column(g.field));
        // Where each group run ends: a change in its field or in any outer group's field.
        QList<QList<int>> runEnd(levels);
        // Computed backwards, with end holding the index after the run's last row. Example with
        // group values A, A, B: rows 0 and 1 end at 2, and row 2 ends at 3. An inner level also
        // ends wherever an outer value changes.
        for (int k = 0; k < levels; ++k) {
            runEnd[k].resize(n);
            int end = n;
            for (int r = n - 1; r >= 0; --r) {
                if (r + 1 < n) {
                    bool changed = false;
                    for (int j = 0; j <= k && !changed; ++j)
                        changed = t.rows[r + 1][groupColumn[j]] != t.rows[r][groupColumn[j]];
                    if (changed)
                        end = r + 1;
                }
                runEnd[k][r] = end;
            }
        }
        QList<int> runBegin(levels, 0);
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < levels; ++k) {
                // A run starts at row 0, or where the previous row's run ended.
                const bool starts = r == 0 || runEnd[k][r - 1] == r;
                if (!starts)
                    continue;
                runBegin[k] = r;
                const GroupDef &g = s.groups[k];
                // There is no page break before the report's very first group; running_.rows
                // accounts for rows in earlier chunks.
                if (g.newPage && (r > 0 || running_.rows > 0)) {
                    StreamBlock pb;
                    pb.kind = StreamBlock::PageBreak;
                    push(std::move(pb));
                }
                Scope gs{&t, r, r, runEnd[k][r]};
                QList<StreamBlock> blocks;
                const int first = 0;
                emitLines(g.header, gs, blocks);
                // The tree label is the group value in default format unless treeText is given; an
                // empty label shows as "(blank)".
                const QString tree = g.treeText.isEmpty() ? formatValue(t.rows[r][groupColumn[k]], QString())
                                                          : resolve(g.treeText, gs);
                if (blocks.size() == first) {
                    // No header lines: an empty marker block still carries the tree entry.
                    StreamBlock mark;
                    mark.kind = StreamBlock::Space;
                    mark.space = 0;
                    blocks.append(mark);
                }
                // Only the first block carries the tree entry, so the layout records one mark per
                // group. All of the header's blocks are kept with what follows them.
                blocks[first].groupLevel = k;
                blocks[first].groupText = tree.trimmed().isEmpty() ? QStringLiteral("(blank)") : tree;
                for (int i = first; i < blocks.size(); ++i)
                    blocks[i].keepWithNext = true;
                push(blocks);
            }
            // The detail scope covers just this one row, so aggregates in detail lines see only
            // that row.
            Scope rs{&t, r, r, r + 1};
            // Detail lines, when set, replace the column row.
            if (s.detail) {
                if (!s.detailLines.isEmpty()) {
                    QList<StreamBlock> blocks;
                    emitLines(s.detailLines, rs, blocks);
                    push(blocks);
                } else if (!s.columns.isEmpty()) {
                    push(row(s, rs));
                }
            }
            // Footers close from the innermost group outward, and each footer's scope begins where
            // that group's run started.
            for (int k = levels - 1; k >= 0; --k) {
                if (runEnd[k][r] != r + 1)
                    continue;
                const GroupDef &g = s.groups[k];
                Scope gs{&t, r, runBegin[k], r + 1};
                QList<StreamBlock> blocks;
                if (!g.totalsLabel.isEmpty() && !s.columns.isEmpty())
                    blocks.append(totals(s, g.totalsLabel, gs, false));
                emitLines(g.footer, gs, blocks);
                push(blocks);
            }
        }
    }

    const Report &report_;
    const ReportDef &def_;
    // The sources' tables keyed by lowercase name, plus the driving source's first row once the
    // header is built.
    QHash<QString, DataTable> data_;
    BlockSink &sink_;
    bool main_ = true;
    DataTable first_;          // the driving source's columns and first row
    RunningTotals running_;
    bool started_ = false;
    bool headDone_ = false;
    // Parsed texts, keyed by their exact text.
    QHash<QString, Template> templates_;
    // For each column, its index in the current chunk's table, or -1 for a text column.
    QList<int> fieldColumns_;
};

// Shared by a report and its sub-reports: counts the rows read forward and lets the progress
// callback cancel.
struct Report::FillRun {
    ReportProgress *progress = nullptr;
    qint64 rows = 0;
    void tick()
    {
        // The total is passed as -1 because a forward query does not say how many rows will come.
        // A false answer throws ReportCancelled out of the fill.
        if (progress && !progress->step(rows, -1))
            throw ReportCancelled();
    }
};

namespace {

// Hands the driving source's rows to the builder in runs of the outermost group, as they are read.
class ChunkFeeder : public db::RowSink {
public:
    ChunkFeeder(StreamBuilder &builder, const SectionDef &section, Report::FillRun &run)
        : builder_(builder), section_(section), run_(run) {}

    // Only the first row set feeds the report; later sets are counted and their rows ignored.
    void beginSet(const QStringList &columns) override
    {
        if (sets_++ > 0)
            return;   // the rows are the first row set's
        guard([&] {
            chunk_.columns = columns;
            builder_.start(columns);
            if (!section_.groups.isEmpty())
                groupColumn_ = chunk_.column(section_.groups.first().field);
        });
    }

    void row(QVariantList &&values) override
    {
        if (sets_ != 1)
            return;
        guard([&] {
            // A chunk closes when the outermost group's value changes, or every 256 rows when
            // there are no groups, so each chunk holds whole runs of that group.
            if (!chunk_.rows.isEmpty()
                && (groupColumn_ >= 0 ? values.value(groupColumn_) != chunk_.rows.last().value(groupColumn_)
                                      : chunk_.rows.size() >= 256))
                flush();
            chunk_.rows.append(std::move(values));
            // Progress is reported every 256 rows.
            if (++run_.rows % 256 == 0)
                run_.tick();
        });
    }

    // After the last row.
    void end()
    {
        // Even with no row set at all, the builder is started, with no columns. The final flush
        // then hands over an empty chunk, which chunk ignores.
        if (sets_ == 0)
            builder_.start(QStringList());
        flush();
    }

    // What stopped the reading from inside (a report error, a cancel), rather than the query.
    std::exception_ptr failure;

private:
    // Records an exception raised by the builder before passing it on, so fillInto can tell it
    // apart from a failure of the query itself.
    template <typename F>
    void guard(F &&f)
    {
        try {
            f();
        } catch (...) {
            failure = std::current_exception();
            throw;
        }
    }

    // The chunk's rows are cleared, but its columns stay for the next run.
    void flush()
    {
        builder_.chunk(chunk_);
        chunk_.rows.clear();
    }

    StreamBuilder &builder_;
    const SectionDef &section_;
    Report::FillRun &run_;
    // The run being gathered; it keeps the driving source's columns.
    DataTable chunk_;
    int groupColumn_ = -1;
    // How many row sets the query has begun.
    int sets_ = 0;
};

} // namespace

// This default reads the whole result first, then hands it over as one row set.
void DataProvider::queryForward(const QString &sql, const QVariantList &params, db::RowSink &sink)
{
    DataTable t = query(sql, params);
    sink.beginSet(t.columns);
    for (QVariantList &r : t.rows)
        sink.row(std::move(r));
}

bool Report::readsForward() const
{
    // A header or page band that adds up the rows is printed before they are read.
    static const QRegularExpression sums(QStringLiteral("\\{\\s*((sum|count|avg|min|max)\\s*\\(|recordcount\\s*[:}])"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Checks the report header and the page header and footer. The pattern matches an aggregate
    // call after an opening brace, or {RecordCount} with or without a format, in any letter case.
    const SectionDef &s = def_->layout;
    for (const QList<LineDef> *lines : {&s.reportHeader, &s.pageHeader, &s.pageFooter})
        for (const LineDef &l : *lines)
        {
            if (l.kind == LineDef::Chart)
                return false;   // a chart there would need every row before the first is read
            for (const LineCell &c : l.cells)
                if (sums.match(c.text).hasMatch())
                    return false;
        }
    return true;
}

// Fills this report into the sink, then its sub-reports in definition order with this report as
// their parent, all sharing run. keepData, when given, receives every source's table and turns off
// forward reading.
void Report::fillInto(DataProvider &provider, BlockSink &sink, const Report *parent, FillRun &run,
                      QHash<QString, DataTable> *keepData)
{
    // A sub-report's linked parameters take the parent's values unless set on their own.
    if (parent) {
        for (int i = 0; i < def_->parameters.size(); ++i) {
            const auto &p = def_->parameters[i];
            if (!p.link.isEmpty() && !given_[i])
                values_[i] = convertParameter(p, parent->parameter(p.link), name());
        }
    }
    // Prepare steps run before any source, each with bound arguments. A failure is rethrown with
    // the step's procedure named.
    for (const auto &step : def_->prepare) {
        try {
            provider.callProcedure(step.procedure, bindArguments(step.arguments));
        } catch (const std::exception &e) {
            throw ReportError(QStringLiteral("Report \"%1\": preparing its data with %2 failed: %3")
                                  .arg(name(), step.procedure, QString::fromUtf8(e.what())));
        }
    }
    const SectionDef &section = def_->layout;
    const DataSourceDef *driving = section.source.isEmpty() ? nullptr : def_->source(section.source);
    // The driving query is read forward, last, where the report only reads its rows once.
    const bool forward = !keepData && driving && driving->procedure.isEmpty() && readsForward();
    // The $(Database) token, in any letter case, is replaced by the report's database name.
    auto sqlOf = [&](const DataSourceDef &src) {
        QString sql = src.sql;
        sql.replace(QLatin1String("$(Database)"), database_, Qt::CaseInsensitive);
        return sql;
    };
    auto queryFailed = [&](const DataSourceDef &src, const std::exception &e) {
        return ReportError(QStringLiteral("Report \"%1\": the query of source \"%2\" failed: %3")
                               .arg(name(), src.name, QString::fromUtf8(e.what())));
    };
    QHash<QString, DataTable> data;
    bool built = false;
    // The calls of the file's prepare procedures first, then the queries, which only read.
    for (const bool queries : {false, true}) {
        // Read-only mode is switched on for the queries pass only. The destructor switches it off
        // again, also when a query throws.
        struct ReadOnly {
            DataProvider &provider;
            bool on;
            ReadOnly(DataProvider &p, bool q) : provider(p), on(q) { if (on) provider.readOnly(true); }
            ~ReadOnly() { if (on) provider.readOnly(false); }
        } readOnlySection(provider, queries);
        for (const auto &src : def_->sources) {
            // Procedure sources run in the first pass and SQL sources in the second, except that
            // the forward driving source is left for queryForward. Results are stored under the
            // lowercase source name.
            if (src.procedure.isEmpty() != queries || (forward && &src == driving))
                continue;
            try {
                if (!src.procedure.isEmpty())
                    data.insert(src.name.toLower(), provider.callProcedure(src.procedure, bindArguments(src.arguments)));
                else
                    data.insert(src.name.toLower(), provider.query(sqlOf(src), bindArguments(src.arguments)));
            } catch (const std::exception &e) {
                throw queryFailed(src, e);
            }
        }
        if (queries && forward) {
            StreamBuilder builder(*this, data, sink, parent == nullptr);
            ChunkFeeder feeder(builder, section, run);
            try {
                provider.queryForward(sqlOf(*driving), bindArguments(driving->arguments), feeder);
            } catch (const std::exception &e) {
                // An error raised by the builder, or a cancel, comes out unchanged; only a failure
                // of the query itself is wrapped with the source's name.
                if (feeder.failure)
                    std::rethrow_exception(feeder.failure);
                throw queryFailed(*driving, e);
            }
            // feeder.end flushes the last run of rows before finish prints the totals and the
            // footer.
            feeder.end();
            builder.finish();
            built = true;
        }
    }
    // Without forward reading, the whole driving table is built as one chunk. A section whose
    // source has no result builds its lines only.
    if (!built) {
        run.tick();
        StreamBuilder builder(*this, data, sink, parent == nullptr);
        const auto it = section.source.isEmpty() ? data.constEnd() : data.constFind(section.source.toLower());
        if (it == data.constEnd()) {
            builder.buildWithoutRows();
        } else {
            builder.start(it->columns);
            builder.chunk(*it);
            builder.finish();
        }
    }
    if (keepData)
        *keepData = data;
    // Sub-reports run after the whole parent, each feeding the same sink and progress.
    for (const auto &subDef : def_->subreports)
        subreport(subDef->subreportName).fillInto(provider, sink, this, run, nullptr);
}

namespace {

// Keeps every block, as the whole-document form and the spreadsheet use them.
class CollectBlocks : public BlockSink {
public:
    // Stores the page bands and every block in the FilledReport, for layoutReport to place later.
    explicit CollectBlocks(FilledReport &out) : out_(out) {}
    void pageBands(const QList<StreamBlock> &header, const QList<StreamBlock> &footer) override
    {
        out_.pageHeader = header;
        out_.pageFooter = footer;
    }
    void block(StreamBlock &&b) override { out_.blocks.append(std::move(b)); }

private:
    FilledReport &out_;
};

} // namespace

// Collects every block and keeps every source's data; asking for the data also rules out forward
// reading.
FilledReport Report::fill(DataProvider &provider)
{
    FilledReport out;
    out.title = def_->title;
    CollectBlocks sink(out);
    FillRun run;
    fillInto(provider, sink, nullptr, run, &out.data);
    return out;
}

// Streams blocks into the sink as the rows are read, with progress reports and cancel.
void Report::fill(DataProvider &provider, BlockSink &sink, ReportProgress *progress)
{
    FillRun run;
    run.progress = progress;
    fillInto(provider, sink, nullptr, run, nullptr);
}

// ---- pages ----

namespace {

// 72 points per inch divided by 25.4 mm per inch, so 12 mm is about 34.02 points.
constexpr double PointsPerMm = 72.0 / 25.4;

// A text block is 1.42 times its largest font size for each line of its tallest cell, plus its
// space; a single 9-point line gives 12.78 points. Headings add 3 points and totals 2 for their
// rules.
double lineHeight(const StreamBlock &b)
{
    switch (b.kind) {
    case StreamBlock::Space:
        return b.space;
    case StreamBlock::Rule:
        return b.thickness + b.space;
    case StreamBlock::Chart:
        return (b.chart ? b.chart->height : 0) + b.space;
    case StreamBlock::PageBreak:
    case StreamBlock::SectionEnd:
        return 0;
    default:
        break;
    }
    double size = 0;
    int lines = 1;
    for (const auto &c : b.cells) {
        size = std::max(size, c.font.size);
        lines = std::max(lines, int(c.text.count(QLatin1Char('\n'))) + 1);
    }
    if (size == 0)
        size = FontSpec().size;
    double h = size * 1.42 * lines + b.space;
    if (b.kind == StreamBlock::Headings)
        h += 3;
    if (b.kind == StreamBlock::Totals)
        h += 2;
    return h;
}

// Breaks a text into lines that fit `width` points, at blanks where it can.
} // namespace

// Shaping and kerning are off, so a text's width is the sum of its characters' advances, which
// wrapText relies on.
QFont reportFont(const FontSpec &style)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(style.size);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setKerning(false);
    return f;
}

namespace {

// Breaks each paragraph wider than width at its spaces; a single word wider than the width stays
// whole on its own line. A width of zero or less returns the text unchanged.
QString wrapText(const QString &text, const FontSpec &style, double width)
{
    // Measured on a 72 dots-per-inch device, so that widths come out in points.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // 72 dots per inch is 2834.6 dots per metre, rounded to 2835.
        image.setDotsPerMeterX(int(72.0 / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(72.0 / 0.0254 + 0.5));
        return image;
    }();
    if (width <= 0)
        return text;
    // The face the pages are drawn in (no shaping, no kerning), measured once per size and style:
    // a line's width is the sum of its characters' advances.
    struct Measure {
        std::shared_ptr<QFontMetricsF> fm;
        mutable double advance[256];   // measured on first use; -1 until then
        Measure() { std::fill(std::begin(advance), std::end(advance), -1.0); }
        double width(const QString &t) const
        {
            double w = 0;
            for (const QChar c : t) {
                // A character outside the first 256 code points has no slot in the table, so the
                // whole text is measured at once.
                if (c.unicode() >= 256)
                    return fm->horizontalAdvance(t);
                double &a = advance[c.unicode()];
                if (a < 0)
                    a = fm->horizontalAdvance(c);
                w += a;
            }
            return w;
        }
    };
    static QHash<QString, std::shared_ptr<Measure>> measures;
    // Metrics are cached by size, bold and italic in a static table that lasts as long as the
    // program.
    const QString key = QStringLiteral("%1/%2/%3").arg(style.size).arg(style.bold).arg(style.italic);
    std::shared_ptr<Measure> &cached = measures[key];
    if (!cached) {
        cached = std::make_shared<Measure>();
        cached->fm = std::make_shared<QFontMetricsF>(reportFont(style), &device);
    }
    const Measure &fm = *cached;
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (fm.width(paragraph) <= width) {
            out.append(paragraph);
            continue;
        }
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // An empty line always takes the next word, so no line is ever left empty.
            if (fm.width(candidate) <= width || line.isEmpty()) {
                line = candidate;
            } else {
                out.append(line);
                line = word;
            }
        }
        out.append(line);
    }
    return out.join(QLatin1Char('\n'));
}

// Places a block stream on pages and hands each finished page to pageDone. Positions are in points
// from the page's top left; y_ is where the next block goes, and bottom_ is where the page footer
// starts.
class PageLayout {
public:
    using PageDone = PageLayouter::PageDone;

    PageLayout(const ReportDef &def, PageDone pageDone) : def_(def), pageDone_(std::move(pageDone))
    {
        // A4 in points by default; Letter and Legal are matched by name in any case, and landscape
        // swaps the sides. With the default 12 mm margin, an A4 page is 527.25 points wide inside
        // the margins.
        QSizeF size(595.28, 841.89);
        if (def.pageSize.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
            size = QSizeF(612, 792);
        else if (def.pageSize.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0)
            size = QSizeF(612, 1008);
        if (def.landscape)
            size.transpose();
        pageSizePt_ = size;
        margin_ = def.marginMm * PointsPerMm;
        left_ = margin_;
        width_ = size.width() - 2 * margin_;
        setBands({}, {});
    }

    void setBands(const QList<StreamBlock> &header, const QList<StreamBlock> &footer)
    {
        pageHeader_ = header;
        pageFooter_ = footer;
        double height = 0;
        for (const auto &b : footer)
            height += lineHeight(b);
        // The footer's height, plus a 4-point gap when there is a footer, is taken from the
        // bottom. A4 with a 12 mm margin and a 12.78-point footer gives bottom 841.89 - 34.02 -
        // 12.78 - 4 = 791.09.
        bottom_ = pageSizePt_.height() - margin_ - height - (height > 0 ? 4 : 0);
    }

    // The next block. A group header (keepWithNext) waits for what follows it up to the first
    // row, so that they are placed together.
    void add(StreamBlock &&b)
    {
        const bool keep = b.keepWithNext;
        pending_.append(std::move(b));
        if (!keep)
            flushPending();
    }

    void finish()
    {
        // An empty stream still produces one page with its bands.
        flushPending();
        if (!started_)
            newPage();
        finishPage();
        if (current_) {
            pageDone_(std::move(*current_));
            current_.reset();
        }
    }

    int pageCount() const { return pages_; }
    const QList<GroupMark> &groups() const { return groups_; }
    QSizeF pageSizePt() const { return pageSizePt_; }

private:
    void flushPending()
    {
        for (int i = 0; i < pending_.size(); ++i) {
            double following = 0;
            // A kept block reserves room for every block still pending after it. A 12.78-point
            // header before a 12.78-point row needs 25.56 points, or both move to the next page.
            if (pending_[i].keepWithNext)
                for (int j = i + 1; j < pending_.size(); ++j)
                    following += lineHeight(pending_[j]);
            placeBlock(pending_[i], following);
        }
        pending_.clear();
    }

    void placeBlock(const StreamBlock &raw, double following)
    {
        if (!started_)
            newPage();
        StreamBlock wrapped;
        // Only text lines wrap; rows, headings and totals keep their texts as they are.
        const bool wraps = raw.kind == StreamBlock::Line && needsWrap(raw, &wrapped);
        const StreamBlock &b = wraps ? wrapped : raw;
        if (b.kind == StreamBlock::SectionEnd) {
            // Once a section's rows are over, its headings stop repeating on new pages.
            headings_.reset();
            return;
        }
        if (b.kind == StreamBlock::PageBreak) {
            // A page break on a page with nothing placed yet is dropped, so no blank page appears.
            if (!pageIsFresh_)
                newPage(true);
            return;
        }
        const double need = lineHeight(b) + following;
        // A block that does not fit starts a new page that repeats the headings. On a fresh page
        // the block is placed anyway, even if it runs past the bottom.
        if (y_ + need > bottom_ && !pageIsFresh_)
            newPage(true);
        if (b.groupLevel >= 0)
            groups_.append(GroupMark{b.groupLevel, b.groupText, pages_ - 1});
        place(b);
        // The latest headings are remembered so they can be repeated after page breaks.
        if (b.kind == StreamBlock::Headings)
            headings_ = b;
    }

    // Text lines whose cells are too long for their width are broken into several lines.
    bool needsWrap(const StreamBlock &b, StreamBlock *out) const
    {
        double total = 0;
        for (const auto &c : b.cells)
            total += c.width;
        if (total <= 0)
            return false;
        bool changed = false;
        *out = b;
        for (auto &c : out->cells) {
            // Cells under 20 characters are never wrapped. Others are wrapped to their share of
            // the width, less the 4 points of padding placeAt leaves.
            if (c.text.size() < 20)
                continue;
            const QString w = wrapText(c.text, c.font, width_ * c.width / total - 4);
            if (w != c.text) {
                c.text = w;
                changed = true;
            }
        }
        return changed;
    }

    void finishPage()
    {
        // The page footer starts 4 points below bottom_, in the gap setBands left for it.
        double y = bottom_ + 4;
        for (const auto &b : pageFooter_) {
            placeAt(b, y);
            y += lineHeight(b);
        }
    }

    void newPage(bool withHeadings = false)
    {
        // The previous page gets its footer before it is handed on. The new page then starts at
        // the top margin with the page header.
        if (started_) {
            finishPage();
            pageDone_(std::move(*current_));
        }
        started_ = true;
        current_.emplace();
        ++pages_;
        y_ = margin_;
        for (const auto &b : pageHeader_)
            place(b);
        // Headings repeat only on pages started by an overflow or a break, never on the first
        // page.
        if (withHeadings && headings_)
            place(*headings_);
        pageIsFresh_ = true;
    }

    void place(const StreamBlock &b)
    {
        placeAt(b, y_);
        y_ += lineHeight(b);
        // A zero-height space, such as a group's tree marker, leaves the page fresh.
        if (b.kind != StreamBlock::Space || b.space > 0)
            pageIsFresh_ = false;
    }

    void placeAt(const StreamBlock &b, double y)
    {
        auto &page = *current_;
        // Spaces, breaks and section ends draw nothing; they only take up height.
        if (b.kind == StreamBlock::Space || b.kind == StreamBlock::PageBreak || b.kind == StreamBlock::SectionEnd)
            return;
        if (b.kind == StreamBlock::Chart) {
            if (b.chart)
                drawChart(*b.chart, QRectF(left_, y, width_, b.chart->height), page);
            return;
        }
        if (b.kind == StreamBlock::Rule) {
            PageItem it;
            it.kind = PageItem::Line;
            it.rect = QRectF(left_, y + b.space / 2, width_, 0);
            it.thickness = b.thickness;
            page.append(it);
            return;
        }
        double total = 0;
        for (const auto &c : b.cells)
            total += c.width;
        if (total <= 0)
            total = 1;
        // h is the height of the text alone, without the block's space or the extra height of
        // headings and totals. Totals text starts 2 points lower, below its rule.
        const double h = lineHeight(b) - b.space - (b.kind == StreamBlock::Headings ? 3 : 0)
                         - (b.kind == StreamBlock::Totals ? 2 : 0);
        const double textTop = y + (b.kind == StreamBlock::Totals ? 2 : 0);
        double x = left_;
        for (int ci = 0; ci < b.cells.size(); ++ci) {
            const StreamCell &c = b.cells[ci];
            const double w = width_ * c.width / total;
            // A totals label runs on over the empty cells that follow it.
            double textWidth = w;
            if (b.kind == StreamBlock::Totals && !c.value.isValid())
                for (int k = ci + 1; k < b.cells.size() && b.cells[k].text.isEmpty() && !b.cells[k].value.isValid(); ++k)
                    textWidth += width_ * b.cells[k].width / total;
            if (!c.text.isEmpty()) {
                PageItem it;
                it.kind = PageItem::Text;
                // Text sits 2 points inside each side of its cell.
                it.rect = QRectF(x + 2, textTop, std::max(0.0, textWidth - 4), h);
                it.text = c.text;
                it.font = c.font;
                it.align = c.align;
                page.append(it);
            }
            if (c.border) {
                PageItem box;
                box.kind = PageItem::Box;
                box.rect = QRectF(x, textTop, w, h);
                page.append(box);
            }
            // Each total cell gets a short rule 1 point below the block's top, above the figure.
            if (b.kind == StreamBlock::Totals && c.value.isValid()) {
                PageItem rule;
                rule.kind = PageItem::Line;
                rule.rect = QRectF(x + 2, y + 1, w - 4, 0);
                page.append(rule);
            }
            x += w;
        }
        // Headings get one rule above the text and another 1.5 points below it.
        if (b.kind == StreamBlock::Headings) {
            PageItem top;
            top.kind = PageItem::Line;
            top.rect = QRectF(left_, y, width_, 0);
            page.append(top);
            PageItem under;
            under.kind = PageItem::Line;
            under.rect = QRectF(left_, y + h + 1.5, width_, 0);
            page.append(under);
        }
    }

    // A chart as lines, boxes and texts, drawn as every other item is (on screen, printer and PDF
    // alike): a frame, the value axis with five labels, the date axis with up to five, each series
    // a line through its points (broken where a value is missing) with a small box at each point.
    static void drawChart(const ChartData &c, const QRectF &area, QList<PageItem> &page)
    {
        auto text = [&](const QRectF &r, const QString &t, double size, bool bold, Align align) {
            PageItem it;
            it.kind = PageItem::Text;
            it.rect = r;
            it.text = t;
            it.font.size = size;
            it.font.bold = bold;
            it.align = align;
            page.append(it);
        };
        auto line = [&](QPointF a, QPointF b, double thickness) {
            PageItem it;
            it.kind = PageItem::Line;
            it.rect = QRectF(a, b);   // from the top left corner to the bottom right, as drawn
            it.thickness = thickness;
            page.append(it);
        };
        const double labelSize = 7;
        const double titleHeight = c.title.isEmpty() ? 4 : 14;
        if (!c.title.isEmpty())
            text(QRectF(area.left(), area.top(), area.width(), 12), c.title, 9, true, Align::Center);
        // The plot leaves 46 points on the left for the value labels, 12 on the right, the title's
        // height above, and 16 points below for the date labels.
        const QRectF plot(area.left() + 46, area.top() + titleHeight, area.width() - 46 - 12,
                          area.height() - titleHeight - 16);
        PageItem frame;
        frame.kind = PageItem::Box;
        frame.rect = plot;
        page.append(frame);

        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        bool any = false;
        for (const ChartSeries &s : c.series)
            for (const QPointF &p : s.points) {
                if (std::isnan(p.y()))
                    continue;
                if (!any) {
                    xMin = xMax = p.x();
                    yMin = yMax = p.y();
                    any = true;
                }
                xMin = std::min(xMin, p.x());
                xMax = std::max(xMax, p.x());
                yMin = std::min(yMin, p.y());
                yMax = std::max(yMax, p.y());
            }
        if (!any) {
            text(QRectF(plot.left(), plot.center().y() - 6, plot.width(), 12), QStringLiteral("No values to chart."),
                 8, false, Align::Center);
            return;
        }
        // A single day or a single value still gets an axis around it.
        if (xMax - xMin < 1000.0) {
            // Half a day in milliseconds on each side.
            xMin -= 43200000.0;
            xMax += 43200000.0;
        }
        // Values get 10% of their range as a margin, and a single value gets 20% of its size, at
        // least 1. Example: values from 10 to 20 give an axis from 9 to 21, and a lone 50 gives 40
        // to 60.
        const double pad = yMax > yMin ? (yMax - yMin) * 0.1 : std::max(1.0, std::abs(yMax) * 0.2);
        yMin -= pad;
        yMax += pad;
        auto at = [&](const QPointF &p) {
            return QPointF(plot.left() + (p.x() - xMin) / (xMax - xMin) * plot.width(),
                           plot.bottom() - (p.y() - yMin) / (yMax - yMin) * plot.height());
        };
        // Five value labels at equal steps from bottom to top, written with up to four significant
        // digits.
        for (int k = 0; k <= 4; ++k) {
            const double v = yMin + (yMax - yMin) * k / 4.0;
            const double y = plot.bottom() - plot.height() * k / 4.0;
            line(QPointF(plot.left() - 3, y), QPointF(plot.left(), y), 0.5);
            text(QRectF(area.left(), y - 4.5, 42, 9), QString::number(v, 'g', 4), labelSize, false, Align::Right);
        }
        const int xTicks = xMax - xMin < 1000.0 ? 1 : 4;
        // Each date label is 70 points wide; the first is left aligned at its tick, the last right
        // aligned, and the others centred.
        for (int k = 0; k <= xTicks; ++k) {
            const double ms = xMin + (xMax - xMin) * k / double(xTicks);
            const double x = plot.left() + plot.width() * k / double(xTicks);
            line(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3), 0.5);
            const QString label = QDateTime::fromMSecsSinceEpoch(qint64(ms)).toString(c.dateFormat);
            const Align align = k == 0 ? Align::Left : k == xTicks ? Align::Right : Align::Center;
            const double w = 70;
            const double left = align == Align::Left ? x : align == Align::Right ? x - w : x - w / 2;
            text(QRectF(left, plot.bottom() + 4, w, 9), label, labelSize, false, align);
        }
        // Series names are written only when there is more than one line, right aligned just above
        // and to the left of each line's last point.
        const bool named = c.series.size() > 1;
        for (const ChartSeries &s : c.series) {
            bool havePrevious = false;
            QPointF previous, last;
            for (const QPointF &p : s.points) {
                // A missing value breaks the line, and the next point starts a new stretch.
                if (std::isnan(p.y())) {
                    havePrevious = false;   // a gap
                    continue;
                }
                const QPointF here = at(p);
                if (havePrevious)
                    line(previous, here, 1.0);
                PageItem mark;
                mark.kind = PageItem::Box;
                mark.rect = QRectF(here.x() - 1.5, here.y() - 1.5, 3, 3);
                page.append(mark);
                previous = last = here;
                havePrevious = true;
            }
            if (named && !s.points.isEmpty() && !last.isNull())
                text(QRectF(last.x() - 80, last.y() - 11, 80, 9), s.name, labelSize, false, Align::Right);
        }
    }

    const ReportDef &def_;
    PageDone pageDone_;
    QSizeF pageSizePt_;
    QList<StreamBlock> pageHeader_;
    QList<StreamBlock> pageFooter_;
    // Blocks waiting for the first following block that is not kept with the next.
    QList<StreamBlock> pending_;
    std::optional<StreamBlock> headings_;
    // The page being filled; it is empty before the first page and after finish.
    std::optional<QList<PageItem>> current_;
    QList<GroupMark> groups_;
    int pages_ = 0;
    bool started_ = false;
    double margin_ = 0;
    double left_ = 0;
    double width_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    // True until something visible is placed after the page header and any repeated headings.
    bool pageIsFresh_ = true;
};

} // namespace

// Replaces the page marks in a page's text items. page is 0-based and is printed plus one; a
// negative count writes the character QChar(0x2026) in place of the total.
void numberPage(QList<PageItem> &items, int page, int count)
{
    const QString number = QString::number(page + 1);
    const QString total = count < 0 ? QString(QChar(0x2026)) : QString::number(count);
    for (auto &item : items) {
        if (item.kind != PageItem::Text)
            continue;
        if (item.text.contains(PageNumberMark) || item.text.contains(PageCountMark)) {
            item.text.replace(PageNumberMark, number);
            item.text.replace(PageCountMark, total);
        }
    }
}

// Lays out a collected report in one go: page bands first, then each block copied in order.
// Numbering waits until every page exists, so the count is final.
ReportDocument layoutReport(const ReportDef &definition, const FilledReport &filled)
{
    ReportDocument doc;
    doc.title = filled.title;
    doc.pageSize = definition.pageSize;
    doc.landscape = definition.landscape;
    PageLayout layout(definition, [&](QList<PageItem> &&page) { doc.pages.append(std::move(page)); });
    layout.setBands(filled.pageHeader, filled.pageFooter);
    for (const StreamBlock &b : filled.blocks)
        layout.add(StreamBlock(b));
    layout.finish();
    doc.pageSizePt = layout.pageSizePt();
    doc.groups = layout.groups();
    // Page numbers are known only now.
    for (int p = 0; p < doc.pages.size(); ++p)
        numberPage(doc.pages[p], p, int(doc.pages.size()));
    return doc;
}

struct PageLayouter::Private {
    Private(const ReportDef &def, PageDone done) : layout(def, std::move(done)) {}
    PageLayout layout;
};

// The streaming form of the layout: a BlockSink that places blocks as the builder produces them
// and passes each page to pageDone when it is full. finish must be called after the fill to hand
// over the last page.
PageLayouter::PageLayouter(const ReportDef &definition, PageDone pageDone)
    : d(std::make_unique<Private>(definition, std::move(pageDone)))
{
}

PageLayouter::~PageLayouter() = default;

void PageLayouter::pageBands(const QList<StreamBlock> &header, const QList<StreamBlock> &footer)
{
    d->layout.setBands(header, footer);
}

void PageLayouter::block(StreamBlock &&block) { d->layout.add(std::move(block)); }
// Rows carry no raw values to the layout, which uses only their texts.
bool PageLayouter::wantsValues() const { return false; }
void PageLayouter::finish() { d->layout.finish(); }
int PageLayouter::pageCount() const { return d->layout.pageCount(); }
const QList<GroupMark> &PageLayouter::groups() const { return d->layout.groups(); }
QSizeF PageLayouter::pageSizePt() const { return d->layout.pageSizePt(); }

} // namespace reports
