#pragma once

// The CF4 claim-form entry of a visit: its required fields, the check that they are complete,
// and the entry window that saves them (one row per visit, with its audit row).

#include "components/Components.h"

#include <QString>
#include <QStringList>

namespace db { class Connection; }

namespace components {

struct ClaimForm4 {
    QString chiefComplaint, presentIllness, pertinentFindings, courseInTheWard, outcome;
};

// The captions of the required fields still empty for the visit (all of them when it has no
// claim form yet). Throws db::DbError.
QStringList claimFormMissingFields(db::Connection &connection, const QString &idNum);
ClaimForm4 loadClaimForm(db::Connection &connection, const QString &idNum);
// Saves the visit's claim form with its audit row in one transaction. Throws db::DbError.
void saveClaimForm(db::Connection &connection, const QString &idNum, const QString &stationId, const ClaimForm4 &form);

class ClaimFormEntry : public ClaimEntry {
public:
    // Opens the entry window for the visit (`IdNum`), modal.
    void showEntry() override;
    // True when every required field of the visit's claim form is filled in; otherwise tells the
    // user which are missing and answers false.
    bool ValidateRequirements() override;
};

} // namespace components
