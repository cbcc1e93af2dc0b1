/*
 * Builds the renter group (name, sex, identity-card and licence numbers, address, phones and a
 * photo slot) on an eight-row grid. The identity-card number is copied into the licence number as
 * it changes. The group's event filter catches clicks on two captions: one emits
 * recallCaptionClicked, the other copies the number again. The recall list is a hidden picker
 * placed by hand over the identity-card field. RenterThumbnails adds four small slots: a left
 * click copies a slot's picture into the renter's photo, and a right click exports it.
 */
#include "rentergroup.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "rentalwidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringEncoder>

namespace
{

const QString kRenterHint = QStringLiteral("左击:导入已存在的当前租车人照片(JPG格式)/右击:放大显示此处图片");
const QString kThumbHint = QStringLiteral("左击:将此处图片转移到租车人图片处");

// Cuts a text to at most maxBytes bytes of GBK.
QString limitGbk(const QString& text, int maxBytes)
{
    // The loop re-encodes the whole text after each removed character. A Chinese character takes
    // two bytes of GBK, so with maxBytes 10 a six-character Chinese name (12 bytes) loses its last
    // character and keeps 10 bytes.
    QStringEncoder gbk("GBK");
    QString out = text;
    // When the last code unit is a low surrogate, two are chopped so a surrogate pair goes
    // together and no half character is left.
    while (!out.isEmpty() && QByteArray(gbk.encode(out)).size() > maxBytes)
        out.chop(out.size() > 1 && out.back().isLowSurrogate() ? 2 : 1); // whole characters only
    return out;
}

} // namespace

RenterGroup::RenterGroup(Dialogs* dialogs, ZoomWindow* zoom, QWidget* parent)
    : QGroupBox(QStringLiteral("租车人信息"), parent)
{
    setObjectName(QStringLiteral("GroupBox_renter"));
    QGridLayout* g = rentalui::grid(this);
    name = rentalui::field("Edit30", this);
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString cut = limitGbk(text, 10);
        // setText fires textChanged again with the cut text, which already fits, so the second
        // pass changes nothing and the cutting does not loop.
        if (cut != text)
            name->setText(cut);
    });
    sex = rentalui::picker("ComboBox12", this);
    sex->addItems({ QStringLiteral("男"), QStringLiteral("女") });
    sex->setCurrentIndex(-1);
    idLabel = rentalui::caption(QStringLiteral("身份证号"), this, "Label47");
    idLabel->setToolTip(QStringLiteral("点击此项可选择老顾客信息，省去重录的麻烦"));
    idLabel->setCursor(Qt::PointingHandCursor);
    idLabel->installEventFilter(this);
    auto* idRow = new QWidget(this);
    auto* idLay = new QHBoxLayout(idRow);
    idLay->setContentsMargins(0, 0, 0, 0);
    idCard = rentalui::field("Edit32", idRow);
    idLay->addWidget(idCard);
    // The recall list lies over the identity-card field.
    recall = rentalui::picker("ComboBox34", idRow);
    // The recall picker belongs to no layout; toggleRecall sets its geometry by hand.
    recall->hide();
    licenceNoLabel = rentalui::caption(QStringLiteral("驾驶证号"), this, "Label48");
    licenceNoLabel->setToolTip(QStringLiteral("点击可以迅速复制身份证号到驾驶证号"));
    licenceNoLabel->setCursor(Qt::PointingHandCursor);
    licenceNoLabel->installEventFilter(this);
    licenceNo = rentalui::field("Edit33", this);
    // Every change of the identity-card number, typed or set, overwrites the licence number with
    // it.
    connect(idCard, &QLineEdit::textChanged, licenceNo, &QLineEdit::setText);
    address = rentalui::field("Edit34", this);
    areaCode = rentalui::field("Edit7", this);
    areaCode->setMaximumWidth(60);
    phone = rentalui::field("Edit35", this);
    mobile = rentalui::field("Edit14", this);

    g->addWidget(rentalui::caption(QStringLiteral("姓    名"), this), 0, 0);
    g->addWidget(name, 0, 1, 1, 2);
    g->addWidget(rentalui::caption(QStringLiteral("性    别"), this), 1, 0);
    g->addWidget(sex, 1, 1, 1, 2);
    g->addWidget(idLabel, 2, 0);
    g->addWidget(idRow, 2, 1, 1, 2);
    g->addWidget(licenceNoLabel, 3, 0);
    g->addWidget(licenceNo, 3, 1, 1, 2);
    g->addWidget(rentalui::caption(QStringLiteral("现居地点"), this), 4, 0);
    g->addWidget(address, 4, 1, 1, 2);
    g->addWidget(rentalui::caption(QStringLiteral("固定电话"), this), 5, 0);
    g->addWidget(areaCode, 5, 1);
    g->addWidget(phone, 5, 2);
    g->addWidget(rentalui::caption(QStringLiteral("随车电话"), this), 6, 0);
    g->addWidget(mobile, 6, 1, 1, 2);
    photo = new PhotoSlot(QStringLiteral("Image5"), kRenterHint, this);
    photo->setFixedSize(120, 150);
    g->addWidget(photo, 7, 0, 1, 3, Qt::AlignHCenter);
    g->setColumnStretch(2, 1);
    g->setRowStretch(8, 1);
    connect(photo, &PhotoSlot::leftClicked, this, [this, dialogs] {
        if (photos::importFile(photo, dialogs))
            emit photoTaken();
    });
    connect(photo, &PhotoSlot::rightPressed, this, [this, zoom] { zoom->showPicture(photo->fullImage()); });
}

