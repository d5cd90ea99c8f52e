/*
 * Manages a patient's photo under the trimmed IdNumber. TakePhoto reads the current photo, shows
 * frmPhotoCapture with the injected picture source or a file dialog, and passes an accepted new
 * picture to storePhoto. storePhoto scales the picture down to at most MaxSide. Without
 * SaveToDatabase it keeps the picture in memory with its patient number, and GetPhoto returns it
 * for that number. With SaveToDatabase it encodes PNG and saves it through a stored procedure in
 * one transaction with an audit row. Database access goes through activeConnection.
 */
#include "components/PhotoComponent.h"

#include "components/ComponentFactory.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "core/Audit.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Transaction.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace components {

namespace {

// Returns a null image without any message when the user cancels the file dialog. Auto-transform
// applies the file's orientation metadata, so a rotated camera shot displays upright.
QImage pictureFromFile(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Patient Photo"), QString(),
                                                      QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        core::MsgBox(QStringLiteral("The file %1 is not a picture this station can read.").arg(path), core::MsgIcon::Warning,
                      QStringLiteral("Warning"), core::MsgButtons::OK, parent);
    return image;
}

} // namespace

// Uses the first connection available: the one set here, then the log-on component's, then the
// factory's log-on component. Returns nullptr when there is none.
db::Connection *PhotoComponent::activeConnection() const
{
    if (connection_)
        return connection_;
    if (logon_ && logon_->sqlconnection())
        return logon_->sqlconnection();
    if (auto logon = ComponentFactory::instance().logon())
        return logon->sqlconnection();
    return nullptr;
}

QImage PhotoComponent::GetPhoto()
{
    const QString hospNum = idNumber_.trimmed();
    if (hospNum.isEmpty())
        return QImage();
    // With SaveToDatabase off, the in-memory picture is returned only for the patient it was taken
    // for. Any other patient is read from the database.
    if (!saveToDatabase_ && unsavedFor_ == hospNum && !unsaved_.isNull())
        return unsaved_;
    db::Connection *c = activeConnection();
    if (!c)
        throw ComponentError(errors::CannotCreate, QStringLiteral("PhotoCapture.clsPhotoCapture: there is no open database connection."));
    db::Recordset rs;
    try {
        rs = c->callProcedure(QStringLiteral("Patient_Data..sp_OPD_GetPatientPhoto"), {hospNum});
    } catch (const db::DbError &e) {
        // A database error is rethrown as ComponentError carrying the same number and description.
        throw ComponentError(e.number(), e.description());
    }
    if (rs.eof())
        return QImage();
    // Undecodable bytes give a null image, the same as having no photo.
    return QImage::fromData(rs.field(QStringLiteral("Photo")).value().toByteArray());
}

void PhotoComponent::storePhoto(const QImage &picture)
{
    const QString hospNum = idNumber_.trimmed();
    if (hospNum.isEmpty())
        throw ComponentError(errors::MemberNotAvailable, QStringLiteral("PhotoCapture.clsPhotoCapture: no patient (IdNumber) is set."));
    if (picture.isNull())
        throw ComponentError(errors::MemberNotAvailable, QStringLiteral("PhotoCapture.clsPhotoCapture: the picture is empty."));
    QImage scaled = picture;
    // Keeps the aspect ratio and never enlarges: 1280×960 becomes 640×480 and 600×800 becomes
    // 480×640, while 500×400 is left as it is.
    if (scaled.width() > MaxSide || scaled.height() > MaxSide)
        scaled = scaled.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!saveToDatabase_) {
        // Replaces any earlier unsaved picture. Only the latest one, for one patient, is ever
        // held.
        unsaved_ = scaled;
        unsavedFor_ = hospNum;
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes to PNG in memory. Those bytes are what is stored and fingerprinted.
    if (!scaled.save(&buffer, "PNG"))
        throw ComponentError(errors::MemberNotAvailable, QStringLiteral("PhotoCapture.clsPhotoCapture: the picture cannot be encoded."));
    db::Connection *c = activeConnection();
    if (!c)
        throw ComponentError(errors::CannotCreate, QStringLiteral("PhotoCapture.clsPhotoCapture: there is no open database connection."));
    // Who takes it: the log-on component's employee, else the session's.
    const QString user = logon_ ? logon_->EmployeeCode() : core::session().EmployeeCode;
    // The trail keeps the pictures' size and fingerprint, not the pictures.
    auto describe = [](const QByteArray &picture) -> QVariantMap {
        // An empty photo, such as when the patient had none before, gives an empty description in
        // the audit trail.
        if (picture.isEmpty())
            return {};
        return {{QStringLiteral("PhotoBytes"), QString::number(picture.size())},
                {QStringLiteral("PhotoSHA256"),
                 QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex())}};
    };
    try {
        // The old photo is read inside the same transaction, so the audit's before-value is the
        // photo the save replaces. Commit is reached only when the read, the save and the audit
        // all succeed.
        db::Transaction transaction(*c);
        const db::Recordset old = c->callProcedure(QStringLiteral("Patient_Data..sp_OPD_GetPatientPhoto"), {hospNum});
        const QByteArray previous = old.eof() ? QByteArray() : old.field(QStringLiteral("Photo")).value().toByteArray();
        c->callProcedure(QStringLiteral("Patient_Data..sp_OPD_SavePatientPhoto"), {hospNum, bytes, user});
        core::auditAs(*c, user, QStringLiteral("Photo saved"), QStringLiteral("Patient_Data..tbPatientPhoto"), hospNum,
                      describe(previous), describe(bytes), {hospNum, {}});
        transaction.commit();
    } catch (const db::DbError &e) {
        throw ComponentError(e.number(), e.description());
    }
}

