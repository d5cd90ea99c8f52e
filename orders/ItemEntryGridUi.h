#pragma once

// The grid editor of the request windows (pharmacy, central supply, exams by code): a grid
// whose current cell is edited in one text box floating over it. Enter hands the text to the
// window; Up and Down move a line, Home and End to the previous and next column the window does
// not skip, F3 asks to delete the line. In numeric columns only digits, "." and "/" are typed;
// elsewhere letters are upper-cased. A help line under the grid follows the column.

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace orders {

class ItemEntryGrid : public QWidget {
    Q_OBJECT
public:
    explicit ItemEntryGrid(QWidget *parent = nullptr);

    // Columns from a format text ("<# |<Code |<Item Description …"): one header per "|".
    void setFormat(const QString &format);
    void setColumnWidth(int column, int width);
    void setMaxLength(int column, int length) { maxLengths_.insert(column, length); }
    void setNumeric(int column) { numeric_.insert(column, true); }
    void setHelp(int column, const QString &text) { help_.insert(column, text); }
    // Whether the editor passes over a cell.
    void setSkipped(std::function<bool(int row, int column)> skipped) { skipped_ = std::move(skipped); }

    // The grid's content, set by the window from its line model.
    void setRows(const QList<QStringList> &rows);
    int rowCount() const;
    QString cell(int row, int column) const;

    int currentRow() const { return row_; }
    int currentColumn() const { return column_; }
    // Moves the editor onto a cell (the nearest column to the right that is not skipped).
    void moveTo(int row, int column);
    QLineEdit *editor() const { return editor_; }
    QTableWidget *table() const { return table_; }
    QString helpText() const;

    // What the keys do, as the text box does it (tests drive the grid through these).
    void pressEnter();
    void pressUp() { moveTo(row_ - 1, column_); }
    void pressDown() { moveTo(row_ + 1, column_); }
    void pressHome();
    void pressEnd();

signals:
    // Enter in a cell with the text of the box.
    void cellEntered(int row, int column, const QString &text);
    // F3 on a line.
    void deleteLine(int row);
    // The editor moved onto another cell.
    void currentCellChanged(int row, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isSkipped(int row, int column) const;
    void place();

    QTableWidget *table_;
    QLineEdit *editor_;
    QLabel *lblHelp_;
    QHash<int, int> maxLengths_;
    QHash<int, bool> numeric_;
    QHash<int, QString> help_;
    std::function<bool(int, int)> skipped_;
    int row_ = 0, column_ = 1;
};

} // namespace orders
