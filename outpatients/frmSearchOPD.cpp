/*
 * Shows the out-patient list: a filter band, a tree view over OutPatientListModel, a command
 * column, and a floating panel of numbered command buttons for the chosen visit.
 * createOutPatientList builds the window and calls Form_Load, which restores the user's saved
 * column widths, applies rights, fills the locale and service combos and loads the list.
 * Load_Patient reads the widgets into ListFilters, runs the built statement, refills the model,
 * refits the columns and reapplies any header sort. Choosing a row copies its cells into the visit
 * fields (hospNum_, admissionNumber_, admDate_ and others) that runCommand, Discharge and
 * EditRegistration then act on. The fitting_ flag is shared between fitColumns and the
 * sectionResized handler, so that only widths the user drags are saved.
 */
#include "outpatients/frmSearchOPD.h"

#include "components/Components.h"
#include "components/FinderComponent.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"
#include "core/MessageService.h"
#include "shell/KeyFilterUi.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "outpatients/OpdCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace outpatients {

namespace {

// First locale entry; index 0 stands for no zip-code filter, and filters() never reads zipCodes_
// at that index.
const QString kAll = QStringLiteral("(All)");
// First service entry; index 0 means no service filter, in the same way as the locale combo.
const QString kAllServices = QStringLiteral("(ALL)");

// A failure that is not worded: its description, as the platform reports an error.
void reportError(const QString &description, QWidget *parent)
{
    // Critical icon, empty title and an OK button only; the description is the whole message.
    core::MsgBox(description, core::MsgIcon::Critical, QString(), core::MsgButtons::OK, parent);
}

// Rows as tall as their wrapped cells: the view's own row sizing does not know the column's width.
class WrappingDelegate : public QStyledItemDelegate {
public:
    // Parented to the view, so it is deleted with it; it keeps the view to read the current width
    // of each column.
    explicit WrappingDelegate(QTreeView *view) : QStyledItemDelegate(view), view_(view) {}
    // Grows a row only when the text is wider than its column. The wrapped height keeps the base
    // hint's vertical padding (base height minus one font line). Example: a base of 20 px with 16
    // px lines and a cell that wraps to three lines gives 48 + 4 = 52. A row never becomes shorter
    // than the base hint.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics fm(option.font);
        // The focus frame's horizontal margin plus one pixel, on both sides, is taken off the
        // column width before wrapping.
        const int margin = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1);
        const int available = view_->columnWidth(index.column()) - margin;
        if (available > 0 && fm.horizontalAdvance(text) > available) {
            // The 100000 px height only leaves the height unbounded, so that the width alone
            // decides where the text wraps.
            const int height = fm.boundingRect(QRect(0, 0, available, 100000), Qt::TextWordWrap, text).height();
            size.setHeight(qMax(size.height(), height + size.height() - fm.height()));
        }
        return size;
    }

private:
    QTreeView *view_;
};

