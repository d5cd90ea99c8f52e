#pragma once

#include <QString>
#include <QtGlobal>

namespace server {

class EmbeddedServer;

// What the demo hospital is made with. The cipher key and seed written here are the demo's
// settings: createDemo stores the users' passwords with them and writes them to the folder's
// station.ini ([Security] CipherKey=, CipherSeed=), where the station reads them.
struct DemoOptions {
    qint64 historyVisits = 0;                          // past visits added for benchmarks
    bool fewSurnames = false;                          // the history's patients drawn from the small demo's
                                                       // 25 surnames (a worst case for name searches)
    QString cipherKey = QStringLiteral("MEDICALRECORD");  // 13 upper-case letters
    int cipherSeed = 73;                               // 0..254
    quint32 randomSeed = 1;                            // the same seed gives the same hospital
    bool holidayToday = false;                         // make today one of the holidays
    QString adminPassword = QStringLiteral("admin");   // user ADMIN, department "18", every right
    QString nursePassword = QStringLiteral("nurse");   // user NURSE, department "00", a ward nurse's rights
};

// Fills an empty embedded server (just created) with a small, realistic hospital: hospital
// information and module settings, departments with their exam price lists, doctors, services,
// addresses, medicines and supplies with stock, discount types, packages, holidays, the users
// ADMIN and NURSE with their rights, patients, and today's visits in every state (new, billed,
// discharged, revoked; with and without complete vital signs; out-patient and emergency room).
// With historyVisits > 0 it also writes that many past visits (and their patients), for
// benchmarks. Everything is written in one transaction, with dates taken from the server clock.
// Throws ServerError (nothing is written) when the server already holds data or an option is
// invalid.
void createDemo(EmbeddedServer &server, const DemoOptions &options = DemoOptions());

} // namespace server
