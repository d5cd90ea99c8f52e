#pragma once

// "Assessment Entry" (band "Cash Patient"; "CASH ASSESSMENT ENTRY" from the clinical window): the
// exams, medicines, supplies and fees a cash patient will pay for, priced, saved under the next
// assessment number and printed. The window lays out and delegates: look-ups, pricing and the
// save are assessment/AssessmentStore and AssessmentPricing.

#include "assessment/AssessmentPricing.h"
#include "assessment/AssessmentStore.h"
#include "charges/Packages.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace db { class Connection; }

namespace assessment {

// The visit the window assesses, given by its opener and kept.
struct AssessmentVisit {
    QString hospNum;
    QString idNum;
    QString patientName;
    QString doctorId;
};

class frmAssessment : public QDialog {
    Q_OBJECT
public:
    // Grid columns (as the assessment line's cells).
    enum Column { Dept = 1, Code = 2, Particular = 3, Price = 4, Quantity = 5, Amount = 6, Stat = 11,
                  Discount = 13, DiscAmt = 14, ColumnCount = 15 };

    frmAssessment(db::Connection &connection, const AssessmentVisit &visit, bool fromClinicalWindow,
                  QWidget *parent = nullptr);
    ~frmAssessment() override;

    const QList<AssessmentLine> &lines() const { return lines_; }
    const QList<PricedAssessmentLine> &priced() const { return priced_; }
    AssessmentVisit visit() const { return visit_; }
    QString savedNumber() const { return saved_; }
    // The package the lines were posted from (the package window sets it); the save clears it.
    void setSelectedPackageID(const QString &packageId) { selectedPackageId_ = packageId; }
    QString selectedPackageID() const { return selectedPackageId_; }
    // "&View Package": the package window; an accepted package is posted.
    void viewPackage();
    // Posts an accepted package's used items into the grid and records the package and its unused
    // items; a refused choice changes nothing. Returns the lines posted.
    int postPackage(const charges::PackageChoice &choice);
    const QList<charges::PackageItem> &unusedPackageItems() const { return unusedPackage_; }

    // What Enter in a cell does with the text typed into it (the grid's editor calls it).
    void enterCell(int row, int column, const QString &text);
    // Runs the pricing pass the settings choose and shows the totals.
    void reprice();
    // "&Save" / "Save/&Print": false when refused or failed (the window stays open).
    bool save(bool print);

    QLineEdit *txtSname = nullptr;
    QLineEdit *txtHospNum = nullptr;
    QLineEdit *txtIdnum = nullptr;
    QLineEdit *txtDoctorID = nullptr;
    QLineEdit *txtDoctor = nullptr;
    QCheckBox *chkStat = nullptr;
    QFrame *PcMarkUp = nullptr;
    QLineEdit *txtMarkUp = nullptr;
    QPushButton *cmdMarkUp = nullptr;
    QTableWidget *grdTable = nullptr;
    QLineEdit *txtGross = nullptr;
    QCheckBox *chkDiscount = nullptr;
    QFrame *fraDiscount = nullptr;
    QLineEdit *txtDiscType = nullptr;
    QLineEdit *txtDiscTypeDesc = nullptr;
    QPushButton *cmdDiscSearch = nullptr;
    QPushButton *cmdDiscount = nullptr;
    QPushButton *cmdCancelDiscount = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdViewPackage = nullptr;
    QLabel *lblBanner = nullptr;
    QFrame *fraBand = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpGrid();
    void showRow(int row);
    void moveOn(int row, int column);
    void editCell(int row, int column);
    bool cellOpen(int row, int column) const;
    void enterDepartment(int row, const QString &text);
    void enterCode(int row, const QString &text);
    void enterQuantity(int row, const QString &text);
    void enterPrice(int row, const QString &text);
    void enterAmount(int row, const QString &text);
    void statClicked();
    void saveDiscount();
    void cancelDiscount();
    void lookUpDoctor();
    void tick();
    StatOptions statOptions() const;
    QList<AssessmentLine> othersThan(int row) const;

    db::Connection &connection_;
    AssessmentVisit visit_;
    EntrySwitches switches_;
    QList<AssessmentLine> lines_;
    QList<PricedAssessmentLine> priced_;
    bool discountApplied_ = false;
    QString discountType_;
    DiscountRates discountRates_;
    bool markUpApplied_ = false;
    bool updating_ = false;
    QString saved_;
    QString selectedPackageId_;
    QList<charges::PackageItem> unusedPackage_;
    QTimer *timer_ = nullptr;
    std::unique_ptr<RateBanner> banner_;
    int typed_ = 0;
};

// Opens the window modally for the visit.
void showAssessmentWindow(db::Connection &connection, const AssessmentVisit &visit, bool fromClinicalWindow,
                          QWidget *parent);
// Opens the status window modally for the admission number.
void showAssessmentStatus(db::Connection &connection, const QString &search, QWidget *parent);

} // namespace assessment
