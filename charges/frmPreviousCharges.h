#pragma once

// "Previous Charges": the charges of one visit's patient. frmPreviousCharges lists, read-only,
// the patient's charges posted from this station over all visits; frmReceivableCharges lists
// every charge of the one visit and cancels an item ("Cancel Charges" or a double-click). Each
// window keeps the visit it was opened for.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace charges {

class VisitChargesWindow : public QDialog {
    Q_OBJECT
public:
    // Grid columns: a blank first column, then the procedure's columns in order.
    enum Column { ColBlank, ColDept, ColItem, ColDescription, ColQuantity, ColAmount, ColSlip, ColLocation, ColumnCount };

    QTableWidget *grid() const { return grdPrevious; }
    QString hospNum() const { return hospNum_; }
    QString idNum() const { return idNum_; }
    // The net of the listed amounts.
    QString totalText() const;
    void reload();

protected:
    VisitChargesWindow(db::Connection &connection, const QString &hospNum, const QString &idNum, bool receivable,
                       QWidget *parent);

    db::Connection &connection_;
    QString hospNum_;
    QString idNum_;
    bool receivable_;
    QTableWidget *grdPrevious;
    QLabel *lblTotal;
    QLineEdit *txtId;
    QLineEdit *txtPno;
    QLineEdit *txtName;
    QLineEdit *txtConsDate;
    QLineEdit *txtDoctor;

private:
    void loadHeader();
};

class frmPreviousCharges : public VisitChargesWindow {
    Q_OBJECT
public:
    frmPreviousCharges(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent = nullptr);
};

class frmReceivableCharges : public VisitChargesWindow {
    Q_OBJECT
public:
    frmReceivableCharges(db::Connection &connection, const QString &hospNum, const QString &idNum, QWidget *parent = nullptr);
    // Cancels the item of a grid row after its checks and the question; true when cancelled.
    bool cancelRow(int row);

    QPushButton *cancelButton() const { return cmdCancel; }

private:
    QPushButton *cmdCancel;
};

} // namespace charges