void PhotoComponent::TakePhoto()
{
    const QString hospNum = idNumber_.trimmed();
    if (hospNum.isEmpty())
        throw ComponentError(errors::MemberNotAvailable, QStringLiteral("PhotoCapture.clsPhotoCapture: no patient (IdNumber) is set."));
    QImage current;
    try {
        // Failing to read the current photo is not fatal: the dialog simply opens without a
        // picture.
        current = GetPhoto();
    } catch (const ComponentError &) {
        current = QImage();
    }
    frmPhotoCapture dialog(hospNum, current, source_ ? source_ : PictureSource(pictureFromFile), nullptr);
    // Cancel, or an accepted dialog with no picture, leaves the stored photo and the in-memory one
    // untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.picture().isNull())
        return;
    storePhoto(dialog.picture());
}

// picture_ starts as the current photo while changed_ stays false, so Save refuses until the
// source has supplied a new picture.
frmPhotoCapture::frmPhotoCapture(const QString &hospNum, const QImage &current, PhotoComponent::PictureSource source,
                                 QWidget *parent)
    : QDialog(parent), picture_(current)
{
    setObjectName(QStringLiteral("frmPhotoCapture"));
    setWindowTitle(QStringLiteral("Patient Photo - %1").arg(hospNum));
    lblPicture_ = new QLabel;
    lblPicture_->setObjectName(QStringLiteral("lblPicture"));
    lblPicture_->setFixedSize(320, 320);
    lblPicture_->setAlignment(Qt::AlignCenter);
    lblPicture_->setFrameShape(QFrame::Box);

    auto *cmdFile = new QPushButton(QStringLiteral("From &File..."));
    cmdFile->setObjectName(QStringLiteral("cmdFromFile"));
    auto *cmdSave = new QPushButton(QStringLiteral("&Save"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto *cmdCancel = new QPushButton(QStringLiteral("&Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdFile, &QPushButton::clicked, this, [this, source] {
        // A null result, such as a cancelled file dialog, leaves the shown picture and changed_ as
        // they were.
        const QImage taken = source(this);
        if (!taken.isNull()) {
            picture_ = taken;
            changed_ = true;
            showPicture();
        }
    });
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        if (!changed_) {
            core::MsgBox(QStringLiteral("Take a picture first."), core::MsgIcon::Information, QStringLiteral("Information"),
                          core::MsgButtons::OK, this);
            return;
        }
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdFile);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPicture_, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    showPicture();
}

void frmPhotoCapture::showPicture()
{
    // Only the displayed copy is scaled to the 320×320 label. picture_ keeps its full size for
    // storePhoto.
    if (picture_.isNull())
        lblPicture_->setText(QStringLiteral("No photo"));
    else
        lblPicture_->setPixmap(QPixmap::fromImage(picture_).scaled(lblPicture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace components
