/*
 * Edits the workstation's OPD location in a small dialog. The constructor fills the field from the
 * stored setting, and typing is upper-cased as it goes. Save writes the setting, copies the stored
 * value into the session, runs onSaved and only then closes with accept. Exit rejects without
 * writing anything.
 */
#include "shell/frmModuleLocation.h"

#include "core/Settings.h"
#include "core/Session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

frmModuleLocation::frmModuleLocation(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModuleLocation"));
    setWindowTitle(QStringLiteral("OPD Location"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Location :"), this));
    txtLocation = new QLineEdit(this);
    txtLocation->setObjectName(QStringLiteral("txtLocation"));
    layout->addWidget(txtLocation);
    auto *buttons = new QHBoxLayout;
    cmdSave = new QPushButton(QStringLiteral("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    layout->addLayout(buttons);

    // Letters are upper-cased as they are typed, keeping the cursor where it was.
    connect(txtLocation, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the position is taken first and then
            // restored: typing "a" at position 1 of "WRD" gives "WARD" with the cursor still at 2.
            const int cursor = txtLocation->cursorPosition();
            txtLocation->setText(upper);
            txtLocation->setCursorPosition(cursor);
        }
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmModuleLocation::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    // textEdited fires only for user edits, so a value loaded here is shown as it was stored, not
    // upper-cased.
    txtLocation->setText(core::settings::opdLocation());
}

void frmModuleLocation::cmdSave_Click()
{
    core::settings::setOpdLocation(txtLocation->text());
    // The session takes the value read back from the setting, not the field's text.
    core::session().OPDLocation = core::settings::opdLocation();
    if (onSaved)
        onSaved();
    accept();
}

} // namespace shell
