#pragma once

#include "db/Recordset.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace users {

// The search type of the user-update viewer from its three filter boxes: "1" hospital number,
// "2" user, "4" ID number, "5" hospital and ID number, "6" hospital number and user, "7" ID number
// and user; none or all three search by hospital number ("1").
QString userUpdateSearchType(bool hospitalNumber, bool idNumber, bool userId);

// The recorded registration changes (Patient_Data..Sp_Adm_SearchUserUpdates, open period):
// hospital number, admission number, patient name, transaction date, user name and remarks, by
// position. Throws db::DbError.
db::Recordset searchUserUpdates(db::Connection &connection, const QString &userId, const QString &hospitalNumber,
                                const QString &type, const QString &idNumber);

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
