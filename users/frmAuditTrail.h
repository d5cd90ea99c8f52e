#pragma once

#include "users/AuditTrailQuery.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace users {

// The audit trail ("Audit Trail"): the audited changes by date range, user and hospital number,
// newest first; "Changes:" shows the current row's fields before and after; "Verify" walks the
// hash chain. The main window opens it for users with the module-settings right.
class frmAuditTrail : public QDialog {
    Q_OBJECT
public:
    explicit frmAuditTrail(QWidget *parent = nullptr);

    void cmdSearch_Click();
    void cmdVerify_Click();
    int rowCount() const;

private:
    void showChanges();

    QDateEdit *dtpFrom_ = nullptr;
    QDateEdit *dtpTo_ = nullptr;
    QLineEdit *txtUserID_ = nullptr;
    QLineEdit *txtHospNum_ = nullptr;
    QTableWidget *grdTrail_ = nullptr;
    QPlainTextEdit *txtChanges_ = nullptr;
    QLabel *lblStatus_ = nullptr;
};

} // namespace users
