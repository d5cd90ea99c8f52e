#include "app/Version.h"
#include "db/Connection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clinora"));
    QApplication::setApplicationVersion(app::version());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Clinora out-patient station"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("embedded:<folder> or odbc:<connection string>"),
                               QStringLiteral("CONN"));
    parser.addOption(connect);
    parser.process(app);

    const QString text = parser.isSet(connect)
        ? parser.value(connect)
        : QStringLiteral("embedded:") + QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("demo"));
    try {
        auto connection = db::Connection::open(text);
        QLabel window(QStringLiteral("Connected to %1").arg(connection->displayText()));
        window.setWindowTitle(QStringLiteral("Clinora %1").arg(app::version()));
        window.resize(480, 120);
        window.show();
        return app.exec();
    } catch (const db::DbError &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Clinora"), e.text());
        return 1;
    }
}
