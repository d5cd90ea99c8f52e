/*
 * Builds a throwaway embedded database for one test. The constructor creates the server in a
 * temporary folder, may fix and save its clock, fills the demo or writes the cipher settings to
 * station.ini, and then opens the fixture's connection. Any exception on the way is kept as error
 * text instead of being thrown. The later helpers all go through connection(), which opens lazily,
 * and reach the server through that connection's embedded backend. Users are written with
 * passwords ciphered by the same demo key and seed that cipher() and logonOptions() hand out.
 */
#include "TestDatabase.h"

#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "db/Error.h"
#include "db/PasswordCipher.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QDir>
#include <QSettings>

namespace testsupport {

namespace {
// The demo's cipher settings: the station reads them from the folder's station.ini.
const server::DemoOptions kDemo;
}

// Both values come from a default-constructed DemoOptions, the same object addUser, logonOptions
// and the Empty branch of the constructor use, so all of them agree.
components::CipherSettings TestDatabase::cipher()
{
    return {kDemo.cipherKey, kDemo.cipherSeed};
}

// QTemporaryDir replaces the trailing XXXXXX with a unique suffix, so fixtures running side by
// side each get their own folder.
TestDatabase::TestDatabase(Content content, const QDateTime &now)
    : dir_(QDir::tempPath() + QStringLiteral("/clinora-test-XXXXXX"))
{
    // Returns with error_ set and no connection, so isValid() reports false.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("Cannot make a temporary folder: %1").arg(dir_.errorString());
        return;
    }
    try {
        {
            // The inner block scopes the creating server: it is destroyed at the closing brace,
            // before Connection::open reaches the same folder.
            server::EmbeddedServer created(dir_.path());
            // An invalid `now` leaves the machine's clock. Otherwise the fixed time is also saved
            // into the folder, so servers started later on it read the same time.
            if (now.isValid()) {
                created.clock().setFixed(now);
                created.clock().saveTo(dir_.path());
            }
            if (content == Demo)
                server::createDemo(created, kDemo);
        }
        // Demo content is left to createDemo. Empty content gets the demo's key and seed written
        // here, so a log-on check can decipher passwords.
        if (content != Demo) {
            QSettings ini(QDir(dir_.path()).filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Security/CipherKey"), kDemo.cipherKey);
            ini.setValue(QStringLiteral("Security/CipherSeed"), kDemo.cipherSeed);
            // Flushes the ini to disk now, before any connection or child station reads the
            // folder.
            ini.sync();
        }
        connection_ = db::Connection::open(connectionText());
    } catch (const std::exception &e) {
        error_ = QString::fromUtf8(e.what());
    }
}

TestDatabase::~TestDatabase() = default;

db::Connection &TestDatabase::connection()
{
    // Opens here when the constructor's open threw or was never reached.
    if (!connection_)
        connection_ = db::Connection::open(connectionText());
    return *connection_;
}

std::unique_ptr<db::Connection> TestDatabase::openConnection() const
{
    // A separate connection owned by the caller, independent of connection_.
    return db::Connection::open(connectionText());
}

server::EmbeddedServer &TestDatabase::server()
{
    // The cast relies on the connection text always starting with "embedded:", so the backend is
    // the embedded one.
    return static_cast<db::EmbeddedBackend &>(connection().backend()).server();
}

void TestDatabase::setClock(const QDateTime &now)
{
    // Each call to server() goes through connection() and so may open it first.
    server().clock().setFixed(now);
    server().clock().saveTo(folder());
}

void TestDatabase::addUser(const QString &employeeId, const QString &password, const QString &lastName,
                           const QString &firstName, const QString &department)
{
    // The password is trimmed before ciphering and the ciphered text trimmed after, so surrounding
    // spaces in either never reach the table.
    const QString ciphered = db::PasswordCipher(QStringLiteral("E"), kDemo.cipherKey, kDemo.cipherSeed, password.trimmed()).trimmed();
    // Two rows per user: the main table gets the ciphered password, the master table the
    // department. A failure of either comes out as an exception from execute.
    connection().execute(QStringLiteral("INSERT INTO PASSWORD..tbPasswordMain (EmployeeID, Password, LastName, FirstName) VALUES (?, ?, ?, ?)"),
                         {employeeId, ciphered, lastName, firstName});
    connection().execute(QStringLiteral("INSERT INTO PASSWORD..tbPasswordMaster (EmployeeID, LastName, FirstName, DepartmentID) VALUES (?, ?, ?, ?)"),
                         {employeeId, lastName, firstName, department});
}

void TestDatabase::setRight(const QString &employeeId, int menuId, bool on)
{
    // Deleting first means calling setRight again for the same user and menu id leaves a single
    // row holding the latest value.
    connection().execute(QStringLiteral("DELETE FROM Patient_Data..tbOPDUserSetting WHERE EmployeeID = ? AND menuid = ?"),
                         {employeeId, QString::number(menuId)});
    connection().execute(QStringLiteral("INSERT INTO Patient_Data..tbOPDUserSetting (EmployeeID, menuid, Status) VALUES (?, ?, ?)"),
                         {employeeId, QString::number(menuId), on ? QStringLiteral("True") : QStringLiteral("False")});
}

components::LogonOptions TestDatabase::logonOptions(const QString &userId, const std::optional<QString> &password) const
{
    components::LogonOptions options;
    options.connectionText = connectionText();
    options.userId = userId;
    // hasPassword follows whether the optional was given, so an empty string given explicitly
    // still counts as a password. value_or supplies an empty text otherwise.
    options.hasPassword = password.has_value();
    options.password = password.value_or(QString());
    options.cipherKey = kDemo.cipherKey;
    options.cipherSeed = kDemo.cipherSeed;
    return options;
}

QString TestDatabase::exec(const QString &sql, const QVariantList &params)
{
    // Only db::DbError is turned into text; any other exception propagates to the caller.
    try {
        connection().execute(sql, params);
    } catch (const db::DbError &e) {
        return e.text();
    }
    return {};
}

} // namespace testsupport
