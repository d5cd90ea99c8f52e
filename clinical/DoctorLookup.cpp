/*
 * Searches the trimmed text in listing 1 with search mode on, then takes the picked record's code
 * and builds the doctor's name from it.
 */
#include "clinical/DoctorLookup.h"

#include "components/Components.h"

namespace clinical {

RequestingDoctor searchRequestingDoctor(components::Lookup &lookup, const QString &typed)
{
    RequestingDoctor doctor;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return doctor;
    lookup.setSearchMode(true);
    if (!lookup.SearchListing(text, 1))
        return doctor;
    const components::Record picked = lookup.DoctorRecord();
    doctor.code = picked.text(QStringLiteral("ResultCode")).trimmed();
    if (doctor.code.isEmpty())
        return doctor;
    // simplified() collapses the doubled blank when the first name is empty, so "DR. " + "" + " "
    // + "LAST" becomes "DR. LAST".
    doctor.name = (QStringLiteral("DR. ") + picked.text(QStringLiteral("FirstName")).trimmed() + QLatin1Char(' ')
                   + picked.text(QStringLiteral("LastName")).trimmed())
                      .simplified();
    doctor.found = true;
    return doctor;
}

} // namespace clinical
