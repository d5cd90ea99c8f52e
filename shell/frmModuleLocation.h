#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace shell {

// The module-location window ("OPD Location"): names the workstation's location, kept in the
// per-user setting "Settings"/"OPDLocation". Letters typed are upper-cased.
class frmModuleLocation : public QDialog {
    Q_OBJECT
public:
    explicit frmModuleLocation(QWidget *parent = nullptr);

    // Run after a save (the main window's load sequence, so that it shows the new location).
    std::function<void()> onSaved;

private slots:
    void cmdSave_Click();

private:
    QLineEdit *txtLocation = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdExit = nullptr;
};

} // namespace shell
