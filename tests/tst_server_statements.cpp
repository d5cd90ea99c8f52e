// Every statement the station sends to the database server (tests/data/statements.tsv), run
// against a fresh embedded server: each SELECT, INSERT, UPDATE and DELETE text is translated and
// run with its sample values; each procedure call must translate to that procedure with its
// arguments, and runs when the server has the procedure.

#include "server/EmbeddedServer.h"
#include "server/Procedures.h"
#include "server/tsql/Translator.h"
#include "support/db/TestPaths.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using server::EmbeddedServer;
using server::ExecResult;
using server::ServerError;
namespace tsql = server::tsql;

namespace {

// One line of the catalogue.
struct Entry {
    // Must match the id pattern in readCatalogue and be unique in the file. It also names the data
    // row of everyStatement.
    QString id;
    // PR and PW are procedure calls. R, U and PR must give back a row set. W must give none and
    // must translate with returnsRows false.
    QString kind;        // R, W, U, PR, PW
    bool runNow = true;  // false: a procedure still to come, translated only
    QString procedure;   // "database..name" (PR/PW)
    // Stays -1 for plain statements. For PR and PW it is the number after the slash in the
    // procedure column, and it is compared with the number of arguments in the translation.
    int argumentCount = -1;
    int rows = -1;       // rows a read returns with the one-row fixture; -1 not checked
    QString text;
    // One value per `?` mark, in mark order. Empty when the value columns hold a single "-".
    QVariantList values;
    // The 1-based line in the file. Blank and '#' lines are counted too, so problem messages point
    // at the real line.
    int line = 0;
};

// readCatalogue still adds an entry whose line has problems, except a line with fewer than seven
// fields; catalogueIsWellFormed reports the problems.
struct Catalogue {
    QList<Entry> entries;
    QStringList problems;   // lines the file gets wrong
};

bool isProcedureKind(const QString &kind)
{
    return kind == QLatin1String("PR") || kind == QLatin1String("PW");
}

// The `?` marks of a statement, outside quoted strings and bracketed names.
int parameterMarks(const QString &text)
{
    // quote holds the character that ends the current quoted part, and '[' waits for ']'. A
    // doubled quote closes and reopens, so in 'it''s ?' the mark is not counted.
    int marks = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A double-quoted name is skipped like a string, so a `?` inside it is not counted.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('['))
            quote = QLatin1Char(']');
        else if (c == QLatin1Char('?'))
            ++marks;
    }
    return marks;
}

// t:<text>, i:<integer>, d:<decimal>, dt:<yyyy-MM-dd hh:mm:ss>, null
bool parseValue(const QString &field, QVariant &value)
{
    // Only the bare word "null" gives a null value. "t:null" gives the text "null".
    if (field == QLatin1String("null")) {
        value = QVariant();
        return true;
    }
    // The split is at the first colon, so "t:a:b" is the text "a:b" and the colons of a dt time
    // stay in the text.
    const qsizetype colon = field.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString type = field.left(colon);
    const QString text = field.mid(colon + 1);
    bool ok = true;
    if (type == QLatin1String("t"))
        value = text;
    else if (type == QLatin1String("i"))
        value = text.toLongLong(&ok);
    else if (type == QLatin1String("d"))
        value = text.toDouble(&ok);   // decimals reach the server as the connection sends money
    else if (type == QLatin1String("dt")) {
        // A text that does not fit the format gives an invalid QDateTime, which sets ok to false.
        const QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        ok = moment.isValid();
        value = moment;
    } else
        ok = false;
    // value is set even when ok is false; readCatalogue appends it anyway, so the mark count check
    // still compares the full number of fields.
    return ok;
}

