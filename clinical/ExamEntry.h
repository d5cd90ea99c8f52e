#pragma once

// Exams requested by code ("Laboratory Request Entry", "Xray Request Entry", "Ultrasound Request
// Entry"): any exam of the three departments typed by code or by the first letters of its name,
// priced by the visit's rate class, checked like a pick from the clinical window's lists (the
// same rules, from RequestChecks), and handed to the orders grid on "&Accept". Nothing is
// written to the database here.

#include "clinical/RequestChecks.h"
#include "db/Money.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace db { class Connection; }

namespace clinical {

// One line of the entry grid.
struct ExamLine {
    CatalogueEntry exam;         // code, department, section, description
    QString amount;              // "350.00"
    RequestDetails details;
    bool hasDetails = false;     // the request-details dialog filled cells 6 to 12
    bool isEmpty() const { return exam.code.isEmpty(); }
};

// What the entry needs from the user while it checks a code.
struct ExamEntryAsk {
    // Chooses one of the listing's rows for what was typed (code, name); -1 when cancelled.
    std::function<int(const QList<CatalogueEntry> &rows, const QString &typed)> choose;
    // A Yes/No question (processed today: "Do you wish to REPEAT it ?"); true for Yes.
    std::function<bool(const Message &question)> ask;
};

// What Enter in the code column did.
struct ExamEntryResult {
    bool accepted = false;           // the line holds the exam
    bool needsDetails = false;       // the request-details dialog comes next
    std::optional<Message> refusal;  // the line was emptied
    QList<Message> notices;          // shown in order (profile members taken out)
    QStringList removedOrders;       // codes taken out of the clinical window's orders
};

// Whether the search button of a department opens: the visit's cash-basis flag (OkeyLab,
// OkeyXray, OkeyUltra) set to 0 refuses with the department's cash-basis warning; a flag never
// set (null) does not. Throws db::DbError.
std::optional<Message> examSearchRefusal(db::Connection &connection, const QString &idNum, const QString &department);

// The window's caption for a department ("Laboratory Request Entry", …).
QString examEntryCaption(const QString &department);

class ExamEntryLines {
public:
    // `orders` and `profileList` are the clinical window's: the checks read them and a profile
    // typed here takes its members out of them.
    ExamEntryLines(db::Connection &connection, const QString &department, const QString &idNum, ExamPricing pricing,
                   bool allowMultipleRequest, QList<RequestOrder> &orders, QList<ProfileMember> &profileList);

    const QList<ExamLine> &lines() const { return lines_; }
    int count() const { return int(lines_.size()); }
    const ExamLine &line(int row) const { return lines_.at(row); }
    const QList<ProfileMember> &profileList() const { return profile_; }
    QString department() const { return department_; }

    // Enter in the code column: look-up, amount, the checks in their order, the profile rules.
    // Throws db::DbError (the line is then as it was).
    ExamEntryResult enterCode(int row, const QString &typed, const ExamEntryAsk &ask);
    // The request details of the line (stat, remarks, specimen, transplant, dialysis, AM pick-up,
    // procedure reason), from the dialog.
    void setDetails(int row, const RequestDetails &details);
    // After a complete line: a new empty line unless the last one is empty. True when added.
    bool appendLine();
    // F3 and "&Delete": the line goes with the profile rows it brought; the only line (or with
    // `keepFirst` the first) is emptied instead.
    void removeLine(int row, bool keepFirst);
    db::Money total() const;

    // "&Accept": the lines with a code as orders, in order, and the profile rows, appended to the
    // clinical window's.
    void accept();

    // The text of a cell of the 13-column grid.
    QString cellText(int row, int column) const;

private:
    void emptyLine(int row);

    db::Connection &connection_;
    QString department_, idNum_;
    ExamPricing pricing_;
    bool allowMultipleRequest_;
    QList<RequestOrder> &orders_;
    QList<ProfileMember> &clinicalProfile_;
    QList<ExamLine> lines_;
    QList<ProfileMember> profile_;
};

} // namespace clinical
