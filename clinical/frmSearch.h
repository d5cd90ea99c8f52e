#pragma once

// "Search Department": a modal pick list of the out-patient departments. Typing searches as
// you type, Enter picks, Esc cancels; the pick is returned as the department's revenue code.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db { class Connection; }

namespace clinical {

class frmSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmSearch(db::Connection &connection, QWidget *parent = nullptr);

    // When true the search box is disabled and the focus starts in the grid.
    void setDisableSearch(bool disable);
    // Accepted and not used, as the callers set them.
    void setSearchCaption(const QString &) {}
    void setCriteria(const QString &) {}
    void setQuery(const QString &) {}

    bool Valid() const { return valid_; }
    QString ResultCode() const { return resultCode_; }

    // Runs the search for the text (what typing does).
    void search(const QString &text);

    QLineEdit *searchBox() const { return txtSearchStr; }
    QTableWidget *grid() const { return grdDispWindow; }
    QPushButton *selectButton() const { return cmdSelect; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fill(const QString &text);
    void pick();
    void cancel();

    db::Connection &connection_;
    QLineEdit *txtSearchStr;
    QPushButton *cmdSelect;
    QPushButton *cmdCancel;
    QTableWidget *grdDispWindow;
    QCheckBox *chkAutoSearch;
    bool disableSearch_ = false;
    bool loaded_ = false;
    bool copying_ = false;
    bool valid_ = false;
    QString resultCode_;
};

// Opens the window modally; returns the chosen code, or an empty text when cancelled.
QString searchDepartment(db::Connection &connection, QWidget *parent, bool disableSearch = false);

} // namespace clinical