Catalogue readCatalogue()
{
    Catalogue c;
    QFile file(testpaths::dataDir() + QStringLiteral("/statements.tsv"));
    // When the file cannot be opened, the one problem fails catalogueIsWellFormed and
    // everyStatement gets no data rows.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        c.problems << QStringLiteral("cannot open %1").arg(file.fileName());
        return c;
    }
    // Matches ids such as "ab-c1" or "ab-c1/X2": lower-case letters, a hyphen, lower-case letters
    // or digits, and an optional slash part.
    static const QRegularExpression idPattern(QStringLiteral("^[a-z]+-[a-z0-9]+(/[A-Za-z0-9]+)?$"));
    // "db..proc_name/3" gives capture 1 "db..proc_name" and capture 2 "3".
    static const QRegularExpression procPattern(QStringLiteral("^([a-z_]+\\.\\.[a-z0-9_]+)/(\\d+)$"));
    static const QSet<QString> kinds = {QStringLiteral("R"), QStringLiteral("W"), QStringLiteral("U"),
                                        QStringLiteral("PR"), QStringLiteral("PW")};
    QSet<QString> seen;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        // Skipped lines still advanced lineNumber above.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Fields are 0 id, 1 kind, 2 run or later, 3 procedure or "-", 4 rows or "-", 5 statement
        // text, and 6 onward the values. Two tabs in a row make an empty field.
        const QStringList f = line.split(QLatin1Char('\t'));
        auto problem = [&](const QString &what) { c.problems << QStringLiteral("line %1: %2").arg(lineNumber).arg(what); };
        if (f.size() < 7) {
            problem(QStringLiteral("expected at least 7 tab-separated fields, found %1").arg(f.size()));
            continue;
        }
        Entry e;
        e.line = lineNumber;
        e.id = f.at(0);
        e.kind = f.at(1);
        e.text = f.at(5);
        if (!idPattern.match(e.id).hasMatch())
            problem(QStringLiteral("bad id '%1'").arg(e.id));
        // A repeated id is reported but its entry is still added.
        if (seen.contains(e.id))
            problem(QStringLiteral("id %1 given twice").arg(e.id));
        seen.insert(e.id);
        if (!kinds.contains(e.kind))
            problem(QStringLiteral("%1: bad kind '%2'").arg(e.id, e.kind));
        // Only "later" clears runNow; any other word besides "run" is a problem and leaves runNow
        // true.
        if (f.at(2) == QLatin1String("later"))
            e.runNow = false;
        else if (f.at(2) != QLatin1String("run"))
            problem(QStringLiteral("%1: run column must be 'run' or 'later'").arg(e.id));
        if (isProcedureKind(e.kind)) {
            const QRegularExpressionMatch m = procPattern.match(f.at(3));
            if (!m.hasMatch()) {
                problem(QStringLiteral("%1: procedure column must be 'database..name/count'").arg(e.id));
            } else {
                e.procedure = m.captured(1);
                e.argumentCount = m.captured(2).toInt();
            }
        } else {
            // A plain statement must hold "-" here and must be marked "run".
            if (f.at(3) != QLatin1String("-"))
                problem(QStringLiteral("%1: only procedure calls name a procedure").arg(e.id));
            if (!e.runNow)
                problem(QStringLiteral("%1: only procedure calls can wait for later work").arg(e.id));
        }
        // "-" leaves rows at -1, so no count is checked. Any other text must be a non-negative
        // whole number.
        if (f.at(4) != QLatin1String("-")) {
            bool ok = false;
            e.rows = f.at(4).toInt(&ok);
            if (!ok || e.rows < 0)
                problem(QStringLiteral("%1: rows must be a count or '-'").arg(e.id));
        }
        // A lone "-" means no values. A "-" among other fields has no colon and is reported as a
        // bad value.
        const QStringList fields = f.mid(6);
        if (!(fields.size() == 1 && fields.first() == QLatin1String("-"))) {
            for (const QString &field : fields) {
                QVariant v;
                if (!parseValue(field, v))
                    problem(QStringLiteral("%1: bad value '%2'").arg(e.id, field));
                e.values << v;
            }
        }
        // For example, a text with two marks and the single value "t:a" reports "2 parameter marks
        // but 1 values".
        if (parameterMarks(e.text) != e.values.size())
            problem(QStringLiteral("%1: %2 parameter marks but %3 values")
                        .arg(e.id)
                        .arg(parameterMarks(e.text))
                        .arg(e.values.size()));
        c.entries << e;
    }
    return c;
}

const Catalogue &catalogue()
{
    // The file is read once, on the first call, and both catalogueIsWellFormed and
    // everyStatement_data share the result.
    static const Catalogue c = readCatalogue();
    return c;
}

