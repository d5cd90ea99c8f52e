#pragma once

// The out-patient list ("Out-Patient List"): the day's visits with their filters, and the
// command panel of the chosen visit.

#include "components/Components.h"
#include "outpatients/OpdCommands.h"
#include "outpatients/OutPatientListModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace db { class Connection; }
namespace core { struct UserRights; }

namespace outpatients {

class frmSearchOPD : public QWidget {
    Q_OBJECT
    // The chosen visit. The registration component writes the numbers of a visit it registers.
    Q_PROPERTY(QString HospNum READ HospNum WRITE setHospNum)
    Q_PROPERTY(QString AdmissionNumber READ AdmissionNumber WRITE setAdmissionNumber)
    Q_PROPERTY(QString AdmDate READ AdmDate)
    Q_PROPERTY(QString FormType WRITE setFormType READ FormType)
    Q_PROPERTY(QString ReportType WRITE setReportType READ ReportType)

public:
    // `rights` are the logged-in user's (the session's), read each time the list loads.
    frmSearchOPD(db::Connection &connection, const core::UserRights &rights,
                 QWidget *parent = nullptr);
    ~frmSearchOPD() override;

    QString HospNum() const { return hospNum_; }
    QString AdmissionNumber() const { return admissionNumber_; }
    QString AdmDate() const { return admDate_; }
    void setHospNum(const QString &v) { hospNum_ = v; }
    // True while a charge window is open (set by the program; unset: never).
    std::function<bool()> chargeWindowOpen;
    void setAdmissionNumber(const QString &v) { admissionNumber_ = v; }
    QString FormType() const { return formType_; }
    void setFormType(const QString &v) { formType_ = v; }
    QString ReportType() const { return reportType_; }
    void setReportType(const QString &v) { reportType_ = v; }

    // Form_Load: columns, rights, drop-downs, and the first load unless ReportType is "C".
    void Form_Load();
    // (Re)loads the list from the filters. A failing statement is reported and the list keeps
    // what it showed.
    void Load_Patient();
    void Load_DefaultListViewOrder();
    void PopulateAddresses();
    void PopulateService();
    // Enables the commands from the user's settings.
    void applyRights();

    // The filters as the band shows them now.
    ListFilters filters() const;
    // The last load found at least one row.
    bool blnRecord() const { return blnRecord_; }
    OutPatientListModel &model() { return *model_; }
    // The zip codes and service identifiers of the drop-downs, by position.
    const QStringList &zipCodes() const { return zipCodes_; }
    const QStringList &serviceIds() const { return serviceIds_; }

    // Opens the command panel for a row of the list.
    void openPanel(int row);
    void hidePanel();
    bool panelVisible() const;
    void runCommand(int index);
    void EditRegistration();
    void NewRegistration();
    void Discharge();
    // After a discharge: the search boxes emptied, "Dischar&ged Patient" and "&Revoked
    // Registration" unticked, the list reloaded and the panel hidden.
    void visitDischarged();
    // The admission and discharge dates the edit command read for the charge windows.
    QDateTime chargeAdmissionDate() const { return chargeAdmissionDate_; }
    QString chargeDischargeDate() const { return chargeDischargeDate_; }

signals:
    // "Dischar&ged Patient" changed: the main window's "Receivable Charges" follows it.
    void dischargedModeChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The visit the registration component saved becomes the list's current one; none when it
    // saved nothing.
    std::optional<components::RegisteredVisit> takeRegistered(const components::Registration &reg);
    void buildUi();
    void buildPanel();
    void setColumns(const QList<ColumnSpec> &columns);
    void fitColumns();
    void clearEntries();
    void search();
    void dischargedToggled(bool on);
    void headerClicked(int section);
    void chooseCurrentRow(bool fromDoubleClick);
    void showPhoto();
    void takePhoto();
    VisitKey visit() const;
    void enableMenu(const char *name, bool on);

    db::Connection &connection_;
    const core::UserRights &rights_;
    OutPatientListModel *model_ = nullptr;

    QLineEdit *txtSearch_[3] = {};
    QComboBox *cboAddress_ = nullptr, *cboService_ = nullptr;
    QCheckBox *chkDischarged_ = nullptr, *chkView_ = nullptr, *chkAutoPrint_ = nullptr;
    QLabel *lblRegDate_ = nullptr, *lblCount_ = nullptr, *lblLoading_ = nullptr;
    QDateEdit *dtpAdmDate_ = nullptr;
    QLineEdit *txtRegDate_ = nullptr;   // hidden: the picker's date as text
    QPushButton *cmdClear_ = nullptr, *cmdSearch_ = nullptr, *cmdClose_ = nullptr, *cmdNewRegistration_ = nullptr;
    QTreeView *ListView1_ = nullptr;
    QFrame *fraCMD_ = nullptr;

    QFrame *fraPatient_ = nullptr;
    QLabel *Picture1_ = nullptr;
    QLineEdit *txtPatName_ = nullptr, *txtHospNum_ = nullptr, *txtIDNum_ = nullptr;
    QPushButton *cmdHidePatient_ = nullptr, *cmdDischarge_ = nullptr;
    QHash<int, QPushButton *> cmdCommand_;

    QString hospNum_, admissionNumber_, admDate_, patientName_, billingDate_;
    QString formType_, reportType_;
    QDateTime chargeAdmissionDate_;
    QString chargeDischargeDate_;
    QStringList zipCodes_, serviceIds_;
    bool blnRecord_ = false;
    int sortKey_ = ColAdmissionNumber;   // the model column the list sorts by
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    bool sorted_ = false;
    bool fitting_ = false;        // the list is sizing its columns itself
    QString userWidths_;          // the widths the user gave the columns ("w0,w1,…"), kept per user
};

// The list as the main window opens it: a child window on the station's connection, context
// and user settings, with ReportType "A" (loads at once). The caller adds it to its MDI area.
frmSearchOPD *createOutPatientList(QWidget *parent = nullptr);

} // namespace outpatients