// DbError and ComponentError carry their own wording. Any other std::exception falls back to
// what(), decoded from the local 8-bit encoding. The derived types are tested before the fallback.
QString describe(const std::exception &e)
{
    if (auto *d = dynamic_cast<const db::DbError *>(&e))
        return d->description();
    if (auto *c = dynamic_cast<const components::ComponentError *>(&e))
        return c->description();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// connection_ and rights_ are held as references, so both must outlive the window. The model
// exists before buildUi because the view and setColumns need it. resizeEvent checks fraPatient_
// for null, since buildPanel runs after buildUi.
frmSearchOPD::frmSearchOPD(db::Connection &connection, const core::UserRights &rights, QWidget *parent)
    : QWidget(parent), connection_(connection), rights_(rights)
{
    setObjectName(QStringLiteral("frmSearchOPD"));
    setWindowTitle(QStringLiteral("Out-Patient List"));
    model_ = new OutPatientListModel(this);
    buildUi();
    buildPanel();
}

frmSearchOPD::~frmSearchOPD() = default;

void frmSearchOPD::buildUi()
{
    // ---- Filter band ----
    auto *band = new QGridLayout;
    // The & in each caption is a mnemonic; setBuddy makes Alt with that letter focus the matching
    // search box.
    const char *const labels[3] = {"&Last Name:", "&Hospital Num:", "&Admission #:"};
    for (int i = 0; i < 3; ++i) {
        txtSearch_[i] = new QLineEdit;
        txtSearch_[i]->setObjectName(QStringLiteral("txtSearch(%1)").arg(i));
        auto *label = new QLabel(QString::fromLatin1(labels[i]));
        label->setBuddy(txtSearch_[i]);
        band->addWidget(label, 0, i * 2);
        band->addWidget(txtSearch_[i], 0, i * 2 + 1);
        // Enter in any search box runs search(), which loads the list and resets to the default
        // order. Only from the last-name box does focus then move to the list.
        connect(txtSearch_[i], &QLineEdit::returnPressed, this, [this, i] {
            search();
            if (i == 0)
                ListView1_->setFocus();
        });
    }
    // Typed and pasted text pass the name filter (with a card number's digits when the hospital
    // allows the card search); a name the program puts in the box stays as stored.
    shell::installLineFilter(txtSearch_[0], [](int key) {
        // The hospital setting is read on every key, so a change to the card-search option needs
        // no reopening.
        return FilterLastNameKey(key, core::hospitalSettings().isAllowOPDSearchCardNumber);
    });
    txtSearch_[0]->setMinimumWidth(140);

    cboAddress_ = new QComboBox;
    cboAddress_->setObjectName(QStringLiteral("cboAddress"));
    cboAddress_->setMinimumWidth(160);
    // A minimum contents length of 14 characters stops long addresses from widening the whole
    // band.
    cboAddress_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboAddress_->setMinimumContentsLength(14);
    // eventFilter catches Return/Enter on this combo to reload the list and swallows the key.
    cboAddress_->installEventFilter(this);
    auto *lblLocale = new QLabel(QStringLiteral("L&ocale:"));
    lblLocale->setBuddy(cboAddress_);
    cboService_ = new QComboBox;
    cboService_->setObjectName(QStringLiteral("cboService"));
    cboService_->setMinimumWidth(160);
    cboService_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboService_->setMinimumContentsLength(14);
    // activated fires on user choices only, so the setCurrentIndex(0) in PopulateService does not
    // trigger a second load.
    connect(cboService_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Load_Patient(); });
    band->addWidget(lblLocale, 1, 0);
    band->addWidget(cboAddress_, 1, 1);
    band->addWidget(new QLabel(QStringLiteral("Service:")), 1, 2);
    band->addWidget(cboService_, 1, 3, 1, 3);

    chkDischarged_ = new QCheckBox(QStringLiteral("Dischar&ged Patient"));
    chkDischarged_->setObjectName(QStringLiteral("chkDischarged"));
    chkView_ = new QCheckBox(QStringLiteral("&Revoked Registration"));
    chkView_->setObjectName(QStringLiteral("chkView"));
    lblRegDate_ = new QLabel(QStringLiteral("Reg. Date:"));
    lblRegDate_->setObjectName(QStringLiteral("lblRegDate"));
    // Starts at today and stays hidden until "Discharged Patient" is ticked, when
    // dischargedToggled shows it.
    dtpAdmDate_ = new QDateEdit(QDate::currentDate());
    dtpAdmDate_->setObjectName(QStringLiteral("dtpAdmDate"));
    dtpAdmDate_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    dtpAdmDate_->setCalendarPopup(true);
    // Hidden box holding the registration date as MM/dd/yyyy text. Load_Patient fills it from
    // dtpAdmDate_ and filters() reads it as regDate.
    txtRegDate_ = new QLineEdit(this);
    txtRegDate_->setObjectName(QStringLiteral("txtRegDate"));
    txtRegDate_->hide();
    lblRegDate_->hide();
    dtpAdmDate_->hide();
    connect(chkDischarged_, &QCheckBox::toggled, this, &frmSearchOPD::dischargedToggled);

    cmdClear_ = new QPushButton(QStringLiteral("&Clear Entries"));
    cmdClear_->setObjectName(QStringLiteral("cmdClear"));
    connect(cmdClear_, &QPushButton::clicked, this, &frmSearchOPD::clearEntries);
    lblCount_ = new QLabel(QStringLiteral("0"));
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    lblCount_->setToolTip(QStringLiteral("Record Count"));
    lblCount_->setFrameShape(QFrame::Panel);
    lblCount_->setFrameShadow(QFrame::Sunken);
    lblCount_->setMinimumWidth(60);
    lblCount_->setAlignment(Qt::AlignCenter);

    auto *checks = new QHBoxLayout;
    checks->addWidget(chkDischarged_);
    checks->addWidget(chkView_);
    checks->addWidget(lblRegDate_);
    checks->addWidget(dtpAdmDate_);
    checks->addStretch();
    checks->addWidget(cmdClear_);
    checks->addWidget(lblCount_);
    // The check row spans all six grid columns; only the columns holding input boxes (1, 3, 5)
    // stretch, so the labels stay narrow.
    band->addLayout(checks, 2, 0, 1, 6);
    band->setColumnStretch(1, 1);
    band->setColumnStretch(3, 1);
    band->setColumnStretch(5, 1);

    // ---- The list ----
    ListView1_ = new QTreeView;
    ListView1_->setObjectName(QStringLiteral("ListView1"));
    ListView1_->setModel(model_);
    ListView1_->setRootIsDecorated(false);
    // Rows take the lines a wrapped name needs.
    ListView1_->setUniformRowHeights(false);
    // Word wrap, together with the non-uniform rows above and WrappingDelegate, lets each row take
    // its own height.
    ListView1_->setWordWrap(true);
    ListView1_->setItemDelegate(new WrappingDelegate(ListView1_));
    ListView1_->setAllColumnsShowFocus(true);
    ListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Clicks reach headerClicked, which sorts through the model; the view's own sort indicator
    // stays hidden.
    ListView1_->header()->setSectionsClickable(true);
    ListView1_->header()->setSortIndicatorShown(false);
    ListView1_->header()->setStretchLastSection(false);
    ListView1_->header()->setSectionResizeMode(QHeaderView::Interactive);
    ListView1_->header()->setTextElideMode(Qt::ElideRight);
    ListView1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A width the user gives a column is kept (per user, between runs) until the user changes it.
    connect(ListView1_->header(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (fitting_ || !ListView1_->isVisible())
            return;
        QStringList widths;
        for (int c = 0; c < model_->columnCount(); ++c)
            widths << QString::number(ListView1_->isColumnHidden(c) ? 0 : ListView1_->columnWidth(c));
        userWidths_ = widths.join(QLatin1Char(','));
        core::settings::setWindowLayout(core::session().EmployeeCode, QStringLiteral("OutPatientList/Columns"),
                                        userWidths_.toUtf8());
    });
    // The list's key releases and its viewport's resizes go to eventFilter: a release opens the
    // panel, a resize refits the columns.
    ListView1_->installEventFilter(this);
    ListView1_->viewport()->installEventFilter(this);
    connect(ListView1_->header(), &QHeaderView::sectionClicked, this, &frmSearchOPD::headerClicked);
    // A double-click goes through chooseCurrentRow with true, which warns when the list holds no
    // records.
    connect(ListView1_, &QTreeView::doubleClicked, this, [this](const QModelIndex &) { chooseCurrentRow(true); });

    // Child of the list view, so its position is relative to the list. Load_Patient and
    // resizeEvent centre it over the list.
    lblLoading_ = new QLabel(QStringLiteral("Loading.\nPlease wait ..."), ListView1_);
    lblLoading_->setObjectName(QStringLiteral("lblLoading"));
    lblLoading_->setAlignment(Qt::AlignCenter);
    lblLoading_->setFrameShape(QFrame::Box);
    lblLoading_->setAutoFillBackground(true);
    lblLoading_->setFixedSize(220, 70);
    QFont lf = lblLoading_->font();
    lf.setBold(true);
    lf.setPointSize(lf.pointSize() + 2);
    lblLoading_->setFont(lf);
    lblLoading_->hide();

    // ---- Command column ----
    fraCMD_ = new QFrame;
    fraCMD_->setObjectName(QStringLiteral("fraCMD"));
    fraCMD_->setFrameShape(QFrame::StyledPanel);
    auto *cmd = new QVBoxLayout(fraCMD_);
    cmdSearch_ = new QPushButton(QStringLiteral("&Search"));
    cmdSearch_->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch_->setDefault(true);
    cmdClose_ = new QPushButton(QStringLiteral("Clos&e"));
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdNewRegistration_ = new QPushButton(QStringLiteral("&New Registration"));
    cmdNewRegistration_->setObjectName(QStringLiteral("cmdNewRegistration"));
    QFont bold = cmdNewRegistration_->font();
    bold.setBold(true);
    cmdNewRegistration_->setFont(bold);
    auto *hint = new QLabel(QStringLiteral("Click Patient Name for commands"));
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    // Mirrors the session's PrintQueueNo in both directions. NewRegistration and EditRegistration
    // read the session value, not the check box.
    chkAutoPrint_ = new QCheckBox(QStringLiteral("Auto Print Queue No."));
    chkAutoPrint_->setObjectName(QStringLiteral("chkAutoPrintQueueNo"));
    chkAutoPrint_->setChecked(core::session().PrintQueueNo);
    connect(chkAutoPrint_, &QCheckBox::toggled, this, [this](bool v) { core::session().PrintQueueNo = v; });
    for (QPushButton *b : {cmdSearch_, cmdClose_, cmdNewRegistration_})
        b->setMinimumHeight(36);
    cmd->addWidget(cmdSearch_);
    cmd->addWidget(cmdClose_);
    cmd->addSpacing(12);
    cmd->addWidget(cmdNewRegistration_);
    cmd->addSpacing(12);
    cmd->addWidget(hint);
    cmd->addStretch();
    // With the other check boxes of the band, where it leaves the command column narrow.
    checks->insertWidget(2, chkAutoPrint_);
    // As narrow as its widest command allows, so that the list keeps the rest.
    int commands = 0;
    for (QWidget *c : std::initializer_list<QWidget *>{cmdSearch_, cmdClose_, cmdNewRegistration_})
        commands = qMax(commands, c->sizeHint().width());
    const QMargins m = cmd->contentsMargins();
    // Width is the widest button hint plus the layout's left and right margins plus the frame on
    // both sides, at least 120. Example: widest 110, margins 9 + 9, frame 1 gives 110 + 18 + 2 =
    // 130.
    fraCMD_->setFixedWidth(qMax(120, commands + m.left() + m.right() + 2 * fraCMD_->frameWidth()));
    connect(cmdSearch_, &QPushButton::clicked, this, &frmSearchOPD::search);
    connect(cmdClose_, &QPushButton::clicked, this, [this] {
        // Inside the main window's MDI area the sub-window closes (and is deleted with the list).
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(cmdNewRegistration_, &QPushButton::clicked, this, &frmSearchOPD::NewRegistration);

    auto *body = new QHBoxLayout;
    body->addWidget(ListView1_, 1);
    body->addWidget(fraCMD_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(band);
    layout->addLayout(body, 1);

    // F5 reloads through Load_Patient only, keeping the current sort. The shortcut fires only
    // while focus is inside this window.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &frmSearchOPD::Load_Patient);

    setColumns(initialColumns());
    resize(1100, 600);
}

void frmSearchOPD::buildPanel()
{
    // A child of the window but in no layout, so it floats over the list; resizeEvent sizes and
    // places it.
    fraPatient_ = new QFrame(this);
    fraPatient_->setObjectName(QStringLiteral("fraPatient"));
    fraPatient_->setFrameShape(QFrame::Box);
    fraPatient_->setLineWidth(2);
    fraPatient_->setAutoFillBackground(true);

    Picture1_ = new QLabel;
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    Picture1_->setFixedSize(96, 96);
    Picture1_->setFrameShape(QFrame::Box);
    Picture1_->setAlignment(Qt::AlignCenter);
    Picture1_->setCursor(Qt::PointingHandCursor);
    Picture1_->setToolTip(QStringLiteral("Click to take a new photo"));
    // A click on the picture reaches takePhoto through eventFilter.
    Picture1_->installEventFilter(this);
    txtPatName_ = new QLineEdit;
    txtPatName_->setObjectName(QStringLiteral("txtPatName"));
    txtHospNum_ = new QLineEdit;
    txtHospNum_->setObjectName(QStringLiteral("txtHospNum"));
    txtIDNum_ = new QLineEdit;
    txtIDNum_->setObjectName(QStringLiteral("txtIDNum"));
    for (QLineEdit *box : {txtPatName_, txtHospNum_, txtIDNum_})
        box->setReadOnly(true);
    QFont big = txtPatName_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    txtPatName_->setFont(big);
    cmdHidePatient_ = new QPushButton(QStringLiteral("Close"));
    cmdHidePatient_->setObjectName(QStringLiteral("cmdHidePatient"));
    connect(cmdHidePatient_, &QPushButton::clicked, this, &frmSearchOPD::hidePanel);
    // Escape closes the panel only while focus is inside it; the shortcut's context limits it to
    // the panel.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), fraPatient_);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &frmSearchOPD::hidePanel);

    auto *header = new QGridLayout;
    header->addWidget(Picture1_, 0, 0, 3, 1);
    header->addWidget(txtPatName_, 0, 1, 1, 4);
    header->addWidget(new QLabel(QStringLiteral("HospNum:")), 1, 1);
    header->addWidget(txtHospNum_, 1, 2);
    header->addWidget(new QLabel(QStringLiteral("IDNum:")), 1, 3);
    header->addWidget(txtIDNum_, 1, 4);
    header->addWidget(cmdHidePatient_, 2, 4, Qt::AlignRight);

    // The index is both runCommand's case number and the key in cmdCommand_, which applyRights
    // looks buttons up by. Numbers without a button here (6, 10, 17) fall to runCommand's default
    // case.
    auto makeButton = [this](int index, const QString &caption) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QStringLiteral("cmdCommand(%1)").arg(index));
        b->setMinimumHeight(30);
        connect(b, &QPushButton::clicked, this, [this, index] { runCommand(index); });
        cmdCommand_.insert(index, b);
        return b;
    };
    // Not numbered: it calls Discharge directly, and applyRights enables it by its own right.
    cmdDischarge_ = new QPushButton(QStringLiteral("&Discharge"));
    cmdDischarge_->setObjectName(QStringLiteral("cmdDischarge"));
    cmdDischarge_->setMinimumHeight(30);
    connect(cmdDischarge_, &QPushButton::clicked, this, &frmSearchOPD::Discharge);

    // Builds one titled column of buttons with a bold, centred caption and a closing stretch; the
    // first column's caption is empty.
    auto column = [](const QString &title, const QList<QPushButton *> &buttons) {
        auto *box = new QVBoxLayout;
        auto *caption = new QLabel(title);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        caption->setAlignment(Qt::AlignCenter);
        box->addWidget(caption);
        for (QPushButton *b : buttons)
            box->addWidget(b);
        box->addStretch();
        return box;
    };
    auto *columns = new QHBoxLayout;
    columns->addLayout(column(QString(), {makeButton(2, QStringLiteral("&Edit Registration")), makeButton(16, QStringLiteral("Vital Signs")),
                                          makeButton(13, QStringLiteral("&Photo")), makeButton(15, QStringLiteral("Registration History")),
                                          makeButton(18, QStringLiteral("CF4 Entries"))}));
    columns->addLayout(column(QStringLiteral("HMO/Insurance"),
                              {makeButton(1, QStringLiteral("Transactions")), makeButton(11, QStringLiteral("View Previous  Charges ")),
                               makeButton(3, QStringLiteral(" Result Entry")), cmdDischarge_}));
    columns->addLayout(column(QStringLiteral("Cash"), {makeButton(9, QStringLiteral("Assessment Entry")),
                                                      makeButton(12, QStringLiteral("Assessment Status")),
                                                      makeButton(8, QStringLiteral(" Patient Label"))}));
    columns->addLayout(column(QStringLiteral("Print"), {makeButton(4, QStringLiteral(" Data Sheet")),
                                                       makeButton(5, QStringLiteral(" Medical Certificate")),
                                                       makeButton(7, QStringLiteral("Print Card")),
                                                       makeButton(14, QStringLiteral("Print Queue No."))}));
    auto *layout = new QVBoxLayout(fraPatient_);
    layout->addLayout(header);
    layout->addLayout(columns);
    // Largest size of the panel; resizeEvent shrinks it in a smaller window.
    fraPatient_->setFixedSize(640, 330);
    fraPatient_->hide();
}

// ---- Columns ------------------------------------------------------------------------------------

void frmSearchOPD::setColumns(const QList<ColumnSpec> &columns)
{
    // Replacing the columns resets the header, which emits sectionResized. Setting fitting_ first
    // keeps those sizes out of the saved user widths.
    fitting_ = true;
    model_->setColumns(columns);
    fitting_ = false;
    fitColumns();
}

void frmSearchOPD::fitColumns()
{
    // Raises fitting_ and clears it on every exit, the early return after the saved widths
    // included.
    struct Guard {
        bool &flag;
        explicit Guard(bool &f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(fitting_);
    const QList<ColumnSpec> &columns = model_->columns();
    for (int i = 0; i < columns.size(); ++i)
        ListView1_->setColumnHidden(i, columns.at(i).widthTwips == 0);

    // The widths the user gave the columns, as left.
    const QStringList kept = userWidths_.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The saved widths apply only when their count matches the columns. An entry of 0 or
    // non-numeric text leaves that column at its current width.
    if (kept.size() == columns.size()) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).widthTwips != 0 && kept.at(i).toInt() > 0)
                ListView1_->setColumnWidth(i, kept.at(i).toInt());
        return;
    }

    // Otherwise each column as wide as its contents and the name column taking what is left, so
    // that the list fits its window; when it does not, headings wider than their column's
    // contents give way first (shown cut short, whole in their tool tips).
    QHeaderView *header = ListView1_->header();
    // The viewport width is the space the visible columns must share.
    const int available = ListView1_->viewport()->width();
    const int pad = 8;
    QList<int> content(columns.size(), 0), heading(columns.size(), 0), width(columns.size(), 0);
    int total = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).widthTwips == 0)
            continue;
        // Content width is the widest cell hint plus 8 px, at least 36. The cast reaches
        // sizeHintForColumn, which QAbstractItemView makes public.
        content[i] = qMax(static_cast<QAbstractItemView *>(ListView1_)->sizeHintForColumn(i) + pad, 36);   // public there
        heading[i] = header->sectionSizeHint(i);
        width[i] = qMax(content.at(i), heading.at(i));
        total += width.at(i);
    }
    // First pass: columns whose heading is wider than their content give back the difference, in
    // column order, until the total fits; the name column is skipped. Example: available 800,
    // total 900, heading 120, content 70 gives 50, leaving 850.
    for (int i = 0; i < columns.size() && total > available; ++i) {
        if (i == ColPatientName || width.at(i) <= content.at(i))
            continue;
        const int give = qMin(total - available, width.at(i) - content.at(i));
        width[i] -= give;
        total -= give;
    }
    // Still too wide: the dates (date over time), then the users, the services and last the
    // patients' names wrap at their blanks (the row grows a line), never narrower than their
    // longest word.
    if (total > available) {
        const QFontMetrics fm(ListView1_->font());
        // The order in which wrapping columns give way: billing date, expiration, admission date,
        // registered-by, service, then name.
        for (int i : {int(ColBillingDate), int(ColExpiration), int(ColAdmDate), int(ColRegisteredBy),
                      int(ColService), int(ColPatientName)}) {
            // Columns beyond the model's count and hidden columns are skipped, and so is every
            // column once the total fits.
            if (i >= columns.size() || columns.at(i).widthTwips == 0 || total <= available)
                continue;
            int word = 0;
            for (int r = 0; r < model_->rowCount(); ++r)
                for (const QString &w : model_->cell(r, i).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = qMax(word, fm.horizontalAdvance(w));
            // The floor is the longest word in any row plus padding, or the heading capped at 60
            // px, whichever is larger. Example: longest word 90, heading 100 gives max(98, 60) =
            // 98.
            const int least = qMax(word + pad, qMin(heading.at(i), 60));
            // Never takes a column below its floor; qMax(0, …) covers a column already narrower
            // than its floor.
            const int give = qMin(total - available, qMax(0, width.at(i) - least));
            width[i] -= give;
            total -= give;
        }
    }
    // Spare width goes to the name column. When the total still exceeds the viewport nothing
    // grows, and the horizontal scroll bar appears.
    if (total < available && ColPatientName < columns.size())
        width[ColPatientName] += available - total;   // the name column stretches
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).widthTwips != 0)
            ListView1_->setColumnWidth(i, width.at(i));
    // The rows' heights follow the lines their wrapped cells now take.
    static_cast<QAbstractItemView *>(ListView1_)->doItemsLayout();
}

