/*
 * Searches the logged registration changes and shows them in grdLog_, with the hidden Remarks
 * column of the current row echoed in txtChanges_. Three check boxes pick the filters: each one
 * enables or greys its text box through switchBox. Their states together become the search type
 * passed to searchUserUpdates along with the three texts. cmdNewSearch_Click resets the form to
 * the hospital-number filter alone and an empty grid. It also runs from the constructor, so the
 * form opens in that state.
 */
#include "users/frmUserUpdate.h"

#include "db/Connection.h"
#include "core/MessageService.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace users {

namespace {
// The column order here is the order in which the search result's fields are copied, by position.
// Remarks, at index 5, is hidden and feeds txtChanges_.
const QStringList kColumns = {QStringLiteral("Hospital #"), QStringLiteral("Admission#"), QStringLiteral("Patient Name"),
                              QStringLiteral("Transaction Date"), QStringLiteral("User Name"), QStringLiteral("Remarks")};
}

frmUserUpdate::frmUserUpdate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserUpdate"));
    setWindowTitle(QStringLiteral("User Update"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("User Updates"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(14);
    heading->setFont(font);
    layout->addWidget(heading);

    auto *filters = new QGridLayout;
    chkHospNum_ = new QCheckBox(QStringLiteral("Hospital Number"), this);
    chkHospNum_->setObjectName(QStringLiteral("chkHospNum"));
    chkIDNum_ = new QCheckBox(QStringLiteral("ID Number"), this);
    chkIDNum_->setObjectName(QStringLiteral("chkIDNum"));
    chkUserID_ = new QCheckBox(QStringLiteral("User ID"), this);
    chkUserID_->setObjectName(QStringLiteral("chkUserID"));
    filters->addWidget(chkHospNum_, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("( Defualt Filter )"), this), 0, 1);
    filters->addWidget(chkIDNum_, 1, 0);
    filters->addWidget(chkUserID_, 2, 0);

    txtHospNum_ = new QLineEdit(this);
    txtHospNum_->setObjectName(QStringLiteral("txtHospNum"));
    txtIDNum_ = new QLineEdit(this);
    txtIDNum_->setObjectName(QStringLiteral("txtIDNum"));
    txtUserID_ = new QLineEdit(this);
    txtUserID_->setObjectName(QStringLiteral("txtUserID"));
    filters->addWidget(new QLabel(QStringLiteral("Hosp. Number :"), this), 0, 2);
    filters->addWidget(txtHospNum_, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("ID Number :"), this), 1, 2);
    filters->addWidget(txtIDNum_, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("User ID:"), this), 2, 2);
    filters->addWidget(txtUserID_, 2, 3);
    layout->addLayout(filters);

    auto *commands = new QHBoxLayout;
    auto *cmdNewSearch = new QPushButton(QStringLiteral("New Search"), this);
    cmdNewSearch->setObjectName(QStringLiteral("cmdNewSearch"));
    auto *cmdSearch = new QPushButton(QStringLiteral("Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    auto *cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton *b : {cmdNewSearch, cmdSearch, cmdExit}) {
        b->setAutoDefault(false);
        commands->addWidget(b);
    }
    commands->addStretch(1);
    layout->addLayout(commands);

    grdLog_ = new QTableWidget(this);
    grdLog_->setObjectName(QStringLiteral("grdLog"));
    grdLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLog_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLog_->verticalHeader()->setVisible(false);
    layout->addWidget(grdLog_, 1);

    layout->addWidget(new QLabel(QStringLiteral("Changes:"), this));
    txtChanges_ = new QPlainTextEdit(this);
    txtChanges_->setObjectName(QStringLiteral("txtChanges"));
    txtChanges_->setReadOnly(true);
    txtChanges_->setMaximumHeight(90);
    layout->addWidget(txtChanges_);

    connect(chkHospNum_, &QCheckBox::toggled, this, [this](bool on) { switchBox(txtHospNum_, on); });
    connect(chkIDNum_, &QCheckBox::toggled, this, [this](bool on) { switchBox(txtIDNum_, on); });
    connect(chkUserID_, &QCheckBox::toggled, this, [this](bool on) { switchBox(txtUserID_, on); });
    connect(cmdSearch, &QPushButton::clicked, this, &frmUserUpdate::cmdSearch_Click);
    connect(cmdNewSearch, &QPushButton::clicked, this, &frmUserUpdate::cmdNewSearch_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    // Moving the current cell shows that row's Remarks below the grid.
    connect(grdLog_, &QTableWidget::currentCellChanged, this, [this] { showChanges(); });

    resize(780, 520);
    cmdNewSearch_Click();
}

void frmUserUpdate::switchBox(QLineEdit *box, bool on)
{
    box->setEnabled(on);
    QPalette palette = box->palette();
    // A disabled box is also painted light grey, so an inactive filter stands out.
    palette.setColor(QPalette::Base, on ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0));
    box->setPalette(palette);
}

