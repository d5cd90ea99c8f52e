// clinora: the out-patient station.
//
//   clinora [--connect CONN] [--user ID] [--grab FILE.png] [--forget-database-password]
//
// CONN is "embedded:<folder>" or "odbc:<connection string>"; without it the station uses the
// per-user setting "Settings"/"Connection", and without that the embedded demo database in the
// user's data folder, creating the demo hospital there on first use. An ODBC connection text may
// leave its password out: CLINORA_ODBC_PASSWORD, the desktop's secret store or a prompt supply it.
// With --user and the environment variable CLINORA_PASSWORD the log-in needs no dialog
// (scripted demos and tests). --grab saves a picture of the main window once start-up has
// finished, then quits.

#include "StationComponents.h"
#include "StationWiring.h"

#include "components/ComponentFactory.h"
#include "components/ComponentSet.h"
#include "core/MessageService.h"
#include "core/SecretStore.h"
#include "core/Settings.h"
#include "core/Version.h"
#include "db/Connection.h"
#include "db/Log.h"
#include "db/ConnectionText.h"
#include "db/FileAccess.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/ResultSet.h"
#include "shell/MessageBoxUi.h"
#include "shell/Startup.h"
#include "shell/frmMain.h"
#include "shell/frmModuleLocation.h"
#include "shell/frmSplash.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The default connection's folder gets the demo hospital when its databases hold no data yet.
// Returns an error text, empty when the folder is ready.
QString prepareDemoFolder(const QString &folder)
{
    if (!db::files::makeFolder(folder))
        return QStringLiteral("Cannot create the demo folder %1.").arg(folder);
    try {
        server::EmbeddedServer embedded(folder);
        const QString count = QStringLiteral("SELECT count(*) FROM tbHospitalInfo");
        if (embedded.scalar(count).toLongLong() == 0) {
            // An empty store (also one whose demo was cut short) gets the demo, made whole or not
            // at all. Another station starting on the folder at the same time may make it first.
            try {
                server::createDemo(embedded);
            } catch (const server::ServerError &) {
                if (embedded.scalar(count).toLongLong() == 0)
                    throw;
            }
        }
    } catch (const std::exception &e) {
        return QStringLiteral("Cannot create the demo database in %1:\n%2").arg(folder, QString::fromUtf8(e.what()));
    }
    return {};
}

// The station's icon: the installed theme's, else the sizes built into the program.
QIcon stationIcon()
{
    QIcon fallback;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/hicolor/%1x%1/apps/org.clinora.Clinora.png").arg(size);
        if (QFile::exists(file))
            fallback.addFile(file, QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("org.clinora.Clinora"), fallback);
}