// Also called directly by openPanel, with a null event, to size and place the panel before it is
// shown.
void frmSearchOPD::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
    if (fraPatient_) {
        // Over the list, and never beyond the window: a narrow window narrows the panel.
        fraPatient_->setFixedSize(qMin(640, qMax(360, width() - 8)), qMin(330, qMax(240, height() - 8)));
        const QRect area = ListView1_->geometry();
        // Centred horizontally over the list and a third of the way down, then clamped so that the
        // panel stays inside the window.
        int x = area.x() + qMax(0, (area.width() - fraPatient_->width()) / 2);
        int y = area.y() + qMax(0, (area.height() - fraPatient_->height()) / 3);
        x = qMax(0, qMin(x, width() - fraPatient_->width()));
        y = qMax(0, qMin(y, height() - fraPatient_->height()));
        fraPatient_->move(x, y);
    }
    if (lblLoading_)
        lblLoading_->move((ListView1_->width() - lblLoading_->width()) / 2, (ListView1_->height() - lblLoading_->height()) / 2);
}

// ---- Opening ------------------------------------------------------------------------------------

void frmSearchOPD::Form_Load()
{
    // The saved widths are read before setColumns, so the following fit applies them.
    userWidths_ = QString::fromUtf8(core::settings::windowLayout(core::session().EmployeeCode, QStringLiteral("OutPatientList/Columns")));
    setColumns(initialColumns());
    // Runs after both build steps, because every button it enables or hides must already exist.
    applyRights();
    try {
        // A failure while filling either combo is reported once; the list still loads below.
        PopulateAddresses();
        PopulateService();
    } catch (const std::exception &e) {
        reportError(describe(e), this);
    }
    // Report type "C" opens without loading; createOutPatientList sets "A", which loads.
    if (reportType_ != QLatin1String("C"))
        Load_Patient();
    // Placed at 50, 50 within the main window's area, as the main window sizes its children.
    if (QWidget *host = parentWidget()) {
        // Shrinks to the host's size less 500 and 2500 twips, and only when both results exceed
        // 200 px.
        const int w = host->width() - twipsToPixels(500);
        const int h = host->height() - twipsToPixels(2500);
        if (w > 200 && h > 200)
            setGeometry(50, 50, w, h);
    }
}

