#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace server {

// What the translator needs to know of the server's objects. All names are compared in lower case.
class Catalog {
public:
    // Databases that hold tables, each a SQLite file attached under its name.
    static const QStringList &tableDatabases();
    // Databases that only own procedures (no file).
    static const QStringList &procedureDatabases();

    bool hasDatabase(const QString &database) const;

    // The SQLite spelling of db..object: "patient_data.tboutpatient" for a table; views that
    // read across databases are TEMP views named "<db>__<view>", spelled "temp.<db>__<view>".
    QString objectName(const QString &database, const QString &object) const;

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
};

} // namespace server
