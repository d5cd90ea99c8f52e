/*
 * Collects the details of one exam request: routine or stat, specimen, transplant and dialysis
 * status, remarks, procedure reason and AM pick-up. frmRemarks::load() must run before the dialog
 * is shown, because the stat rule, the specimen grid and enter() all read the setup_ it fills from
 * prepareRequestDetails. enter() checks the input with checkRequestDetails, stores it through
 * enterRequestDetails and accepts only when both succeed, leaving the outcome in result_.
 * frmSpecimenEntry lists the specimens of an item, and chooseSpecimen opens it modally only when
 * there are two or more to choose from.
 */
#include "clinical/frmRemarks.h"

#include "core/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace clinical {

namespace {
// Upper-cases what is typed and turns an apostrophe into a back-quote.
void filterTyping(QLineEdit *box)
{
    // textEdited fires only on user typing, so the setText below and the AM pick-up text never
    // re-enter this slot; the cursor is put back because setText moves it to the end.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        const QString filtered = filterRemarksText(text);
        if (filtered != text) {
            const int pos = box->cursorPosition();
            box->setText(filtered);
            box->setCursorPosition(pos);
        }
    });
}
} // namespace

// The ids are trimmed once here so every later query and check uses the trimmed values.
frmRemarks::frmRemarks(db::Connection &connection, const QString &idNum, const QString &examId, const QString &deptId,
                       QWidget *parent)
    : QDialog(parent), connection_(connection), idNum_(idNum.trimmed()), examId_(examId.trimmed()), deptId_(deptId.trimmed())
{
    setObjectName(QStringLiteral("frmRemarks"));
    setWindowTitle(QStringLiteral("Remarks Entry"));
    auto *layout = new QVBoxLayout(this);

    auto *type = new QGroupBox(QStringLiteral("Exmination Type"), this);
    auto *tl = new QHBoxLayout(type);
    optRoutine = new QRadioButton(QStringLiteral("Routine"), type);
    optStat = new QRadioButton(QStringLiteral("Stat"), type);
    // Routine is the starting choice; for laboratory exams load() then applies the stat rule,
    // which may change it.
    optRoutine->setChecked(true);
    tl->addWidget(optRoutine);
    tl->addWidget(optStat);
    layout->addWidget(type);

    auto *form = new QFormLayout;
    auto *specimenRow = new QHBoxLayout;
    txtSpecimen = new QLineEdit(this);
    // Read-only: the specimen is set only by load() or by picking a row of grdSpecimen.
    txtSpecimen->setReadOnly(true);
    cmdSpecimen = new QPushButton(QStringLiteral("..."), this);
    cmdSpecimen->setAutoDefault(false);
    specimenRow->addWidget(txtSpecimen, 1);
    specimenRow->addWidget(cmdSpecimen);
    lblSpecimen = new QLabel(QStringLiteral("Specimen"), this);
    form->addRow(lblSpecimen, specimenRow);

    grdSpecimen = new QTableWidget(0, 2, this);
    grdSpecimen->setObjectName(QStringLiteral("grdSpecimen"));
    grdSpecimen->setToolTip(QStringLiteral("Select a Specimen"));
    grdSpecimen->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("            List of Specimens")});
    // The hidden column holds the code, but chooseSpecimen reads setup_.specimens by row index, so
    // the grid rows must stay in the order of that list.
    grdSpecimen->setColumnHidden(0, true);
    grdSpecimen->horizontalHeader()->setStretchLastSection(true);
    grdSpecimen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSpecimen->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stays hidden until showSpecimenGrid, which only shows it when the exam has several
    // specimens.
    grdSpecimen->hide();
    form->addRow(grdSpecimen);

    cboTransplant = new QComboBox(this);
    cboTransplant->addItems({QStringLiteral("Non-Transplant"), QStringLiteral("Transplant")});
    form->addRow(QStringLiteral("Transplant"), cboTransplant);
    cboDialysis = new QComboBox(this);
    cboDialysis->addItems({QStringLiteral("None"), QStringLiteral("Pre-Dialysis"), QStringLiteral("Post-Dialysis")});
    form->addRow(QStringLiteral("Dialysis"), cboDialysis);
    txtRemarks = new QLineEdit(this);
    txtRemarks->setMaxLength(100);
    form->addRow(QStringLiteral("Remarks ( Excluding Additional Requests )"), txtRemarks);
    txtProcedureRemarks = new QLineEdit(this);
    txtProcedureRemarks->setMaxLength(100);
    form->addRow(QStringLiteral("Procedure Reason"), txtProcedureRemarks);
    layout->addLayout(form);
    filterTyping(txtRemarks);
    filterTyping(txtProcedureRemarks);

    auto *bottom = new QHBoxLayout;
    chkAMPickUp = new QCheckBox(QStringLiteral("In AM Pick UP"), this);
    cmdEnter = new QPushButton(QStringLiteral("Enter"), this);
    cmdEnter->setAutoDefault(false);
    bottom->addWidget(chkAMPickUp);
    bottom->addStretch(1);
    bottom->addWidget(cmdEnter);
    layout->addLayout(bottom);

    connect(cmdEnter, &QPushButton::clicked, this, &frmRemarks::enter);
    connect(cmdSpecimen, &QPushButton::clicked, this, &frmRemarks::showSpecimenGrid);
    connect(grdSpecimen, &QTableWidget::cellClicked, this, [this](int row, int) { chooseSpecimen(row); });
    // Ticking forces Routine and locks Stat; unticking clears the remarks, including anything
    // typed since, and lets applyStatRule restore the setup's stat choice.
    connect(chkAMPickUp, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            txtRemarks->setText(QStringLiteral("In AM PICK UP"));
            optStat->setEnabled(false);
            optRoutine->setEnabled(true);
            optRoutine->setChecked(true);
        } else {
            txtRemarks->clear();
            optStat->setEnabled(true);
            applyStatRule();
        }
    });
    // Enter or Space on the grid picks the current row, while Enter on the other inputs moves
    // focus to the next one instead of pressing a button.
    grdSpecimen->installEventFilter(this);
    for (QWidget *w : std::initializer_list<QWidget *>{optRoutine, optStat, cboTransplant, cboDialysis, txtRemarks,
                                                        txtProcedureRemarks, chkAMPickUp})
        w->installEventFilter(this);
}

