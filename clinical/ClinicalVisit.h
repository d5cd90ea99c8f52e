#pragma once

// The clinical procedures window's logic, apart from the window: the exam catalogues and their
// pick-list entries, the visit's header, attending doctor and rate class, the request status,
// and the checks that each command of the window makes before it opens another window.

#include "core/MessageService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace db { class Connection; class Recordset; }
namespace components { class WardOrders; }

namespace clinical {

// ---- Exam catalogues ---------------------------------------------------------------------------

// One entry of a pick list. The text is the fixed-column line the list shows; the department,
// section and exam code travel beside it, exactly as the catalogue has them, so a code of any
// length is requested intact.
struct CatalogueEntry {
    QString text;
    QString department;
    QString section;      // laboratory only
    QString code;         // the exam code; for the other-departments list the department code
    QString description;  // the catalogue's description, trimmed
};

// The fixed-column line of an exam: the description (first letter upper case, the rest lower
// case, at most 45 characters) padded to column 50 (five blanks after a description longer than
// 44 characters), the department in columns 51-52, for the laboratory the section padded to
// three characters in 53-55 and for the others one blank in 53, then the code, right-aligned in
// four characters when shorter.
QString catalogueLine(const QString &description, const QString &department, const QString &section,
                      const QString &code);
CatalogueEntry catalogueEntry(const QString &description, const QString &department, const QString &section,
                              const QString &code);
// An other-departments entry: "LB - LABORATORY".
CatalogueEntry otherDepartmentEntry(const QString &revenueId, const QString &itemName);

// The catalogue views the window reads, in reading order.
struct CatalogueSource {
    QString department;   // "LB", …; "" for the other-departments view
    QString view;         // STATION..LaboratoryExams, …
    bool commonOnly;      // laboratory, x-ray and ultrasound list only their common exams
    bool listed;          // neurology lines are built and not listed
};
const QList<CatalogueSource> &catalogueSources();

// The pick lists of one visit's window, read once when the window is initialised.
struct Catalogues {
    QHash<QString, QList<CatalogueEntry>> byDepartment;   // "LB", "XR", …
    QList<CatalogueEntry> others;                          // the other-departments list
    QList<CatalogueEntry> of(const QString &department) const { return byDepartment.value(department); }
};
// The one statement that reads every catalogue view whole (Seq, the view's place in reading
// order; Code, Description, Status, Common, sectioncode), in the order the server returns them.
QString catalogueStatement();
// Reads every catalogue view whole. Throws db::DbError naming the statement that failed.
Catalogues loadCatalogues(db::Connection &connection);

// ---- The visit ---------------------------------------------------------------------------------

struct VisitHeader {
    bool found = false;
    QString hospNum, idNum;
    QString patientName, sex, civilStatus, birthDate, age;
    QString room;             // "OPD"
    QString accountNum, company;
    QString admitted;         // "mm/dd/yyyy"
    QString discharged;       // "mm/dd/yyyy", empty when the visit is not discharged
    QString chiefComplaint, mannerOfAdmission;
};
// The header of the visit (the visit must belong to the hospital number when one is given).
// Throws db::DbError.
VisitHeader loadVisitHeader(db::Connection &connection, const QString &idNum, const QString &hospNum);

struct AttendingDoctor {
    QString doctorId;
    QString text;         // "DR. LAST, FIRST MIDDLE"; empty when the visit has no row
};
AttendingDoctor loadAttendingDoctor(db::Connection &connection, const QString &idNum);

// "A", or for a company (HMO) account with the hospital's HMO rates on, "SA" with socialised
// HMO rates and "H" otherwise.
QString visitRateClass(db::Connection &connection, const QString &accountNum, bool isHMORate,
                       bool isAllowSocializeHMORate);

QStringList loadNurseShifts(db::Connection &connection);
// The visit's diet ("" when none).
QString loadDiet(db::Connection &connection, const QString &idNum);

// ---- Request status ----------------------------------------------------------------------------

struct StatusGrid {
    QStringList headers;
    QList<QStringList> rows;
    bool isEmpty() const { return rows.isEmpty(); }
};
// The grid of one answer of GetRequests: 13 columns (blank, "ITEM DESCRIPTION", …,
// "REQUESTNUM"), or the short six-column header when the answer is empty.
StatusGrid statusGrid(db::Recordset &answer);

struct RequestStatus {
    StatusGrid processed, pending, withResults;
};
RequestStatus loadRequestStatus(components::WardOrders &orders, const QString &connectionText, const QString &idNum);

// ---- Commands and their checks -----------------------------------------------------------------

enum class Command {
    Pharmacy,            // "&Pharmacy"
    CentralSupply,       // "&Central Supply"
    PharmacyKey,         // F6
    CentralSupplyKey,    // F7
    PostCharges,         // "Post Charges"
    SendClearance,       // "Send Clearance"
    StatementOfAccount,  // F11
};

// What the checks of a command need to know about the visit and the user.
struct VisitFacts {
    QSet<QString> clearedDepartments;   // "PH", "CS", "ER", …
    bool accountClosed = false;         // the visit has a billing date
    bool cashBasisPharmacy = false;     // OkeyPH set to 0 by the billing officer
    bool cashBasisSupplies = false;     // OkeyCS set to 0
    bool patientsMedicine = false;
    bool dischargeNoticeSent = false;
    bool viewSoaRight = false;
    int pendingRequests = 0;
};

struct Message {
    QString text;
    QString title;
    core::MsgIcon icon = core::MsgIcon::None;
    bool operator==(const Message &o) const { return text == o.text && title == o.title && icon == o.icon; }
};

// What a command does: the notices shown on the way, then either a refusal or the window opens.
struct Decision {
    QList<Message> notices;
    bool opens = false;
    Message refusal;               // empty text when it opens
    bool reloadStatus = false;     // a cleared department makes the window reload its status
};

// The rules of each command, as a table: pure, so every refusal can be tried without a window.
Decision decide(Command command, const VisitFacts &facts);

// The department a command is cleared by ("PH", "CS", "ER"; "" for none) and its name.
QString clearingDepartment(Command command);
QString departmentName(const QString &department);

// Reads what `decide` needs for the command from the database (clearances, billing date,
// cash-basis flags, patient's medicine, discharge notice). The right and the pending count are
// the caller's. Throws db::DbError.
VisitFacts readVisitFacts(db::Connection &connection, const QString &idNum, Command command);

// The cleared test alone: true when the department cleared the visit (a clearance with a date).
bool departmentCleared(db::Connection &connection, const QString &idNum, const QString &department);

} // namespace clinical
