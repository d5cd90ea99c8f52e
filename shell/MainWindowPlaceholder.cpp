/*
 * Builds a plain main window that shows four facts of the station as label rows under a large
 * heading. It fills them from the station context at construction and again whenever reload is
 * called. The labels are kept as members so that reload can rewrite their text without rebuilding
 * the layout.
 */
#include "shell/MainWindowPlaceholder.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "shell/Settings.h"
#include "shell/StationContext.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace shell {

MainWindowPlaceholder::MainWindowPlaceholder(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tolvan - Clinora v") + QCoreApplication::applicationVersion());
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *heading = new QLabel(QStringLiteral("CLINORA"), central);
    heading->setObjectName(QStringLiteral("lblDefaultDeptDesc"));
    QFont font = heading->font();
    font.setPointSize(22);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    lblCompany = new QLabel(central);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    lblWelcome = new QLabel(central);
    lblWelcome->setObjectName(QStringLiteral("lblWelcome"));
    lblConnection = new QLabel(central);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblLocation = new QLabel(central);
    lblLocation->setObjectName(QStringLiteral("lblLocation(1)"));
    form->addRow(QStringLiteral("Hospital :"), lblCompany);
    form->addRow(QStringLiteral("User :"), lblWelcome);
    form->addRow(QStringLiteral("Database :"), lblConnection);
    form->addRow(QStringLiteral("Location :"), lblLocation);
    layout->addLayout(form);
    layout->addStretch();
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("sbStatusBar"));
    resize(800, 500);
    // Runs last because reload writes into all four labels, which must exist by now; the same call
    // later refreshes them in place.
    reload();
}

void MainWindowPlaceholder::reload()
{
    StationContext &context = station();
    lblCompany->setText(context.Company);
    // A missing log-on component leaves the user row empty rather than calling through a null
    // pointer; likewise a missing connection leaves the database row empty.
    lblWelcome->setText(context.LogonComponent ? context.LogonComponent->EmployeeName() : QString());
    lblConnection->setText(context.hasConnection() ? context.connection().displayText() : QString());
    lblLocation->setText(settings::opdLocation());
}

} // namespace shell
