/*
 * Shows the department list in a grid that is refilled on each edit of the search box, and returns
 * the code of the row picked. Typing goes through search and fill, which replace the grid's rows
 * with those from searchDepartments. Moving in the grid copies the row's name back into the box;
 * copying_ is set during that copy and makes search ignore calls. pick sets the code and valid_
 * before accepting, cancel clears both before rejecting, and searchDepartment reads them after
 * exec returns.
 */
#include "clinical/frmSearch.h"

#include "clinical/DepartmentSearch.h"
#include "core/MessageService.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace clinical {

frmSearch::frmSearch(db::Connection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setWindowTitle(QStringLiteral("Search Department"));
    setObjectName(QStringLiteral("frmSearch"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Search Department"), this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 2);
    title->setFont(tf);
    layout->addWidget(title);

    auto *row = new QHBoxLayout;
    txtSearchStr = new QLineEdit(this);
    txtSearchStr->setObjectName(QStringLiteral("txtSearchStr"));
    QFont bf = txtSearchStr->font();
    bf.setBold(true);
    txtSearchStr->setFont(bf);
    txtSearchStr->setStyleSheet(QStringLiteral("QLineEdit { color: blue; background: #d4d4d4; }"));
    cmdSelect = new QPushButton(QStringLiteral("&Select"), this);
    cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    // Auto-default is off, so Enter never presses a button and the event filter alone decides what
    // Enter does.
    cmdSelect->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    row->addWidget(txtSearchStr, 1);
    row->addWidget(cmdSelect);
    row->addWidget(cmdCancel);
    layout->addLayout(row);

    auto *frame = new QGroupBox(QStringLiteral("Records List"), this);
    auto *fl = new QVBoxLayout(frame);
    grdDispWindow = new QTableWidget(0, 2, frame);
    grdDispWindow->setObjectName(QStringLiteral("grdDispWindow"));
    grdDispWindow->setHorizontalHeaderLabels({QStringLiteral("Department"), QStringLiteral("Code")});
    QFont hf = grdDispWindow->horizontalHeader()->font();
    hf.setBold(true);
    grdDispWindow->horizontalHeader()->setFont(hf);
    grdDispWindow->setColumnWidth(0, 277);
    grdDispWindow->setColumnWidth(1, 100);
    grdDispWindow->verticalHeader()->setDefaultSectionSize(20);
    grdDispWindow->verticalHeader()->setFixedWidth(14);
    grdDispWindow->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDispWindow->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDispWindow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fl->addWidget(grdDispWindow);
    layout->addWidget(frame, 1);

    auto *bottom = new QHBoxLayout;
    chkAutoSearch = new QCheckBox(QStringLiteral("AutoSearch"), this);
    chkAutoSearch->setChecked(true);
    bottom->addWidget(chkAutoSearch);
    bottom->addWidget(new QLabel(QStringLiteral("Type a department's code or name; Enter picks, Esc cancels."), this), 1);
    layout->addLayout(bottom);
    resize(460, 420);

    // textEdited fires only for the user's edits, not for setText, so the upper-case rewrite below
    // does not loop; the cursor position is put back after it. Example: typing "med" shows "MED"
    // and searches for "MED".
    connect(txtSearchStr, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = txtSearchStr->cursorPosition();
            txtSearchStr->setText(upper);
            txtSearchStr->setCursorPosition(pos);
        }
        search(upper);
    });
    // Rows without an item are skipped; otherwise the department name of the new current row
    // replaces the box's text.
    connect(grdDispWindow, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row < 0 || !grdDispWindow->item(row, 0))
            return;
        copying_ = true;
        txtSearchStr->setText(grdDispWindow->item(row, 0)->text());
        copying_ = false;
    });
    connect(grdDispWindow, &QTableWidget::cellDoubleClicked, this, [this](int, int) { pick(); });
    connect(cmdSelect, &QPushButton::clicked, this, &frmSearch::pick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSearch::cancel);
    txtSearchStr->installEventFilter(this);
    grdDispWindow->installEventFilter(this);
    // Stays disabled until a search returns rows.
    cmdSelect->setEnabled(false);
}

void frmSearch::setDisableSearch(bool disable)
{
    disableSearch_ = disable;
    txtSearchStr->setEnabled(!disable);
}

void frmSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is loaded on the first show only, so hiding and showing again keeps the last
    // search. With search disabled no search runs here and the grid takes the focus.
    if (loaded_)
        return;
    loaded_ = true;
    if (!disableSearch_) {
        fill(QString());
        txtSearchStr->setFocus();
    } else {
        grdDispWindow->setFocus();
    }
}

void frmSearch::search(const QString &text)
{
    if (copying_)
        return;
    fill(text);
}

void frmSearch::fill(const QString &text)
{
    QList<DepartmentRow> rows;
    try {
        rows = searchDepartments(connection_, text);
    } catch (const std::exception &e) {
        // A failed search shows its error and leaves the list empty.
        core::showError(QStringLiteral("Unable to search the departments."), e, this);
    }
    // Blocking the grid's signals keeps setCurrentCell(0, 0) below from copying the first name
    // into the box while the user is typing.
    const QSignalBlocker block(grdDispWindow);
    grdDispWindow->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        grdDispWindow->setItem(i, 0, new QTableWidgetItem(rows.at(i).name));
        grdDispWindow->setItem(i, 1, new QTableWidgetItem(rows.at(i).code));
    }
    if (!rows.isEmpty())
        grdDispWindow->setCurrentCell(0, 0);
    cmdSelect->setEnabled(!rows.isEmpty());
}

void frmSearch::pick()
{
    // Nothing can be picked while the list is empty.
    if (!cmdSelect->isEnabled())
        return;
    int row = grdDispWindow->currentRow();
    // With no current row the first row is taken.
    if (row < 0)
        row = 0;
    if (!grdDispWindow->item(row, 1))
        return;
    resultCode_ = grdDispWindow->item(row, 1)->text();
    valid_ = true;
    accept();
}

void frmSearch::cancel()
{
    valid_ = false;
    resultCode_.clear();
    reject();
}

bool frmSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (watched == txtSearchStr) {
            if (key->key() == Qt::Key_Down && grdDispWindow->rowCount() > 0) {
                // rowAt(0) is the row at the top of the visible area, or -1 when there is none, in
                // which case max makes it row 0; Down moves the focus there.
                const int top = std::max(0, grdDispWindow->rowAt(0));
                grdDispWindow->setFocus();
                grdDispWindow->setCurrentCell(top, 0);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter in the box picks the top visible row; with an empty list the key is
                // swallowed and nothing happens.
                if (grdDispWindow->rowCount() > 0) {
                    grdDispWindow->setCurrentCell(std::max(0, grdDispWindow->rowAt(0)), 0);
                    pick();
                }
                return true;
            }
        } else if (watched == grdDispWindow && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString searchDepartment(db::Connection &connection, QWidget *parent, bool disableSearch)
{
    frmSearch window(connection, parent);
    window.setDisableSearch(disableSearch);
    window.exec();
    // An empty text covers a cancel, a closed window, or no pick.
    return window.Valid() ? window.ResultCode() : QString();
}

} // namespace clinical
