#pragma once

// "Patient Card": asks for the loyalty card the patient presents at the charge save. Accepted,
// CardNo and OddPoints are its answer.

#include "db/Money.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db { class Connection; }

namespace charges {

class frmPatientCard : public QDialog {
    Q_OBJECT
public:
    explicit frmPatientCard(db::Connection &connection, QWidget *parent = nullptr);

    bool Accepted() const { return accepted_; }
    QString CardNo() const { return cardNo_; }
    db::Money OddPoints() const { return oddPoints_; }

    // Leaving the card box (or Enter): looks the card up; found, the window answers and closes.
    bool lookUp();
    void accept() override;   // "&Accept"
    void reject() override;   // "&Reject" and Esc

    QLineEdit *cardBox() const { return txtCardNo; }
    QCheckBox *withCardBox() const { return chkWithCard; }
    QLabel *holderLabel() const { return lblHolder; }

private:
    db::Connection &connection_;
    bool accepted_ = false;
    QString cardNo_;
    db::Money oddPoints_;
    QLineEdit *txtCardNo;
    QCheckBox *chkWithCard;
    QLabel *lblHolder;
    QLabel *lblPoints;
};

} // namespace charges
