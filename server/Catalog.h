#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace server {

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

private:
    QSet<QString> views_;          // "<db>..<view>"
    QSet<QString> functions_;
    QSet<QString> bitColumns_;
    QHash<QString, QString> inlineFunctions_;
    QHash<QString, QString> tables_;   // table -> database
};

} // namespace server