void frmUserUpdate::setColumns()
{
    // setColumns runs again after each fill and clear, so the headers, widths and hidden Remarks
    // column are reapplied every time.
    grdLog_->setColumnCount(int(kColumns.size()));
    grdLog_->setHorizontalHeaderLabels(kColumns);
    grdLog_->setColumnHidden(5, true);
    grdLog_->setColumnWidth(0, 90);
    grdLog_->setColumnWidth(1, 100);
    grdLog_->setColumnWidth(2, 220);
    grdLog_->setColumnWidth(3, 160);
    grdLog_->setColumnWidth(4, 160);
}

void frmUserUpdate::clearGrid()
{
    grdLog_->clearContents();
    // One empty row is left after clearing, so the grid never shows zero rows.
    grdLog_->setRowCount(1);
    setColumns();
    txtChanges_->clear();
}

QString frmUserUpdate::searchType() const
{
    // Any mix of the three boxes may be checked; userUpdateSearchType turns the combination into
    // the type string.
    return userUpdateSearchType(chkHospNum_->isChecked(), chkIDNum_->isChecked(), chkUserID_->isChecked());
}

void frmUserUpdate::showChanges()
{
    const int row = grdLog_->currentRow();
    // Column 5 is read even though it is hidden; with no current row or an empty cell, the box is
    // cleared.
    const QTableWidgetItem *item = row >= 0 ? grdLog_->item(row, 5) : nullptr;
    txtChanges_->setPlainText(item ? item->text() : QString());
}

void frmUserUpdate::cmdSearch_Click()
{
    db::Recordset rs;
    // The search runs before the grid is cleared, so a database error leaves the previous results
    // on screen.
    try {
        rs = searchUserUpdates(core::session().connection(), txtUserID_->text(), txtHospNum_->text(), searchType(),
                               txtIDNum_->text());
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to search the registration changes."), e, this);
        return;
    }
    // An earlier search's rows never stand for this one's.
    clearGrid();
    if (rs.recordCount() == 0)
        return;
    grdLog_->setEnabled(true);
    grdLog_->setRowCount(rs.recordCount());
    int row = 0;
    // Fields are copied by position, up to the smaller of six and the recordset's column count.
    // Extra fields are dropped, and missing ones leave empty cells.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row)
        for (int column = 0; column < int(kColumns.size()) && column < rs.columnCount(); ++column)
            grdLog_->setItem(row, column, new QTableWidgetItem(rs.field(column).toString()));
    setColumns();
    // Making (0,0) current usually triggers showChanges through currentCellChanged. The cell may
    // already have been (0,0) after clearGrid, and then no signal fires; the direct call below
    // covers that case.
    grdLog_->setCurrentCell(0, 0);
    showChanges();
    grdLog_->setFocus();
}

void frmUserUpdate::cmdNewSearch_Click()
{
    txtHospNum_->clear();
    txtIDNum_->clear();
    txtUserID_->clear();
    // The hospital-number filter is the default; the other two start off.
    chkHospNum_->setChecked(true);
    chkIDNum_->setChecked(false);
    chkUserID_->setChecked(false);
    // switchBox is called directly because toggled stays silent when a box's state does not
    // change. On the first call from the constructor, for example, the ID and user boxes are
    // already unchecked.
    switchBox(txtHospNum_, true);
    switchBox(txtIDNum_, false);
    switchBox(txtUserID_, false);
    clearGrid();
}

} // namespace users