// Builds the value list for failure messages: strings in single quotes, nulls as null, other
// values by toString.
QString describe(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << (v.isNull() ? QStringLiteral("null")
                           : v.metaType().id() == QMetaType::QString ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'')
                                                                     : v.toString());
    return out.join(QStringLiteral(", "));
}

// The value a column of the one-row fixture holds: the sample values of the catalogue for the
// keys the statements look up, a blank for the columns read as "nothing there" ('' tests), and
// otherwise a value of the column's type, so that every expression meets a real value.
QVariant fixtureValue(const QString &column, const QString &declaredType)
{
    // Looked up by the lower-cased column name. ernum and recordstatus get an empty string and
    // dcrdate gets null, unlike the typed defaults below.
    static const QHash<QString, QVariant> byName = {
        {QStringLiteral("idnum"), QStringLiteral("OP000456")},
        {QStringLiteral("hospnum"), QStringLiteral("H000123")},
        {QStringLiteral("employeeid"), QStringLiteral("E0001")},
        {QStringLiteral("userid"), QStringLiteral("E0001")},
        {QStringLiteral("empid"), QStringLiteral("E0001")},
        {QStringLiteral("ninitial"), QStringLiteral("E0001")},
        {QStringLiteral("revenueid"), QStringLiteral("LB")},
        {QStringLiteral("itemid"), QStringLiteral("LB001")},
        {QStringLiteral("examid"), QStringLiteral("LB001")},
        {QStringLiteral("labexamid"), QStringLiteral("LB001")},
        {QStringLiteral("refnum"), QStringLiteral("CS000789")},
        {QStringLiteral("cardnumber"), QStringLiteral("1234567890")},
        {QStringLiteral("accountnum"), QStringLiteral("ACC01")},
        {QStringLiteral("packageid"), QStringLiteral("PKG001")},
        {QStringLiteral("locationid"), QStringLiteral("PH")},
        {QStringLiteral("specimenid"), QStringLiteral("BLD")},
        {QStringLiteral("dietid"), QStringLiteral("D1")},
        {QStringLiteral("menuid"), QStringLiteral("12")},
        {QStringLiteral("entryid"), QStringLiteral("01")},
        {QStringLiteral("discounttype"), QStringLiteral("SC")},
        {QStringLiteral("othersectionid"), QStringLiteral("OR")},
        {QStringLiteral("zipcode"), QStringLiteral("1000")},
        {QStringLiteral("procitemid"), QStringLiteral("1")},
        {QStringLiteral("opdstatus"), QStringLiteral("A")},
        {QStringLiteral("opdactive"), QStringLiteral("Y")},
        {QStringLiteral("status"), QStringLiteral("1")},
        {QStringLiteral("drcr"), QStringLiteral("C")},
        {QStringLiteral("lgrp"), QStringLiteral("D")},
        {QStringLiteral("ernum"), QString()},
        {QStringLiteral("recordstatus"), QString()},
        {QStringLiteral("dcrdate"), QVariant()},
    };
    // Lower-casing lets a column spelled "IDNum" match "idnum".
    const QString name = column.toLower();
    if (byName.contains(name))
        return byName.value(name);
    // A prefix match, so "doctorid2" also gets "D001".
    if (name.startsWith(QLatin1String("doctorid")))
        return QStringLiteral("D001");
    if (name.startsWith(QLatin1String("serviceid")))
        return QStringLiteral("MED");
    // With no name match, the value comes from the declared type. For example, a DATETIME column
    // gets 2024-03-15 09:30 in storage text, and a text column "remarks" falls through to
    // "REMARKS".
    const QString type = declaredType.toUpper();
    if (type.startsWith(QLatin1String("DATETIME")))
        return server::toStorageText(QDateTime(QDate(2024, 3, 15), QTime(9, 30, 0)));
    if (type.startsWith(QLatin1String("BIT")))
        return 1;
    if (type.startsWith(QLatin1String("INT")))
        return 1;
    if (type.startsWith(QLatin1String("MONEY")) || type.startsWith(QLatin1String("DECIMAL")))
        return 150.0;
    return column.toUpper();
}

} // namespace

