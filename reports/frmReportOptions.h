#pragma once

// The report-option windows of the "Reports" menu. Each collects its dates (and a code or a
// choice), checks them, prepares the report its ReportType names and shows it in the viewer.

#include "reports/ReportOptions.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace reports {

// Opens the option window the main window's menu names ("Period", "Month", "Day", "Income",
// "ServiceCensus", "PhysicianIndex", "ServiceIndex", "DiseaseIndex") with its report type. With
// `offerExport` the report prepared from it offers to export itself, when the hospital allows it.
void openReportWindow(QWidget *parent, const QString &window, const QString &type = {}, bool offerExport = false);

class ReportOptionWindow : public QDialog {
    Q_OBJECT
public:
    QString ReportType;
    bool OfferExport = false;   // the menu allows the report to be exported (the hospital decides)

    // Runs the report as OK does: false when a check refused it (the window stays open).
    bool runReport();

protected:
    explicit ReportOptionWindow(QWidget *parent, const QString &name, const QString &caption);
    // The report to run, or nullopt after telling the user what is wrong.
    virtual std::optional<ReportCall> chooseReport() = 0;
    QDateEdit *addDate(const QString &name, const QString &label, const QString &format = QStringLiteral("MM/dd/yyyy"));
    QDate today() const;
    // "Invalid Report Period..." when the period does not pass.
    bool checkPeriod(const QDate &from, const QDate &to);
    void warn(const QString &text);
    QFormLayout *form_ = nullptr;
    QPushButton *cmdOK_ = nullptr;
    QPushButton *cmdCancel_ = nullptr;
};

// "Enter Report Date.": a period.
class frmReportPeriod : public ReportOptionWindow {
    Q_OBJECT
public:
    explicit frmReportPeriod(QWidget *parent = nullptr);
    QDateEdit *dtpFrom = nullptr;
    QDateEdit *dtpTo = nullptr;

protected:
    std::optional<ReportCall> chooseReport() override;
};

// One month: the first to the last day.
class frmReportMonth : public ReportOptionWindow {
    Q_OBJECT
public:
    explicit frmReportMonth(QWidget *parent = nullptr);
    QDateEdit *dtpMonth = nullptr;

protected:
    std::optional<ReportCall> chooseReport() override;
};

// One day.
class frmReportDateold : public ReportOptionWindow {
    Q_OBJECT
public:
    explicit frmReportDateold(QWidget *parent = nullptr);
    QDateEdit *dtpDate = nullptr;

protected:
    std::optional<ReportCall> chooseReport() override;
};

// "Income Report": a period and a revenue department.
class frmReportWithRevenue : public ReportOptionWindow {
    Q_OBJECT
public:
    explicit frmReportWithRevenue(QWidget *parent = nullptr);
    QDateEdit *dtpFrom = nullptr;
    QDateEdit *dtpTo = nullptr;
    QComboBox *cboRevenue = nullptr;

protected:
    std::optional<ReportCall> chooseReport() override;

private:
    QStringList revenueIds_;
};

// "Service Census Report": a period and a service.
class frmCensusReport : public ReportOptionWindow {
    Q_OBJECT
public:
    explicit frmCensusReport(QWidget *parent = nullptr);
    QDateEdit *dtpFrom = nullptr;
    QDateEdit *dtpTo = nullptr;
    QComboBox *cboService = nullptr;

protected:
    std::optional<ReportCall> chooseReport() override;
};

// The physician, service and disease indexes: a period and a code looked up in its table. A
// code may be chosen from the look-up component's pick list: type a few letters of the code or
// the name and press Enter (or "&Find..."); a text that is no code opens the pick list on OK too.
class IndexWindow : public ReportOptionWindow {
    Q_OBJECT
public:
    QDateEdit *dtpFrom = nullptr;
    QDateEdit *dtpTo = nullptr;
    QLineEdit *txtCode = nullptr;
    QLabel *lblName = nullptr;
    QPushButton *cmdFind = nullptr;

    // The pick list for the text typed: true when a code was chosen (it is then in the box and
    // its name beside it).
    bool findCode();

protected:
    IndexWindow(QWidget *parent, const QString &name, const QString &caption, const QString &codeLabel);
    // The code's name, empty when the code is unknown.
    virtual QString lookUp(const QString &code) = 0;
    // The look-up component's pick list for `text`: the chosen code and its name.
    virtual bool pick(const QString &text, QString &code, QString &name) = 0;
    virtual ReportCall indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name) = 0;
    virtual QString unknownText() const = 0;
    std::optional<ReportCall> chooseReport() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool picking_ = false;
};

class frmPhysicianIndex : public IndexWindow {
    Q_OBJECT
public:
    explicit frmPhysicianIndex(QWidget *parent = nullptr);

protected:
    QString lookUp(const QString &code) override;
    bool pick(const QString &text, QString &code, QString &name) override;
    ReportCall indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name) override;
    QString unknownText() const override { return QStringLiteral("Invalid doctor code!"); }
};

class frmServiceIndex : public IndexWindow {
    Q_OBJECT
public:
    explicit frmServiceIndex(QWidget *parent = nullptr);

protected:
    QString lookUp(const QString &code) override;
    bool pick(const QString &text, QString &code, QString &name) override;
    ReportCall indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name) override;
    QString unknownText() const override { return QStringLiteral("Invalid service code!"); }
};

class frmDiseaseIndex : public IndexWindow {
    Q_OBJECT
public:
    explicit frmDiseaseIndex(QWidget *parent = nullptr);

protected:
    QString lookUp(const QString &code) override;
    bool pick(const QString &text, QString &code, QString &name) override;
    ReportCall indexReport(const QDate &from, const QDate &to, const QString &code, const QString &name) override;
    QString unknownText() const override { return QStringLiteral("Invalid ICD code!"); }
};

} // namespace reports
