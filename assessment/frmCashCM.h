#pragma once

// "Cash Credit Memo" (frmCashCM): the paid lines of an assessment with their credit-memo state.
// A click on an open line ticks or unticks it; a click on a pending line offers its reprint.
// "Save/Print" saves the ticked lines as one advice (assessment/CreditMemo) and prints its slip.

#include "assessment/AssessmentStore.h"
#include "assessment/CreditMemo.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace assessment {

class frmCashCM : public QDialog {
    Q_OBJECT
public:
    frmCashCM(db::Connection &connection, const CreditMemoFor &memo, QWidget *parent = nullptr);

    const QList<CreditMemoLine> &lines() const { return lines_; }
    void reload();
    // A click on line `row`: an open line is ticked or unticked; a pending one offers its reprint.
    void clickLine(int row);
    // "Save/Print": true when an advice was saved (its slip printed and the window closed).
    bool saveAndPrint();
    QString savedAdvice() const { return saved_; }
    // Tests print without the viewer.
    void setSlipPrinter(std::function<void(const QString &statusValue, const QString &advice)> print)
    {
        printer_ = std::move(print);
    }

    QLabel *lblPatient[2] = {};
    QTableWidget *mshFlexCashCM = nullptr;
    QPushButton *lblExit[2] = {};   // 0 "Exit", 1 "Save/Print"

private:
    void showLines();
    void printSlip(const QString &advice);

    db::Connection &connection_;
    CreditMemoFor memo_;
    QList<CreditMemoLine> lines_;
    QString saved_;
    std::function<void(const QString &, const QString &)> printer_;
};

// Opens the window modally for a paid row of the status window.
void showCashCreditMemo(db::Connection &connection, const StatusRow &row, QWidget *parent);

} // namespace assessment
