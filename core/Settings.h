#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace core {

// The password table's cipher settings: a 13-letter key and a seed below 255.
struct CipherSettings {
    QString key;
    int seed = -1;
    bool isValid() const { return key.size() == 13 && seed >= 0 && seed < 255; }
};

} // namespace core

namespace core::settings {

// Where the station's settings live.
//
// Per-user values are kept in the platform's per-user store for the application "Clinora"
// (section "Settings"). With CLINORA_SETTINGS_SCOPE=test in the environment the store is a
// throw-away file of this process and the standard folders are those of Qt's test mode, so a
// test never touches the user's real settings.

// Call once the application object exists, before any other function here.
void initialise();
bool isTestScope();

// The per-user store (a fresh object on each call; changes are written when it is destroyed).
std::unique_ptr<QSettings> userStore();

// "Settings"/"OPDLocation": the workstation's module location, trimmed and upper case.
QString opdLocation();
void setOpdLocation(const QString &location);

// "Settings"/"Connection": the connection text this workstation uses when none is given on the
// command line; empty when none is set. An ODBC password is never kept in the settings file: it
// goes to the desktop's secret store (core/SecretStore.h) under odbcSecretKey(). Setting a text
// with a password that no secret store takes writes nothing and returns false (`error` says why).
// A stored text that still holds a password (written by an earlier version) has it moved to the
// secret store when it is read, when one answers.
QString configuredConnectionText();
bool setConfiguredConnectionText(const QString &connectionText, QString *error = nullptr);

// True for an ODBC text that names a user (UID, User ID) and carries no password.
bool needsOdbcPassword(const QString &connectionText);
// The key of an ODBC connection's password in the secret store: the text without its password.
QString odbcSecretKey(const QString &connectionText);
// The connection text ready to open, in memory only: an ODBC text that needs a password gets it
// from CLINORA_ODBC_PASSWORD, else the secret store, else `ask` (whose answer the secret store
// then keeps, when one answers). nullopt when `ask` is cancelled. Other texts are unchanged.
std::optional<QString> completeConnectionText(const QString &connectionText,
                                              const std::function<std::optional<QString>()> &ask);

// The per-user settings file and its folder, made the user's alone (0600, 0700): done after every
// write the station makes.
void restrictUserStore();
// The per-user settings file and its folder, for the start-up check of who may read them.
QStringList userStoreFiles();

// The embedded demo folder in the user's data folder, and the default connection text on it.
QString defaultDemoFolder();
QString defaultConnectionText();
// The folder of an "embedded:<folder>" connection text; empty for any other.
QString embeddedFolder(const QString &connectionText);

// The password table's cipher key and seed for a connection: from the [Security] section of the
// embedded folder's station.ini when the connection is embedded, else from the [Security]
// section of the station's settings (CipherKey, CipherSeed). An invalid result (and `error`
// filled) when they are missing or malformed. The values are never logged.
CipherSettings cipherSettings(const QString &connectionText, QString *error = nullptr);
// Reads a seed written in decimal ("171") or hexadecimal ("&HAB", "0xAB"); -1 when not a number.
int parseSeed(const QString &text);

// The folder of the log files: "log" in the station's data folder (~/.local/share/Clinora/log on
// Linux; under the test scope, a throw-away folder of this process).
QString logFolder();
// Starts the log of `program`: Qt's own output plus the rotating file "<program>.log" in
// logFolder() (1 MiB a file, four older files kept).
void installLog(const QString &program);

// The hospital logo's picture file: "Settings"/"LogoPath", else logo.png beside the program
// when it exists; empty when there is none.
QString logoPath();

// A window's layout as the logged-in employee left it, kept per employee in section "Layout"
// ("Layout/<employee>/<name>"): the main window's geometry, the out-patient list's column
// widths. Empty when none was kept.
QByteArray windowLayout(const QString &employeeCode, const QString &name);
void setWindowLayout(const QString &employeeCode, const QString &name, const QByteArray &layout);

} // namespace core::settings
