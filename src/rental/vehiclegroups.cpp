/*
 * Builds the vehicle half of the desk from a shown vehicle row. VehicleInfoGroup fills the papers,
 * mileage, fuel and owner fields and writes the owner's terms into an OwnerTermsCopy. It checks
 * each paper and reminder box against those terms and fields as the box is ticked. VehiclePhotos
 * reads the row's six photo columns into six hidden slots once and copies one at a time into the
 * visible slot, and cycle steps through them. Its two arrows sit in a fixed row that an event
 * filter shows while either arrow is visible.
 */
#include "vehiclegroups.h"
#include "conventions.h"
#include "dialogs.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "rentalwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace
{
const QString kCycleHint = QStringLiteral("左击:循环显示车辆照片/右击:放在显示本张照片");
const QString kPapersHint = QStringLiteral("证件随车请点击打勾，不随车请不要点击");
// One column per buffer slot, in the order Image41 .. Image46 are filled.
const QStringList kPhotoColumns
    = { QStringLiteral("车辆照片"), QStringLiteral("车辆照片2"), QStringLiteral("车辆照片3"),
          QStringLiteral("车辆照片4"), QStringLiteral("车辆照片5"), QStringLiteral("车辆照片6") };
} // namespace

// ---- "车辆信息" ---------------------------------------------------------------------------

VehicleInfoGroup::VehicleInfoGroup(Dialogs* dialogs, const rental::OwnerTermsCopy* owner, QWidget* parent)
    : QGroupBox(QStringLiteral("车辆信息"), parent)
    , dialogs_(dialogs)
    , owner_(owner)
{
    setObjectName(QStringLiteral("GroupBox_vehicleInfo"));
    QGridLayout* g = rentalui::grid(this);
    // Each row names its caption, field, box and box caption and points at the members to create,
    // so one loop builds, stores and lays out all five rows.
    const struct {
        const char *caption, *name, *box, *boxCaption;
        QLineEdit** field;
        QCheckBox** target;
    } defs[] = {
        { "行 驶 证", "Edit28", "CheckBox1", "随车", &licence, &licenceWith },
        { "运 营 证", "Edit29", "CheckBox2", "随车", &permit, &permitWith },
        { "保 单 证", "Edit26", "CheckBox4", "随车", &policy, &policyWith },
        { "码 表 数", "Edit11", "CheckBox5", "提醒", &mileage, &mileageTold },
        { "燃油类型", "Edit27", "CheckBox3", "提醒", &fuel, &fuelTold },
    };
    // The five rows take grid rows 0 to 4, and the owner box goes at row 5 below them.
    int row = 0;
    for (const auto& d : defs) {
        *d.field = rentalui::field(d.name, this);
        // Only the mileage of a shown vehicle takes input.
        (*d.field)->setReadOnly(true);
        *d.target = new QCheckBox(QString::fromUtf8(d.boxCaption), this);
        (*d.target)->setObjectName(QString::fromLatin1(d.box));
        g->addWidget(rentalui::caption(QString::fromUtf8(d.caption), this), row, 0);
        g->addWidget(*d.field, row, 1);
        g->addWidget(*d.target, row, 2);
        ++row;
    }
    for (QCheckBox* b : { licenceWith, permitWith, policyWith })
        b->setToolTip(kPapersHint);
    // The lambdas read owner_ at each toggle, so they see the terms as they stand when the box is
    // ticked.
    connect(licenceWith, &QCheckBox::toggled, this, [this] {
        documentToggled(licenceWith, owner_->licenceWith, licence,
            QStringLiteral("车主没有留下行驶证(或其他原因)，该证不能随车！  "));
    });
    connect(permitWith, &QCheckBox::toggled, this, [this] {
        documentToggled(permitWith, owner_->permitWith, permit,
            QStringLiteral("车主没有留下运营证(或其他原因)，该证不能随车！  "));
    });
    connect(policyWith, &QCheckBox::toggled, this, [this] {
        documentToggled(
            policyWith, owner_->policyWith, policy, QStringLiteral("车主没有留下保单(或其他原因)，该证不能随车！  "));
    });
    // A reminder mark needs something to remind of.
    connect(mileageTold, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked(false) here runs this handler again with on false, and that second run
        // changes nothing.
        if (on && mileage->text().isEmpty())
            mileageTold->setChecked(false);
    });
    connect(fuelTold, &QCheckBox::toggled, this, [this](bool on) {
        if (on && fuel->text().isEmpty())
            fuelTold->setChecked(false);
    });

    auto* ownerBox = rentalui::group(QStringLiteral("车主"), "GroupBox_vehicleOwner", this);
    QGridLayout* og = rentalui::grid(ownerBox);
    ownerName = rentalui::field("Edit64", ownerBox);
    ownerPhone = rentalui::field("Edit65", ownerBox);
    ownerName->setReadOnly(true);
    ownerPhone->setReadOnly(true);
    // Room for a mobile and a home number with its area code.
    ownerPhone->setMinimumWidth(ownerPhone->fontMetrics().horizontalAdvance(QStringLiteral("13900000000/0000-00000000")) + 4);
    og->addWidget(rentalui::caption(QStringLiteral("车主姓名"), ownerBox), 0, 0);
    og->addWidget(ownerName, 0, 1);
    og->addWidget(rentalui::caption(QStringLiteral("联系电话"), ownerBox), 1, 0);
    og->addWidget(ownerPhone, 1, 1);
    g->addWidget(ownerBox, row, 0, 1, 3);
    g->setColumnStretch(1, 1);
}

