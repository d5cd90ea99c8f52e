#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace server {

// A column's type as SQL Server declares it, read from the declared type of the store's column
// ("VARCHAR(20) COLLATE TSQL", "MONEY", "DECIMAL(10,2)", "DATETIME", "BIT", "INTEGER").
struct SqlType {
    enum class Kind : quint8 { Unknown, Int, Bit, Decimal, Money, Float, Text, DateTime };
    Kind kind = Kind::Unknown;
    int length = 0;       // Text: the declared length; 0 for max (or not declared)
    int precision = 0;    // Decimal and Money: digits in all
    int scale = 0;        // Decimal and Money: digits after the point

    static SqlType fromDeclared(const QString &declared);
    static SqlType text(int length) { SqlType t; t.kind = Kind::Text; t.length = length; return t; }
    static SqlType of(Kind kind) { SqlType t; t.kind = kind; if (kind == Kind::Money) { t.precision = 19; t.scale = 4; } return t; }
    static SqlType decimal(int precision, int scale)
    {
        SqlType t;
        t.kind = Kind::Decimal;
        t.precision = precision;
        t.scale = scale;
        return t;
    }
    bool known() const { return kind != Kind::Unknown; }
    bool isNumber() const { return kind == Kind::Int || kind == Kind::Bit || kind == Kind::Decimal || kind == Kind::Money || kind == Kind::Float; }
    bool isExactDecimal() const { return kind == Kind::Decimal || kind == Kind::Money; }
    bool isText() const { return kind == Kind::Text; }
    bool isDateTime() const { return kind == Kind::DateTime; }
};

struct Column {
    QString name;
    SqlType type;
};

// What the translator needs to know of the server's objects. All names are compared in lower case.
class Catalog {
public:
    // Databases that hold tables. All their tables live in the server's one store file, each under
    // its own name (table names are unique across the databases).
    static const QStringList &tableDatabases();
    // Databases that only own procedures (no file).
    static const QStringList &procedureDatabases();

    bool hasDatabase(const QString &database) const;

    // The SQLite spelling of db..object: the table's own name ("tboutpatient") for a table; views
    // that read across databases are TEMP views named "<db>__<view>", spelled "temp.<db>__<view>".
    // Empty when the object is a table of another database. A name the catalogue does not know
    // (a work table made at run time) is spelled as it is.
    QString objectName(const QString &database, const QString &object) const;

    // The database whose schema script creates `table`.
    void addTable(const QString &database, const QString &table);
    QString databaseOfTable(const QString &table) const { return tables_.value(table.toLower()); }

    // Scalar server functions, by bare lower-case name (fn_getemployeename, …).
    bool isFunction(const QString &name) const { return functions_.contains(name.toLower()); }
    // Bit columns, by bare lower-case column name: `isFixed = 'true'` compares with 1.
    bool isBitColumn(const QString &column) const { return bitColumns_.contains(column.toLower()); }

    void addView(const QString &database, const QString &view);
    void addFunction(const QString &name) { functions_.insert(name.toLower()); }
    // A server function the translator writes into the statement itself: `sql` is a SQLite
    // expression with ?1… for the arguments (a subquery in parentheses, say), so that it runs as
    // part of the statement's own plan instead of once per row through a call.
    void addInlineFunction(const QString &name, const QString &sql);
    // The expression of an inline function with {{1}}, {{2}}… for the arguments, or "".
    QString inlineFunction(const QString &name) const { return inlineFunctions_.value(name.toLower()); }
    void addBitColumn(const QString &column) { bitColumns_.insert(column.toLower()); }

    // The columns of a table or view by its SQLite spelling (objectName()), in order, or nothing
    // when the catalogue does not know it. Tables made after the server opened (a report
    // procedure's work table) are asked of the lookup, when one is set.
    std::optional<QList<Column>> columns(const QString &sqliteName) const;
    void addColumn(const QString &sqliteName, const QString &column, const QString &declaredType);
    bool hasColumnLookup() const { return bool(lookup_); }
    void setColumnLookup(std::function<std::optional<QList<Column>>(const QString &)> lookup)
    {
        lookup_ = std::move(lookup);
    }

private:
    QSet<QString> views_;          // "<db>..<view>"
    QSet<QString> functions_;
    QSet<QString> bitColumns_;
    QHash<QString, QString> inlineFunctions_;
    QHash<QString, QString> tables_;   // table -> database
    QHash<QString, QList<Column>> columns_;   // SQLite name -> columns
    std::function<std::optional<QList<Column>>(const QString &)> lookup_;
};

} // namespace server
