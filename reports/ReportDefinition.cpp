#include "reports/ReportDefinition.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace reports {

QString paramTypeName(ParamType type)
{
    switch (type) {
    case ParamType::Date: return QStringLiteral("date");
    case ParamType::Number: return QStringLiteral("number");
    case ParamType::Text: break;
    }
    return QStringLiteral("text");
}

int ReportDef::parameterIndex(const QString &name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const DataSourceDef *ReportDef::source(const QString &name) const
{
    for (const auto &s : sources)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

std::shared_ptr<ReportDef> ReportDef::subreport(const QString &name) const
{
    for (const auto &s : subreports)
        if (s->subreportName.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

namespace {

// Walks the JSON tree; every complaint names the file and the path inside it.
class Parser {
public:
    explicit Parser(QString fileName) : file_(std::move(fileName)) {}

    [[noreturn]] void fail(const QString &where, const QString &cause) const
    {
        throw ReportError(QStringLiteral("Report file \"%1\" is not valid: %2%3")
                              .arg(file_, where.isEmpty() ? QString() : where + QStringLiteral(": "), cause));
    }

    void checkKeys(const QJsonObject &o, const QString &where, const QStringList &allowed) const
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key()))
                fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    }

    QString string(const QJsonObject &o, const QString &key, const QString &where, const QString &def = {}) const
    {
        if (!o.contains(key))
            return def;
        if (!o.value(key).isString())
            fail(where, QStringLiteral("\"%1\" must be a text").arg(key));
        return o.value(key).toString();
    }

    double number(const QJsonObject &o, const QString &key, const QString &where, double def) const
    {
        if (!o.contains(key))
            return def;
        if (!o.value(key).isDouble())
            fail(where, QStringLiteral("\"%1\" must be a number").arg(key));
        return o.value(key).toDouble();
    }

    bool boolean(const QJsonObject &o, const QString &key, const QString &where, bool def) const
    {
        if (!o.contains(key))
            return def;
        if (!o.value(key).isBool())
            fail(where, QStringLiteral("\"%1\" must be true or false").arg(key));
        return o.value(key).toBool();
    }

    QJsonArray array(const QJsonObject &o, const QString &key, const QString &where) const
    {
        if (!o.contains(key))
            return {};
        if (!o.value(key).isArray())
            fail(where, QStringLiteral("\"%1\" must be a list").arg(key));
        return o.value(key).toArray();
    }

    Align align(const QJsonObject &o, const QString &where, Align def) const
    {
        const QString a = string(o, QStringLiteral("align"), where).toLower();
        if (a.isEmpty())
            return def;
        if (a == QLatin1String("left")) return Align::Left;
        if (a == QLatin1String("center") || a == QLatin1String("centre")) return Align::Center;
        if (a == QLatin1String("right")) return Align::Right;
        fail(where, QStringLiteral("align \"%1\" is not left, center or right").arg(a));
    }

    FontSpec font(const QJsonObject &o, const QString &where, FontSpec f) const
    {
        f.size = number(o, QStringLiteral("size"), where, f.size);
        if (f.size < 4 || f.size > 72)
            fail(where, QStringLiteral("font size %1 is outside 4 to 72 points").arg(f.size));
        f.bold = boolean(o, QStringLiteral("bold"), where, f.bold);
        f.italic = boolean(o, QStringLiteral("italic"), where, f.italic);
        f.underline = boolean(o, QStringLiteral("underline"), where, f.underline);
        return f;
    }

    LineCell cell(const QJsonValue &v, const QString &where, const FontSpec &base) const
    {
        LineCell c;
        c.font = base;
        if (v.isString()) {
            c.text = v.toString();
            return c;
        }
        if (!v.isObject())
            fail(where, QStringLiteral("a cell must be a text or an object"));
        const QJsonObject o = v.toObject();
        checkKeys(o, where, {"text", "width", "align", "size", "bold", "italic", "underline", "border"});
        c.text = string(o, QStringLiteral("text"), where);
        c.width = number(o, QStringLiteral("width"), where, 1.0);
        if (c.width <= 0)
            fail(where, QStringLiteral("width must be above 0"));
        c.align = align(o, where, Align::Left);
        c.font = font(o, where, base);
        c.border = boolean(o, QStringLiteral("border"), where, false);
        return c;
    }

    LineDef line(const QJsonValue &v, const QString &where) const
    {
        LineDef l;
        if (v.isString()) {
            l.cells.append(cell(v, where, FontSpec()));
            return l;
        }
        if (!v.isObject())
            fail(where, QStringLiteral("a line must be a text or an object"));
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("chart"))) {
            checkKeys(o, where, {"chart", "space"});
            const QString cw = where + QStringLiteral(".chart");
            if (!o.value(QStringLiteral("chart")).isObject())
                fail(cw, QStringLiteral("a chart must be an object"));
            const QJsonObject c = o.value(QStringLiteral("chart")).toObject();
            checkKeys(c, cw, {"x", "y", "series", "title", "dateFormat", "height", "omitEmpty"});
            auto chart = std::make_shared<ChartDef>();
            chart->x = string(c, QStringLiteral("x"), cw);
            chart->y = string(c, QStringLiteral("y"), cw);
            if (chart->x.isEmpty() || chart->y.isEmpty())
                fail(cw, QStringLiteral("a chart needs the fields \"x\" (dates) and \"y\" (values)"));
            chart->series = string(c, QStringLiteral("series"), cw);
            chart->title = string(c, QStringLiteral("title"), cw);
            chart->dateFormat = string(c, QStringLiteral("dateFormat"), cw, chart->dateFormat);
            chart->height = number(c, QStringLiteral("height"), cw, chart->height);
            if (chart->height < 40 || chart->height > 700)
                fail(cw, QStringLiteral("height %1 is outside 40 to 700 points").arg(chart->height));
            chart->omitEmpty = boolean(c, QStringLiteral("omitEmpty"), cw, false);
            l.kind = LineDef::Chart;
            l.chart = chart;
            l.space = number(o, QStringLiteral("space"), where, 4.0);
            return l;
        }
        if (o.contains(QStringLiteral("rule"))) {
            checkKeys(o, where, {"rule", "space"});
            l.kind = LineDef::Rule;
            l.thickness = number(o, QStringLiteral("rule"), where, 0.5);
            l.space = number(o, QStringLiteral("space"), where, 2.0);
            return l;
        }
        if (!o.contains(QStringLiteral("text")) && !o.contains(QStringLiteral("cells"))) {
            checkKeys(o, where, {"space"});
            if (!o.contains(QStringLiteral("space")))
                fail(where, QStringLiteral("a line needs \"text\", \"cells\", \"rule\" or \"space\""));
            l.kind = LineDef::Space;
            l.space = number(o, QStringLiteral("space"), where, 0);
            return l;
        }
        checkKeys(o, where, {"text", "cells", "align", "size", "bold", "italic", "underline", "space", "border"});
        l.space = number(o, QStringLiteral("space"), where, 0);
        const FontSpec base = font(o, where, FontSpec());
        if (o.contains(QStringLiteral("cells"))) {
            const QJsonArray cells = array(o, QStringLiteral("cells"), where);
            if (cells.isEmpty())
                fail(where, QStringLiteral("\"cells\" is empty"));
            for (int i = 0; i < cells.size(); ++i)
                l.cells.append(cell(cells[i], where + QStringLiteral(".cells[%1]").arg(i), base));
        } else {
            LineCell c = cell(o.value(QStringLiteral("text")), where, base);
            c.align = align(o, where, Align::Left);
            c.border = boolean(o, QStringLiteral("border"), where, false);
            l.cells.append(c);
        }
        return l;
    }

    QList<LineDef> lines(const QJsonObject &o, const QString &key, const QString &where) const
    {
        QList<LineDef> out;
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return out;
        if (v.isString() || v.isObject()) {
            out.append(line(v, where + QLatin1Char('.') + key));
            return out;
        }
        const QJsonArray a = array(o, key, where);
        for (int i = 0; i < a.size(); ++i)
            out.append(line(a[i], QStringLiteral("%1.%2[%3]").arg(where, key).arg(i)));
        return out;
    }

    static bool validFormat(const QString &f)
    {
        static const QStringList known = {"", "text", "money", "number", "integer", "date", "datetime", "time"};
        return known.contains(f) || f.startsWith(QLatin1String("date:")) || f.startsWith(QLatin1String("number:"));
    }

    ColumnDef column(const QJsonValue &v, const QString &where) const
    {
        if (!v.isObject())
            fail(where, QStringLiteral("a column must be an object"));
        const QJsonObject o = v.toObject();
        checkKeys(o, where, {"title", "field", "text", "width", "align", "format", "total"});
        ColumnDef c;
        c.title = string(o, QStringLiteral("title"), where);
        c.field = string(o, QStringLiteral("field"), where);
        c.text = string(o, QStringLiteral("text"), where);
        if (c.field.isEmpty() == c.text.isEmpty())
            fail(where, QStringLiteral("a column needs either \"field\" or \"text\""));
        c.width = number(o, QStringLiteral("width"), where, 1.0);
        if (c.width <= 0)
            fail(where, QStringLiteral("width must be above 0"));
        c.format = string(o, QStringLiteral("format"), where);
        if (!validFormat(c.format))
            fail(where, QStringLiteral("unknown format \"%1\"").arg(c.format));
        const bool numeric = c.format == QLatin1String("money") || c.format.startsWith(QLatin1String("number"))
                             || c.format == QLatin1String("integer");
        c.align = align(o, where, numeric ? Align::Right : Align::Left);
        const QString t = string(o, QStringLiteral("total"), where).toLower();
        if (t.isEmpty()) c.total = TotalKind::None;
        else if (t == QLatin1String("sum")) c.total = TotalKind::Sum;
        else if (t == QLatin1String("count")) c.total = TotalKind::Count;
        else if (t == QLatin1String("avg")) c.total = TotalKind::Average;
        else if (t == QLatin1String("min")) c.total = TotalKind::Min;
        else if (t == QLatin1String("max")) c.total = TotalKind::Max;
        else fail(where, QStringLiteral("total \"%1\" is not sum, count, avg, min or max").arg(t));
        if (c.field.isEmpty() && c.total != TotalKind::None && c.total != TotalKind::Count)
            fail(where, QStringLiteral("only a column with a \"field\" can be totalled"));
        return c;
    }

    SectionDef section(const QJsonObject &o, const QString &where, const ReportDef &report) const
    {
        checkKeys(o, where, {"source", "reportHeader", "pageHeader", "columns", "columnHeadings", "headingSize",
                             "rowSize", "groups", "detail", "detailLines", "grandTotal", "reportFooter",
                             "pageFooter", "emptyText"});
        SectionDef s;
        s.source = string(o, QStringLiteral("source"), where);
        if (!s.source.isEmpty() && !report.source(s.source))
            fail(where, QStringLiteral("source \"%1\" is not among the report's sources").arg(s.source));
        s.reportHeader = lines(o, QStringLiteral("reportHeader"), where);
        s.pageHeader = lines(o, QStringLiteral("pageHeader"), where);
        const QJsonArray cols = array(o, QStringLiteral("columns"), where);
        for (int i = 0; i < cols.size(); ++i)
            s.columns.append(column(cols[i], where + QStringLiteral(".columns[%1]").arg(i)));
        s.columnHeadings = boolean(o, QStringLiteral("columnHeadings"), where, true);
        s.headingFont.size = number(o, QStringLiteral("headingSize"), where, s.headingFont.size);
        s.rowFont.size = number(o, QStringLiteral("rowSize"), where, s.rowFont.size);
        const QJsonArray groups = array(o, QStringLiteral("groups"), where);
        for (int i = 0; i < groups.size(); ++i) {
            const QString gw = where + QStringLiteral(".groups[%1]").arg(i);
            if (!groups[i].isObject())
                fail(gw, QStringLiteral("a group must be an object"));
            const QJsonObject g = groups[i].toObject();
            checkKeys(g, gw, {"field", "header", "footer", "totals", "newPage", "tree"});
            GroupDef gd;
            gd.field = string(g, QStringLiteral("field"), gw);
            if (gd.field.isEmpty())
                fail(gw, QStringLiteral("a group needs a \"field\""));
            gd.header = lines(g, QStringLiteral("header"), gw);
            gd.footer = lines(g, QStringLiteral("footer"), gw);
            gd.totalsLabel = string(g, QStringLiteral("totals"), gw);
            gd.newPage = boolean(g, QStringLiteral("newPage"), gw, false);
            gd.treeText = string(g, QStringLiteral("tree"), gw);
            s.groups.append(gd);
        }
        s.detail = boolean(o, QStringLiteral("detail"), where, true);
        s.detailLines = lines(o, QStringLiteral("detailLines"), where);
        s.grandTotalLabel = string(o, QStringLiteral("grandTotal"), where);
        s.reportFooter = lines(o, QStringLiteral("reportFooter"), where);
        s.pageFooter = lines(o, QStringLiteral("pageFooter"), where);
        s.emptyText = string(o, QStringLiteral("emptyText"), where);
        if (s.source.isEmpty() && (!s.columns.isEmpty() || !s.groups.isEmpty() || !s.detailLines.isEmpty()))
            fail(where, QStringLiteral("columns, groups and detail lines need a \"source\""));
        return s;
    }

    QList<ArgumentDef> arguments(const QJsonObject &o, const QString &where, const ReportDef &report) const
    {
        QList<ArgumentDef> out;
        const QJsonArray a = array(o, QStringLiteral("args"), where);
        for (int i = 0; i < a.size(); ++i) {
            const QString aw = where + QStringLiteral(".args[%1]").arg(i);
            ArgumentDef arg;
            if (a[i].isString()) {
                arg.name = a[i].toString();
                if (report.parameterIndex(arg.name) < 0
                    && arg.name.compare(report.hospitalNameField, Qt::CaseInsensitive) != 0
                    && arg.name.compare(report.hospitalAddressField, Qt::CaseInsensitive) != 0)
                    fail(aw, QStringLiteral("\"%1\" is neither a parameter nor a hospital field "
                                            "(write {\"value\": …} for a fixed value)").arg(arg.name));
            } else if (a[i].isDouble()) {
                arg.literal = a[i].toVariant();
            } else if (a[i].isObject() && a[i].toObject().contains(QStringLiteral("value"))
                       && a[i].toObject().size() == 1) {
                arg.literal = a[i].toObject().value(QStringLiteral("value")).toVariant();
            } else {
                fail(aw, QStringLiteral("an argument is a parameter name, a number or {\"value\": …}"));
            }
            out.append(arg);
        }
        return out;
    }

    // A report reads: its sources are queries, or calls of the procedures its file declares as
    // prepare steps (a sub-report's own and its report's).
    void checkSourcesOnlyRead(const ReportDef &r, QStringList declared, const QString &where) const
    {
        for (const PrepareStep &step : r.prepare)
            declared << step.procedure;
        for (int i = 0; i < r.sources.size(); ++i) {
            const DataSourceDef &source = r.sources[i];
            const QString sw = where + QStringLiteral("sources[%1]").arg(i);
            if (!source.procedure.isEmpty()) {
                if (!procedureDeclared(source.procedure, declared))
                    fail(sw, QStringLiteral("source \"%1\" calls %2, which is not one of the report's prepare steps; "
                                            "a report only reads").arg(source.name, source.procedure));
                continue;
            }
            const QString problem = readOnlyProblem(source.sql, declared);
            if (!problem.isEmpty())
                fail(sw, QStringLiteral("source \"%1\" may only read (%2): %3").arg(source.name, problem, source.sql.simplified()));
        }
        for (int i = 0; i < r.subreports.size(); ++i)
            checkSourcesOnlyRead(*r.subreports[i], declared, QStringLiteral("subreports[%1].").arg(i));
    }

    static bool validProcedureName(const QString &name)
    {
        static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.(dbo)?\\.)[A-Za-z_][A-Za-z0-9_]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
        return re.match(name).hasMatch();
    }

    void body(const QJsonObject &root, ReportDef &r, const QString &where, bool isSub) const
    {
        // Parameters first: sources and layout refer to them.
        const QJsonArray params = array(root, QStringLiteral("parameters"), where);
        QSet<QString> seen;
        for (int i = 0; i < params.size(); ++i) {
            const QString pw = where + QStringLiteral("parameters[%1]").arg(i);
            ParameterDef p;
            if (params[i].isString()) {
                p.name = params[i].toString();
            } else if (params[i].isObject()) {
                const QJsonObject o = params[i].toObject();
                checkKeys(o, pw, isSub ? QStringList{"name", "type", "default", "values", "link"}
                                       : QStringList{"name", "type", "default", "values"});
                p.name = string(o, QStringLiteral("name"), pw);
                const QString t = string(o, QStringLiteral("type"), pw, QStringLiteral("text")).toLower();
                if (t == QLatin1String("text")) p.type = ParamType::Text;
                else if (t == QLatin1String("date")) p.type = ParamType::Date;
                else if (t == QLatin1String("number")) p.type = ParamType::Number;
                else fail(pw, QStringLiteral("type \"%1\" is not text, date or number").arg(t));
                p.link = string(o, QStringLiteral("link"), pw);
                if (o.contains(QStringLiteral("values"))) {
                    const QJsonArray values = o.value(QStringLiteral("values")).toArray();
                    if (p.type != ParamType::Text || values.isEmpty())
                        fail(pw, QStringLiteral("\"values\" is a list of texts of a text parameter"));
                    for (const QJsonValue &v : values) {
                        if (!v.isString())
                            fail(pw, QStringLiteral("\"values\" is a list of texts of a text parameter"));
                        p.values.append(v.toString());
                    }
                }
                if (o.contains(QStringLiteral("default"))) {
                    try {
                        p.defaultValue = convertParameter(p, o.value(QStringLiteral("default")).toVariant(), r.fileName);
                    } catch (const ReportError &e) {
                        fail(pw, QStringLiteral("the default does not fit the type: ") + e.message());
                    }
                }
            } else {
                fail(pw, QStringLiteral("a parameter is a name or an object"));
            }
            static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z_@][A-Za-z0-9_]*$"));
            if (!nameRe.match(p.name).hasMatch())
                fail(pw, QStringLiteral("\"%1\" is not a valid parameter name").arg(p.name));
            if (seen.contains(p.name.toLower()))
                fail(pw, QStringLiteral("parameter \"%1\" is declared twice").arg(p.name));
            seen.insert(p.name.toLower());
            r.parameters.append(p);
        }

        const QJsonArray prep = array(root, QStringLiteral("prepare"), where);
        for (int i = 0; i < prep.size(); ++i) {
            const QString pw = where + QStringLiteral("prepare[%1]").arg(i);
            if (!prep[i].isObject())
                fail(pw, QStringLiteral("a prepare step must be an object"));
            const QJsonObject o = prep[i].toObject();
            checkKeys(o, pw, {"procedure", "args"});
            PrepareStep step;
            step.procedure = string(o, QStringLiteral("procedure"), pw);
            if (!validProcedureName(step.procedure))
                fail(pw, QStringLiteral("\"%1\" is not a procedure name of the form db..name").arg(step.procedure));
            step.arguments = arguments(o, pw, r);
            r.prepare.append(step);
        }

        const QJsonArray sources = array(root, QStringLiteral("sources"), where);
        for (int i = 0; i < sources.size(); ++i) {
            const QString sw = where + QStringLiteral("sources[%1]").arg(i);
            if (!sources[i].isObject())
                fail(sw, QStringLiteral("a source must be an object"));
            const QJsonObject o = sources[i].toObject();
            checkKeys(o, sw, {"name", "sql", "procedure", "args"});
            DataSourceDef s;
            s.name = string(o, QStringLiteral("name"), sw);
            if (s.name.isEmpty())
                fail(sw, QStringLiteral("a source needs a \"name\""));
            if (r.source(s.name))
                fail(sw, QStringLiteral("source \"%1\" is declared twice").arg(s.name));
            s.sql = string(o, QStringLiteral("sql"), sw);
            s.procedure = string(o, QStringLiteral("procedure"), sw);
            if (s.sql.isEmpty() == s.procedure.isEmpty())
                fail(sw, QStringLiteral("a source needs either \"sql\" or \"procedure\""));
            if (!s.procedure.isEmpty() && !validProcedureName(s.procedure))
                fail(sw, QStringLiteral("\"%1\" is not a procedure name of the form db..name").arg(s.procedure));
            s.arguments = arguments(o, sw, r);
            if (!s.sql.isEmpty()) {
                const int marks = int(s.sql.count(QLatin1Char('?')));
                if (marks != s.arguments.size())
                    fail(sw, QStringLiteral("the query has %1 \"?\" but %2 arguments").arg(marks).arg(s.arguments.size()));
            }
            r.sources.append(s);
        }

        if (!root.contains(QStringLiteral("layout")) || !root.value(QStringLiteral("layout")).isObject())
            fail(where, QStringLiteral("\"layout\" is missing"));
        r.layout = section(root.value(QStringLiteral("layout")).toObject(), where + QStringLiteral("layout"), r);
    }

    std::shared_ptr<ReportDef> parse(const QByteArray &json) const
    {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
        if (err.error != QJsonParseError::NoError) {
            const int line = int(json.left(err.offset).count('\n')) + 1;
            fail(QString(), QStringLiteral("%1 at line %2").arg(err.errorString()).arg(line));
        }
        if (!doc.isObject())
            fail(QString(), QStringLiteral("the file is not a JSON object"));
        const QJsonObject root = doc.object();
        checkKeys(root, QString(), {"format", "title", "database", "page", "hospitalFields", "parameters",
                                    "prepare", "sources", "layout", "subreports"});
        if (root.value(QStringLiteral("format")).toString() != QLatin1String("clinora-report 1"))
            fail(QString(), QStringLiteral("\"format\" must be \"clinora-report 1\""));

        auto r = std::make_shared<ReportDef>();
        r->fileName = file_;
        r->title = string(root, QStringLiteral("title"), QString());
        r->database = string(root, QStringLiteral("database"), QString(), r->database);
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(r->database).hasMatch())
            fail(QString(), QStringLiteral("\"%1\" is not a database name").arg(r->database));
        if (root.contains(QStringLiteral("page"))) {
            const QJsonObject p = root.value(QStringLiteral("page")).toObject();
            checkKeys(p, QStringLiteral("page"), {"size", "orientation", "margin"});
            r->pageSize = string(p, QStringLiteral("size"), QStringLiteral("page"), r->pageSize);
            if (!QStringList{"A4", "Letter", "Legal"}.contains(r->pageSize, Qt::CaseInsensitive))
                fail(QStringLiteral("page"), QStringLiteral("size \"%1\" is not A4, Letter or Legal").arg(r->pageSize));
            const QString o = string(p, QStringLiteral("orientation"), QStringLiteral("page"), QStringLiteral("portrait"));
            if (o != QLatin1String("portrait") && o != QLatin1String("landscape"))
                fail(QStringLiteral("page"), QStringLiteral("orientation \"%1\" is not portrait or landscape").arg(o));
            r->landscape = o == QLatin1String("landscape");
            r->marginMm = number(p, QStringLiteral("margin"), QStringLiteral("page"), r->marginMm);
            if (r->marginMm < 0 || r->marginMm > 50)
                fail(QStringLiteral("page"), QStringLiteral("margin %1 mm is outside 0 to 50").arg(r->marginMm));
        }
        if (root.contains(QStringLiteral("hospitalFields"))) {
            const QJsonObject h = root.value(QStringLiteral("hospitalFields")).toObject();
            checkKeys(h, QStringLiteral("hospitalFields"), {"name", "address"});
            r->hospitalNameField = string(h, QStringLiteral("name"), QStringLiteral("hospitalFields"), r->hospitalNameField);
            r->hospitalAddressField = string(h, QStringLiteral("address"), QStringLiteral("hospitalFields"), r->hospitalAddressField);
        }
        body(root, *r, QString(), false);
        if (!root.value(QStringLiteral("layout")).toObject().contains(QStringLiteral("pageFooter"))) {
            // Unless the file says otherwise, every page ends with the print date and its number.
            LineDef footer;
            LineCell printed;
            printed.text = QStringLiteral("Printed {PrintDate} {PrintTime}");
            printed.font.size = 7;
            LineCell page;
            page.text = QStringLiteral("Page {PageNumber} of {PageCount}");
            page.align = Align::Right;
            page.font.size = 7;
            footer.cells = {printed, page};
            r->layout.pageFooter.append(footer);
        }

        const QJsonArray subs = array(root, QStringLiteral("subreports"), QString());
        for (int i = 0; i < subs.size(); ++i) {
            const QString sw = QStringLiteral("subreports[%1]").arg(i);
            if (!subs[i].isObject())
                fail(sw, QStringLiteral("a sub-report must be an object"));
            const QJsonObject o = subs[i].toObject();
            checkKeys(o, sw, {"name", "title", "parameters", "prepare", "sources", "layout"});
            auto sub = std::make_shared<ReportDef>();
            sub->fileName = file_;
            sub->database = r->database;
            sub->hospitalNameField = r->hospitalNameField;
            sub->hospitalAddressField = r->hospitalAddressField;
            sub->subreportName = string(o, QStringLiteral("name"), sw);
            if (sub->subreportName.isEmpty())
                fail(sw, QStringLiteral("a sub-report needs a \"name\""));
            if (r->subreport(sub->subreportName))
                fail(sw, QStringLiteral("sub-report \"%1\" is declared twice").arg(sub->subreportName));
            sub->title = string(o, QStringLiteral("title"), sw);
            body(o, *sub, sw + QLatin1Char('.'), true);
            for (const auto &p : sub->parameters)
                if (!p.link.isEmpty() && r->parameterIndex(p.link) < 0)
                    fail(sw, QStringLiteral("parameter \"%1\" links to \"%2\", which the report does not have")
                                 .arg(p.name, p.link));
            r->subreports.append(sub);
        }
        checkSourcesOnlyRead(*r, {}, QString());
        return r;
    }

