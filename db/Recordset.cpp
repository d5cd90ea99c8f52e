/*
 * Turns stored field values into text, numbers, switches and dates for readers, finds columns by
 * name for the current record of a Recordset, and gathers the row sets a statement streams into a
 * RowSink into Recordsets. A RecordsetCollector is filled through beginSet and row, then emptied
 * by take.
 */
#include "db/Recordset.h"

#include "db/Error.h"

#include <cstdio>
#include <utility>

namespace db {

namespace {
// "MM/dd/yyyy hh:mm:ss AM": grids show thousands of these, so no format string is parsed.
QString dateTimeText(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // Twelve-hour clock: hour 0 reads 12 and 13 reads 1, so 00:30 prints "12:30:00 AM" and 13:05
    // prints "01:05:00 PM".
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    char text[32];
    // The formatted text is 22 characters, inside the 32-byte buffer; n, the length snprintf
    // reports, sizes the QString.
    const int n = std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d %s", d.month(), d.day(), d.year(), hour,
                                t.minute(), t.second(), t.hour() < 12 ? "AM" : "PM");
    return QString::fromLatin1(text, n);
}
}

QString Field::toString() const
{
    if (isNull())
        return QString();
    // Only a QDateTime value gets the twelve-hour text; a QDate or any other type uses QVariant's
    // own conversion.
    if (value_.metaType().id() == QMetaType::QDateTime)
        return dateTimeText(value_.toDateTime());
    return value_.toString();
}

qlonglong Field::toInt() const
{
    if (isNull())
        return 0;
    bool ok = false;
    // toLongLong fails on text such as "12.7", so the trimmed text is read as a double and
    // truncated toward zero: "12.7" gives 12 and "-3.9" gives -3.
    const qlonglong v = value_.toLongLong(&ok);
    if (ok)
        return v;
    const double d = value_.toString().trimmed().toDouble(&ok);
    return ok ? qlonglong(d) : 0;
}

double Field::toDouble() const
{
    if (isNull())
        return 0;
    bool ok = false;
    // Every type goes through its text, so a number becomes its string and is parsed back; text
    // that is not a number reads 0.
    const double v = value_.toString().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

Money Field::toMoney() const { return Money::fromVariant(value_); }

bool Field::toBool() const
{
    if (isNull())
        return false;
    // Numeric types are true when non-zero (0.5 is true); other values go by their trimmed text,
    // where "TRUE" or any non-zero number such as "2" is true and "yes" is false.
    switch (value_.metaType().id()) {
    case QMetaType::Bool:
        return value_.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value_.toDouble() != 0;
    default: {
        const QString s = value_.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0;
    }
    }
}

QDateTime Field::toDateTime() const
{
    if (isNull())
        return {};
    if (value_.metaType().id() == QMetaType::QDateTime)
        return value_.toDateTime();
    if (value_.metaType().id() == QMetaType::QDate)
        return QDateTime(value_.toDate(), QTime(0, 0));
    const QString s = value_.toString().trimmed();
    // Formats are tried in order and the first valid parse wins; "MM/dd/yyyy hh:mm:ss AP" reads
    // back the text toString writes. Text matching none gives an invalid date-time.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "MM/dd/yyyy hh:mm:ss AP",
                               "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(s, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return {};
}

Recordset::Recordset(QStringList columns, QList<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
}

int Recordset::columnIndex(const QString &name) const
{
    // The index is built once, on the first look-up by name; for duplicate names only the first
    // column is kept, so the lowest position is returned.
    if (!indexed_) {
        for (int i = 0; i < columns_.size(); ++i) {
            const QString key = columns_.at(i).toLower();
            if (!index_.contains(key))
                index_.insert(key, i);
        }
        indexed_ = true;
    }
    return index_.value(name.toLower(), -1);
}

void Recordset::checkCurrent() const
{
    // pos_ starts at 0, so an empty set throws at once, and movePrevious from the first row leaves
    // -1, which also throws.
    if (pos_ < 0 || pos_ >= rows_.size())
        throw DbError({errors::NoCurrentRecord,
                       QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."),
                       QStringLiteral("Recordset"), QString()});
}

Field Recordset::field(const QString &name) const
{
    // The name is checked before the position, so an unknown name reports FieldNotFound even at
    // end-of-file.
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError({errors::FieldNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal: %1").arg(name),
                       QStringLiteral("Recordset"), QString()});
    checkCurrent();
    return Field(columns_.at(i), rows_.at(pos_).at(i));
}

Field Recordset::field(int column) const
{
    if (column < 0 || column >= columns_.size())
        throw DbError({errors::FieldNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal: %1").arg(column),
                       QStringLiteral("Recordset"), QString()});
    checkCurrent();
    return Field(columns_.at(column), rows_.at(pos_).at(column));
}

void RecordsetCollector::beginSet(const QStringList &columns)
{
    // A new set first closes the previous one, so a set that had columns but no rows is still kept
    // as an empty Recordset.
    finishSet();
    columns_ = columns;
    open_ = true;
}

void RecordsetCollector::row(QVariantList &&values)
{
    rows_.append(std::move(values));
}

void RecordsetCollector::finishSet()
{
    // Rows that arrive before any beginSet are not stored: open_ is false, and they are cleared
    // here.
    if (open_)
        sets_.append(Recordset(std::move(columns_), std::move(rows_)));
    columns_ = {};
    rows_ = {};
    open_ = false;
}

QList<Recordset> RecordsetCollector::take()
{
    finishSet();
    // Leaves the collector empty, so it can gather the next statement's sets.
    return std::exchange(sets_, {});
}

} // namespace db
