/*
 * Two dialogs over the module settings functions. frmOPDsettings builds the mark-up form and keeps
 * its switches in a map keyed by object name and its rate boxes in a map keyed by MarkupSettings
 * field name. display, settings, enableBoxes and save reach the widgets through those keys. The
 * constructors only build widgets; load() fills them and reports failure by its result.
 * FrmReqEntrySettings lists the required entries with a tick column and keeps the loaded list so
 * entries() can return it with the ticks applied. Its save asks for confirmation, writes every row
 * and asks the registration component to reload.
 */
#include "settings/frmOPDsettings.h"

#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/MessageService.h"
#include "db/Log.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace settings {

namespace {

// One format both shows the times and converts them to and from the stored text, so "13:30:00"
// round-trips unchanged.
const QString kTime = QStringLiteral("HH:mm:ss");

} // namespace

frmOPDsettings::frmOPDsettings(db::Connection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("frmOPDsettings"));
    setWindowTitle(QStringLiteral("Clinora System's Settings"));
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("OPD Stat Rate and Mark Up Settings")));
    // Every switch is registered under its object name and re-runs enableBoxes whenever it
    // toggles.
    auto check = [this](const char *name, const char *caption) {
        auto *c = new QCheckBox(QString::fromLatin1(caption));
        c->setObjectName(QString::fromLatin1(name));
        switches_.insert(QString::fromLatin1(name), c);
        connect(c, &QCheckBox::toggled, this, &frmOPDsettings::enableBoxes);
        return c;
    };
    // The validator holds typing to whole numbers from 0 to 1000. 0 can still be typed, and
    // validateMarkupSettings then rejects it. Boxes are keyed by MarkupSettings field name, so the
    // field a SettingsProblem names finds its box directly.
    auto rate = [this](const char *field, const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new QIntValidator(0, 1000, e));
        e->setMaximumWidth(70);
        rates_.insert(QString::fromLatin1(field), e);
        return e;
    };
    auto *mode = new QHBoxLayout;
    OptPercentage_ = new QRadioButton(QStringLiteral("Percentage"));
    OptPercentage_->setObjectName(QStringLiteral("OptPercentage"));
    OptMoney_ = new QRadioButton(QStringLiteral("Fixed Amount"));
    OptMoney_->setObjectName(QStringLiteral("OptMoney"));
    // Rates are stored as percentages only: a fixed amount has no place in the settings row.
    OptMoney_->setEnabled(false);
    OptMoney_->setToolTip(QStringLiteral("Mark-ups are kept as percentages."));
    mode->addWidget(new QLabel(QStringLiteral("Mark Up:")));
    mode->addWidget(OptPercentage_);
    mode->addWidget(OptMoney_);
    mode->addStretch();
    top->addLayout(mode);

    auto *statRow = new QHBoxLayout;
    statRow->addWidget(check("chkOPStatRate", "Enable New Stat Rate"));
    statRow->addWidget(rate("statRate", "txtStatRate"));
    statRow->addStretch();
    top->addLayout(statRow);

    // enableBoxes enables this frame only when the stat switch is ticked, so every control placed
    // in it depends on stat first.
    fraRates_ = new QGroupBox;
    auto *g = new QGridLayout(fraRates_);
    g->addWidget(check("chkHolidayRate", "Holiday Rate"), 0, 0);
    g->addWidget(rate("holidayRate", "txtHolidayRate"), 0, 1);
    g->addWidget(check("chkWeekendRate", "Weekend Rate"), 1, 0);
    g->addWidget(rate("weekendRate", "txtWeekendRate"), 1, 1);
    dtStartTime_ = new QTimeEdit;
    dtEndTime_ = new QTimeEdit;
    dtStartTime2_ = new QTimeEdit;
    dtEndTime2_ = new QTimeEdit;
    for (QTimeEdit *t : {dtStartTime_, dtEndTime_, dtStartTime2_, dtEndTime2_})
        t->setDisplayFormat(kTime);
    g->addWidget(new QLabel(QStringLiteral("Saturday")), 1, 2);
    g->addWidget(dtStartTime_, 1, 3);
    g->addWidget(dtEndTime_, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Sunday")), 2, 2);
    g->addWidget(dtStartTime2_, 2, 3);
    g->addWidget(dtEndTime2_, 2, 4);
    g->addWidget(check("chkAfterFivePmRate", "After Five Pm Rate"), 3, 0);
    g->addWidget(rate("afterFiveRate", "txtAfterFivePmRate"), 3, 1);
    optChemOnly_ = new QRadioButton(QStringLiteral("Chemistry Lab Only"));
    optChemOnly_->setObjectName(QStringLiteral("optChemOnly"));
    optAllRevenues_ = new QRadioButton(QStringLiteral("All Revenues"));
    optAllRevenues_->setObjectName(QStringLiteral("optAllRevenues"));
    g->addWidget(optChemOnly_, 3, 2);
    g->addWidget(optAllRevenues_, 3, 3);
    // Each combination gets a label and a rate box. field is the rates_ key, and it must match the
    // names used by display, settings and validateMarkupSettings.
    const struct {
        const char *field, *name, *caption;
    } combinations[] = {{"holidayWeekend", "txtHolidayWeekend", "Holiday and Weekend"},
                        {"holidayAfterFive", "txtHolidayAfterFive", "Holiday and After 5PM"},
                        {"statWeekend", "txtStatWeekend", "Stat and Weekend"},
                        {"statAfterFive", "txtStatAfterFive", "Stat and After 5PM"},
                        {"afterFiveWeekend", "txtAfterFiveWeekend", "After 5PM and Weekend"},
                        {"maximumRate", "txtMaximumRate", "Maximum Rate"}};
    // Combination rows start below the after-five row, which sits at row 3.
    int row = 4;
    for (const auto &c : combinations) {
        g->addWidget(new QLabel(QString::fromLatin1(c.caption)), row, 0);
        g->addWidget(rate(c.field, c.name), row, 1);
        ++row;
    }
    top->addWidget(fraRates_);
    auto *other = new QHBoxLayout;
    other->addWidget(check("chkAssessment", "Mark Up on Assessment"));
    other->addWidget(check("chkPostCharge", "Mark Up on Posted Charges"));
    top->addLayout(other);

    auto *buttons = new QHBoxLayout;
    auto *cmdSave = new QPushButton(QStringLiteral("&Save"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto *cmdExit = new QPushButton(QStringLiteral("&Exit"));
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    top->addLayout(buttons);
    // The dialog closes only when save() succeeds; on any refusal or error it stays open with the
    // user's input.
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter belongs to the boxes (it moves on or looks a code up): no button takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Applies the enabled states for the all-off starting form.
    enableBoxes();
}

// On failure the error is shown and the form keeps its defaults; the caller learns of it from the
// false result.
bool frmOPDsettings::load()
{
    try {
        display(loadMarkupSettings(connection_));
        return true;
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The module settings could not be read."), e, this);
        return false;
    }
}

// Each setChecked that changes a switch fires enableBoxes. The call at the end also covers the
// case where no switch changed.
void frmOPDsettings::display(const MarkupSettings &s)
{
    switches_[QStringLiteral("chkOPStatRate")]->setChecked(s.stat);
    switches_[QStringLiteral("chkHolidayRate")]->setChecked(s.holiday);
    switches_[QStringLiteral("chkWeekendRate")]->setChecked(s.weekend);
    switches_[QStringLiteral("chkAfterFivePmRate")]->setChecked(s.afterFive);
    switches_[QStringLiteral("chkAssessment")]->setChecked(s.assessment);
    switches_[QStringLiteral("chkPostCharge")]->setChecked(s.postCharge);
    // The two options are auto-exclusive siblings in the frame, so if both flags are true, All
    // Revenues ends up checked.
    optChemOnly_->setChecked(s.chemistryOnly);
    optAllRevenues_->setChecked(s.allRevenues);
    const QMap<QString, QString> values{{QStringLiteral("statRate"), s.statRate},
                                        {QStringLiteral("holidayRate"), s.holidayRate},
                                        {QStringLiteral("afterFiveRate"), s.afterFiveRate},
                                        {QStringLiteral("weekendRate"), s.weekendRate},
                                        {QStringLiteral("maximumRate"), s.maximumRate},
                                        {QStringLiteral("statAfterFive"), s.statAfterFive},
                                        {QStringLiteral("statWeekend"), s.statWeekend},
                                        {QStringLiteral("holidayWeekend"), s.holidayWeekend},
                                        {QStringLiteral("holidayAfterFive"), s.holidayAfterFive},
                                        {QStringLiteral("afterFiveWeekend"), s.afterFiveWeekend}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rates_[it.key()]->setText(it.value());
    // Stored text must be exactly HH:mm:ss to be read.
    dtStartTime_->setTime(QTime::fromString(s.saturdayStart, kTime));
    dtEndTime_->setTime(QTime::fromString(s.saturdayEnd, kTime));
    dtStartTime2_->setTime(QTime::fromString(s.sundayStart, kTime));
    dtEndTime2_->setTime(QTime::fromString(s.sundayEnd, kTime));
    enableBoxes();
}

// A disabled frame disables all its children whatever their own flag, so with stat off everything
// in it is greyed. With stat on, each box follows its own switches. That is why statWeekend needs
// only weekend and statAfterFive needs only after-five. maximumRate is never set here, so it
// follows the frame alone.
void frmOPDsettings::enableBoxes()
{
    auto on = [this](const char *name) { return switches_.value(QString::fromLatin1(name))->isChecked(); };
    // chkPostCharge is the last switch created, so once it exists every widget touched below
    // exists too.
    if (!switches_.contains(QStringLiteral("chkPostCharge")))
        return;   // still being built
    const bool stat = on("chkOPStatRate"), holiday = on("chkHolidayRate"), weekend = on("chkWeekendRate"),
               afterFive = on("chkAfterFivePmRate");
    fraRates_->setEnabled(stat);
    rates_[QStringLiteral("statRate")]->setEnabled(stat);
    rates_[QStringLiteral("holidayRate")]->setEnabled(holiday);
    rates_[QStringLiteral("weekendRate")]->setEnabled(weekend);
    for (QTimeEdit *t : {dtStartTime_, dtEndTime_, dtStartTime2_, dtEndTime2_})
        t->setEnabled(weekend);
    rates_[QStringLiteral("afterFiveRate")]->setEnabled(afterFive);
    optChemOnly_->setEnabled(afterFive);
    optAllRevenues_->setEnabled(afterFive);
    rates_[QStringLiteral("holidayWeekend")]->setEnabled(holiday && weekend);
    rates_[QStringLiteral("holidayAfterFive")]->setEnabled(holiday && afterFive);
    rates_[QStringLiteral("afterFiveWeekend")]->setEnabled(afterFive && weekend);
    rates_[QStringLiteral("statWeekend")]->setEnabled(weekend);
    rates_[QStringLiteral("statAfterFive")]->setEnabled(afterFive);
}

// Reads every widget whether enabled or not, so a greyed box still contributes its text.
MarkupSettings frmOPDsettings::settings() const
{
    MarkupSettings s;
    auto on = [this](const char *name) { return switches_.value(QString::fromLatin1(name))->isChecked(); };
    auto text = [this](const char *field) { return rates_.value(QString::fromLatin1(field))->text().trimmed(); };
    s.stat = on("chkOPStatRate");
    s.holiday = on("chkHolidayRate");
    s.weekend = on("chkWeekendRate");
    s.afterFive = on("chkAfterFivePmRate");
    s.assessment = on("chkAssessment");
    s.postCharge = on("chkPostCharge");
    s.chemistryOnly = optChemOnly_->isChecked();
    s.allRevenues = optAllRevenues_->isChecked();
    s.statRate = text("statRate");
    s.holidayRate = text("holidayRate");
    s.afterFiveRate = text("afterFiveRate");
    s.weekendRate = text("weekendRate");
    s.maximumRate = text("maximumRate");
    s.statAfterFive = text("statAfterFive");
    s.statWeekend = text("statWeekend");
    s.holidayWeekend = text("holidayWeekend");
    s.holidayAfterFive = text("holidayAfterFive");
    s.afterFiveWeekend = text("afterFiveWeekend");
    s.saturdayStart = dtStartTime_->time().toString(kTime);
    s.saturdayEnd = dtEndTime_->time().toString(kTime);
    s.sundayStart = dtStartTime2_->time().toString(kTime);
    s.sundayEnd = dtEndTime2_->time().toString(kTime);
    return s;
}

// Rate problems are reported before the mark-up choice is checked. saveMarkupSettings validates
// once more before writing.
bool frmOPDsettings::save()
{
    const MarkupSettings s = settings();
    const SettingsProblem problem = validateMarkupSettings(s);
    if (!problem.ok()) {
        core::MsgBox(problem.message, core::MsgIcon::Critical, QStringLiteral("Warning"), core::MsgButtons::OK, this);
        // value() gives null for a field with no box, and then focus is left where it is.
        if (QLineEdit *box = rates_.value(problem.field))
            box->setFocus();
        return false;
    }
    // Save is refused unless Percentage is selected.
    if (!OptPercentage_->isChecked()) {
        core::MsgBox(QStringLiteral("Please Select MarkUp"), core::MsgIcon::Critical, QString(), core::MsgButtons::OK, this);
        return false;
    }
    try {
        saveMarkupSettings(connection_, s);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The module settings were not saved; nothing was changed."), e, this);
        return false;
    }
    core::MsgBox(QStringLiteral("Data was successfully save."), core::MsgIcon::Information, QString(), core::MsgButtons::OK, this);
    return true;
}

// Columns: tick, code, description. NoEditTriggers keeps the text cells read-only, while the tick
// column stays user-checkable through its item flags.
FrmReqEntrySettings::FrmReqEntrySettings(db::Connection &connection, QWidget *parent)
    : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("FrmReqEntrySettings"));
    setWindowTitle(QStringLiteral("Registration Required Entry Settings"));
    auto *top = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 3);
    grid_->setObjectName(QStringLiteral("grdEntries"));
    grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Code"), QStringLiteral("Menu Description")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(grid_);
    auto *buttons = new QHBoxLayout;
    auto *cmdSave = new QPushButton(QStringLiteral("Save"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto *cmdExit = new QPushButton(QStringLiteral("Exit"));
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    top->addLayout(buttons);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

// On a read failure loaded_ and the grid are left as they were. Otherwise row r of the grid always
// corresponds to loaded_[r], which entries() relies on.
bool FrmReqEntrySettings::load()
{
    try {
        loaded_ = loadRequiredEntries(connection_);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The required entries could not be read."), e, this);
        return false;
    }
    grid_->setRowCount(int(loaded_.size()));
    for (int r = 0; r < loaded_.size(); ++r) {
        auto *tick = new QTableWidgetItem;
        // Checkable and enabled, but neither selectable nor editable.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(loaded_.at(r).required ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(r, 0, tick);
        grid_->setItem(r, 1, new QTableWidgetItem(loaded_.at(r).entryId));
        grid_->setItem(r, 2, new QTableWidgetItem(loaded_.at(r).entry));
    }
    return true;
}

// Needs a row that load() filled; item() gives null outside them.
void FrmReqEntrySettings::setRequired(int row, bool on)
{
    grid_->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Rows are matched to entries by position, and only the required flag is replaced.
QList<RequiredEntry> FrmReqEntrySettings::entries() const
{
    QList<RequiredEntry> out = loaded_;
    for (int r = 0; r < out.size(); ++r)
        out[r].required = grid_->item(r, 0)->checkState() == Qt::Checked;
    return out;
}

// Answering anything but Yes returns false and keeps the dialog open. Every loaded row is written,
// whether or not its tick changed.
bool FrmReqEntrySettings::save()
{
    if (core::MsgBox(QStringLiteral("Are you sure you want to proceed with specified settings?"), core::MsgIcon::Question,
                     QString(), core::MsgButtons::YesNo, this)
        != core::MsgAnswer::Yes)
        return false;
    try {
        saveRequiredEntries(connection_, entries());
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The required entries were not saved; nothing was changed."), e, this);
        return false;
    }
    // The registration component reads them again; a failure here leaves the saved list for
    // the next log-in.
    try {
        // When no registration component is installed, nothing is reloaded and the saved list
        // still stands.
        if (auto reg = components::installed().RegistrationComponent)
            reg->Load_RegistrationReqEntries();
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Required entries saved; the registration reads them at the next log-in:" << e.what();
    }
    core::MsgBox(QStringLiteral("Successfully updated list of required entries for registration, please log out then log in "
                                "account for the settings to take effect."),
                 core::MsgIcon::Information, QString(), core::MsgButtons::OK, this);
    return true;
}

} // namespace settings
