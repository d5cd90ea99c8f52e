#pragma once

// "Clinora System's Settings": the stat, holiday, weekend and after-five mark-up rates and
// their combinations. settings/ModuleSettings holds the checks and the save.

#include "settings/ModuleSettings.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class QGroupBox;
class QTableWidget;

namespace db { class Connection; }

namespace settings {

class frmOPDsettings : public QDialog {
    Q_OBJECT
public:
    explicit frmOPDsettings(db::Connection &connection, QWidget *parent = nullptr);

    bool load();
    // "&Save": true when the settings were saved.
    bool save();
    MarkupSettings settings() const;
    void display(const MarkupSettings &s);
    QLineEdit *rateBox(const QString &field) const { return rates_.value(field); }
    QCheckBox *switchBox(const QString &name) const { return switches_.value(name); }
    QRadioButton *percentageOption() const { return OptPercentage_; }

private:
    void enableBoxes();

    db::Connection &connection_;
    QMap<QString, QLineEdit *> rates_;
    QMap<QString, QCheckBox *> switches_;
    QGroupBox *fraRates_ = nullptr;
    QRadioButton *OptPercentage_ = nullptr, *OptMoney_ = nullptr;
    QRadioButton *optChemOnly_ = nullptr, *optAllRevenues_ = nullptr;
    QTimeEdit *dtStartTime_ = nullptr, *dtEndTime_ = nullptr, *dtStartTime2_ = nullptr, *dtEndTime2_ = nullptr;
};

// "Registration Required Entry Settings": which registration entries are required.
class FrmReqEntrySettings : public QDialog {
    Q_OBJECT
public:
    explicit FrmReqEntrySettings(db::Connection &connection, QWidget *parent = nullptr);
    bool load();
    bool save();
    QList<RequiredEntry> entries() const;
    void setRequired(int row, bool on);

private:
    db::Connection &connection_;
    QList<RequiredEntry> loaded_;
    QTableWidget *grid_ = nullptr;
};

} // namespace settings
