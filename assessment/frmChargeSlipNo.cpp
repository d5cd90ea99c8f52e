/*
 * Builds the number window: one label holding the trimmed number in 60-point red Arial on white,
 * and a default OK button that accepts the dialog. ChargeSlip reads the number back from that
 * label, so it returns the trimmed text and not what the caller passed.
 */
#include "assessment/frmChargeSlipNo.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace assessment {

frmChargeSlipNo::frmChargeSlipNo(const QString &chargeSlip, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChargeSlipNo"));
    setWindowTitle(QStringLiteral("Charge Slip"));
    setWindowFlags(windowFlags() | Qt::Tool);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    // Trimmed here, so surrounding spaces in the caller's number neither shift the centred text
    // nor come back from ChargeSlip.
    lblChargeSlip = new QLabel(chargeSlip.trimmed(), this);
    lblChargeSlip->setObjectName(QStringLiteral("lblChargeSlip"));
    lblChargeSlip->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(60);
    lblChargeSlip->setFont(f);
    lblChargeSlip->setStyleSheet(QStringLiteral("color: red; background: white;"));
    // Selectable by mouse, so the number can be copied out of the window rather than retyped.
    lblChargeSlip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblChargeSlip);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // Default button, so Enter closes the window through accept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

QString frmChargeSlipNo::ChargeSlip() const { return lblChargeSlip->text(); }

} // namespace assessment