// QTest::addColumn<Entry> and QFETCH(Entry, ...) both need Entry as a known metatype.
Q_DECLARE_METATYPE(Entry)

class TestServerStatements : public QObject {
    Q_OBJECT

private:
    // The server's files live in this directory, which is removed when the test object is
    // destroyed.
    QTemporaryDir dir_;
    // Stays null if the server failed to open; cleanup checks for that.
    std::unique_ptr<EmbeddedServer> srv_;
    // Pairs of insert text and values, built once in initTestCase and replayed by fillFixture on
    // each with-rows pass.
    QList<QPair<QString, QVariantList>> fixture_;   // one INSERT per table

    void fillFixture();

private slots:
    void initTestCase();
    // QtTest calls this after every data row of every test function.
    void cleanup();
    void catalogueIsWellFormed();
    void everyStatement_data();
    void everyStatement();
};

// One fresh server for the run; each statement runs in a transaction that is rolled back after
// it, so that every statement meets the empty databases. The one-row fixture is written from the
// schema itself: one INSERT per table of every database, each column valued by fixtureValue().
void TestServerStatements::initTestCase()
{
    QVERIFY(dir_.isValid());
    try {
        srv_ = std::make_unique<EmbeddedServer>(dir_.path());
    } catch (const ServerError &e) {
        QFAIL(qPrintable(QStringLiteral("the embedded server did not open: %1").arg(e.message())));
    }
    // The fixed clock gives every statement that reads the current time the same moment on each
    // run.
    srv_->clock().setFixed(QDateTime(QDate(2024, 3, 15), QTime(14, 5, 0)));

    const server::ResultSet tables = srv_->query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    for (const QVariantList &table : tables.rows) {
        const QString name = table.value(0).toString();
        // The rows of table_info hold the column name at index 1 and the declared type at index 2.
        const server::ResultSet columns = srv_->query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
        QStringList names, marks;
        QVariantList values;
        for (const QVariantList &c : columns.rows) {
            names << QLatin1Char('"') + c.value(1).toString() + QLatin1Char('"');
            // Numbered marks ?1, ?2 … bind the values in column order.
            marks << QStringLiteral("?%1").arg(marks.size() + 1);
            values << fixtureValue(c.value(1).toString(), c.value(2).toString());
        }
        // OR IGNORE skips a row that breaks a uniqueness or NOT NULL rule instead of raising an
        // error.
        fixture_.append({QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) VALUES (%3)")
                             .arg(name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         values});
    }
    // Fewer tables would mean the schema did not load as expected.
    QVERIFY(fixture_.size() > 40);
}

// One row in every table, within the open transaction.
void TestServerStatements::fillFixture()
{
    // Must run after beginTransaction, so the rollback at the end of the pass removes these rows.
    for (const auto &[sql, values] : std::as_const(fixture_))
        srv_->exec(sql, values);
}

void TestServerStatements::cleanup()
{
    // After a QFAIL inside everyStatement's loop, the transaction begun there is still open.
    // Rolling back here stops the next row from starting inside it.
    if (srv_)
        srv_->rollbackTransaction();
}

// The file itself: ids unique and well formed, a value for every ?, procedure calls named.
void TestServerStatements::catalogueIsWellFormed()
{
    const Catalogue &c = catalogue();
    QVERIFY2(c.problems.isEmpty(), qPrintable(c.problems.join(QLatin1Char('\n'))));
    QVERIFY(!c.entries.isEmpty());
}

void TestServerStatements::everyStatement_data()
{
    QTest::addColumn<Entry>("entry");
    // Row names come from the ids, which are unique only when the file is well formed.
    for (const Entry &e : catalogue().entries)
        QTest::newRow(qPrintable(e.id)) << e;
}

