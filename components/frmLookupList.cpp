// The look-up components' pick list: a filter box over a grid of the listing's rows.

#include "components/LookupComponent.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace components {

namespace {

// The filter narrows rows_ by prefix. shown_ maps each grid row back to its index in rows_, and
// that index is what the caller receives. rows_ and columns_ are kept as members and are not
// changed after construction.
class frmLookupList : public QDialog {
public:
    frmLookupList(const QList<Record> &rows, const QStringList &columns, const QStringList &headings,
                  const QString &filter, const QString &caption)
        : rows_(rows), columns_(columns)
    {
        setObjectName(QStringLiteral("frmLookupList"));
        setWindowTitle(caption);
        setModal(true);
        auto *layout = new QVBoxLayout(this);
        auto *hint = new QLabel(QStringLiteral("Type a few letters of the code or the name, then choose:"), this);
        layout->addWidget(hint);
        txtFilter_ = new QLineEdit(filter.trimmed(), this);
        txtFilter_->setObjectName(QStringLiteral("txtFilter"));
        layout->addWidget(txtFilter_);
        grdList_ = new QTableWidget(0, int(columns.size()), this);
        grdList_->setObjectName(QStringLiteral("grdList"));
        grdList_->setHorizontalHeaderLabels(headings);
        grdList_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grdList_->setSelectionMode(QAbstractItemView::SingleSelection);
        grdList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grdList_->verticalHeader()->hide();
        grdList_->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(grdList_, 1);
        auto *buttons = new QDialogButtonBox(this);
        auto *ok = buttons->addButton(QStringLiteral("&Select"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("cmdSelect"));
        auto *cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cmdCancel"));
        layout->addWidget(buttons);
        connect(ok, &QPushButton::clicked, this, &frmLookupList::choose);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(grdList_, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
        connect(txtFilter_, &QLineEdit::textChanged, this, &frmLookupList::narrow);
        connect(txtFilter_, &QLineEdit::returnPressed, this, &frmLookupList::choose);
        // The dialog filters the filter box's keys so the user can move through the list without
        // leaving the box. narrow() runs once here so the grid starts out filled, with the initial
        // filter already applied.
        txtFilter_->installEventFilter(this);
        narrow();
        resize(560, 420);
        txtFilter_->setFocus();
    }

    int chosen() const { return chosen_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Up and down in the filter box move through the list.
        if (watched == txtFilter_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
                // The same key event is sent to the grid, which moves its current row. Returning
                // true keeps the box from handling the key as well.
                QCoreApplication::sendEvent(grdList_, event);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    // Rebuilds the whole grid on every change to the filter. A row matches when the text of any
    // listed column starts with the trimmed filter, ignoring case; an empty filter matches every
    // row. Example: with rows coded "AB1" and "XY2" and the filter "x", shown_ becomes {1}, and
    // grid row 0 stands for rows_ index 1.
    void narrow()
    {
        const QString f = txtFilter_->text().trimmed();
        grdList_->setRowCount(0);
        shown_.clear();
        for (int i = 0; i < rows_.size(); ++i) {
            bool match = f.isEmpty();
            for (int c = 0; c < columns_.size() && !match; ++c)
                match = rows_.at(i).text(columns_.at(c)).startsWith(f, Qt::CaseInsensitive);
            if (!match)
                continue;
            const int r = grdList_->rowCount();
            grdList_->insertRow(r);
            for (int c = 0; c < columns_.size(); ++c)
                grdList_->setItem(r, c, new QTableWidgetItem(rows_.at(i).text(columns_.at(c))));
            shown_ << i;
        }
        grdList_->resizeColumnsToContents();
        // Making the first match current lets Enter in the filter box pick it at once. When
        // nothing matches there is no current row, and choose() does nothing.
        if (!shown_.isEmpty())
            grdList_->setCurrentCell(0, 0);
    }

    void choose()
    {
        const int r = grdList_->currentRow();
        // Covers an empty grid and a missing current row; in both cases the dialog stays open.
        if (r < 0 || r >= shown_.size())
            return;
        chosen_ = shown_.at(r);
        accept();
    }

    QList<Record> rows_;
    QStringList columns_;
    QList<int> shown_;
    QLineEdit *txtFilter_ = nullptr;
    QTableWidget *grdList_ = nullptr;
    // Stays -1 until a row is chosen.
    int chosen_ = -1;
};

} // namespace

// Returns the chosen index into `rows`, or -1 when the list is cancelled or closed.
int showLookupList(const QList<Record> &rows, const QStringList &columns, const QStringList &headings,
                   const QString &filter, const QString &caption)
{
    frmLookupList list(rows, columns, headings, filter, caption);
    return list.exec() == QDialog::Accepted ? list.chosen() : -1;
}

} // namespace components
