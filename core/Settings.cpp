#include "core/Settings.h"

#include "db/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace core::settings {

namespace {

const QString Application = QStringLiteral("Clinora");

QTemporaryDir *testFolder()
{
    // Lives until the process ends; removed with it.
    static QTemporaryDir *folder = [] {
        auto *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/clinora-settings-XXXXXX"));
        qAddPostRoutine([] { delete testFolder(); });
        return dir;
    }();
    return folder;
}

} // namespace

bool isTestScope()
{
    return qEnvironmentVariable("CLINORA_SETTINGS_SCOPE").compare(QLatin1String("test"), Qt::CaseInsensitive) == 0;
}

void initialise()
{
    if (isTestScope())
        QStandardPaths::setTestModeEnabled(true);
}

std::unique_ptr<QSettings> userStore()
{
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
    auto store = userStore();
    store->setValue(QStringLiteral("Settings/OPDLocation"), location.trimmed().toUpper());
    store->sync();
}

QString configuredConnectionText()
{
    return userStore()->value(QStringLiteral("Settings/Connection")).toString().trimmed();
}

void setConfiguredConnectionText(const QString &connectionText)
{
    auto store = userStore();
    store->setValue(QStringLiteral("Settings/Connection"), connectionText.trimmed());
    store->sync();
}

QString defaultDemoFolder()
{
    if (isTestScope())
        QStandardPaths::setTestModeEnabled(true);
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share/Clinora");
    return QDir(base).filePath(QStringLiteral("demo"));
}

QString defaultConnectionText()
{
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
    if (!connectionText.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    return connectionText.mid(prefix.size()).trimmed();
}

int parseSeed(const QString &text)
{
    QString t = text.trimmed();
    int base = 10;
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
    if (layout.isEmpty())
        store->remove(layoutKey(employeeCode, name));
    else
        store->setValue(layoutKey(employeeCode, name), layout);
}

} // namespace core::settings