void RenterGroup::clear()
{
    for (QLineEdit* e : { name, idCard, licenceNo, address, areaCode, phone, mobile })
        e->clear();
    // Only the recall list's choice is dropped; its entries stay.
    recall->setCurrentIndex(-1);
    sex->setCurrentIndex(-1);
}

void RenterGroup::toggleRecall()
{
    if (!recall->isHidden()) {
        recall->hide();
        return;
    }
    // Showing the list empties both numbers. The list can take the field's geometry as it is
    // because both have idRow as parent.
    idCard->clear();
    licenceNo->clear();
    recall->setGeometry(idCard->geometry());
    recall->setCurrentIndex(-1);
    recall->show();
    // raise draws the list above the field it covers.
    recall->raise();
    recall->setFocus();
}

void RenterGroup::showRenter(const store::Query& q)
{
    name->setText(q.text(QStringLiteral("姓名")));
    const QString stored = q.text(QStringLiteral("性别"));
    // The indexes follow the order of the items added in the constructor: 0 for "男", 1 for "女".
    // Any other stored text leaves nothing chosen.
    sex->setCurrentIndex(stored == QStringLiteral("男") ? 0 : stored == QStringLiteral("女") ? 1 : -1);
    idCard->setText(q.text(QStringLiteral("身份证号")));
    // This comes after the identity-card number, whose textChanged has just copied itself here, so
    // the stored licence number is what stays.
    licenceNo->setText(q.text(QStringLiteral("驾驶证号")));
    address->setText(q.text(QStringLiteral("现居地点")));
    areaCode->setText(q.text(QStringLiteral("联系电话_区号")));
    phone->setText(q.text(QStringLiteral("联系电话_电话")));
    mobile->setText(q.text(QStringLiteral("本人手机")));
}

void RenterGroup::setLarge(bool large)
{
    // Both sizes keep the proportion 4:5 (120x150 and 200x250).
    photo->setFixedSize(large ? QSize(200, 250) : QSize(120, 150));
}

bool RenterGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == idLabel)
            emit recallCaptionClicked();
        else if (watched == licenceNoLabel)
            licenceNo->setText(idCard->text());
    }
    // The release is only observed here; what happens to it next is left to the base class's
    // filter.
    return QGroupBox::eventFilter(watched, event);
}

RenterThumbnails::RenterThumbnails(Dialogs* dialogs, RenterGroup* renter, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("renterThumbnails"));
    auto* sl = new QHBoxLayout(this);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(6);
    const char* names[] = { "Image18", "Image19", "Image20", "Image21" };
    // names[i] and i are captured on each pass, so the third thumbnail exports with the suffix
    // "_3".
    for (int i = 0; i < 4; ++i) {
        auto* t = new PhotoSlot(QString::fromLatin1(names[i]), kThumbHint, this);
        t->setFixedSize(54, 68);
        sl->addWidget(t);
        thumbs << t;
        // The picture goes into the renter group's photo, but photoTaken is emitted by the strip
        // itself.
        connect(t, &PhotoSlot::leftClicked, this, [this, renter, t] {
            renter->photo->copyFrom(t);
            emit photoTaken();
        });
        connect(t, &PhotoSlot::rightPressed, this, [dialogs, renter, t, i] {
            photos::exportSlot(t, dialogs, QStringLiteral("租车客户_"), renter->name->text(), renter->idCard->text(),
                QStringLiteral("_%1").arg(i + 1), QStringLiteral("该租车客户照片成功导出！    "));
        });
    }
    sl->addStretch(1);
}

void RenterThumbnails::setLarge(bool large)
{
    for (PhotoSlot* t : thumbs)
        t->setFixedSize(large ? QSize(96, 120) : QSize(54, 68));
}
