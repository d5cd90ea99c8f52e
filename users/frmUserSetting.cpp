/*
 * Edits the menu rights of one user at a time. The constructor lists the users in grdUsers_ and
 * builds one rights grid per entry of rightsTabs(). These grids are kept in grids_ in the same
 * order, so grids_[i] always pairs with rightsTabs()[i]. Choosing a user checks the hidden
 * department column, opens the disabled second tab and loads every grid. Clicking column 0 flips
 * the hidden status in column 3, and cmdSave_Click collects all grids through gridRights() and
 * saves them. Save stays disabled until a full load succeeds, and returning to the Users tab
 * disables the rights tab again.
 */
#include "users/frmUserSetting.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "core/MessageService.h"
#include "shell/KeyFilterUi.h"
#include "components/ComponentSet.h"
#include "core/Session.h"
#include "users/clsUserSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace users {

namespace {

// Background for the row that txtSearch_Change finds.
const QColor kFound(247, 216, 157);   // &H9DD8F7

// Draws the 14-pixel check box shown in column 0 of the rights grids: an empty square, with a
// green tick added when ticked is true.
QPixmap checkPicture(bool ticked)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 11, 11);
    if (ticked) {
        p.setPen(QPen(QColor(20, 120, 20), 2));
        p.drawLine(3, 7, 6, 10);
        p.drawLine(6, 10, 11, 3);
    }
    return pixmap;
}

// Every grid made here has four columns with column 3 hidden: grdUsers_ keeps the department there
// and the rights grids keep the status text. Cells are read-only, so ticks change only through
// gridClicked and chkSelect_Click.
QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->setColumnHidden(3, true);
    return grid;
}

} // namespace

