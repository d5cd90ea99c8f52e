#pragma once

// Picking clinical requests: the orders of the "&Send Requests" tab, the checks a pick goes
// through (cleared department, account closed, cash basis, pending, processed today, already
// ordered, laboratory profiles), the exam amount, and the pending-request rule every part of the
// station shares. The decisions are pure; the reads that feed them are apart.

#include "clinical/ClinicalVisit.h"
#include "clinical/RequestDetails.h"

#include <QList>
#include <QString>

#include <optional>

namespace db { class Connection; }

namespace clinical {

// One row of the orders grid: the exam as its list entry holds it (code, department, section
// and description as data, never cut out of the text), what the request-detail dialog returned,
// the amount as priced when picked, and the pick list it came from.
struct RequestOrder {
    CatalogueEntry exam;
    RequestDetails details;
    QString amount;     // "350.00"; empty when the exam has no price
    QString list;       // "lstListLaboratory", "lstListHS", …
};

// One member exam of a laboratory profile in the orders.
struct ProfileMember {
    QString examId, examName, profileId, profileName;
    bool operator==(const ProfileMember &o) const
    {
        return examId == o.examId && examName == o.examName && profileId == o.profileId && profileName == o.profileName;
    }
};

// ---- Pending requests --------------------------------------------------------------------------

// A request of the visit that no department has processed or taken back yet: a nurse log-book
// row whose RecordStatus is blank or null. This is the one rule of "pending" (the status grid,
// the pick checks, the clearance and the discharge read it).
struct PendingRequest {
    QString requestNum, department, code, description, requestDate;
};
QList<PendingRequest> pendingRequests(db::Connection &connection, const QString &idNum);

// ---- Departments -------------------------------------------------------------------------------

// The name a pick's messages give the department ("Laboratory", "Heart Station", "EYE CARE", …).
QString pickDepartmentName(const QString &department);
// The pick list (and pick window) of a department: "lstListLaboratory", "lstListHS", …; empty
// for a department without one.
QString pickListName(const QString &department);
// Whether the pending look-up runs for a pick of the department: always for HS, PA, LR, NU and
// AU; for the others only while the hospital does not allow multiple requests.
bool pendingCheckRuns(const QString &department, bool allowMultipleRequest);
// The cash-basis warning of a department.
QString cashBasisWarning(const QString &department);

// ---- One pick ----------------------------------------------------------------------------------

// What the checks of one pick read from the database.
struct PickFacts {
    bool cleared = false;
    bool accountClosed = false;
    bool cashBasis = false;                 // placed under cash basis for the department (NULL flags are not)
    QString pendingSince;                   // the pending request's date, empty when none (or not looked up)
    QString processedAt;                    // processed today at, empty when not
    QList<ProfileMember> profile;           // the exam's members when it is a laboratory profile
};

struct PickDecision {
    std::optional<Message> refusal;         // the pick stops here
    bool reloadStatus = false;              // the visit turned out cleared
    std::optional<Message> question;        // processed today: Yes goes on, No stops
    QList<Message> notices;                 // shown after the question, before the dialog
    QStringList removeCodes;                // orders to take out (members of the profile picked)
    QList<ProfileMember> addProfile;        // the profile's members to keep beside the orders
};

// The checks of a pick in their order: cleared, account closed, cash basis, pending,
// processed today, already ordered ("Examination is already in the Orders List!"), then the
// laboratory profile rules against what is ordered.
PickDecision decidePick(const CatalogueEntry &exam, const PickFacts &facts, const QList<RequestOrder> &orders,
                        const QList<ProfileMember> &profileList);

// Reads the facts of a pick. Throws db::DbError.
PickFacts readPickFacts(db::Connection &connection, const QString &idNum, const CatalogueEntry &exam,
                        bool allowMultipleRequest);

// ---- Amount ------------------------------------------------------------------------------------

// The visit's pricing sources, read once per visit.
struct ExamPricing {
    QString rateClass = QStringLiteral("A");
    QString accountNum;
    bool companyRates = false;    // the hospital allows specialised company rates and the account has them
    bool veteran = false;         // a veterans' account: the VA rate replaces the amount (0 without one)
};
ExamPricing loadExamPricing(db::Connection &connection, const QString &accountNum, const QString &rateClass,
                            bool isAllowSpecializedCompanyRate);

// The exam's amount: STATION..Nurse_GetExamAmount for the rate class, then the company rate for
// laboratory, x-ray and ultrasound exams, then the VA rate. Empty when the exam is not listed.
QString examAmount(db::Connection &connection, const ExamPricing &pricing, const QString &department,
                   const QString &code);

// ---- Orders ------------------------------------------------------------------------------------

// The order row of a pick from the exam, its dialog's details and its amount. A row carries only
// values of its own dialog: outside the laboratory the specimen is "0"; audiometry has no stat.
RequestOrder makeOrder(const CatalogueEntry &exam, RequestDetails details, const QString &amount);

// Removing an order row also removes the profile members it brought.
void removeOrder(QList<RequestOrder> &orders, QList<ProfileMember> &profileList, const QString &code);

} // namespace clinical