QList<QLineEdit*> VehicleInfoGroup::fields() const
{
    // All seven line edits in one list, so clear empties them in one loop.
    return { licence, permit, policy, mileage, fuel, ownerName, ownerPhone };
}

void VehicleInfoGroup::clear()
{
    for (QLineEdit* e : fields())
        e->clear();
    mileage->setReadOnly(true);
    untickBoxes();
}

void VehicleInfoGroup::untickBoxes()
{
    for (QCheckBox* b : { licenceWith, permitWith, policyWith, mileageTold, fuelTold })
        b->setChecked(false);
}

void VehicleInfoGroup::showVehicle(const store::Query& q, rental::OwnerTermsCopy* owner)
{
    licence->setText(q.text(QStringLiteral("行驶证号")));
    permit->setText(q.text(QStringLiteral("运营证号")));
    policy->setText(q.text(QStringLiteral("保单证号")));
    mileage->setText(q.text(QStringLiteral("最终码表数字")));
    // Unlike the other fields, the mileage takes input once a vehicle is shown; clear makes it
    // read-only again.
    mileage->setReadOnly(false);
    fuel->setText(q.text(QStringLiteral("燃油类型")));
    ownerName->setText(q.text(QStringLiteral("车主姓名")));
    // The owner's mobile and home numbers share one field joined by "/", which is why its minimum
    // width fits a sample of both.
    ownerPhone->setText(
        q.text(QStringLiteral("车主手机")) + QLatin1Char('/') + q.text(QStringLiteral("车主家庭电话")));
    ownerPhone->setCursorPosition(0); // the mobile first where the field is narrow

    // The owner's terms are copied column by column; the stored mileage is kept here as well as
    // shown.
    owner->hourlyAuthorised = q.text(QStringLiteral("授权_时租"));
    owner->hourlyPrice = q.text(QStringLiteral("时租价"));
    owner->hourlyKm = q.text(QStringLiteral("时_km"));
    owner->dailyAuthorised = q.text(QStringLiteral("授权_日租"));
    owner->dailyPrice = q.text(QStringLiteral("日租价"));
    owner->dailyKm = q.text(QStringLiteral("日_km"));
    owner->excessPrice = q.text(QStringLiteral("超程价"));
    owner->overtimePrice = q.text(QStringLiteral("超时价"));
    owner->licenceWith = q.text(QStringLiteral("行驶证_随车"));
    owner->permitWith = q.text(QStringLiteral("运营证_随车"));
    owner->policyWith = q.text(QStringLiteral("保单证_随车"));
    owner->mileage = q.text(QStringLiteral("最终码表数字"));
}

void VehicleInfoGroup::documentToggled(QCheckBox* box, const QString& flag, QLineEdit* number, const QString& message)
{
    // A flag of store::noText() refuses the tick with a message. An empty flag with an empty
    // document number takes the tick back silently. Any other flag lets the tick stand.
    if (flag == store::noText() && box->isChecked()) {
        dialogs_->message(rentalui::kTitle, message);
        box->setChecked(false);
    } else if (flag.isEmpty() && number->text().isEmpty()) {
        box->setChecked(false);
    }
}

// ---- "车辆照片" ---------------------------------------------------------------------------

