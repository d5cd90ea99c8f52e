/*
 * Holds what the translator knows of the server's databases, tables, views, functions, bit columns
 * and column types, with every key folded to lower case so that lookups ignore case. Callers
 * register objects through the add methods before translating. objectName() then turns a
 * db..object reference into its SQLite spelling, and columns() answers from the registered columns
 * before asking the optional lookup. SqlType::fromDeclared reads a declared type such as
 * "DECIMAL(10,2)" into a kind with its length, precision and scale.
 */
#include "server/Catalog.h"

namespace server {

const QStringList &Catalog::tableDatabases()
{
    static const QStringList names = {
        QStringLiteral("patient_data"), QStringLiteral("build_file"), QStringLiteral("station"),
        QStringLiteral("billing"), QStringLiteral("inventory"), QStringLiteral("password"),
        QStringLiteral("clinical_area"), QStringLiteral("reports")};
    return names;
}

const QStringList &Catalog::procedureDatabases()
{
    static const QStringList names = {
        QStringLiteral("laboratory"), QStringLiteral("radiology"),
        QStringLiteral("hemodialysis"), QStringLiteral("cardio")};
    return names;
}

bool Catalog::hasDatabase(const QString &database) const
{
    const QString db = database.toLower();
    return tableDatabases().contains(db) || procedureDatabases().contains(db);
}

QString Catalog::objectName(const QString &database, const QString &object) const
{
    const QString db = database.toLower();
    const QString obj = object.toLower();
    // Views are checked before tables, so a view registered under the database wins over a table
    // of the same name. After addView("Reports", "Daily"), objectName("REPORTS", "daily") gives
    // "temp.reports__daily".
    if (views_.contains(db + QStringLiteral("..") + obj))
        return QStringLiteral("temp.") + db + QStringLiteral("__") + obj;
    const auto owner = tables_.constFind(obj);
    // Only a table registered under a different database is refused. A table of this database, or
    // a name never registered, comes back lower-cased as it stands.
    if (owner != tables_.constEnd() && owner.value() != db)
        return {};
    return obj;
}

void Catalog::addTable(const QString &database, const QString &table)
{
    tables_.insert(table.toLower(), database.toLower());
}

void Catalog::addInlineFunction(const QString &name, const QString &sql)
{
    QString text = sql;
    // Only the marks ?1 to ?9 are rewritten: "(SELECT n FROM t WHERE id = ?1)" becomes "(SELECT n
    // FROM t WHERE id = {{1}})".
    for (int k = 9; k >= 1; --k)
        text.replace(QStringLiteral("?%1").arg(k), QStringLiteral("{{%1}}").arg(k));
    inlineFunctions_.insert(name.toLower(), text);
    addFunction(name);
}

SqlType SqlType::fromDeclared(const QString &declared)
{
    const QString d = declared.trimmed().toUpper();
    SqlType t;
    // Reads the numbers between the first '(' and the first ')': "(10, 2)" gives 10 and 2, and
    // "(10)" gives 10 and 0. Without such a pair it returns false and writes neither output; text
    // that is no number reads as 0.
    auto args = [&](int &a, int &b) {
        const int open = int(d.indexOf(QLatin1Char('(')));
        const int close = int(d.indexOf(QLatin1Char(')')));
        if (open < 0 || close < open)
            return false;
        const QStringList parts = d.mid(open + 1, close - open - 1).split(QLatin1Char(','));
        a = parts.value(0).trimmed().toInt();
        b = parts.size() > 1 ? parts.value(1).trimmed().toInt() : 0;
        return true;
    };
    // The type word is the text before any '(' and then before any space: "VARCHAR(20) COLLATE
    // TSQL" gives "VARCHAR", and "DECIMAL (10,2)" gives "DECIMAL".
    const QString word = d.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), 0, 0).trimmed();
    if (word == QLatin1String("VARCHAR") || word == QLatin1String("CHAR") || word == QLatin1String("NVARCHAR")
        || word == QLatin1String("NCHAR")) {
        int n = 0, unused = 0;
        t = text(args(n, unused) ? n : 1);
        if (d.contains(QLatin1String("(MAX)")))
            t.length = 0;
    } else if (word == QLatin1String("TEXT") || word == QLatin1String("NTEXT")) {
        t = text(0);
    } else if (word == QLatin1String("INTEGER") || word == QLatin1String("INT") || word == QLatin1String("BIGINT")
               || word == QLatin1String("SMALLINT") || word == QLatin1String("TINYINT")) {
        t.kind = Kind::Int;
    } else if (word == QLatin1String("BIT")) {
        t.kind = Kind::Bit;
    } else if (word == QLatin1String("MONEY") || word == QLatin1String("SMALLMONEY")) {
        t = of(Kind::Money);
    } else if (word == QLatin1String("DECIMAL") || word == QLatin1String("NUMERIC")) {
        // Precision 18 and scale 0 apply when no brackets follow: "NUMERIC" gives 18,0 and
        // "DECIMAL(10)" gives 10,0.
        int p = 18, s = 0;
        if (!args(p, s)) {
            p = 18;
            s = 0;
        }
        t = decimal(p, s);
    } else if (word == QLatin1String("FLOAT") || word == QLatin1String("REAL") || word == QLatin1String("DOUBLE")) {
        t.kind = Kind::Float;
    } else if (word == QLatin1String("DATETIME") || word == QLatin1String("SMALLDATETIME") || word == QLatin1String("DATE")) {
        t.kind = Kind::DateTime;
    }
    return t;
}

std::optional<QList<Column>> Catalog::columns(const QString &sqliteName) const
{
    const QString name = sqliteName.toLower();
    const auto it = columns_.constFind(name);
    if (it != columns_.constEnd())
        return it.value();
    // Registered columns always win over the lookup, and SQLite's own sqlite_ tables are never
    // passed to it.
    if (lookup_ && !name.startsWith(QLatin1String("sqlite_")))
        return lookup_(name);
    return std::nullopt;
}

void Catalog::addColumn(const QString &sqliteName, const QString &column, const QString &declaredType)
{
    columns_[sqliteName.toLower()].append(Column{column, SqlType::fromDeclared(declaredType)});
}

void Catalog::addView(const QString &database, const QString &view)
{
    views_.insert(database.toLower() + QStringLiteral("..") + view.toLower());
}

} // namespace server