// Returns false, with the error already shown, when the details cannot be read, so the caller
// should not open the dialog.
bool frmRemarks::load()
{
    try {
        setup_ = prepareRequestDetails(connection_, idNum_, examId_, deptId_);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to read the exam's details."), e, this);
        return false;
    }
    setSpecimenEnabled(true);
    cboTransplant->setCurrentText(transplantBoxText(setup_.otherInfo.transplant));
    cboDialysis->setCurrentText(dialysisBoxText(setup_.otherInfo.dialysis));
    specimenCode_ = setup_.specimenCode;
    txtSpecimen->setText(setup_.specimenText);
    grdSpecimen->setRowCount(0);
    // Non-laboratory exams get the code "0" in place of setup_.specimenCode, while the description
    // in txtSpecimen stays as read.
    if (setup_.laboratory) {
        if (setup_.multipleSpecimens)
            showSpecimenGrid();
        applyStatRule();
    } else {
        specimenCode_ = QStringLiteral("0");
    }
    return true;
}

void frmRemarks::setSpecimenEnabled(bool on)
{
    lblSpecimen->setEnabled(on);
    cmdSpecimen->setEnabled(on);
}

// For example, with statEnabled and statSelected both true but AM pick-up ticked, Stat is
// disabled, so the final line checks Routine instead.
void frmRemarks::applyStatRule()
{
    if (!setup_.laboratory)
        return;
    optRoutine->setEnabled(setup_.stat.routineEnabled);
    optStat->setEnabled(setup_.stat.statEnabled && !chkAMPickUp->isChecked());
    (setup_.stat.statSelected && optStat->isEnabled() ? optStat : optRoutine)->setChecked(true);
}

void frmRemarks::showSpecimenGrid()
{
    if (!setup_.multipleSpecimens)
        return;
    // The rows are rebuilt from setup_.specimens on each call, so opening the grid again gives no
    // duplicates.
    grdSpecimen->setRowCount(int(setup_.specimens.size()));
    for (int i = 0; i < setup_.specimens.size(); ++i) {
        grdSpecimen->setItem(i, 0, new QTableWidgetItem(setup_.specimens.at(i).code));
        grdSpecimen->setItem(i, 1, new QTableWidgetItem(setup_.specimens.at(i).description));
    }
    grdSpecimen->show();
    grdSpecimen->setFocus();
}

void frmRemarks::chooseSpecimen(int row)
{
    // Out-of-range rows, such as -1 when the grid has no current row, are ignored and keep the
    // earlier specimen.
    if (row < 0 || row >= setup_.specimens.size())
        return;
    specimenCode_ = setup_.specimens.at(row).code;
    txtSpecimen->setText(setup_.specimens.at(row).description);
    grdSpecimen->hide();
    cboTransplant->setFocus();
}

