#pragma once

// What the cash assessment reads and writes: departments and items for the grid, the checks of a
// save, the numbered save itself, the status list of a visit, the guarded revoke and the slip's
// print rows. No widgets; every value reaches the server bound.

#include "assessment/AssessmentPricing.h"

#include <QList>
#include <QString>

namespace db { class Connection; }

namespace assessment {

// ---- Entry ------------------------------------------------------------------------------------

// The switches of the hospital the entry follows.
struct EntrySwitches {
    bool rateG = false;             // IsAllowOPDAssessmentRateG: exams at RateG instead of RateA
    bool allowZeroOnHand = false;   // AllowZeroOnHand: stock items need stock
};

// A department typed in the Department column (sp_AOPD_SearchRevenue mode '1'; mode '2' counts
// the departments a search would list).
struct DepartmentAnswer {
    bool found = false;
    int searchCount = 0;            // when not found: how many the department search lists
};
DepartmentAnswer findDepartment(db::Connection &connection, const QString &code, AssessmentLine *line);

// Looks up the typed code of a line's department: the exact code first, then, at most once more,
// the items whose code or description begins with the text. One candidate fills the line; several
// are returned for the clerk to choose from; none gives the message ("Invalid Code", or
// "Code Not Exists!" for a medicine department).
struct ItemAnswer {
    QString message;                // empty when the line was filled or candidates are offered
    QList<AssessmentLine> candidates;   // more than one: the clerk picks
    bool filled = false;
};
ItemAnswer lookUpItem(db::Connection &connection, const EntrySwitches &switches, AssessmentLine &line,
                      const QString &text, const QList<AssessmentLine> &others);
// Fills the line from a candidate the clerk chose, after the duplicate check; the message of a
// refusal otherwise.
QString takeItem(db::Connection &connection, const EntrySwitches &switches, AssessmentLine &line,
                 const AssessmentLine &candidate, const QList<AssessmentLine> &others);

// The stock check of a quantity: the line's own item at its own location. Empty when there is
// enough (or the line is not a stock item, or the switch is off).
QString stockRefusal(db::Connection &connection, const EntrySwitches &switches, const AssessmentLine &line,
                     db::Money quantity);

// "DR. LAST, FIRST MIDDLE" of a doctor of Build_File..tbCoDoctor, "" when there is none.
QString doctorName(db::Connection &connection, const QString &doctorId);

// Whether "Stat" is ticked when the window opens (the hospital switch IsOPDstatRate on): a fixed
// holiday falling on the server's month and day; otherwise by weekday: Sunday for client VRT,
// Saturday and Sunday for any other (Saturday only for KLN); for KLN also any day outside its
// weekend stat window (before its end or from its start, "HH:MM:SS"). Throws db::DbError.
bool statOnOpening(db::Connection &connection, const QString &clientName, const QString &klnStart,
                   const QString &klnEnd);

// ---- Save -------------------------------------------------------------------------------------

struct AssessmentHeader {
    QString hospNum;
    QString idNum;
    QString patientName;
    QString doctorId;          // "0": a doctor's name typed freely
    QString doctorName;
    QString packageId;         // the package the lines were posted from, or "" (with lines marked
                               // fromPackage, only those carry it)
    bool discount = false;     // "Discount" ticked with a type
    QString discountType;
    QString revenueId = QStringLiteral("OP");
    QString employeeCode;
};

struct Refusal {
    QString message;           // empty: the save may go on
    QString title;             // "" plain, else the message box's title ("Assessment")
    bool warning = false;
    int line = -1;             // the line concerned
    bool ok() const { return message.isEmpty(); }
};

// "Please fill in the blank fields!" for a line with a description and no department, or no code
// where its department takes one.
Refusal blankFieldRefusal(const QList<AssessmentLine> &lines);

// The checks of the save, in order: the patient's name, the requesting doctor, an empty
// assessment, the items against the price lists (with `validateItems`), the amounts. A database
// error while checking is thrown (db::DbError), never read as a pass.
Refusal saveRefusal(db::Connection &connection, const EntrySwitches &switches, bool validateItems,
                    const AssessmentHeader &header, const QList<AssessmentLine> &lines,
                    const QList<PricedAssessmentLine> &priced);

// Whether the line's item is still priced at the line's price where the window priced it (the
// exam listing at RateA or RateG, the stock master's selling price); a variable-price item only
// has to exist, a doctor's fee's doctor has to exist, a direct amount needs no item.
bool validateAssessmentItem(db::Connection &connection, const EntrySwitches &switches, const AssessmentLine &line);
// A package's item: the package lists it in that department at price × quantity.
bool validateAssessmentPackageItem(db::Connection &connection, const AssessmentLine &line, const QString &packageId);

// Saves every priced line under the next "OP" number in one transaction with the audit row, and
// returns the number. Throws db::DbError (nothing saved; the number is not given out).
QString saveAssessment(db::Connection &connection, const AssessmentHeader &header, const QList<AssessmentLine> &lines,
                       const QList<PricedAssessmentLine> &priced);

// ---- Slip -------------------------------------------------------------------------------------

// The report and values of a slip. With the discount switch on (and, for a reprint, the user's
// assessment-discount right) it is AssessmentSlipNew.RPT with its six values; otherwise the charge
// slip's reprint with the assessment's print rows prepared (prepareReprintRows).
struct SlipChoice {
    bool assessmentSlip = true;
    QString report;
    QVariantList values;        // AssessmentSlipNew.RPT
    QString title;              // "Clinora Cost Center Slip " + number
};
SlipChoice chooseSlip(const QString &number, const QString &idNum, bool discountSwitch, bool discountRight,
                      const QString &company, const QString &address, const QString &employeeCode);

// Empties the user's rows of Reports..tbChargeSlip and writes one print row per pending or paid
// line of the assessment, in one transaction. Returns the rows written.
int prepareReprintRows(db::Connection &connection, const QString &number, const QString &employeeCode);

// ---- Status -----------------------------------------------------------------------------------

struct StatusRow {
    qlonglong lineId = 0;
    QString patientName, hospNum, description, assessNum, status, orNumber, revenueId, itemId, idNum;
    db::Money amount;
    bool pending() const { return status == QLatin1String("PENDING"); }
    bool revoked() const { return status == QLatin1String("REVOKED"); }
};
// Mode '3': the assessment lines of the visit.
QList<StatusRow> statusOfVisit(db::Connection &connection, const QString &idNum);
// Mode '4': filtered by reference number prefix and description.
QList<StatusRow> searchStatus(db::Connection &connection, const QString &reference, const QString &idNum,
                              const QString &description);

// Revokes the pending assessment of the row in one guarded statement with its audit row. Returns
// the refusal text when the assessment is no longer pending (paid or revoked meanwhile), empty
// when revoked. Throws db::DbError on any other failure.
QString revokeAssessment(db::Connection &connection, const StatusRow &row, const QString &employeeCode);

} // namespace assessment