VehiclePhotos::VehiclePhotos(ZoomWindow* zoom, QWidget* parent)
    : QGroupBox(QStringLiteral("车辆照片"), parent)
{
    setObjectName(QStringLiteral("GroupBox_rentalPhotos"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);
    big = new PhotoSlot(QStringLiteral("Image4"), kCycleHint, this);
    big->setFixedSize(240, 180);
    v->addWidget(big, 1, Qt::AlignHCenter);
    // A right press opens the full image of the shown photo in the zoom window.
    connect(big, &PhotoSlot::rightPressed, this, [this, zoom] { zoom->showPicture(big->fullImage()); });

    // The arrows sit in a row of fixed size, shown while either arrow is:
    // browsing shows one and hides the other inside it, which changes
    // nothing around it, so the desk is not laid out and repainted again.
    arrows_ = new QWidget(this);
    auto* arrows = new QHBoxLayout(arrows_);
    arrows->setContentsMargins(0, 0, 0, 0);
    previous = new QToolButton(arrows_);
    previous->setObjectName(QStringLiteral("Image12"));
    previous->setArrowType(Qt::LeftArrow);
    previous->setToolTip(QStringLiteral("上一辆"));
    next = new QToolButton(arrows_);
    next->setObjectName(QStringLiteral("Image11"));
    next->setArrowType(Qt::RightArrow);
    next->setToolTip(QStringLiteral("下一辆"));
    // Both arrows start hidden and are watched by this group, whose filter keeps the row's
    // visibility in step with them.
    for (QToolButton* b : { previous, next }) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRaise(true);
        b->setIconSize(QSize(24, 24));
        b->hide();
        b->installEventFilter(this);
    }
    arrows->addWidget(previous);
    arrows->addStretch(1);
    arrows->addWidget(next);
    // The row is as wide as the photo and as tall as one arrow; setLarge later changes only its
    // width.
    arrows_->setFixedSize(big->width(), previous->sizeHint().height());
    arrows_->hide();
    v->addWidget(arrows_, 0, Qt::AlignHCenter);

    // The six photos of the shown vehicle, decoded once at the size shown.
    const char* names[] = { "Image41", "Image42", "Image43", "Image44", "Image45", "Image46" };
    for (const char* n : names) {
        auto* s = new PhotoSlot(QString::fromLatin1(n), QString(), this);
        // The buffers are 400x300, the big slot's large size, and belong to no layout. They only
        // hold pictures that showVehicle and cycle copy into the big slot.
        s->setFixedSize(400, 300);
        s->hide();
        buffers << s;
    }
}

bool VehiclePhotos::eventFilter(QObject* watched, QEvent* event)
{
    // ShowToParent and HideToParent arrive when an arrow is shown or hidden. The row shows while
    // at least one arrow is visible, so hiding both hides it.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        arrows_->setVisible(!previous->isHidden() || !next->isHidden());
    return QGroupBox::eventFilter(watched, event);
}

void VehiclePhotos::showPlaceholder(const QByteArray& placeholder)
{
    // The big slot and all six buffers get the placeholder; a slot that cannot take it is emptied.
    for (PhotoSlot* s : QList<PhotoSlot*> { big } + buffers)
        if (!s->setBytes(placeholder))
            s->clear();
}

void VehiclePhotos::showVehicle(const store::Query& row, const QByteArray& placeholder)
{
    // The index is 1 because the first photo goes into the big slot below.
    index = 1;
    for (int i = 0; i < 6; ++i) {
        // When ShowPhotoOrPlaceholder fails, the placeholder bytes are set directly; a slot that
        // takes neither is emptied.
        if (!photos::ShowPhotoOrPlaceholder(row, kPhotoColumns[i], buffers[i], placeholder)
            && !buffers[i]->setBytes(placeholder))
            buffers[i]->clear();
        // The first photo goes on show (its decode starts) while the
        // others are read.
        if (i == 0)
            big->copyFrom(buffers[0]);
    }
}

void VehiclePhotos::cycle()
{
    // The index runs 1..6 and wraps: 6 becomes 1, and 0 (no vehicle shown) also becomes 1.
    index = index % 6 + 1;
    // index - 1 turns the 1-based photo number into the list position.
    big->copyFrom(buffers[index - 1]);
}

void VehiclePhotos::setLarge(bool large)
{
    // The large size equals the buffers' size, so the pictures are shown at the size they are
    // held.
    big->setFixedSize(large ? QSize(400, 300) : QSize(240, 180));
    arrows_->setFixedWidth(big->width()); // the arrows stay under the photo's two edges
}

// ---- the memos ------------------------------------------------------------------------------

VehicleNotes::VehicleNotes(QWidget* parent)
    : QWidget(parent)
{
    auto* mg = new QHBoxLayout(this);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->setSpacing(6);
    // Each memo gets its own titled group, and the two groups sit side by side.
    const struct {
        const char *title, *name;
        QPlainTextEdit** target;
    } m[] = { { "特别说明", "Memo2", &remarks }, { "租借限制", "Memo5", &restrictions } };
    for (const auto& d : m) {
        auto* box = new QGroupBox(QString::fromUtf8(d.title), this);
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(4, 2, 4, 4);
        *d.target = new QPlainTextEdit(box);
        (*d.target)->setObjectName(QString::fromLatin1(d.name));
        (*d.target)->setReadOnly(true);
        (*d.target)->setMinimumHeight(50);
        lay->addWidget(*d.target);
        mg->addWidget(box);
    }
}

void VehicleNotes::clear()
{
    // Only the texts are emptied; the memos stay read-only.
    remarks->clear();
    restrictions->clear();
}

void VehicleNotes::showVehicle(const store::Query& row)
{
    // setPlainText replaces the whole text, so the previous vehicle's notes are gone.
    remarks->setPlainText(row.text(QStringLiteral("车辆备注")));
    restrictions->setPlainText(row.text(QStringLiteral("租借备注")));
}