void frmSearchOPD::applyRights()
{
    // Each control follows the right named beside it; the CF4 button (18) is hidden rather than
    // disabled.
    cmdNewRegistration_->setEnabled(rights_.has(QStringLiteral("NewRegistration")));
    cmdDischarge_->setEnabled(rights_.has(QStringLiteral("DischargeRegistration")));
    const QList<QPair<int, const char *>> rights = {
        {2, "EditRegistration"},    {12, "AssesstmentStatus"},  {1, "AllowTransaction"},
        {3, "ResultEntry"},         {9, "AssesstmentEntry"},    {11, "ViewPreviousCharges"},
        {4, "DataSheet"},           {5, "Certificate"},         {15, "PreviousConsultation"},
        {13, "PatientPhoto"},       {8, "PatientLabel"},        {7, "PrintCard"},
        {14, "QueNumber"},          {16, "VitalSigns"},
    };
    for (const auto &r : rights)
        cmdCommand_.value(r.first)->setEnabled(rights_.has(QString::fromLatin1(r.second)));
    cmdCommand_.value(18)->setVisible(rights_.has(QStringLiteral("AllowCF4Entries")));
}

void frmSearchOPD::PopulateAddresses()
{
    // zipCodes_ runs parallel to the combo: entry i holds the zip code of item i, and an empty
    // string sits at index 0 for "(All)".
    cboAddress_->clear();
    zipCodes_.clear();
    cboAddress_->addItem(kAll);
    zipCodes_ << QString();
    for (const AddressChoice &address : loadAddresses(connection_)) {
        cboAddress_->addItem(address.address + QStringLiteral(" (") + address.zipCode + QStringLiteral(")"));
        zipCodes_ << address.zipCode;
    }
    cboAddress_->setCurrentIndex(0);
}

