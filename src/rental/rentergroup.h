// "租车人信息": who takes the vehicle, the recall list of known renters over
// the identity-card field, the renter's photo; and the strip of four
// thumbnails at the foot of the desk whose pictures can become that photo.
#pragma once

#include <QGroupBox>
#include <QList>

class Dialogs;
class PhotoSlot;
class QComboBox;
class QLabel;
class QLineEdit;
class ZoomWindow;
namespace store
{
class Query;
}

class RenterGroup : public QGroupBox
{
    Q_OBJECT
public:
    RenterGroup(Dialogs* dialogs, ZoomWindow* zoom, QWidget* parent);

    QLineEdit* name; // Edit30
    QComboBox* sex; // ComboBox12
    QLabel* idLabel; // Label47
    QLineEdit* idCard; // Edit32
    QComboBox* recall; // ComboBox34
    QLabel* licenceNoLabel; // Label48
    QLineEdit* licenceNo; // Edit33
    QLineEdit* address; // Edit34
    QLineEdit* areaCode; // Edit7
    QLineEdit* phone; // Edit35
    QLineEdit* mobile; // Edit14
    PhotoSlot* photo; // Image5

    // Empties the fields and the choices of the sex and recall lists.
    void clear();
    // Shows or hides the recall list over the identity-card field.
    void toggleRecall();
    // Fills the group from a renter row (the photo is the caller's).
    void showRenter(const store::Query& row);
    void setLarge(bool large);

signals:
    // The caption "身份证号" was clicked.
    void recallCaptionClicked();
    // A picture was imported into the renter's photo.
    void photoTaken();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class RenterThumbnails : public QWidget
{
    Q_OBJECT
public:
    // renter: the group whose photo a thumbnail's picture becomes.
    RenterThumbnails(Dialogs* dialogs, RenterGroup* renter, QWidget* parent);

    QList<PhotoSlot*> thumbs;// Image18 .. Image21

    void setLarge(bool large);

signals:
    // A thumbnail's picture became the renter's photo.
    void photoTaken();
};
