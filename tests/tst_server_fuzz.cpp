// The server's front end takes any text: the station's own statements (the statement list of
// tests/data and the report files' data sources), mutated by a seeded loop — tokens deleted,
// doubled and swapped, parentheses, quotes and keywords put in — must each end in rows or in a
// clean error (ServerError), never in a crash, a hang or another exception.

#include "server/EmbeddedServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>


using server::EmbeddedServer;
using server::ServerError;

namespace {

// Walks objects and arrays at any depth. It keeps every string found under the key "sql" and
// descends into everything else, including an "sql" value that is not a string.
void collectSql(const QJsonValue &v, QStringList &out)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == QLatin1String("sql") && it.value().isString())
                out << it.value().toString();
            else
                collectSql(it.value(), out);
        }
    } else if (v.isArray()) {
        for (const QJsonValue &x : v.toArray())
            collectSql(x, out);
    }
}

// The station's statements: the statement list and the report files' queries.
QStringList seeds()
{
    QStringList out;
    // The sixth tab-separated cell of each line is the statement. Lines starting with '#' and
    // lines with fewer than six cells are skipped.
    QFile list(QStringLiteral(CLINORA_TEST_DATA_DIR "/statements.tsv"));
    if (list.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> cells = line.split('\t');
            if (cells.size() > 5 && !line.startsWith('#'))
                out << QString::fromUtf8(cells.at(5));
        }
    }
    // Report files are read as JSON. A file that does not parse yields an empty object and adds no
    // statements.
    const QDir reports(QStringLiteral(CLINORA_TEST_DATA_DIR "/../../reports/files"));
    for (const QString &name : reports.entryList({QStringLiteral("*.rpt")})) {
        QFile f(reports.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            collectSql(QJsonDocument::fromJson(f.readAll()).object(), out);
    }
    // Missing files just give fewer seeds; the test then requires more than 50.
    return out;
}

// Rough tokens: words, numbers, strings, brackets and single characters.
QStringList pieces(const QString &sql)
{
    // The order of the alternatives matters. Quoted strings (with doubled quotes) and bracketed
    // names come first, and two-character operators come before \S. For example, "a<>'it''s'"
    // gives "a", "<>" and "'it''s'".
    static const QRegularExpression re(QStringLiteral(R"('(?:[^']|'')*'|\[[^\]]*\]|[A-Za-z_@#][\w@#$]*|\d+(?:\.\d+)?|<>|<=|>=|!=|\S)"));
    QStringList out;
    for (auto it = re.globalMatch(sql); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

QString mutate(const QString &sql, QRandomGenerator &rng)
{
    static const QStringList inserts = {
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("\""),
        QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("and"),
        QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("null"), QStringLiteral("case"),
        QStringLiteral("end"), QStringLiteral("union"), QStringLiteral("join"), QStringLiteral("on"),
        QStringLiteral("="), QStringLiteral("+"), QStringLiteral("/"), QStringLiteral("*"), QStringLiteral(","),
        QStringLiteral("?"), QStringLiteral("0"), QStringLiteral("'02/30/2024'"), QStringLiteral("'x'"),
        QStringLiteral("top"), QStringLiteral("percent"), QStringLiteral("in"), QStringLiteral("exists"),
        QStringLiteral("between"), QStringLiteral("like"), QStringLiteral("is"), QStringLiteral(";"),
        QStringLiteral("begin tran"), QStringLiteral("commit"), QStringLiteral("rollback"), QStringLiteral("@@rowcount"),
        QStringLiteral("getdate()"), QStringLiteral("cast("), QStringLiteral("as money"), QStringLiteral("convert(")};
    QStringList p = pieces(sql);
    // Applies one to three edits to each statement.
    const int edits = 1 + int(rng.bounded(3));
    // Stops early once every token has been removed.
    for (int e = 0; e < edits && !p.isEmpty(); ++e) {
        const int at = int(rng.bounded(quint32(p.size())));
        switch (rng.bounded(5)) {
        case 0:
            p.removeAt(at);
            break;
        case 1:
            p.insert(at, p.at(at));
            break;
        case 2: {
            // The other position may equal at, which leaves the list unchanged.
            const int other = int(rng.bounded(quint32(p.size())));
            p.swapItemsAt(at, other);
            break;
        }
        case 3:
            p.insert(at, inserts.at(int(rng.bounded(quint32(inserts.size())))));
            break;
        default: {
            // a run of parentheses, signs or NOTs, past the nesting limits
            static const QStringList runs = {QStringLiteral("( "), QStringLiteral("- "), QStringLiteral("not ")};
            // Inserts 1 to 300 copies of one opener, sign or NOT at a time.
            p.insert(at, runs.at(int(rng.bounded(3))).repeated(1 + int(rng.bounded(300))));
            break;
        }
        }
    }
    // Rejoining with single blanks drops the original spacing, but the tokens still come out
    // separated.
    return p.join(QLatin1Char(' '));
}

} // namespace

class TestServerFuzz : public QObject {
    Q_OBJECT

private slots:
    void mutatedStationStatementsEndCleanly()
    {
        const QStringList base = seeds();
        QVERIFY(base.size() > 50);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        EmbeddedServer srv(dir.path());
        // One row in tbMaster, so that mutated queries over that table can return rows.
        srv.execute(QStringLiteral("insert into Patient_Data..tbMaster (HospNum, LastName) values ('00000001', 'X')"));
        // A fixed seed gives the same 3000 statements on every run, so a failure can be
        // reproduced.
        QRandomGenerator rng(20241215);
        int rows = 0, errors = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString sql = mutate(base.at(int(rng.bounded(quint32(base.size())))), rng);
            try {
                // Each statement runs inside a transaction that is always rolled back below, so
                // writes from mutated statements never pile up.
                srv.beginTransaction();
                // 64 values of "1" cover statements with up to 64 placeholders.
                const server::ExecResult r = srv.execute(sql, QVariantList(64, QStringLiteral("1")));
                // Counts result sets, not rows.
                rows += int(r.sets.size());
            } catch (const ServerError &) {
                ++errors;
            } catch (const std::exception &e) {
                // Any exception other than ServerError fails the test and reports the statement
                // that caused it.
                QFAIL(qPrintable(QStringLiteral("%1 for: %2").arg(QString::fromUtf8(e.what()), sql)));
            }
            srv.rollbackTransaction();
        }
        // Both ends are reached: the mutations are not all refused, nor all accepted.
        QVERIFY(rows > 0);
        // Without at least one error, the mutations would not be reaching the error paths.
        QVERIFY(errors > 0);
    }
};

QTEST_GUILESS_MAIN(TestServerFuzz)
#include "tst_server_fuzz.moc"