void frmSearchOPD::PopulateService()
{
    // serviceIds_ runs parallel to the combo in the same way, with an empty id under "(ALL)".
    cboService_->clear();
    serviceIds_.clear();
    cboService_->addItem(kAllServices);
    serviceIds_ << QString();
    for (const ServiceChoice &service : loadServices(connection_)) {
        cboService_->addItem(service.name);
        serviceIds_ << service.id;
    }
    cboService_->setCurrentIndex(0);
}

// ---- Loading ------------------------------------------------------------------------------------

ListFilters frmSearchOPD::filters() const
{
    // Collects every filter from the widgets. An index out of range in either list reads as an
    // empty filter through value().
    ListFilters f;
    f.lastName = txtSearch_[0]->text();
    f.hospNum = txtSearch_[1]->text();
    f.admissionNumber = txtSearch_[2]->text();
    const int a = cboAddress_->currentIndex();
    f.zipCode = a > 0 ? zipCodes_.value(a) : QString();
    const int s = cboService_->currentIndex();
    f.serviceId = s > 0 ? serviceIds_.value(s) : QString();
    f.discharged = chkDischarged_->isChecked();
    f.regDate = txtRegDate_->text();
    f.revoked = chkView_->isChecked();
    return f;
}

void frmSearchOPD::Load_Patient()
{
    // Copies the picker's date into the hidden box before filters() reads it.
    txtRegDate_->setText(dtpAdmDate_->date().toString(QStringLiteral("MM/dd/yyyy")));
    lblLoading_->move((ListView1_->width() - lblLoading_->width()) / 2, (ListView1_->height() - lblLoading_->height()) / 2);
    lblLoading_->show();
    lblLoading_->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // repaint draws the label at once, since the query runs on this thread before the event loop
    // gets back control.
    lblLoading_->repaint();

    // Hides the label and restores the cursor on every exit, the error return below included.
    struct Restore {
        QLabel *panel;
        ~Restore()
        {
            panel->hide();
            QApplication::restoreOverrideCursor();
        }
    } restore{lblLoading_};

    // The loaded layout of columns replaces the initial one before the rows arrive.
    setColumns(loadedColumns());
    const ListFilters f = filters();
    const ListStatement statement = buildListStatement(f);
    db::Recordset rs;
    try {
        rs = runListStatement(connection_, statement);
    } catch (const std::exception &e) {
        // The list keeps what it showed before.
        reportError(describe(e), this);
        return;
    }
    // After a card-number search the name box, which held the number, is emptied.
    if (statement.cardNumberSearch)
        txtSearch_[0]->clear();

    blnRecord_ = !rs.isEmpty();
    // Set because the new model resets the header, which is no doing of the user.
    fitting_ = true;   // a new model resets the heading, which is no user's doing
    model_->setRows(listRows(rs));
    fitting_ = false;
    fitColumns();
    // sorted_ is set only by a header click; the last sort then applies again to the new rows.
    if (sorted_)
        model_->sortBy(sortKey_, sortOrder_);
    lblCount_->setText(QString::number(model_->rowCount()));
    // coloursRows decides from the hospital setting and the two modes whether rows get colours.
    if (coloursRows(core::hospitalSettings().isAllowCodeIncVitalSigns, f.discharged, f.revoked))
        model_->colourRows();
}