// A refusal or a failed store leaves the dialog open with its input intact; accept() runs only
// after enterRequestDetails returns.
void frmRemarks::enter()
{
    RequestDetailsInput input;
    input.deptId = deptId_;
    input.stat = optStat->isChecked();
    input.remarks = txtRemarks->text();
    input.specimen = specimenCode_;
    // The setup's multipleSpecimens flag is passed along so that checkRequestDetails can judge the
    // specimen against it.
    input.multipleSpecimens = setup_.multipleSpecimens;
    input.transplantBox = cboTransplant->currentText();
    input.dialysisBox = cboDialysis->currentText();
    input.amPickUp = chkAMPickUp->isChecked();
    input.procedureReason = txtProcedureRemarks->text();
    const QString refusal = checkRequestDetails(input);
    if (!refusal.isEmpty()) {
        core::MsgBox(refusal, core::MsgIcon::Information, QStringLiteral("Message"), core::MsgButtons::OK, this);
        return;
    }
    try {
        result_ = enterRequestDetails(connection_, idNum_, input, setup_.otherInfo);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to store the patient's transplant and dialysis status."), e, this);
        return;
    }
    accept();
}

bool frmRemarks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == grdSpecimen) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
                chooseSpecimen(grdSpecimen->currentRow());
                return true;
            }
        } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    // Keys not handled above, and every other event, go on to the base filter.
    return QDialog::eventFilter(watched, event);
}

// ---- Specimen entry ----------------------------------------------------------------------------

frmSpecimenEntry::frmSpecimenEntry(db::Connection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("frmSpecimenEntry"));
    setWindowTitle(QStringLiteral("Specimen Entry"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Specimen Entry"), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto *row = new QHBoxLayout;
    txtSpecimen = new QLineEdit(this);
    txtSpecimen->setReadOnly(true);
    auto *more = new QPushButton(QStringLiteral("..."), this);
    more->setAutoDefault(false);
    row->addWidget(txtSpecimen, 1);
    row->addWidget(more);
    layout->addLayout(row);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Specimen")});
    grid_->setColumnHidden(0, true);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->hide();
    layout->addWidget(grid_);
    auto *enter = new QPushButton(QStringLiteral("&Enter"), this);
    layout->addWidget(enter);
    connect(enter, &QPushButton::clicked, this, &QDialog::accept);
    connect(more, &QPushButton::clicked, this, [this] {
        if (morethan1_)
            grid_->show();
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { choose(r); });
}

// itemId_ must be set beforehand through setItemID. With one choice it is selected at once; with
// none selected_ stays empty; with two or more the grid is filled and shown.
void frmSpecimenEntry::load()
{
    selected_.clear();
    morethan1_ = false;
    choices_ = specimenChoices(connection_, itemId_);
    txtSpecimen->clear();
    if (choices_.size() == 1) {
        txtSpecimen->setText(choices_.first().description);
        txtSpecimen->setReadOnly(true);
        selected_ = choices_.first().code;
    } else if (choices_.size() >= 2) {
        morethan1_ = true;
        grid_->setRowCount(int(choices_.size()));
        for (int i = 0; i < choices_.size(); ++i) {
            grid_->setItem(i, 0, new QTableWidgetItem(choices_.at(i).code));
            grid_->setItem(i, 1, new QTableWidgetItem(choices_.at(i).description));
        }
        grid_->show();
    }
}

// Maps the selected code back to its description, giving an empty string when nothing was chosen
// or the code is not among the choices.
QString frmSpecimenEntry::SelectedSpecimen() const
{
    for (const SpecimenChoice &c : choices_)
        if (c.code == selected_)
            return c.description;
    return {};
}

// Only a double-click calls this; the "&Enter" button accepts whatever is selected, which may
// still be nothing.
void frmSpecimenEntry::choose(int row)
{
    if (row < 0 || row >= choices_.size())
        return;
    selected_ = choices_.at(row).code;
    txtSpecimen->setText(choices_.at(row).description);
    grid_->hide();
}

// With fewer than two choices no window appears and the single code, or nothing, is returned; the
// exec result is not checked, so closing the window still returns any row chosen before.
QString chooseSpecimen(db::Connection &connection, const QString &itemId, QWidget *parent)
{
    frmSpecimenEntry window(connection, parent);
    window.setItemID(itemId);
    window.load();
    if (window.Morethan1())
        window.exec();
    return window.SelectedSpecimenID();
}

} // namespace clinical
