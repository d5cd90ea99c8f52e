/*
 * Reads and writes the station's per-user settings through QSettings. A normal run uses the
 * platform's native store. When CLINORA_SETTINGS_SCOPE is "test", an INI file in a temporary
 * folder kept for the process is used instead. Connection text is stored without its password,
 * which goes to the secret store, and completeConnectionText puts it back from the environment,
 * the keyring or the user. Each write that syncs is followed by restrictUserStore, which narrows
 * the file's permissions. The file also derives the log and demo folders, the password-cipher
 * settings, the logo path and per-employee window layout keys.
 */
#include "core/Settings.h"

#include "db/Log.h"
#include "core/SecretStore.h"
#include "db/ConnectionText.h"
#include "db/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace core::settings {

namespace {

const QString Application = QStringLiteral("Clinora");

// Created once on first use and shared by every test-scope store and the test log folder.
QTemporaryDir *testFolder()
{
    // Lives until the process ends; removed with it.
    static QTemporaryDir *folder = [] {
        auto *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/clinora-settings-XXXXXX"));
        // Runs when the QCoreApplication is destroyed. Deleting the QTemporaryDir removes the
        // folder and its files.
        qAddPostRoutine([] { delete testFolder(); });
        return dir;
    }();
    return folder;
}

} // namespace

bool isTestScope()
{
    // Compared case-insensitively, so "TEST" counts too.
    return qEnvironmentVariable("CLINORA_SETTINGS_SCOPE").compare(QLatin1String("test"), Qt::CaseInsensitive) == 0;
}

void initialise()
{
    // Test mode points QStandardPaths at separate test locations for the rest of the run.
    if (isTestScope())
        QStandardPaths::setTestModeEnabled(true);
}

std::unique_ptr<QSettings> userStore()
{
    // Each call opens a new QSettings on the same file. Writers sync or destroy theirs before
    // another one reads.
    if (isTestScope())
        return std::make_unique<QSettings>(testFolder()->filePath(QStringLiteral("Clinora.ini")), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Application, Application);
}

QString opdLocation()
{
    return userStore()->value(QStringLiteral("Settings/OPDLocation")).toString().trimmed();
}

void setOpdLocation(const QString &location)
{
    {
        // The inner block closes the store before restrictUserStore, so the file exists with the
        // new value when its permissions are set.
        auto store = userStore();
        store->setValue(QStringLiteral("Settings/OPDLocation"), location.trimmed().toUpper());
        store->sync();
    }
    restrictUserStore();
}

QString configuredConnectionText()
{
    const QString stored = userStore()->value(QStringLiteral("Settings/Connection")).toString().trimmed();
    // Text without a password is returned exactly as stored.
    if (!db::hasConnectionPassword(stored))
        return stored;
    // Written with its password by an earlier version: the password moves to the secret store,
    // when one takes it; the text is returned whole either way.
    if (secrets::write(odbcSecretKey(stored), db::connectionPassword(stored))) {
        {
            // Reached only when the keyring accepted the password. If it refused, the file keeps
            // the text with its password.
            auto store = userStore();
            store->setValue(QStringLiteral("Settings/Connection"), db::withoutConnectionPassword(stored));
            store->sync();
        }
        restrictUserStore();
    }
    // The caller gets the full text including the password either way; only the stored copy loses
    // it.
    return stored;
}

bool setConfiguredConnectionText(const QString &connectionText, QString *error)
{
    const QString text = connectionText.trimmed();
    if (db::hasConnectionPassword(text)) {
        QString why;
        // When the keyring refuses, nothing is written and the old stored text stays as it was.
        if (!secrets::write(odbcSecretKey(text), db::connectionPassword(text), &why)) {
            if (error)
                *error = QStringLiteral("The connection's password cannot be kept in the desktop's secret store (%1); "
                                        "it is not written to the settings file. Leave it out of the connection text and "
                                        "set CLINORA_ODBC_PASSWORD, or let the station ask for it.").arg(why);
            return false;
        }
    }
    {
        auto store = userStore();
        // The stored text never carries a password, whether or not there was one.
        store->setValue(QStringLiteral("Settings/Connection"), db::withoutConnectionPassword(text));
        store->sync();
    }
    restrictUserStore();
    return true;
}

bool needsOdbcPassword(const QString &connectionText)
{
    const QString text = connectionText.trimmed();
    // Only "odbc:" texts lacking a password qualify. mid(5) then drops that five-character prefix.
    if (!text.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive) || db::hasConnectionPassword(text))
        return false;
    // For example, "odbc:DSN=x;UID=clerk" needs a password. "UID=" with an empty value does not,
    // and a part such as "=x" (eq 0) is skipped.
    for (const QString &part : text.mid(5).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed();
        if ((key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0
             || key.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
            && !part.mid(eq + 1).trimmed().isEmpty())
            return true;
    }
    return false;
}

QString odbcSecretKey(const QString &connectionText)
{
    // The key is built from the text without its password, so the same connection always maps to
    // the same entry, e.g. "ODBC password for odbc:DSN=x;UID=clerk".
    return QStringLiteral("ODBC password for ") + db::withoutConnectionPassword(connectionText.trimmed());
}

