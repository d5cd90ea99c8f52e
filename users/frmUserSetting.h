#pragma once

#include "users/UserAccounts.h"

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