private:
    QString file_;
};

} // namespace

std::shared_ptr<ReportDef> parseReport(const QByteArray &json, const QString &fileName)
{
    return Parser(fileName).parse(json);
}

namespace {

// "Db.dbo.Name" and "Db..Name" are one procedure; letter case does not matter.
QString procedureKey(const QString &name)
{
    QString key = name.trimmed().toLower();
    key.replace(QStringLiteral(".dbo."), QStringLiteral(".."));
    return key;
}

} // namespace

bool procedureDeclared(const QString &name, const QStringList &declared)
{
    const QString key = procedureKey(name);
    for (const QString &d : declared)
        if (procedureKey(d) == key)
            return true;
    return false;
}

QString readOnlyProblem(const QString &sql, const QStringList &declaredProcedures)
{
    // The text's words and marks outside strings, comments and quoted names, as T-SQL reads them.
    struct Token {
        enum Kind { Word, Name, Mark } kind;
        QString text;   // a word upper case
        QString raw;    // as written
    };
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
            || c == QLatin1Char('$');
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int depth = 0;   // T-SQL comments nest
            do {
                if (sql.mid(i, 2) == QLatin1String("/*")) {
                    ++depth;
                    i += 2;
                } else if (sql.mid(i, 2) == QLatin1String("*/")) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && depth > 0);
            if (depth > 0)
                return QStringLiteral("a comment is not closed");
        } else if (c == QLatin1Char('\'')) {
            ++i;
            for (;; ++i) {
                if (i >= n)
                    return QStringLiteral("a string is not closed");
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
            tokens.append({Token::Mark, QStringLiteral("'")});
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype start = ++i;
            for (;; ++i) {
                if (i >= n)
                    return QStringLiteral("a quoted name is not closed");
                if (sql.at(i) == close) {
                    if (i + 1 < n && sql.at(i + 1) == close) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            tokens.append({Token::Name, sql.mid(start, i - start)});
            ++i;
        } else if (wordChar(c)) {
            const qsizetype start = i;
            while (i < n && wordChar(sql.at(i)))
                ++i;
            tokens.append({Token::Word, sql.mid(start, i - start).toUpper(), sql.mid(start, i - start)});
        } else {
            tokens.append({Token::Mark, QString(c)});
            ++i;
        }
    }
    // One statement: a ";" may only close the text.
    for (int t = 0; t < tokens.size(); ++t)
        if (tokens[t].kind == Token::Mark && tokens[t].text == QLatin1String(";") && t != tokens.size() - 1)
            return QStringLiteral("more than one statement");
    if (tokens.isEmpty())
        return QStringLiteral("no statement");

    const QString first = tokens.first().kind == Token::Word ? tokens.first().text : QString();
    if (first == QLatin1String("EXEC") || first == QLatin1String("EXECUTE")) {
        // A call of a declared procedure as the whole text: the name, then bound arguments.
        QString name;
        int t = 1;
        for (; t < tokens.size(); ++t) {
            const Token &k = tokens[t];
            if (k.kind == Token::Mark && k.text == QLatin1String("."))
                name += QLatin1Char('.');
            else if ((k.kind == Token::Word || k.kind == Token::Name) && (name.isEmpty() || name.endsWith(QLatin1Char('.'))))
                name += k.kind == Token::Word ? k.raw : k.text;
            else
                break;
        }
        if (name.isEmpty() || !procedureDeclared(name, declaredProcedures))
            return QStringLiteral("EXEC of %1, which is not one of the report's prepare steps")
                .arg(name.isEmpty() ? QStringLiteral("a procedure") : name);
        for (; t < tokens.size(); ++t) {
            const Token &k = tokens[t];
            const bool argument = k.kind == Token::Mark
                && (k.text == QLatin1String("?") || k.text == QLatin1String(",") || k.text == QLatin1String("'")
                    || k.text == QLatin1String(";") || k.text == QLatin1String("-") || k.text == QLatin1String("."));
            const bool number = k.kind == Token::Word && !k.text.isEmpty() && k.text.at(0).isDigit();
            if (!argument && !number)
                return QStringLiteral("a procedure call may only pass values");
        }
        return {};
    }
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return QStringLiteral("\"%1\" is not a query").arg(first.isEmpty() ? tokens.first().text : first);

    static const QSet<QString> writes = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("INTO"), QStringLiteral("DROP"), QStringLiteral("CREATE"), QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"), QStringLiteral("EXEC"), QStringLiteral("EXECUTE"), QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"), QStringLiteral("DENY"), QStringLiteral("BACKUP"), QStringLiteral("RESTORE"),
        QStringLiteral("DBCC"), QStringLiteral("SHUTDOWN"), QStringLiteral("KILL"), QStringLiteral("RECONFIGURE"),
        QStringLiteral("OPENROWSET"), QStringLiteral("OPENQUERY"), QStringLiteral("OPENDATASOURCE"), QStringLiteral("BULK"),
        QStringLiteral("WAITFOR"), QStringLiteral("DECLARE"), QStringLiteral("SET"), QStringLiteral("USE"),
        QStringLiteral("GO"), QStringLiteral("ATTACH"), QStringLiteral("DETACH"), QStringLiteral("PRAGMA"),
        QStringLiteral("VACUUM"), QStringLiteral("REPLACE"), QStringLiteral("UPSERT")};
    for (int t = 0; t < tokens.size(); ++t) {
        const Token &k = tokens[t];
        if (k.kind != Token::Word || !writes.contains(k.text))
            continue;
        // REPLACE( is the string function; a column or alias after a "." is a name.
        if (k.text == QLatin1String("REPLACE") && t + 1 < tokens.size() && tokens[t + 1].text == QLatin1String("("))
            continue;
        if (t > 0 && tokens[t - 1].kind == Token::Mark && tokens[t - 1].text == QLatin1String("."))
            continue;
        return QStringLiteral("\"%1\" is not allowed in a report's query").arg(k.text);
    }
    return {};
}

