#pragma once

// The requesting doctor of a batch of requests, searched through the code look-up's doctor
// listing: a code chooses its doctor at once, other text (a part of a code or a name) lists the
// doctors it matches to choose from.

#include <QString>

namespace components { class Lookup; }

namespace clinical {

struct RequestingDoctor {
    bool found = false;
    QString code;   // the listing's ResultCode
    QString name;   // "DR. " + first name + " " + last name
};

// Searches `typed` in the doctor listing (listing 1) of `lookup`. Not found when the text is
// empty, nothing matches or the user closes the list. Throws what the look-up throws.
RequestingDoctor searchRequestingDoctor(components::Lookup &lookup, const QString &typed);

} // namespace clinical