void TestServerStatements::everyStatement()
{
    QFETCH(Entry, entry);

    QVERIFY(srv_);
    EmbeddedServer &srv = *srv_;

    // Appended to every failure message so it shows the statement and its values.
    const QString where = QStringLiteral("\n  T-SQL:  %1\n  values: %2").arg(entry.text, describe(entry.values));

    tsql::Translation t;
    try {
        t = tsql::translate(entry.text, srv.catalog());
    } catch (const tsql::TranslateError &e) {
        QFAIL(qPrintable(QStringLiteral("does not translate: %1%2").arg(e.message(), where)));
    }

    bool run = true;
    if (isProcedureKind(entry.kind)) {
        QVERIFY2(t.kind == tsql::Translation::Kind::Procedure,
                 qPrintable(QStringLiteral("not translated as a procedure call, but as: %1%2").arg(t.sql, where)));
        QCOMPARE(t.procedure, entry.procedure);
        QCOMPARE(int(t.args.size()), entry.argumentCount);
        // The bound values reach the procedure in the order of the ? marks.
        int next = 0;
        for (const tsql::ProcArg &a : std::as_const(t.args)) {
            if (a.kind == tsql::ProcArg::Kind::Parameter) {
                QVERIFY2(a.parameter == next,
                         qPrintable(QStringLiteral("argument bound to value %1, expected %2%3").arg(a.parameter).arg(next).arg(where)));
                ++next;
            }
        }
        QCOMPARE(next, int(entry.values.size()));

        const bool registered = server::ProcedureRegistry::instance().find(t.procedure) != nullptr;
        if (entry.runNow)
            QVERIFY2(registered, qPrintable(QStringLiteral("procedure %1 is not in the server").arg(t.procedure)));
        else if (registered)
            qInfo("%s: %s is now in the server; its line can say \"run\"", qPrintable(entry.id), qPrintable(t.procedure));
        // A "later" procedure not yet in the registry stops after the translation checks. A "run"
        // one that is missing has already failed above.
        run = registered;
    } else {
        QVERIFY2(t.kind == tsql::Translation::Kind::Statement,
                 qPrintable(QStringLiteral("translated as a call of %1%2").arg(t.procedure, where)));
        // Only W is expected to translate without rows; R and U return rows.
        QCOMPARE(t.returnsRows, entry.kind != QLatin1String("W"));
    }
    if (!run)
        return;

    // Each statement meets the empty databases, then one row in every table.
    for (const bool withRows : {false, true}) {
        const QString state = withRows ? QStringLiteral("with one row in every table") : QStringLiteral("on empty tables");
        ExecResult result;
        try {
            // Begun inside the try, so an error from fillFixture is also reported with its pass.
            srv.beginTransaction();
            if (withRows)
                fillFixture();
            // execute gets the catalogue text and values, not t.sql.
            result = srv.execute(entry.text, entry.values);
        } catch (const ServerError &e) {
            // Only a plain statement has SQLite text worth showing; a procedure call shows none.
            const QString sqlite = t.kind == tsql::Translation::Kind::Statement ? QStringLiteral("\n  SQLite: ") + t.sql : QString();
            QFAIL(qPrintable(QStringLiteral("%1, error %2: %3%4%5").arg(state).arg(e.number()).arg(e.message(), where, sqlite)));
        }
        // Rolled back before the checks, so a failing check below does not leave this pass's
        // changes behind.
        srv.rollbackTransaction();
        if (entry.kind == QLatin1String("R") || entry.kind == QLatin1String("U") || entry.kind == QLatin1String("PR")) {
            QVERIFY2(!result.sets.isEmpty(), qPrintable(QStringLiteral("%1: returned no row set%2").arg(state, where)));
            QVERIFY(!result.sets.first().columns.isEmpty());
        } else if (entry.kind == QLatin1String("W")) {
            QVERIFY(result.sets.isEmpty());
            // A write gives no row set, and its count of changed rows is never negative.
            QVERIFY(result.rowsAffected >= 0);
        }
        // The expected count applies only with the one-row fixture, and counts rows of the first
        // row set.
        if (withRows && entry.rows >= 0)
            QVERIFY2(result.sets.first().rows.size() == entry.rows,
                     qPrintable(QStringLiteral("%1: %2 rows, expected %3%4")
                                    .arg(state)
                                    .arg(result.sets.first().rows.size())
                                    .arg(entry.rows)
                                    .arg(where)));
    }
}

// Builds main with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServerStatements)
#include "tst_server_statements.moc"
