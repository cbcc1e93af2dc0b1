// The mouse commands of photo slots (import, export), the placeholder
// pictures, and the zoom window.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class Dialogs;
class PhotoSlot;
class QLabel;

namespace photos {

// The two placeholder pictures of the data folder, read once.
class Placeholders {
public:
    explicit Placeholders(const QString& dataFolder) : folder_(dataFolder) {}
    const QByteArray& vehicle() const;  // sys000.jpg
    const QByteArray& person() const;   // sys001.jpg

private:
    QString folder_;
    mutable QByteArray vehicle_;
    mutable QByteArray person_;
};

// Import: asks for a JPG file and shows it in the slot. A file that is not
// a readable JPEG is refused with a message and the slot keeps its picture.
bool importFile(PhotoSlot* slot, Dialogs* dialogs);

// The proposed export name: prefix, the two parts joined by "_", suffix.
QString exportName(const QString& prefix, const QString& first, const QString& second, const QString& suffix = {});

// Export: nothing when a name part is empty; otherwise proposes the name,
// appends ".jpg" to what the dialog returns, writes the picture and reports
// success with the given message, or the failed write.
void exportSlot(const PhotoSlot* slot, Dialogs* dialogs, const QString& prefix, const QString& first,
                const QString& second, const QString& suffix, const QString& success);

} // namespace photos

// The zoom window: shows a picture fitted to the window (whole, at its own
// aspect ratio, centred) or at natural size, with the
// watermark; a left click closes it.
class ZoomWindow : public QDialog {
    Q_OBJECT
public:
    explicit ZoomWindow(QWidget* parent = nullptr);
    // Shows a copy of the picture modally.
    void showPicture(const QImage& picture);
    bool stretched() const { return stretched_; }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool stretched_ = true;
};
