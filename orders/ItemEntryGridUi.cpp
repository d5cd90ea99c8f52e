/*
 * Shows a table with one line editor floating over the current cell, so every cell edit goes
 * through that editor. moveTo picks a cell that is not skipped, and place moves the editor there
 * and applies that column's maximum length, validator and help text. The event filter turns editor
 * key presses into the press methods or into signals for the window. The window sets up columns
 * with setFormat, setColumnWidth and the per-column hashes, fills cells with setRows, and uses the
 * skipped callback to choose which cells the cursor passes over. row_ and column_ hold the current
 * cell for every navigation method, and column 0 is never edited.
 */
#include "orders/ItemEntryGridUi.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orders {

ItemEntryGrid::ItemEntryGrid(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("mshflexEntry"));
    // The table's own editors never open and it keeps no selection, so all typing goes through
    // editor_ and reaches the window only through cellEntered.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    lblHelp_ = new QLabel(this);
    lblHelp_->setObjectName(QStringLiteral("lblHelp"));
    layout->addWidget(lblHelp_);

    // The editor is a child of the viewport because visualRect, used in place, gives viewport
    // coordinates.
    editor_ = new QLineEdit(table_->viewport());
    editor_->setObjectName(QStringLiteral("txtEntry"));
    editor_->setFrame(false);
    editor_->installEventFilter(this);
    // textEdited fires only for user edits, so the setText below does not re-enter this handler.
    // The upper-cased text keeps the cursor where it was.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (numeric_.value(column_))
            return;
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = editor_->cursorPosition();
            editor_->setText(upper);
            editor_->setCursorPosition(at);
        }
    });
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int column) { moveTo(row, column); });
}

void ItemEntryGrid::setFormat(const QString &format)
{
    QStringList headers;
    // One header per "|" piece, with an alignment mark removed: "<# |<Code |" splits into "<# ",
    // "<Code " and "", which gives "#", "Code" and a trailing empty piece that is dropped below.
    for (QString h : format.split(QLatin1Char('|'))) {
        if (h.startsWith(QLatin1Char('<')) || h.startsWith(QLatin1Char('>')) || h.startsWith(QLatin1Char('^')))
            h.remove(0, 1);
        headers << h.trimmed();
    }
    if (format.endsWith(QLatin1Char('|')))
        headers.removeLast();
    table_->setColumnCount(int(headers.size()));
    table_->setHorizontalHeaderLabels(headers);
}

void ItemEntryGrid::setColumnWidth(int column, int width)
{
    table_->setColumnWidth(column, width);
    // A zero width also hides the column, and isSkipped treats hidden columns as skipped.
    if (width == 0)
        table_->setColumnHidden(column, true);
}

void ItemEntryGrid::setRows(const QList<QStringList> &rows)
{
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // A row with fewer texts than columns fills the rest with empty text through value(c).
        // Existing items are reused, not replaced.
        for (int c = 0; c < table_->columnCount(); ++c) {
            const QString text = rows.at(r).value(c);
            QTableWidgetItem *item = table_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                table_->setItem(r, c, item);
            }
            item->setText(text);
        }
    }
    // Keeps the current row inside the table when the rows shrink: 5 rows down to 2 moves row 4 to
    // row 1, and no rows gives 0. The column is left as it is.
    if (row_ >= table_->rowCount())
        row_ = qMax(0, table_->rowCount() - 1);
}

int ItemEntryGrid::rowCount() const
{
    return table_->rowCount();
}

QString ItemEntryGrid::cell(int row, int column) const
{
    const QTableWidgetItem *item = table_->item(row, column);
    return item ? item->text() : QString();
}

bool ItemEntryGrid::isSkipped(int row, int column) const
{
    // The number column 0, columns out of range and hidden columns are skipped before the window's
    // callback is asked.
    if (column < 1 || column >= table_->columnCount() || table_->isColumnHidden(column))
        return true;
    return skipped_ && skipped_(row, column);
}

void ItemEntryGrid::moveTo(int row, int column)
{
    if (table_->rowCount() == 0)
        return;
    row = qBound(0, row, table_->rowCount() - 1);
    // Scans right from the asked column. If nothing is editable to the right, it wraps to column 1
    // without checking column 1: with 7 columns and 5 and 6 skipped, moveTo(r, 5) lands on column
    // 1.
    int c = qMax(1, column);
    while (c < table_->columnCount() && isSkipped(row, c))
        ++c;
    if (c >= table_->columnCount())
        c = 1;
    row_ = row;
    column_ = c;
    place();
}

void ItemEntryGrid::place()
{
    table_->setCurrentCell(row_, column_);
    table_->scrollToItem(table_->item(row_, column_));
    // Columns without a configured length get 32767, the QLineEdit default.
    editor_->setMaxLength(maxLengths_.value(column_, 32767));
    if (numeric_.value(column_))
        editor_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9./]*")), editor_));
    else
        editor_->setValidator(nullptr);
    editor_->setText(cell(row_, column_));
    editor_->setGeometry(table_->visualRect(table_->model()->index(row_, column_)));
    editor_->show();
    editor_->selectAll();
    editor_->setFocus();
    lblHelp_->setText(help_.value(column_));
    emit currentCellChanged(row_, column_);
}

QString ItemEntryGrid::helpText() const
{
    return lblHelp_->text();
}

void ItemEntryGrid::pressEnter()
{
    emit cellEntered(row_, column_, editor_->text());
}

void ItemEntryGrid::pressHome()
{
    // Steps left past skipped columns but stops at column 1. moveTo then scans right if that
    // column is skipped, so on column 1 the cursor stays on column 1.
    int c = column_ - 1;
    while (c > 1 && isSkipped(row_, c))
        --c;
    moveTo(row_, qMax(1, c));
}

void ItemEntryGrid::pressEnd()
{
    for (int c = column_ + 1; c < table_->columnCount(); ++c) {
        if (!isSkipped(row_, c)) {
            moveTo(row_, c);
            return;
        }
    }
    // Nothing editable to the right: the cursor stays.
}

bool ItemEntryGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only these keys are consumed. Every other key reaches the line edit as typing.
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: pressEnter(); return true;
        case Qt::Key_Up: pressUp(); return true;
        case Qt::Key_Down: pressDown(); return true;
        case Qt::Key_Home: pressHome(); return true;
        case Qt::Key_End: pressEnd(); return true;
        case Qt::Key_F3: emit deleteLine(row_); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orders
