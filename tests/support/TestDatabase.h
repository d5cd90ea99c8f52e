#pragma once

#include "components/ComponentFactory.h"
#include "components/LogonCheck.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

namespace db { class Connection; }
namespace server { class EmbeddedServer; }

namespace testsupport {

// A fresh embedded database in a temporary folder (removed with the object), and a connection
// on it. With Demo it holds the demo hospital (users ADMIN/"admin" and NURSE/"nurse"); Empty
// holds the schema only. Either way the folder's station.ini carries the cipher settings, so a
// log-on component can check passwords on it.
//
//     TestDatabase database(TestDatabase::Demo);
//     QVERIFY2(database.isValid(), qPrintable(database.error()));
//     database.connection().execute("UPDATE Patient_Data..tbHospitalInfo SET ClientName = ?", {"KLN"});
class TestDatabase {
public:
    enum Content { Empty, Demo };

    // `now` fixes the server clock (shared by every connection on the folder); invalid: the
    // machine's clock.
    explicit TestDatabase(Content content = Empty, const QDateTime &now = {});
    ~TestDatabase();

    bool isValid() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    QString folder() const { return dir_.path(); }
    QString connectionText() const { return QStringLiteral("embedded:") + dir_.path(); }

    // The fixture's own connection (opened on first use).
    db::Connection &connection();
    // Another connection on the same folder, as a second station would have.
    std::unique_ptr<db::Connection> openConnection() const;
    server::EmbeddedServer &server();

    // Fixes the server clock of the fixture's connection and of every connection opened on the
    // folder afterwards.
    void setClock(const QDateTime &now);

    // The cipher settings written to station.ini.
    static components::CipherSettings cipher();
    // Adds a user of the password table with its password ciphered, in `department`.
    void addUser(const QString &employeeId, const QString &password, const QString &lastName = {},
                 const QString &firstName = {}, const QString &department = QStringLiteral("18"));
    // Sets one of the user's rights (menu id) to "True" or "False".
    void setRight(const QString &employeeId, int menuId, bool on);

    // Log-on settings for this database; with `password` given, a scripted log-in.
    components::LogonOptions logonOptions(const QString &userId = {}, const std::optional<QString> &password = std::nullopt) const;

    // Runs a statement on the fixture's connection (values bound); QFAIL-friendly: returns the
    // error text, empty on success.
    QString exec(const QString &sql, const QVariantList &params = {});

private:
    QTemporaryDir dir_;
    QString error_;
    std::unique_ptr<db::Connection> connection_;
};

} // namespace testsupport
