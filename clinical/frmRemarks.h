#pragma once

// "Remarks Entry": the details of one requested exam (routine or stat, specimen, the visit's
// transplant and dialysis status, remarks, procedure reason, morning pick-up). "Enter" stores
// the visit's status and the dialog hands the details back as a value.

#include "clinical/RequestDetails.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace db { class Connection; }

namespace clinical {

class frmRemarks : public QDialog {
    Q_OBJECT
public:
    frmRemarks(db::Connection &connection, const QString &idNum, const QString &examId, const QString &deptId,
               QWidget *parent = nullptr);

    // Reads the exam's specimens and stat rule and the visit's status; false (with the error
    // shown) when they cannot be read.
    bool load();
    // The details entered, once "Enter" succeeded.
    std::optional<RequestDetails> result() const { return result_; }
    // Callers disable the specimen for the other departments.
    void setSpecimenEnabled(bool on);

    // "Enter", and the controls a test drives.
    void enter();
    QRadioButton *routineOption() const { return optRoutine; }
    QRadioButton *statOption() const { return optStat; }
    QLineEdit *specimenBox() const { return txtSpecimen; }
    QTableWidget *specimenGrid() const { return grdSpecimen; }
    QComboBox *transplantBox() const { return cboTransplant; }
    QComboBox *dialysisBox() const { return cboDialysis; }
    QLineEdit *remarksBox() const { return txtRemarks; }
    QLineEdit *procedureReasonBox() const { return txtProcedureRemarks; }
    QCheckBox *amPickUpBox() const { return chkAMPickUp; }
    void chooseSpecimen(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyStatRule();
    void showSpecimenGrid();

    db::Connection &connection_;
    QString idNum_, examId_, deptId_;
    RequestDetailsSetup setup_;
    QString specimenCode_;
    std::optional<RequestDetails> result_;

    QRadioButton *optRoutine;
    QRadioButton *optStat;
    QLabel *lblSpecimen;
    QLineEdit *txtSpecimen;
    QPushButton *cmdSpecimen;
    QTableWidget *grdSpecimen;
    QComboBox *cboTransplant;
    QComboBox *cboDialysis;
    QLineEdit *txtRemarks;
    QLineEdit *txtProcedureRemarks;
    QCheckBox *chkAMPickUp;
    QPushButton *cmdEnter;
};

// "Specimen Entry": the choice of specimen for a laboratory item with several.
class frmSpecimenEntry : public QDialog {
    Q_OBJECT
public:
    frmSpecimenEntry(db::Connection &connection, QWidget *parent = nullptr);

    void setItemID(const QString &itemId) { itemId_ = itemId; }
    // Reads the item's specimens: one is taken at once, several unlock the choice. Throws db::DbError.
    void load();
    bool Morethan1() const { return morethan1_; }
    QString SelectedSpecimenID() const { return selected_; }
    QString SelectedSpecimen() const;
    void choose(int row);
    QTableWidget *grid() const { return grid_; }

private:
    db::Connection &connection_;
    QString itemId_;
    QList<SpecimenChoice> choices_;
    bool morethan1_ = false;
    QString selected_;
    QLineEdit *txtSpecimen;
    QTableWidget *grid_;
};

// Asks for the specimen of a laboratory item when it has several; returns the chosen code ("" when
// none), the only one's code when it has one.
QString chooseSpecimen(db::Connection &connection, const QString &itemId, QWidget *parent);

} // namespace clinical
