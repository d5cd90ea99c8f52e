#pragma once

#include <QMainWindow>

class QLabel;

namespace shell {

// A minimal main window until the station's frmMain arrives: the hospital's name, who is
// logged in, the connection and the workstation's location.
class MainWindowPlaceholder : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowPlaceholder(QWidget *parent = nullptr);
    // Reads the context again (after the module location is saved).
    void reload();

private:
    QLabel *lblCompany = nullptr;
    QLabel *lblWelcome = nullptr;
    QLabel *lblConnection = nullptr;
    QLabel *lblLocation = nullptr;
};

} // namespace shell
