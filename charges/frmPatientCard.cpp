/*
 * Asks for the patient's loyalty card. Pressing Enter in the card box, or leaving it, looks the
 * card up. A found card fills the holder and points labels, stores the card number and odd points,
 * and closes the dialog as accepted. "&Accept" with the box unchecked closes with Accepted()
 * false; with it checked, a number is required and the same lookup runs. "&Reject" asks for
 * confirmation before closing without a card.
 */
#include "charges/frmPatientCard.h"

#include "charges/PatientCard.h"
#include "core/MessageService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace charges {

frmPatientCard::frmPatientCard(db::Connection &connection, QWidget *parent) : QDialog(parent), connection_(connection)
{
    setObjectName(QStringLiteral("frmPatientCard"));
    setWindowTitle(QStringLiteral("Patient Card"));
    setModal(true);
    auto *grid = new QGridLayout(this);
    chkWithCard = new QCheckBox(QStringLiteral("With Patient Card"), this);
    chkWithCard->setObjectName(QStringLiteral("chkWithCard"));
    // The box starts checked, so Accept demands a card number unless the clerk unticks it.
    chkWithCard->setChecked(true);
    txtCardNo = new QLineEdit(this);
    txtCardNo->setObjectName(QStringLiteral("txtCardNo"));
    lblHolder = new QLabel(this);
    lblHolder->setObjectName(QStringLiteral("lblHolder"));
    lblPoints = new QLabel(this);
    lblPoints->setObjectName(QStringLiteral("lblPoints"));
    auto *accept = new QPushButton(QStringLiteral("&Accept"), this);
    accept->setObjectName(QStringLiteral("cmdAccept"));
    auto *rejectButton = new QPushButton(QStringLiteral("&Reject"), this);
    rejectButton->setObjectName(QStringLiteral("cmdReject"));
    grid->addWidget(chkWithCard, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Card No.:"), this), 1, 0);
    grid->addWidget(txtCardNo, 1, 1);
    grid->addWidget(lblHolder, 2, 0, 1, 2);
    grid->addWidget(lblPoints, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(accept);
    buttons->addWidget(rejectButton);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(txtCardNo, &QLineEdit::returnPressed, this, [this] { lookUp(); });
    // Enter emits both returnPressed and editingFinished; once a found card has closed the dialog,
    // the isVisible test stops the second lookup.
    connect(txtCardNo, &QLineEdit::editingFinished, this, [this] {
        if (!txtCardNo->text().trimmed().isEmpty() && isVisible())
            lookUp();
    });
    connect(accept, &QPushButton::clicked, this, &frmPatientCard::accept);
    connect(rejectButton, &QPushButton::clicked, this, &frmPatientCard::reject);
}

bool frmPatientCard::lookUp()
{
    const QString card = txtCardNo->text().trimmed();
    // An empty box returns false without a message and leaves every field as it was.
    if (card.isEmpty())
        return false;
    CardHolder holder;
    try {
        holder = lookUpCard(connection_, card);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to look the card up."), e, this);
        return false;
    }
    // When no card matches, the labels are cleared and focus returns to the box for a retype;
    // accepted_ keeps its previous value.
    if (!holder.found) {
        lblHolder->clear();
        lblPoints->clear();
        core::MsgBox(QStringLiteral("Card number '%1' is not found on file.").arg(card), core::MsgIcon::Warning,
                     windowTitle(), core::MsgButtons::OK, this);
        txtCardNo->setFocus();
        return false;
    }
    lblHolder->setText(holder.name);
    lblPoints->setText(holder.points.toString(2));
    accepted_ = true;
    cardNo_ = holder.cardNumber;
    oddPoints_ = holder.oddPoints;
    // This calls QDialog::accept directly, skipping the override so the checked-box test and
    // lookup are not run again.
    QDialog::accept();
    return true;
}

void frmPatientCard::accept()
{
    // An unchecked box closes the dialog with an Accepted result but Accepted() false, meaning no
    // card was given.
    if (!chkWithCard->isChecked()) {
        accepted_ = false;
        QDialog::accept();
        return;
    }
    if (txtCardNo->text().trimmed().isEmpty()) {
        core::MsgBox(QStringLiteral("Please enter the card number."), core::MsgIcon::Warning, windowTitle(),
                     core::MsgButtons::OK, this);
        txtCardNo->setFocus();
        return;
    }
    lookUp();
}

void frmPatientCard::reject()
{
    // Esc also reaches this override, so every way out without a card asks first; any answer but
    // Yes keeps the dialog open.
    if (core::MsgBox(QStringLiteral("This Patient will not Earned Points.Do You want to proceed?"), core::MsgIcon::Critical,
                     QStringLiteral("Notification"), core::MsgButtons::YesNo, this)
        != core::MsgAnswer::Yes)
        return;
    accepted_ = false;
    QDialog::reject();
}

} // namespace charges