std::shared_ptr<ReportDef> loadReportFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.exists())
        throw ReportError(QStringLiteral("Report file \"%1\" was not found (%2).").arg(name, QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report file \"%1\" cannot be read: %2.").arg(name, f.errorString()));
    return parseReport(f.readAll(), name);
}

QVariant convertParameter(const ParameterDef &parameter, const QVariant &value, const QString &reportName)
{
    auto mismatch = [&](const QString &expected) -> ReportError {
        return ReportError(QStringLiteral("Report \"%1\": parameter \"%2\" expects %3; \"%4\" is not one.")
                               .arg(reportName, parameter.name, expected, value.toString()));
    };
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (parameter.type) {
    case ParamType::Text:
        if (!parameter.values.isEmpty()) {
            // A choice among fixed values: anything else is refused, never read as a default.
            const QString t = value.toString().trimmed();
            if (!parameter.values.contains(t))
                throw mismatch(QStringLiteral("one of ") + parameter.values.join(QStringLiteral(", ")));
            return t;
        }
        if (value.metaType().id() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
        if (value.metaType().id() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
        return value.toString();
    case ParamType::Date: {
        if (value.metaType().id() == QMetaType::QDateTime)
            return QDateTime(value.toDateTime().date(), QTime(0, 0));
        if (value.metaType().id() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+.*)?$"));
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[T ].*)?$"));
        QDate d;
        if (auto m = us.match(t); m.hasMatch())
            d = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        else if (auto m2 = iso.match(t); m2.hasMatch())
            d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
        if (!d.isValid())
            throw mismatch(QStringLiteral("a date (mm/dd/yyyy)"));
        return QDateTime(d, QTime(0, 0));
    }
    case ParamType::Number: {
        if (value.metaType().id() == QMetaType::Int || value.metaType().id() == QMetaType::LongLong
            || value.metaType().id() == QMetaType::Double)
            return value;
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
        const double d = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
        if (!ok)
            throw mismatch(QStringLiteral("a number"));
        return d;
    }
    }
    return value;
}

} // namespace reports
