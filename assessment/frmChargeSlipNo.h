#pragma once

// The number window: a saved slip's or assessment's number in large red type, closed by "OK".

#include <QDialog>

class QLabel;

namespace assessment {

class frmChargeSlipNo : public QDialog {
    Q_OBJECT
public:
    explicit frmChargeSlipNo(const QString &chargeSlip, QWidget *parent = nullptr);

    QString ChargeSlip() const;
    QLabel *lblChargeSlip = nullptr;
};

} // namespace assessment
