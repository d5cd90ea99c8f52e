/*
 * Declares a dialog with three check boxes, each paired with a line edit, plus a log grid and a
 * changes text box; the two public click handlers and searchType() work from those boxes, and the
 * private helpers fill the grid and text box.
 */
#pragma once

#include "users/UserAccounts.h"

#include "db/Recordset.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace users {

// The user-update viewer ("User Update").
class frmUserUpdate : public QDialog {
    Q_OBJECT
public:
    explicit frmUserUpdate(QWidget *parent = nullptr);

    void cmdSearch_Click();
    void cmdNewSearch_Click();
    // The type the ticked boxes give.
    QString searchType() const;

private:
    void switchBox(QLineEdit *box, bool on);
    void setColumns();
    void clearGrid();
    void showChanges();

    // Widget pointers start null, so they must be set before any member uses them.
    QCheckBox *chkHospNum_ = nullptr;
    QCheckBox *chkIDNum_ = nullptr;
    QCheckBox *chkUserID_ = nullptr;
    QLineEdit *txtHospNum_ = nullptr;
    QLineEdit *txtIDNum_ = nullptr;
    QLineEdit *txtUserID_ = nullptr;
    QTableWidget *grdLog_ = nullptr;
    QPlainTextEdit *txtChanges_ = nullptr;
};

} // namespace users