// Stores the default key and order; without an earlier header click the rows keep the statement's
// order. headerClicked flips sortOrder_, so the first click after this sorts ascending.
void frmSearchOPD::Load_DefaultListViewOrder()
{
    // The admission number itself, newest first (a header click on that column sorts by the
    // consultation date instead).
    sortKey_ = ColAdmissionNumber;
    sortOrder_ = Qt::DescendingOrder;
    if (sorted_)
        model_->sortBy(sortKey_, sortOrder_);
}

void frmSearchOPD::search()
{
    // Load first, then reset the order. F5 and the service combo call Load_Patient alone, which
    // keeps the current sort.
    Load_Patient();
    Load_DefaultListViewOrder();
}

void frmSearchOPD::clearEntries()
{
    // Refilling the combos resets them to their "(All)" entries. Unticking "Discharged" emits
    // toggled only when it was ticked; dischargedToggled then empties the list before the reload.
    for (QLineEdit *box : txtSearch_)
        box->clear();
    try {
        PopulateAddresses();
        PopulateService();
    } catch (const std::exception &e) {
        reportError(describe(e), this);
    }
    chkDischarged_->setChecked(false);
    chkView_->setChecked(false);
    Load_Patient();
    Load_DefaultListViewOrder();
}

void frmSearchOPD::enableMenu(const char *name, bool enabled)
{
    // Looks up the action by object name in the top-level window; nothing happens when the list is
    // its own top level or no such action exists.
    QWidget *top = window();
    if (!top || top == this)
        return;
    if (auto *action = top->findChild<QAction *>(QString::fromLatin1(name)))
        action->setEnabled(enabled);
}

void frmSearchOPD::dischargedToggled(bool ticked)
{
    // The rows loaded for the other mode no longer apply, so the list and count are emptied until
    // the next load. The receivable-charges menu is enabled only in discharged mode, and the date
    // picker goes back to today when the mode ends.
    hidePanel();
    fitting_ = true;
    model_->clear();
    fitting_ = false;
    blnRecord_ = false;
    lblCount_->setText(QStringLiteral("0"));
    enableMenu("mnuReceivableCharges", ticked);
    lblRegDate_->setVisible(ticked);
    dtpAdmDate_->setVisible(ticked);
    if (!ticked)
        dtpAdmDate_->setDate(QDate::currentDate());
    emit dischargedModeChanged(ticked);
}

void frmSearchOPD::headerClicked(int section)
{
    // sortColumnFor maps the clicked section to its sort key. The order alternates on every click,
    // whichever column is clicked. The selection is cleared because rows move.
    sortKey_ = sortColumnFor(section);
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sorted_ = true;
    ListView1_->clearSelection();
    model_->sortBy(sortKey_, sortOrder_);
}

