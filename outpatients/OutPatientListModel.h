#pragma once

// The rows of the out-patient list: ten text cells each, a text colour per row, and sorting by
// the displayed text of a column.

#include "outpatients/OutPatientListQuery.h"

#include <QAbstractTableModel>
#include <QColor>

namespace outpatients {

class OutPatientListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit OutPatientListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setColumns(const QList<ColumnSpec> &columns);
    const QList<ColumnSpec> &columns() const { return columns_; }
    // Replaces every row; the colours go back to the default (black).
    void setRows(QList<QStringList> rows);
    void clear() { setRows({}); }
    // Colours every row at once from its complete-vital-signs cell.
    void colourRows();
    bool isColoured() const { return coloured_; }

    // Sorts by `column`: dates by value, numbers of digits by value, other text by its letters
    // (compareCells).
    void sortBy(int column, Qt::SortOrder order);

    const QStringList &row(int r) const { return rows_.at(r); }
    QString cell(int r, int c) const { return rows_.value(r).value(c); }
    QColor rowColour(int r) const { return coloured_ ? colours_.value(r, Qt::black) : QColor(Qt::black); }

private:
    QList<ColumnSpec> columns_;
    QList<QStringList> rows_;
    QList<QColor> colours_;
    bool coloured_ = false;
};

} // namespace outpatients
