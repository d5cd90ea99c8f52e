#pragma once

#include "db/Money.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// One field of the current record. Reading a null gives the type's empty value; isNull() tells.
class Field {
public:
    Field(QString name, QVariant value) : name_(std::move(name)), value_(std::move(value)) {}
    const QString &name() const { return name_; }
    const QVariant &value() const { return value_; }
    bool isNull() const { return value_.isNull() || !value_.isValid(); }
    QString toString() const;            // null as ""; a date-time as "MM/dd/yyyy hh:mm:ss AM"
    qlonglong toInt() const;             // lenient: null, "" and text that is not a number read 0
    double toDouble() const;             // lenient; never use for amounts
    Money toMoney() const;               // exact
    bool toBool() const;                 // switches: non-zero or "True"/"true" is true; null false
    QDateTime toDateTime() const;        // invalid when null or not a date-time
    QDate toDate() const { return toDateTime().date(); }

private:
    QString name_;
    QVariant value_;
};

// A materialised record set: every row is read when it opens, so it stays valid after the
// connection moves on. Like the record sets the windows were written against: record count,
// end-of-file and beginning-of-file, a current record, fields by name (case-insensitive, names
// with blanks such as "Hospital #") or by position.
class Recordset {
public:
    Recordset() = default;
    Recordset(QStringList columns, QList<QVariantList> rows);

    int recordCount() const { return int(rows_.size()); }
    bool eof() const { return pos_ >= rows_.size(); }
    bool bof() const { return pos_ < 0 || rows_.isEmpty(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    void moveFirst() { pos_ = 0; }
    void moveNext() { if (pos_ < rows_.size()) ++pos_; }
    void movePrevious() { if (pos_ >= 0) --pos_; }
    void moveLast() { pos_ = int(rows_.size()) - 1; }
    int position() const { return pos_; }
    void setPosition(int row) { pos_ = row; }

    int columnCount() const { return int(columns_.size()); }
    const QStringList &columns() const { return columns_; }
    QString columnName(int i) const { return columns_.value(i); }
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }
    // The first column of that name (case-insensitive), or -1.
    int columnIndex(const QString &name) const;

    // The current record's field; throws DbError (3021) at end-of-file, (3265) for an unknown name.
    Field field(const QString &name) const;
    Field field(int column) const;
    Field operator[](const QString &name) const { return field(name); }

    // Direct access for grids and reports: any row, any column.
    const QList<QVariantList> &rows() const { return rows_; }
    const QVariant &value(int row, int column) const { return rows_[row][column]; }

private:
    void checkCurrent() const;
    QStringList columns_;
    // Lower-case name -> first column of that name, made on the first look-up by name: most
    // results (a grid's, a report's) are read by position and never need it.
    mutable QHash<QString, int> index_;
    mutable bool indexed_ = false;
    QList<QVariantList> rows_;
    int pos_ = 0;
};

// Receives what a statement returns, row by row as it is read: each row set's column names, then
// its rows. Reading forward into a sink keeps no more than one row in memory (tools printing
// large results, report fills); a Recordset is what a RecordsetCollector gathers.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void beginSet(const QStringList &columns) = 0;
    virtual void row(QVariantList &&values) = 0;
};

// Gathers every row set into Recordsets.
class RecordsetCollector : public RowSink {
public:
    void beginSet(const QStringList &columns) override;
    void row(QVariantList &&values) override;
    QList<Recordset> take();

private:
    void finishSet();
    QStringList columns_;
    QList<QVariantList> rows_;
    bool open_ = false;
    QList<Recordset> sets_;
};

} // namespace db