std::optional<QString> completeConnectionText(const QString &connectionText,
                                              const std::function<std::optional<QString>()> &ask)
{
    const QString text = connectionText.trimmed();
    if (!needsOdbcPassword(text))
        return text;
    // The password is looked for in order: the environment, then the keyring, then the user. The
    // first non-empty one wins.
    const QString fromEnvironment = qEnvironmentVariable("CLINORA_ODBC_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return db::withConnectionPassword(text, fromEnvironment);
    const QString key = odbcSecretKey(text);
    if (const std::optional<QString> kept = secrets::read(key); kept && !kept->isEmpty())
        return db::withConnectionPassword(text, *kept);
    const std::optional<QString> typed = ask ? ask() : std::nullopt;
    // Without an ask callback, or when the user cancels, the connection cannot be completed.
    if (!typed)
        return std::nullopt;
    // The typed password is kept for next time. A keyring that refuses is ignored here.
    secrets::write(key, *typed);
    return db::withConnectionPassword(text, *typed);
}

void restrictUserStore()
{
    const QString file = userStore()->fileName();
    if (!QFileInfo::exists(file))
        return;
    const QString folder = QFileInfo(file).absolutePath();
    // Only the station's own folder: a shared one (the whole ~/.config) is left as it is.
    if (QFileInfo(folder).fileName() == Application || isTestScope())
        db::files::restrictFolder(folder);
    db::files::restrictFile(file);
}

QStringList userStoreFiles()
{
    const QString file = userStore()->fileName();
    QStringList out{file};
    const QString folder = QFileInfo(file).absolutePath();
    // The folder is listed before its file when it is the station's own.
    if (QFileInfo(folder).fileName() == Application)
        out.prepend(folder);
    return out;
}

QString defaultDemoFolder()
{
    // Repeated here so a call made before initialise() still resolves test paths.
    if (isTestScope())
        QStandardPaths::setTestModeEnabled(true);
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Falls back to a folder under the home directory when Qt gives no location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share/Clinora");
    return QDir(base).filePath(QStringLiteral("demo"));
}

QString defaultConnectionText()
{
    // For example, "embedded:" followed by the demo folder's path, which embeddedFolder below
    // turns back into that path.
    return QStringLiteral("embedded:") + defaultDemoFolder();
}

QString logFolder()
{
    if (isTestScope())
        return testFolder()->filePath(QStringLiteral("log"));
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(Application + QStringLiteral("/log"));
}

void installLog(const QString &program)
{
    db::log::FileOptions options;
    options.folder = logFolder();
    options.name = program;
    db::log::install(options);
}

QString embeddedFolder(const QString &connectionText)
{
    static const QLatin1String prefix("embedded:");
    // The prefix is matched case-insensitively and the rest is trimmed: "EMBEDDED: /data" gives
    // "/data". Non-embedded text gives an empty string.
    if (!connectionText.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    return connectionText.mid(prefix.size()).trimmed();
}

int parseSeed(const QString &text)
{
    QString t = text.trimmed();
    int base = 10;
    // "&HFF" gives 255, "0x1A" gives 26 and "12" gives 12. Text that does not parse gives -1.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        base = 16;
    }
    bool ok = false;
    const int value = t.toInt(&ok, base);
    return ok ? value : -1;
}

CipherSettings cipherSettings(const QString &connectionText, QString *error)
{
    CipherSettings cipher;
    QString where;
    const QString folder = embeddedFolder(connectionText);
    std::unique_ptr<QSettings> source;
    // An embedded database reads station.ini in its own folder. If that file is absent there is no
    // source and the cipher stays default. Other connections read the user store.
    if (!folder.isEmpty()) {
        const QString file = QDir(folder).filePath(QStringLiteral("station.ini"));
        where = file;
        if (QFileInfo::exists(file))
            source = std::make_unique<QSettings>(file, QSettings::IniFormat);
    } else {
        source = userStore();
        where = source->fileName();
    }
    if (source) {
        cipher.key = source->value(QStringLiteral("Security/CipherKey")).toString().trimmed();
        cipher.seed = parseSeed(source->value(QStringLiteral("Security/CipherSeed")).toString());
    }
    if (!cipher.isValid() && error)
        *error = QStringLiteral("The password cipher is not configured: [Security] CipherKey (13 letters) and CipherSeed (below 255) are missing or malformed in %1.").arg(where);
    return cipher;
}

QString logoPath()
{
    // A configured path is returned without checking that it exists. Otherwise logo.png beside the
    // executable is used if present, else an empty string.
    const QString configured = userStore()->value(QStringLiteral("Settings/LogoPath")).toString().trimmed();
    if (!configured.isEmpty())
        return configured;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logo.png"));
    return QFileInfo::exists(beside) ? beside : QString();
}

namespace {

QString layoutKey(const QString &employeeCode, const QString &name)
{
    // An employee code is a key of its own: no separator of the store's keys reaches it.
    QString user = employeeCode.trimmed().toUpper();
    // For example, " ab/c " becomes "AB_C" and the key "Layout/AB_C/<name>". An empty code becomes
    // "_".
    user.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("Layout/") + (user.isEmpty() ? QStringLiteral("_") : user) + QLatin1Char('/') + name;
}

} // namespace

QByteArray windowLayout(const QString &employeeCode, const QString &name)
{
    return userStore()->value(layoutKey(employeeCode, name)).toByteArray();
}

void setWindowLayout(const QString &employeeCode, const QString &name, const QByteArray &layout)
{
    auto store = userStore();
    // An empty layout removes the entry instead of storing an empty value. The store writes when
    // it is destroyed at the end of this function.
    if (layout.isEmpty())
        store->remove(layoutKey(employeeCode, name));
    else
        store->setValue(layoutKey(employeeCode, name), layout);
}

} // namespace core::settings
