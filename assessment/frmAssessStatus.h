#pragma once

// "Assessment Status": the assessment lines of a visit (or of a search), with reprint of a slip,
// revoke of a pending assessment and the cash credit memo of a paid one.

#include "assessment/AssessmentStore.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace assessment {

class frmAssessStatus : public QDialog {
    Q_OBJECT
public:
    // `search`: the admission number the list is opened for.
    frmAssessStatus(db::Connection &connection, const QString &search, QWidget *parent = nullptr);

    // The cash credit memo window of a paid assessment row, when the program has one.
    std::function<void(const StatusRow &row, QWidget *parent)> openCreditMemo;

    const QList<StatusRow> &rows() const { return rows_; }
    void refresh();
    void revoke();
    void reprint();

    QLineEdit *txtSearch = nullptr;
    QLineEdit *txtSearchrRefNum = nullptr;
    QLineEdit *txtDescription = nullptr;
    QTableWidget *grdTable = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdReprint = nullptr;
    QPushButton *cmdRevoke = nullptr;
    QPushButton *cmdCreditMemo = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRows(const QList<StatusRow> &rows);
    void filter();
    void rowChosen();
    const StatusRow *current() const;

    db::Connection &connection_;
    QString searched_;
    QList<StatusRow> rows_;
    bool closing_ = false;
};

} // namespace assessment
