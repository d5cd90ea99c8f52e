#pragma once

// The built-in patient photo component (PhotoCapture.clsPhotoCapture): takes a picture from a
// picture file, keeps it in the database under the patient's hospital number, and returns it.
// This build has no camera support: the picture comes from a file (a camera's saved shot).

#include "components/Components.h"

#include <QDialog>

#include <functional>

class QLabel;

namespace components {

class PhotoComponent : public PhotoCapture {
public:
    // The connection: the one set here, else the log-on component's.
    void setConnection(db::Connection *connection) { connection_ = connection; }
    db::Connection *activeConnection() const;

    // Shows the capture dialog for the patient IdNumber; with SaveToDatabase, stores the picture
    // taken. Throws ComponentError when there is no patient number or the picture cannot be kept.
    void TakePhoto() override;
    // The patient's stored picture; a null image when there is none.
    QImage GetPhoto() override;

    // Keeps `picture` as the patient's photo (stored when SaveToDatabase is on). Throws
    // ComponentError on an empty picture or a failed write.
    void storePhoto(const QImage &picture);

    // Where the dialog takes a picture from; the default asks for a picture file.
    using PictureSource = std::function<QImage(QWidget *parent)>;
    void setPictureSource(PictureSource source) { source_ = std::move(source); }

    // The longest side a stored picture keeps (larger pictures are scaled down).
    static constexpr int MaxSide = 640;

private:
    db::Connection *connection_ = nullptr;
    PictureSource source_;
    QImage unsaved_;   // the last picture taken without SaveToDatabase
    QString unsavedFor_;
};

// The capture dialog: the current picture, "From &File..." and "&Save".
class frmPhotoCapture : public QDialog {
    Q_OBJECT
public:
    frmPhotoCapture(const QString &hospNum, const QImage &current, PhotoComponent::PictureSource source,
                    QWidget *parent = nullptr);
    QImage picture() const { return picture_; }

private:
    void showPicture();
    QLabel *lblPicture_;
    QImage picture_;
    bool changed_ = false;
};

} // namespace components
