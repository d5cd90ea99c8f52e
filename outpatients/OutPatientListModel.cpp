/*
 * Holds the list's rows as text lists, plus a per-row colour list that stays parallel to them.
 * setRows replaces the rows and drops the colours, colourRows fills the colours from rowColors and
 * announces only the foreground role, and sortBy reorders rows and colours together through one
 * index permutation. Colours therefore show only when colourRows is called after the last setRows.
 */
#include "outpatients/OutPatientListModel.h"

#include <algorithm>
#include <numeric>

namespace outpatients {

OutPatientListModel::OutPatientListModel(QObject *parent) : QAbstractTableModel(parent) {}

int OutPatientListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: an item below the top level has no rows or columns.
    return parent.isValid() ? 0 : int(rows_.size());
}

int OutPatientListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant OutPatientListModel::data(const QModelIndex &index, int role) const
{
    // A column past the end of a row's cells reads as an empty text through value().
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return rows_.at(index.row()).value(index.column());
    case Qt::ForegroundRole:
        // Before colourRows no foreground is given, so the view's default applies. A row missing
        // from colours_ falls back to black.
        return coloured_ ? QVariant(colours_.value(index.row(), Qt::black)) : QVariant();
    default:
        return {};
    }
}

QVariant OutPatientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The caption is also the tool tip, for a heading cut short by a narrow column.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole) && section < columns_.size())
        return columns_.at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void OutPatientListModel::setColumns(const QList<ColumnSpec> &columns)
{
    columns_ = columns;
    emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

void OutPatientListModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // The old colours belong to the old rows; keeping them would paint new rows by position.
    colours_.clear();
    coloured_ = false;
    endResetModel();
}

void OutPatientListModel::colourRows()
{
    colours_ = rowColors(rows_);
    coloured_ = true;
    // On an empty model the last index would be (-1, …), so nothing is announced.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1), {Qt::ForegroundRole});
}

void OutPatientListModel::sortBy(int column, Qt::SortOrder order)
{
    // Zero or one row is already in order, and no layout signals are sent.
    if (rows_.size() < 2)
        return;
    QList<int> order_(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    // The stable sort keeps the current order of equal cells. Descending order uses cmp > 0
    // instead of reversing the result, so ties keep their order in both directions.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int cmp = compareCells(column, rows_.at(a).value(column), rows_.at(b).value(column));
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    emit layoutAboutToBeChanged();
    QList<QStringList> rows;
    QList<QColor> colours;
    rows.reserve(rows_.size());
    for (int i : order_) {
        rows << rows_.at(i);
        // Each colour moves with its row, so a row keeps its colour after the sort.
        if (coloured_)
            colours << colours_.value(i, Qt::black);
    }
    rows_ = std::move(rows);
    if (coloured_)
        colours_ = std::move(colours);
    emit layoutChanged();
}

} // namespace outpatients