void warnAboutExposedFiles(const QString &connectionText, bool scripted)
{
    QStringList paths = core::settings::userStoreFiles();
    const QString folder = core::settings::embeddedFolder(connectionText);
    if (!folder.isEmpty())
        paths += db::files::embeddedFiles(folder);
    const QStringList open = db::files::exposed(paths);
    if (open.isEmpty())
        return;
    const QString text = QStringLiteral("Other accounts on this workstation may read the station's files:\n%1\n\n"
                                        "Make them readable by their owner only (chmod 700 for the folder, 600 for the "
                                        "files), or by the group named in CLINORA_SHARED_GROUP.")
                             .arg(open.join(QLatin1Char('\n')));
    std::fprintf(stderr, "clinora: %s\n", qPrintable(text));
    if (!scripted)
        core::MsgBox(text, core::MsgIcon::Warning, QStringLiteral("Clinora"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clinora"));
    QApplication::setApplicationVersion(core::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.clinora.Clinora"));
    QApplication::setWindowIcon(stationIcon());
    core::settings::initialise();
    core::MessageService::install(std::make_unique<shell::DialogMessageService>());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Clinora out-patient station"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption connectOption(
        QStringLiteral("connect"),
        QStringLiteral("The database: embedded:<folder> or odbc:<connection string>. Default: the setting "
                       "Settings/Connection, else the embedded demo in the user's data folder "
                       "(~/.local/share/Clinora/demo)."),
        QStringLiteral("CONN"));
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("The employee id to log in with; with CLINORA_PASSWORD set, without the log-in dialog."),
        QStringLiteral("ID"));
    const QCommandLineOption grabOption(
        QStringLiteral("grab"),
        QStringLiteral("Once started, save a picture of the main window to FILE.png and quit."),
        QStringLiteral("FILE.png"));
    parser.addOption(connectOption);
    parser.addOption(userOption);
    parser.addOption(grabOption);
    const QCommandLineOption forgetOption(
        QStringLiteral("forget-database-password"),
        QStringLiteral("Remove the ODBC connection's password from the desktop's secret store (it is asked for again)."));
    parser.addOption(forgetOption);
    parser.process(app);
    core::settings::installLog(QStringLiteral("clinora"));

    // The command line's connection, else the workstation's configured one, else the demo.
    QString connectionText = parser.value(connectOption).trimmed();
    if (connectionText.isEmpty())
        connectionText = core::settings::configuredConnectionText();
    const bool defaultConnection = connectionText.isEmpty();
    if (defaultConnection)
        connectionText = core::settings::defaultConnectionText();
    qCInfo(lcUi).noquote() << "Clinora" << core::version() << "starting on" << db::maskPassword(connectionText);
    if (defaultConnection) {
        const QString failure = prepareDemoFolder(core::settings::embeddedFolder(connectionText));
        if (!failure.isEmpty()) {
            qCCritical(lcUi).noquote() << failure;
            core::MsgBox(failure, core::MsgIcon::Critical, QStringLiteral("Clinora"));
            return 1;
        }
    }

    const bool scripted = parser.isSet(userOption) && qEnvironmentVariableIsSet("CLINORA_PASSWORD");
    if (parser.isSet(connectOption) && db::hasConnectionPassword(connectionText))
        std::fprintf(stderr, "clinora: the connection's password on the command line can be read by every account on "
                             "this machine; leave it out (the station asks for it once and keeps it in the desktop's "
                             "secret store, or reads CLINORA_ODBC_PASSWORD)\n");
    warnAboutExposedFiles(connectionText, scripted);

    if (parser.isSet(forgetOption))
        core::secrets::remove(core::settings::odbcSecretKey(connectionText));
    // An ODBC connection that names a user and no password: the environment, the desktop's
    // secret store, else the user is asked (once: the answer is kept in the secret store).
    const std::optional<QString> completed = core::settings::completeConnectionText(connectionText, [] {
        core::InputRequest request;
        request.prompt = QStringLiteral("The database password:");
        request.title = QStringLiteral("Clinora - Database");
        request.masked = true;
        return core::MessageService::instance().input(request);
    });
    if (!completed)
        return 0;

    components::LogonOptions logon;
    logon.connectionText = *completed;
    logon.userId = parser.value(userOption);
    logon.hasPassword = !logon.userId.isEmpty() && qEnvironmentVariableIsSet("CLINORA_PASSWORD");
    if (logon.hasPassword)
        logon.password = qEnvironmentVariable("CLINORA_PASSWORD");
    const core::CipherSettings cipher = core::settings::cipherSettings(connectionText);
    logon.cipherKey = cipher.key;
    logon.cipherSeed = cipher.seed;
    logon.logoPath = core::settings::logoPath();
    auto &factory = components::ComponentFactory::instance();
    factory.setLogonOptions(logon);
    app::registerStationComponents(factory);

    // The main window deletes itself when it closes.
    QPointer<shell::frmMain> mainWindow;
    shell::Startup startup(components::installed(), core::session(), core::hospitalSettings(), factory);
    startup.setProgramFolder(QCoreApplication::applicationDirPath());
    shell::frmSplash splash;
    startup.setSplash(&splash);
    startup.showMainWindow = [&mainWindow] { mainWindow = shell::showMainWindow(app::stationHooks()); };
    startup.showModuleLocation = [&mainWindow] {
        auto *location = new shell::frmModuleLocation(mainWindow.data());
        location->setAttribute(Qt::WA_DeleteOnClose);
        location->onSaved = [&mainWindow] {
            if (mainWindow)
                mainWindow->MDIForm_Load();
        };
        location->show();
    };

    switch (startup.Main()) {
    case shell::Startup::Outcome::NotLoggedIn:
        // A refused scripted log-in is a failure for the script; a cancelled dialog is not.
        return logon.hasPassword ? 1 : 0;
    case shell::Startup::Outcome::Failed:
        qCCritical(lcUi) << "Start-up failed, exit code" << startup.exitCode();
        return startup.exitCode();
    case shell::Startup::Outcome::Running:
        break;
    }
    if (!mainWindow)
        return 0;

    int grabResult = 0;
    if (parser.isSet(grabOption)) {
        const QString file = parser.value(grabOption);
        QTimer::singleShot(300, &app, [&] {
            if (!mainWindow || !mainWindow->grab().save(file, "PNG")) {
                std::fprintf(stderr, "clinora: cannot write %s\n", qPrintable(QDir::toNativeSeparators(file)));
                grabResult = 1;
            }
            QApplication::quit();
        });
    }
    const int result = app.exec();
    delete mainWindow.data();
    components::resetStation();
    return grabResult ? grabResult : result;
}