frmUserSetting::frmUserSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserSetting"));
    setWindowTitle(QStringLiteral("User Rights"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    sstUserSetting_ = new QTabWidget(this);
    sstUserSetting_->setObjectName(QStringLiteral("sstUserSetting"));
    layout->addWidget(sstUserSetting_, 1);

    // Tab "Users".
    auto *usersPage = new QWidget(sstUserSetting_);
    auto *usersLayout = new QVBoxLayout(usersPage);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search:"), usersPage));
    txtSearch_ = new QLineEdit(usersPage);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    shell::installUpperFilter(txtSearch_);
    // Both txtSearch_ and grdUsers_ are watched by eventFilter: Down in the search box moves into
    // the list, and Enter in the list chooses a user.
    txtSearch_->installEventFilter(this);
    searchRow->addWidget(txtSearch_, 1);
    usersLayout->addLayout(searchRow);
    grdUsers_ = makeGrid(usersPage, QStringLiteral("grdUsers"),
                         {QString(), QStringLiteral("Code"), QStringLiteral("Employee Name"), QString()});
    grdUsers_->setColumnWidth(0, 40);
    grdUsers_->setColumnWidth(1, 90);
    grdUsers_->horizontalHeader()->setStretchLastSection(false);
    grdUsers_->setColumnWidth(2, 320);
    grdUsers_->installEventFilter(this);
    usersLayout->addWidget(grdUsers_, 1);
    sstUserSetting_->addTab(usersPage, QStringLiteral("Users"));

    // Tab "User Setting".
    auto *rightsPage = new QWidget(sstUserSetting_);
    auto *rightsLayout = new QVBoxLayout(rightsPage);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Employee Name:"), rightsPage));
    lblName_ = new QLabel(rightsPage);
    lblName_->setObjectName(QStringLiteral("lblName"));
    QFont bold = lblName_->font();
    bold.setBold(true);
    lblName_->setFont(bold);
    nameRow->addWidget(lblName_, 1);
    rightsLayout->addLayout(nameRow);
    tabMenu_ = new QTabWidget(rightsPage);
    tabMenu_->setObjectName(QStringLiteral("tabMenu"));
    for (const RightsTab &tab : rightsTabs()) {
        QTableWidget *grid = makeGrid(tabMenu_, QString::fromLatin1(tab.grid),
                                      {QString(), QStringLiteral("Code"), QStringLiteral("Menu Description"), QString()});
        grid->setColumnWidth(0, 30);
        grid->setColumnWidth(1, 60);
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->setColumnWidth(2, 340);
        // Each lambda captures its own grid, so one handler serves all rights grids and knows
        // which one was clicked.
        connect(grid, &QTableWidget::cellClicked, this,
                [this, grid](int row, int column) { gridClicked(grid, row, column); });
        grids_.append(grid);
        tabMenu_->addTab(grid, QString::fromLatin1(tab.caption));
    }
    rightsLayout->addWidget(tabMenu_, 1);
    chkSelect_ = new QCheckBox(QStringLiteral("Select All"), rightsPage);
    chkSelect_->setObjectName(QStringLiteral("chkSelect"));
    rightsLayout->addWidget(chkSelect_);
    sstUserSetting_->addTab(rightsPage, QStringLiteral("User Setting"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdSave_ = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    cmdSave_->setAutoDefault(false);
    cmdClose_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setAutoDefault(false);
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdClose_);
    layout->addLayout(buttons);

    connect(txtSearch_, &QLineEdit::textChanged, this, &frmUserSetting::txtSearch_Change);
    connect(grdUsers_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseUser(row); });
    connect(sstUserSetting_, &QTabWidget::currentChanged, this, [this](int index) {
        // The rights tab is entered only by choosing a user.
        if (index == 0)
            sstUserSetting_->setTabEnabled(1, false);
    });
    connect(tabMenu_, &QTabWidget::currentChanged, this, &frmUserSetting::tabMenuChanged);
    connect(chkSelect_, &QCheckBox::clicked, this, &frmUserSetting::chkSelect_Click);
    connect(cmdSave_, &QPushButton::clicked, this, &frmUserSetting::cmdSave_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);

    resize(620, 520);
    // The rights tab and Save start disabled; chooseUser and loadRights turn them on.
    sstUserSetting_->setTabEnabled(1, false);
    cmdSave_->setEnabled(false);
    loadUsers();
    txtSearch_->setFocus();
}

void frmUserSetting::loadUsers()
{
    QList<SettingUser> users;
    try {
        // On a database error the message is shown and users stays empty, so the grid ends with no
        // rows rather than stale ones.
        users = loadSettingUsers(core::session().connection());
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to list the users."), e, this);
    }
    grdUsers_->setRowCount(int(users.size()));
    for (int row = 0; row < users.size(); ++row) {
        // Column 0 holds a 1-based row number; column 3, which is hidden, holds the department
        // that chooseUser checks.
        grdUsers_->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        grdUsers_->setItem(row, 1, new QTableWidgetItem(users[row].employeeId));
        grdUsers_->setItem(row, 2, new QTableWidgetItem(users[row].name));
        grdUsers_->setItem(row, 3, new QTableWidgetItem(users[row].department));
    }
}

void frmUserSetting::txtSearch_Change()
{
    const QString text = txtSearch_->text();
    // The palette's Base brush restores the normal background when the search box is emptied.
    const QBrush window = palette().brush(QPalette::Base);
    if (text.isEmpty()) {
        for (int row = 0; row < grdUsers_->rowCount(); ++row)
            for (int column = 0; column < grdUsers_->columnCount(); ++column)
                if (QTableWidgetItem *item = grdUsers_->item(row, column))
                    item->setBackground(window);
        return;
    }
    // Only the first row whose upper-cased name or code starts with the typed text is highlighted
    // and scrolled to the top. For example, typing SA over rows SANTOS then SALAZAR marks SANTOS
    // only. The typed text itself is compared as it stands and is not upper-cased here.
    for (int row = 0; row < grdUsers_->rowCount(); ++row) {
        const QString code = grdUsers_->item(row, 1) ? grdUsers_->item(row, 1)->text().toUpper() : QString();
        const QString name = grdUsers_->item(row, 2) ? grdUsers_->item(row, 2)->text().toUpper() : QString();
        if (name.startsWith(text) || code.startsWith(text)) {
            // Column 0, the row number, keeps its background.
            for (int column = 1; column < grdUsers_->columnCount(); ++column)
                if (QTableWidgetItem *item = grdUsers_->item(row, column))
                    item->setBackground(kFound);
            grdUsers_->scrollToItem(grdUsers_->item(row, 1), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

bool frmUserSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == txtSearch_ && key->key() == Qt::Key_Down && grdUsers_->rowCount() > 0) {
            // rowAt(0) is the first row visible at the top of the viewport, so the selection
            // starts where the list is scrolled; -1 falls back to row 0.
            int top = grdUsers_->rowAt(0);
            if (top < 0)
                top = 0;
            grdUsers_->setFocus();
            grdUsers_->setCurrentCell(top, 1);
            grdUsers_->selectRow(top);
            // The key is consumed so that no other handler acts on it as well.
            return true;
        }
        if (watched == grdUsers_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (grdUsers_->currentRow() >= 0)
                chooseUser(grdUsers_->currentRow());
            // Enter is consumed even with no current row, so it never reaches the dialog's default
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmUserSetting::chooseUser(int row)
{
    if (row < 0 || row >= grdUsers_->rowCount())
        return;
    // Only users whose trimmed department code is 00 or 18 may be edited; any other code, or a
    // missing cell, gets the message and the rights tab stays closed.
    const QString department = grdUsers_->item(row, 3) ? grdUsers_->item(row, 3)->text().trimmed() : QString();
    if (department != QLatin1String("00") && department != QLatin1String("18")) {
        core::MsgBox(QStringLiteral("Invalid User! Please verify your department!"), core::MsgIcon::None, {},
                      core::MsgButtons::OK, this);
        return;
    }
    sstUserSetting_->setTabEnabled(1, true);
    sstUserSetting_->setCurrentIndex(1);
    lblName_->setText(grdUsers_->item(row, 2) ? grdUsers_->item(row, 2)->text().trimmed() : QString());
    editedUser_ = grdUsers_->item(row, 1) ? grdUsers_->item(row, 1)->text() : QString();
    // The per-tab Select All memory belongs to the previous user and is reset before the new
    // rights load.
    selectAll_.clear();
    chkSelect_->setChecked(false);
    loadRights();
}

void frmUserSetting::loadRights()
{
    // Save stays off if any grid fails to load, so a half-loaded set of grids can't be saved.
    cmdSave_->setEnabled(false);
    try {
        db::Connection &connection = core::session().connection();
        for (int i = 0; i < grids_.size(); ++i) {
            // Index i matches because the constructor appended grids_ in rightsTabs() order. Each
            // grid is filled from the rights of editedUser_ for that tab's group and level.
            const RightsTab &tab = rightsTabs()[i];
            fillGrid(grids_[i], loadUserMenu(connection, editedUser_, QString::fromLatin1(tab.group),
                                             QString::fromLatin1(tab.level)));
        }
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to load the user's rights."), e, this);
        return;
    }
    cmdSave_->setEnabled(true);
}

void frmUserSetting::fillGrid(QTableWidget *grid, const QList<MenuRight> &rows)
{
    // clearContents deletes the old items, so setRowStatus below creates fresh column 0 and column
    // 3 items for each row.
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        grid->setItem(row, 1, new QTableWidgetItem(rows[row].code));
        grid->setItem(row, 2, new QTableWidgetItem(rows[row].description));
        setRowStatus(grid, row, rows[row].status);
    }
}

void frmUserSetting::setRowStatus(QTableWidget *grid, int row, const QString &status)
{
    // Column 3 carries the status text that gridRights saves. Column 0 only displays it, as a
    // picture plus a bool in Qt::UserRole. Only the text 1 counts as ticked.
    QTableWidgetItem *statusItem = grid->item(row, 3);
    if (!statusItem) {
        statusItem = new QTableWidgetItem;
        grid->setItem(row, 3, statusItem);
    }
    statusItem->setText(status);
    QTableWidgetItem *picture = grid->item(row, 0);
    if (!picture) {
        picture = new QTableWidgetItem;
        grid->setItem(row, 0, picture);
    }
    const bool ticked = status == QLatin1String("1");
    picture->setData(Qt::DecorationRole, checkPicture(ticked));
    picture->setData(Qt::UserRole, ticked);
}

void frmUserSetting::gridClicked(QTableWidget *grid, int row, int column)
{
    // Only clicks on the picture column toggle. A status of 1 becomes 0, and anything else,
    // including an empty status, becomes 1.
    if (column != 0)
        return;
    const QString status = grid->item(row, 3) ? grid->item(row, 3)->text() : QString();
    setRowStatus(grid, row, status == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
}

void frmUserSetting::chkSelect_Click()
{
    const int index = tabMenu_->currentIndex();
    if (index < 0 || index >= grids_.size())
        return;
    const bool on = chkSelect_->isChecked();
    // The choice is stored per tab index so that tabMenuChanged can show it again when the user
    // returns to this tab.
    selectAll_.insert(index, on);
    QTableWidget *grid = grids_[index];
    // Only the rows of the current tab are set; the other tabs keep their ticks.
    for (int row = 0; row < grid->rowCount(); ++row)
        setRowStatus(grid, row, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmUserSetting::tabMenuChanged(int index)
{
    // setChecked emits no clicked signal, so restoring the box here never re-applies Select All to
    // the rows. Tabs that were never touched show unchecked.
    chkSelect_->setChecked(selectAll_.value(index, false));
}

QList<QList<MenuRight>> frmUserSetting::gridRights() const
{
    QList<QList<MenuRight>> tabs;
    for (const QTableWidget *grid : grids_) {
        QList<MenuRight> rows;
        for (int row = 0; row < grid->rowCount(); ++row) {
            auto text = [grid, row](int column) { return grid->item(row, column) ? grid->item(row, column)->text() : QString(); };
            // Each MenuRight is built from the texts of columns 1, 2 and 3, which hold the code,
            // description and status; the picture column is not read.
            rows.append({text(1), text(2), text(3)});
        }
        tabs.append(rows);
    }
    return tabs;
}

void frmUserSetting::cmdSave_Click()
{
    // With no user chosen there is nothing to save, and the window stays open.
    if (editedUser_.trimmed().isEmpty())
        return;
    try {
        // All grids are written in one call, tab by tab in grids_ order. On error the window stays
        // open with the edits intact.
        saveUserRights(core::session().connection(), editedUser_, gridRights());
    } catch (const db::DbError &e) {
        core::showError(QStringLiteral("Unable to save the user rights."), e, this);
        return;
    }
    // One's own rights take effect at once; another user's at their next start.
    const QString self = components::currentEmployeeCode();
    // Ids are compared trimmed and case-insensitively, so " ab12" matches "AB12".
    if (editedUser_.trimmed().compare(self.trimmed(), Qt::CaseInsensitive) == 0) {
        try {
            userSetting().Load_UserSetting(self);
        } catch (const UserSettingError &e) {
            // A failed reload is reported, but the save already stands and the window still
            // closes.
            core::MsgBox(e.description() + QStringLiteral("\n") + e.cause(), core::MsgIcon::Critical, {},
                          core::MsgButtons::OK, this);
        }
    }
    accept();
}

} // namespace users
