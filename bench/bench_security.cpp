// What the audit trail and the log-on throttle cost: a save of one row with its audit row (the
// chain's head moved, the row hashed and written) against the same save alone; and a throttled,
// audited log-on against the bare password check. On a fresh demo in a temporary folder.

#include "bench/Bench.h"

#include "components/LogonThrottle.h"
#include "core/Audit.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace {

void security(const bench::Options &options)
{
    // The temporary folder and the demo inside it are deleted when dir is destroyed at the end of
    // the function.
    QTemporaryDir dir;
    server::DemoOptions demo;
    {
        // The creating server lives only in this block, so it is gone before the connection below
        // opens the same folder.
        server::EmbeddedServer made(dir.path());
        server::createDemo(made, demo);
    }
    auto connection = db::Connection::open(QStringLiteral("embedded:") + dir.path());
    core::session().EmployeeCode = QStringLiteral("ADMIN");
    // Every timed save updates this one patient's row.
    const QString hospNum = connection->openRecordset(QStringLiteral("SELECT top 1 HospNum FROM Patient_Data..tbMaster")).field(0).toString();
    int n = 0;
    auto save = [&](bool audited) {
        db::Transaction transaction(*connection);
        // n runs across both variants, so each update writes a new TelNo ("1", "2", …).
        const QString telNo = QString::number(++n);
        connection->execute(QStringLiteral("UPDATE Patient_Data..tbMaster SET TelNo = ? WHERE HospNum = ?"), {telNo, hospNum});
        // Only the audited variant writes the audit row, so the gap between the two medians is its
        // cost.
        if (audited)
            core::audit(*connection, QStringLiteral("Bench"), QStringLiteral("Patient_Data..tbMaster"), hospNum, {},
                        {{QStringLiteral("TelNo"), telNo}}, {hospNum, {}});
        transaction.commit();
    };
    // At least 50 runs: with options.repeats = 10, 50 are made.
    const int repeats = std::max(options.repeats, 50);
    const auto [withAudit, alone] = bench::medianMsPair(repeats, [&] { save(true); }, [&] { save(false); });
    bench::report(QStringLiteral("audit_save"), {{QStringLiteral("audited"), withAudit}, {QStringLiteral("alone"), alone}},
                  withAudit / alone);

    const components::CipherSettings cipher{demo.cipherKey, demo.cipherSeed};
    const auto [throttled, bare] = bench::medianMsPair(
        repeats,
        [&] {
            // A refused log-on throws, so a refusal path is never what gets timed.
            if (!components::attemptLogon(*connection, QStringLiteral("ADMIN"), demo.adminPassword, cipher,
                                          components::LogonPurpose::LogOn).accepted())
                throw std::runtime_error("audit_logon: the log-on was refused");
        },
        [&] {
            // The check's result is ignored; only its time counts.
            components::checkLogon(*connection, QStringLiteral("ADMIN"), demo.adminPassword, cipher);
        });
    bench::report(QStringLiteral("audit_logon"), {{QStringLiteral("throttled"), throttled}, {QStringLiteral("check"), bare}},
                  throttled / bare);
}

bench::Registration registration(QStringLiteral("security"),
                                 QStringLiteral("a save with its audit row vs the save alone; a throttled, audited log-on vs "
                                                "the bare password check"),
                                 security);

} // namespace
