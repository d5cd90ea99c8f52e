/*
 * Builds the modal About dialog: a title, the version taken from the main window's caption, a
 * one-line description, a credits area and an OK button. The credits frame has no layout around it
 * inside its viewport, so a QTimer can move it freely. Each tick of Timer1_Timer lifts the frame,
 * and once it has fully left the top, drops it back below the viewport's bottom edge. The position
 * is kept in twips (15 per pixel) and converted to pixels on every move.
 */
#include "shell/frmAbout.h"

#include "shell/frmMain.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kStepTwips = 25;
}

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Clinora"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(420, 300);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Clinora"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    // The window's caption, " v" and the version, as the main window's caption shows it.
    const QString version = frmMain::caption().section(QStringLiteral(" v"), -1);
    auto *lblVersion = new QLabel(windowTitle() + QStringLiteral(" v") + version, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(lblVersion);

    auto *description = new QLabel(QStringLiteral("Out-patient department station"), this);
    description->setObjectName(QStringLiteral("lblDescription"));
    layout->addWidget(description);

    // The credits frame is a child of this widget without a layout, so move() alone places it, and
    // whatever lies outside the viewport is clipped.
    viewport_ = new QWidget(this);
    viewport_->setObjectName(QStringLiteral("picCredits"));
    viewport_->setMinimumHeight(140);
    layout->addWidget(viewport_, 1);

    fraCredits_ = new QFrame(viewport_);
    fraCredits_->setObjectName(QStringLiteral("fraCredits"));
    auto *credits = new QVBoxLayout(fraCredits_);
    for (const char *line : {"Out-patient list and registration", "Charges and cash assessments",
                             "Clinical requests and results", "Reports and statistics", "",
                             "Thank you for using Clinora."}) {
        auto *label = new QLabel(QString::fromUtf8(line), fraCredits_);
        label->setAlignment(Qt::AlignCenter);
        credits->addWidget(label);
    }
    fraCredits_->adjustSize();

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // Starts 140 pixels down, the viewport's minimum height, so the credits first rise from the
    // bottom edge.
    topTwips_ = 140 * kTwipsPerPixel;
    fraCredits_->move(0, topTwips_ / kTwipsPerPixel);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    // A 1 ms interval makes the timer fire about as often as the event loop allows.
    timer_->setInterval(1);
    connect(timer_, &QTimer::timeout, this, &frmAbout::Timer1_Timer);
    timer_->start();
}

void frmAbout::Timer1_Timer()
{
    // The width follows the viewport on every tick because the viewport's final width is known
    // only after layout; the height comes from the labels' size hint.
    fraCredits_->resize(viewport_->width(), fraCredits_->sizeHint().height());
    // With integer division by 15, 25 twips per tick moves the frame 1 or 2 pixels, or 5 pixels
    // every three ticks.
    topTwips_ -= kStepTwips;
    // Wraps once the frame's bottom edge is above the top; for example, a 120-pixel frame (1800
    // twips) wraps when topTwips_ drops below -1800 and restarts at the viewport's height.
    if (topTwips_ + fraCredits_->height() * kTwipsPerPixel < 0)
        topTwips_ = viewport_->height() * kTwipsPerPixel;
    fraCredits_->move(0, topTwips_ / kTwipsPerPixel);
}

} // namespace shell
