/*
 * Shows the start-up splash. The constructor builds the title and the read-only log box,
 * showSplash centres and paints it, setLog replaces the whole log text on each call, and
 * closeSplash closes it.
 */
#include "shell/frmSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Showing without activation keeps the splash from taking focus from other windows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(pal);
    resize(480, 300);

    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel(QStringLiteral("Clinora"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setPointSize(28);
    font.setBold(true);
    lblTitle->setFont(font);
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    lblTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitle);

    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setStyleSheet(QStringLiteral("background: black; color: white;"));
    layout->addWidget(txtLog, 1);
}

void frmSplash::showSplash()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // repaint paints at once, so the splash appears even while start-up has not returned to the
    // event loop.
    repaint();
}

void frmSplash::setLog(const QString &log)
{
    // The log keeps CR LF between lines; the box shows one line per entry.
    QString shown = log;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtLog->setPlainText(shown);
    if (isVisible())
        txtLog->repaint();
}

void frmSplash::closeSplash()
{
    close();
}

} // namespace shell
