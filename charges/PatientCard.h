#pragma once

// Loyalty cards at the charge save: whether the visit's patient holds one, and the holder of a
// card number as typed. No widgets.

#include "db/Money.h"

#include <QString>

namespace db { class Connection; }

namespace charges {

struct CardHolder {
    bool found = false;
    QString cardNumber;
    QString hospNum;
    QString name;
    db::Money points;
    db::Money oddPoints;
};

// The active card of the visit's patient (found false when none).
CardHolder visitCard(db::Connection &connection, const QString &idNum);
// The holder of the card: the patient whose master record carries that card number.
CardHolder lookUpCard(db::Connection &connection, const QString &cardNumber);

} // namespace charges