bool frmSearchOPD::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport resize refits the columns. Any key released on the list except Escape, and except
    // auto-repeat, opens the panel for the current row. Enter on the address combo reloads and is
    // consumed; a click on the photo takes a new picture and is consumed.
    if (watched == ListView1_->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
    } else if (watched == ListView1_ && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape && !key->isAutoRepeat())
            chooseCurrentRow(false);
    } else if (watched == cboAddress_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Load_Patient();
            return true;
        }
    } else if (watched == Picture1_ && event->type() == QEvent::MouseButtonRelease) {
        takePhoto();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The command panel ------------------------------------------------------------------------

void frmSearchOPD::chooseCurrentRow(bool fromDoubleClick)
{
    // Only a double-click warns about an empty list; a key release returns silently.
    if (fromDoubleClick && !blnRecord_) {
        core::MsgBox(QStringLiteral("There are no records to select."), core::MsgIcon::None, QStringLiteral("Message"),
                      core::MsgButtons::OK, this);
        return;
    }
    const QModelIndex current = ListView1_->currentIndex();
    if (!current.isValid())
        return;
    openPanel(current.row());
}

void frmSearchOPD::openPanel(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // The row's cells become the visit fields, which every command uses. They stay set after the
    // panel closes, until another row is opened or a registration replaces them.
    hospNum_ = model_->cell(row, ColHospNum);
    admissionNumber_ = model_->cell(row, ColAdmissionNumber);
    admDate_ = model_->cell(row, ColAdmDate);
    patientName_ = model_->cell(row, ColPatientName);
    billingDate_ = model_->cell(row, ColBillingDate);
    txtPatName_->setText(patientName_);
    txtHospNum_->setText(hospNum_);
    txtIDNum_->setText(admissionNumber_);
    showPhoto();
    // Sizes and places the panel for the current window before it is shown.
    resizeEvent(nullptr);
    fraPatient_->show();
    fraPatient_->raise();
    // Focus on Close lets Escape or Enter dismiss the panel straight away.
    cmdHidePatient_->setFocus();
}

void frmSearchOPD::hidePanel()
{
    if (fraPatient_)
        fraPatient_->hide();
}

bool frmSearchOPD::panelVisible() const
{
    return fraPatient_ && fraPatient_->isVisible();
}

void frmSearchOPD::showPhoto()
{
    // "No photo" stays when there is no photo component, when the image is null or when the
    // component throws. The photo is looked up by hospital number.
    Picture1_->clear();
    Picture1_->setText(QStringLiteral("No photo"));
    auto photo = components::installed().PhotoComponent;
    if (!photo)
        return;
    try {
        photo->setIdNumber(hospNum_);
        const QImage picture = photo->GetPhoto();
        if (!picture.isNull())
            Picture1_->setPixmap(QPixmap::fromImage(picture).scaled(Picture1_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception &) {
        // A missing picture leaves the frame empty.
    }
}

void frmSearchOPD::takePhoto()
{
    auto photo = components::installed().PhotoComponent;
    try {
        // A missing component is thrown into the same catch, so every failure shows the one
        // message.
        if (!photo)
            throw components::ComponentError(components::errors::CannotCreate, QStringLiteral("PhotoCapture.clsPhotoCapture"));
        photo->SetTolvanUser(components::installed().LogonComponent.get());
        photo->setSaveToDatabase(true);
        // Uses the panel's hospital number box, which openPanel filled from hospNum_.
        photo->setIdNumber(txtHospNum_->text());
        photo->TakePhoto();
        showPhoto();
    } catch (const std::exception &) {
        core::MsgBox(QStringLiteral("Please Register Webcam Dll"), core::MsgIcon::None, QString(), core::MsgButtons::OK, this);
    }
}

VisitKey frmSearchOPD::visit() const
{
    // The visit fields set by openPanel, or by a registration taken afterwards.
    return VisitKey{hospNum_, admissionNumber_, admDate_, patientName_, billingDate_};
}

void frmSearchOPD::runCommand(int index)
{
    // Returns at once when the list is empty. Pointer restores the wait cursor on every exit.
    if (model_->rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Pointer {
        ~Pointer() { QApplication::restoreOverrideCursor(); }
    } pointer;
    // Stays true unless the number has no case. The panel closes only after a case finishes
    // normally; the early returns and any error leave it open.
    bool done = true;
    try {
        switch (index) {
        case 1: {
            // Personal-account and closed-account visits stop with a message; only Allowed opens
            // the procedures window.
            switch (checkTransactions(connection_, admissionNumber_, billingDate_, core::hospitalSettings().isAllowRequestChargeOnCashPatient)) {
            case TransactionCheck::PersonalAccount:
                core::MsgBox(QStringLiteral("This patient is under personal account. Please update account if necessary."),
                              core::MsgIcon::Information, QStringLiteral("Information"), core::MsgButtons::OK, this);
                return;
            case TransactionCheck::AccountClosed:
                core::MsgBox(QStringLiteral("Patient's Account has already been closed, If you have charges to adjust, pls. notify the billing for further instructions."),
                              core::MsgIcon::Warning, QStringLiteral("Message"), core::MsgButtons::OK, this);
                return;
            case TransactionCheck::Allowed:
                break;
            }
            openVisitWindow(VisitWindow::ClinicalProcedures, visit(), this);
            break;
        }
        case 2: {
            auto finder = components::installed().FinderComponent;
            if (!finder)
                throw components::ComponentError(components::errors::CannotCreate, QStringLiteral("PatientFinder.clsFinder is not created."));
            components::OutPatientClass &op = finder->patientclass();
            // OpenOutPatient loads the visit into the finder's patient class. Its admission date
            // is kept for charges, and the discharge date only when it is a valid date-time,
            // formatted as MM/dd/yyyy hh:mm:ss AP, otherwise empty.
            if (op.OpenOutPatient(admissionNumber_, hospNum_)) {
                chargeAdmissionDate_ = op.AdmissionDate();
                const QVariant dcr = op.dischargeDate();
                chargeDischargeDate_ = (dcr.metaType().id() == QMetaType::QDateTime && dcr.toDateTime().isValid())
                                           ? dcr.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"))
                                           : QString();
                EditRegistration();
            } else {
                core::MsgBox(QStringLiteral("No Records Found."), core::MsgIcon::None, QString(), core::MsgButtons::OK, this);
            }
            break;
        }
        case 3:
            openVisitWindow(VisitWindow::ResultEntry, visit(), this);
            break;
        case 4:
            // The admission number is trimmed for the data sheet; the hospital's company name and
            // first address line go as the other report parameters.
            reports::PrepareReport(QStringLiteral("\\Reports\\DataSheet.rpt"),
                                   {admissionNumber_.trimmed(), core::hospitalSettings().Company, core::hospitalSettings().Address1});
            reports::ShowReport(false, QStringLiteral("Out-Patient & Emergency Room Record"), false, this);
            break;
        case 5: {
            // A Yes answer picks the layout without a heading, because the paper already carries
            // one.
            const bool letterHead = core::MsgBox(QStringLiteral("Are you using a paper with letter head?"), core::MsgIcon::Question,
                                                  QString(), core::MsgButtons::YesNo, this) == core::MsgAnswer::Yes;
            // The certificate carries the current employee's code as its second parameter.
            const QString employee = components::currentEmployeeCode();
            reports::PrepareReport(letterHead ? QStringLiteral("\\Reports\\CertificateOutPatient_NoHeading.rpt")
                                              : QStringLiteral("\\Reports\\CertificateOutPatient.rpt"),
                                   {admissionNumber_, employee, core::hospitalSettings().Address1});
            reports::ShowReport(false, QStringLiteral("Medical Certificate"), false, this);
            break;
        }
        case 7:
            openVisitWindow(VisitWindow::PrintCard, visit(), this);
            break;
        case 8:
            openVisitWindow(VisitWindow::PatientLabel, visit(), this);
            break;
        case 9:
            // The cash assessment needs a loaded record; otherwise it warns and leaves the panel
            // open.
            if (!blnRecord_) {
                core::MsgBox(QStringLiteral("There Are No Record To Be Selected..."), core::MsgIcon::None, QStringLiteral("Message"),
                              core::MsgButtons::OK, this);
                return;
            }
            openVisitWindow(VisitWindow::CashAssessment, visit(), this);
            break;
        case 11:
            openVisitWindow(VisitWindow::PreviousCharges, visit(), this);
            break;
        case 12: {
            // The panel closes first. When the main window has no such button, the status window
            // opens directly.
            hidePanel();
            // The main window's "&Assessment Status" action: the action of its invisible button,
            // which the same right switches as this command.
            QAbstractButton *status = window() && window() != this
                ? window()->findChild<QAbstractButton *>(QStringLiteral("cmdAssessmentStatus")) : nullptr;
            if (status)
                status->click();
            else
                openVisitWindow(VisitWindow::AssessmentStatus, visit(), this);
            break;
        }
        case 13:
            takePhoto();
            break;
        case 14:
            openVisitWindow(VisitWindow::QueueNumber, visit(), this);
            break;
        case 15:
            openVisitWindow(VisitWindow::RegistrationHistory, visit(), this);
            break;
        case 16:
            openVisitWindow(VisitWindow::VitalSigns, visit(), this);
            break;
        case 18: {
            auto claim = components::installed().ClaimFormComponent;
            if (!claim)
                throw components::ComponentError(components::errors::CannotCreate, QStringLiteral("ClaimForm4.clsClaimEntry is not created."));
            // Opens the CF4 entry for this admission at the OPD station.
            claim->setIdNum(admissionNumber_);
            claim->setStationID(QStringLiteral("OPD"));
            claim->setTitle(QStringLiteral("CF4 Entries"));
            claim->showEntry();
            break;
        }
        default:
            done = false;
            break;
        }
    } catch (const std::exception &e) {
        reportError(describe(e), this);
        return;
    }
    if (done)
        hidePanel();
}

void frmSearchOPD::EditRegistration()
{
    const QString where = QStringLiteral("frmSearchOPD.EditRegistration");
    // Runs each statement in its own try: a failure is shown with the form's name and the step
    // number, and the following steps still run.
    auto step = [&](int line, const std::function<void()> &statement) {
        try {
            statement();
        } catch (const std::exception &e) {
            shell::ShowApplicationError(describe(e), where, line, this);
        }
    };
    int days = 0;
    step(1, [&] { core::RefreshServerDate(&connection_, core::hospitalSettings()); });
    step(2, [&] { days = daysSinceVisit(admDate_, core::hospitalSettings().CurDate); });
    // Editing is allowed only when fewer than 2 days have passed since the visit, counted against
    // the server date refreshed in step 1.
    if (days < 2) {
        auto reg = components::installed().RegistrationComponent;
        step(3, [&] {
            if (!reg)
                throw components::ComponentError(components::errors::CannotCreate, QStringLiteral("PatientRegistration.clsRegister is not created."));
            reg->Init();
        });
        // Step 3 has already reported a missing component.
        if (!reg)
            return;
        step(4, [&] { reg->setmvarHospNum(hospNum_); });
        step(5, [&] { reg->setmvarAdmissionNumber(admissionNumber_); });
        step(6, [&] { reg->setblnPrintQueueNo(core::session().PrintQueueNo); });
        step(7, [&] {
            reg->setOwnerForm(this);
            reg->NewRegistration();
            // Takes the numbers of the visit just registered, when there is one, into the visit
            // fields.
            takeRegistered(*reg);
        });
    } else {
        core::MsgBox(QStringLiteral("You are not allowed to edit previous OPD consultation!"), core::MsgIcon::Information,
                      QStringLiteral("Notification"), core::MsgButtons::OK, this);
    }
}

std::optional<components::RegisteredVisit> frmSearchOPD::takeRegistered(const components::Registration &reg)
{
    // Without a registration the visit fields stay as they were and nullopt is returned.
    if (!reg.AlreadyRegistered())
        return std::nullopt;
    const components::RegisteredVisit registered = reg.LastRegistered();
    hospNum_ = registered.hospNum;
    admissionNumber_ = registered.admissionNumber;
    return registered;
}

void frmSearchOPD::NewRegistration()
{
    // chargeWindowOpen is an optional callback; when it is set and reports an open charge form,
    // the registration is refused.
    if (chargeWindowOpen && chargeWindowOpen()) {
        core::MsgBox(QStringLiteral("Invalid command! Please close first the existing form!"), core::MsgIcon::Information,
                      QStringLiteral("Warning"), core::MsgButtons::OK, this);
        return;
    }
    // Cleared so that a cancelled registration leaves no previous admission number behind.
    admissionNumber_.clear();
    auto reg = components::installed().RegistrationComponent;
    try {
        if (!reg)
            throw components::ComponentError(components::errors::CannotCreate, QStringLiteral("PatientRegistration.clsRegister is not created."));
        reg->setOwnerForm(this);
        reg->GetPatientAndRegister();
        if (const auto registered = takeRegistered(*reg)) {
            // Fills the search boxes with the new visit's numbers and last name, so that a search
            // finds it; the list is not reloaded here.
            txtSearch_[2]->setText(admissionNumber_);
            txtSearch_[1]->setText(hospNum_);
            txtSearch_[0]->setText(registered->lastName);
            // "Auto Print Queue No.": the new visit's queue slip.
            if (core::session().PrintQueueNo && hasVisitWindowOpener(VisitWindow::QueueNumber)) {
                VisitKey key;
                key.hospNum = registered->hospNum;
                key.admissionNumber = registered->admissionNumber;
                openVisitWindow(VisitWindow::QueueNumber, key, this);
            }
        }
    } catch (const std::exception &e) {
        reportError(describe(e), this);
    }
}

void frmSearchOPD::Discharge()
{
    if (model_->rowCount() == 0)
        return;
    try {
        // The claim component is prepared only for users with the CF4 right; dischargeMayOpen
        // decides from both rights and the claim's validation.
        const bool cf4 = rights_.has(QStringLiteral("AllowCF4Entries"));
        auto claim = components::installed().ClaimFormComponent;
        if (cf4) {
            if (!claim)
                throw components::ComponentError(components::errors::CannotCreate, QStringLiteral("ClaimForm4.clsClaimEntry is not created."));
            claim->setIdNum(admissionNumber_);
            claim->setEmployeeCode(core::session().EmployeeCode);
        }
        if (dischargeMayOpen(cf4, rights_.has(QStringLiteral("AllowCF4RequireFieldsUponDischarge")), [&claim] { return claim->ValidateRequirements(); })) {
            openVisitWindow(VisitWindow::Discharge, visit(), this);
            // The panel closes only when the discharge window opens.
            hidePanel();
        }
    } catch (const std::exception &e) {
        reportError(describe(e), this);
    }
}

void frmSearchOPD::visitDischarged()
{
    // Resets every filter and reloads, so the discharged visit leaves the list shown.
    clearEntries();
    hidePanel();
}

frmSearchOPD *createOutPatientList(QWidget *parent)
{
    core::Session &session = core::session();
    // Uses the session's connection and rights; the parent, when given, owns the window.
    auto *list = new frmSearchOPD(session.connection(), session.rights, parent);
    list->setReportType(QStringLiteral("A"));
    // Report type "A" is set before Form_Load, so the list loads on opening.
    list->Form_Load();
    return list;
}

} // namespace outpatients
