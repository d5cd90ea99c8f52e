#pragma once

// The code look-up (LookupForms.clsLookup) and the ICD-10 look-up (DiagnosisCodes.clsIcdLookup)
// as built: the doctor (1) and service (9) listings and the ICD codes, each a pick list filtered
// by what the user typed (a code or the first letters of a name).

#include "components/Components.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace components {

// One listing's rows that match `filter` (a code, or the first letters of a code or a name;
// empty: every row), at most `limit`, each as the record of its listing: doctors (1) with
// ResultCode, LastName, FirstName, MiddleName; services (9) with ResultCode, Service; dosages (16)
// with ResultCode, Dosage, Frequency. Only active doctors, services and dosages are listed. Throws db::DbError; ComponentError 438 for another listing.
QList<Record> searchListing(db::Connection &connection, int listing, const QString &filter, int limit = 200);
// The ICD codes whose code or description starts with `filter`, with ICDCode and Description.
QList<Record> searchIcdCodes(db::Connection &connection, const QString &filter, int limit = 200);
// The listings the station builds.
namespace listings {
constexpr int Doctor = 1;
constexpr int Service = 9;
constexpr int Dosage = 16;         // medicine dosages: ResultCode, Dosage, Frequency
// The exam listings of the charge grid: each lists one department's exams of the price list.
constexpr int AudioExam = 12;      // AU
constexpr int CTExam = 14;         // CT
constexpr int HSExam = 17;         // HS
constexpr int LabExam = 18;        // LB, with LabSectionID
constexpr int NuclearExam = 20;    // NU
constexpr int OtherRevenue = 21;   // the items of the department given as OtherSectionID
constexpr int PTExam = 23;         // PT
constexpr int PathologyExam = 25;  // PA
constexpr int UltraSound = 27;     // US
constexpr int XRayExam = 29;       // XR
}

// The exam listing of a department code ("LB" → 18, …); listing 21 for any other department.
int examListingOf(const QString &revenueId);
// The record object name of an exam listing ("LABExamRecord", …) and its description member
// ("LabExam", …).
QString examRecordName(int listing);
QString examDescriptionMember(int listing);
bool isExamListing(int listing);

// Rows of an exam listing. Every record carries ResultCode, Description and its listing's own
// description member, the rates RateA … RateI, RateSA (exact decimal text), FixRate ('N' variable price) and
// IsPatientCard; a laboratory exam also LabSectionID. Listing 21 lists the other-revenue items of
// `otherSectionId` (each rate is the item's Amount), the others the price list of their
// department. Only active items are listed.
//   exact: the item whose code is `filter` (ignoring case and trailing blanks), at most one row;
//   otherwise the items whose code or description begins with `filter`, by description.
QList<Record> searchExamListing(db::Connection &connection, int listing, const QString &filter,
                                const QString &otherSectionId, bool exact, int limit = 200);

// Chooses one of `rows` (shown with `columns`, their record names, under `headings`); returns
// its index, or -1 when the user cancels. The default shows the pick list (frmLookupList).
using LookupChooser = std::function<int(const QList<Record> &rows, const QStringList &columns,
                                        const QStringList &headings, const QString &filter)>;

class StationLookup : public Lookup {
public:
    // Shows the pick list of the listing's rows matching `filter`; true when a row was chosen
    // (record() then gives it). A filter that is exactly one row's code chooses it at once.
    bool SearchListing(const QString &filter, int listing) override;
    bool Cancelled() const override { return cancelled_; }
    Record record(const QString &recordName) const override;
    // Tests choose without a window.
    void setChooser(LookupChooser chooser) { chooser_ = std::move(chooser); }

private:
    LookupChooser chooser_;
    Record chosen_;
    QString chosenName_;
    bool cancelled_ = false;
};

class StationIcdLookup : public IcdLookup {
public:
    // True when a code was chosen: the exact code at once, otherwise from the pick list of the
    // codes and descriptions starting with `code`.
    bool ValidateICDCode(const QString &code, const QString &kind) override;
    Record clsICD() const override { return chosen_; }
    void setChooser(LookupChooser chooser) { chooser_ = std::move(chooser); }

private:
    LookupChooser chooser_;
    Record chosen_;
};

// The pick list dialog (modal): the rows in a grid, a box that narrows them as the user types,
// Enter or a double click to choose, Esc to cancel.
int showLookupList(const QList<Record> &rows, const QStringList &columns, const QStringList &headings,
                   const QString &filter, const QString &caption);

} // namespace components
