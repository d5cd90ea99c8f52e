#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace db { class Connection; }

namespace users {

// ---- The rights editor's reads and writes ---------------------------------------------------

struct SettingUser {
    QString employeeId;
    QString name;         // upper case
    QString department;   // "00" or "18"
};

struct MenuRight {
    QString code;          // the menu id
    QString description;
    QString status;        // "1" on, "0" off
};

// One tab of the rights editor: its caption, grid and the group and level it lists.
struct RightsTab {
    const char *caption;
    const char *grid;
    const char *group;
    const char *level;
};
const QList<RightsTab> &rightsTabs();

// Every employee of the departments "00" and "18". Throws db::DbError.
QList<SettingUser> loadSettingUsers(db::Connection &connection);
// The menu rows of one tab for a user (Patient_Data..sp_AOPD_GetUserMenu). Throws db::DbError.
QList<MenuRight> loadUserMenu(db::Connection &connection, const QString &employeeId, const QString &group,
                              const QString &level);
// Stores every row's status (1 when "1", else 0) through Patient_Data..sp_AOPD_SaveUserRights,
// tab by tab and row by row, in one transaction: either every row is stored or none. Throws
// db::DbError.
void saveUserRights(db::Connection &connection, const QString &employeeId, const QList<QList<MenuRight>> &tabs);

// ---- The window --------------------------------------------------------------------------------

// The user-rights window ("User Rights"): choose a user on the "Users" tab, tick their rights on
// the six grids of the "User Setting" tab and save them.
class frmUserSetting : public QDialog {
    Q_OBJECT
public:
    explicit frmUserSetting(QWidget *parent = nullptr);

    // Chooses the user of a row of grdUsers (double-click or Enter).
    void chooseUser(int row);
    // The rights as the grids hold them, tab by tab.
    QList<QList<MenuRight>> gridRights() const;
    QString editedUser() const { return editedUser_; }

    void cmdSave_Click();
    void chkSelect_Click();
    void txtSearch_Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadUsers();
    void loadRights();
    void fillGrid(QTableWidget *grid, const QList<MenuRight> &rows);
    void setRowStatus(QTableWidget *grid, int row, const QString &status);
    void gridClicked(QTableWidget *grid, int row, int column);
    void tabMenuChanged(int index);

    QTabWidget *sstUserSetting_ = nullptr;
    QLineEdit *txtSearch_ = nullptr;
    QTableWidget *grdUsers_ = nullptr;
    QLabel *lblName_ = nullptr;
    QTabWidget *tabMenu_ = nullptr;
    QList<QTableWidget *> grids_;
    QCheckBox *chkSelect_ = nullptr;
    QPushButton *cmdSave_ = nullptr;
    QPushButton *cmdClose_ = nullptr;
    QHash<int, bool> selectAll_;
    QString editedUser_;
};

} // namespace users
