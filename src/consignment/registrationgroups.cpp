// The groups of the registration desk as the operator sees them: the
// vehicle with its papers, the owner, the vehicle photos with the memos and
// the owner's thumbnails. The owner's terms build their own two groups.
#include "registrationpanel.h"
#include "formkit.h"
#include "dialogs.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "textrule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The first three hints go to the vehicle slots, the owner slot and the thumbnails; the last
// becomes the tooltip of the three papers boxes.
const QString kVehicleHint = QStringLiteral("左击:导入已存在的当前汽车图片(JPG格式)/右击:放大显示此处图片");
const QString kOwnerHint = QStringLiteral("左击:导入已存在的当前车主图片(JPG格式)/右击:放大显示此处图片");
const QString kThumbHint = QStringLiteral("左击:将此处图片转移到汽车或车主图片处");
const QString kPapersHint = QStringLiteral("证件随车请点击打勾，不随车请不要点击");

using form::caption;

// Gives a list a Latin-1 object name, a minimum width of 90 and at most 15 visible rows. Callers
// may change the width afterwards, as the region list does (70 to 90).
QComboBox* listPicker(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(90);
    c->setMaxVisibleItems(15);
    return c;
}

} // namespace

// Creates the line edit under the panel, and callers move it into their group. Recording its keys
// in keys_ and installing the panel as its filter put it on the keyboard path of eventFilter:
// Enter moves the focus and filterKey screens each key.
QLineEdit* RegistrationPanel::edit(const char* name, Keys keys, int maxLength)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    // Fields of digits and letters take no composed input; free text (also
    // when shown in capitals) does.
    if (keys != Keys::Free && keys != Keys::Capitals)
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    keys_.insert(e, keys);
    e->installEventFilter(this);
    // Every edit, not only a key press (paste, drop, input method), obeys
    // the field's rules; the limit counts characters.
    textrule::Rule rule;
    // A character is accepted when allowedText keeps it on its own. For PlateTail this keeps '.',
    // ASCII digits and the letters other than i and o in either case, so typing "Io5" leaves "5"
    // and beeps.
    rule.accepts = [keys](QChar ch) { return !allowedText(keys, QString(ch)).isEmpty(); };
    // Capitals apply to every kind but Free and Digits, matching the case allowedText returns.
    rule.upper = keys != Keys::Free && keys != Keys::Digits;
    rule.maxLength = maxLength;
    textrule::enforce(e, rule, [this] { c_.dialogs->beep(); });
    return e;
}

// Lays out the vehicle grid. Row 0 holds the plate, 1 the licence and 2 the engine; rows 3 to 8
// hold the six pickers, 9 the odometer, 10 the policy and 11 the permit. Row 12 takes the stretch.
// The group spans two outer rows in column 0.
void RegistrationPanel::buildVehicleGroup(QGridLayout* outer)
{
    auto* group = new QGroupBox(QStringLiteral("车辆信息"), this);
    group->setObjectName(QStringLiteral("GroupBox_vehicle"));
    auto* g = new QGridLayout(group);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(4);
    g->setHorizontalSpacing(4);

    plateLabel_ = caption(QStringLiteral("汽车牌号"), group, "Label101");
    plateLabel_->setToolTip(QStringLiteral("点击可以切换以往存放过的车辆信息"));
    plateLabel_->setCursor(Qt::PointingHandCursor);
    // A mouse release on this caption runs Label101Click through eventFilter.
    plateLabel_->installEventFilter(this);
    region_ = listPicker("ComboBox2", group);
    region_->setMinimumWidth(70);
    region_->setMaximumWidth(90);
    tail_ = edit("Edit18", Keys::PlateTail);
    tail_->setParent(group);
    tail_->setToolTip(QStringLiteral("此处可以是纯数字、纯字母或数字字母组合"));
    tail_->setMinimumWidth(80);
    regionAdd_ = new QCheckBox(group);
    regionAdd_->setObjectName(QStringLiteral("CheckBox28"));
    auto* plateRow = new QWidget(group);
    plateRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* plateLay = new QHBoxLayout(plateRow);
    plateLay->setContentsMargins(0, 0, 0, 0);
    plateLay->setSpacing(4);
    plateLay->addWidget(region_);
    // The tail takes the spare width of the row; region and the add box keep their size.
    plateLay->addWidget(tail_, 1);
    plateLay->addWidget(regionAdd_);
    // The recall list lies over region and tail.
    recall_ = listPicker("ComboBox27", plateRow);
    recall_->installEventFilter(this);
    recall_->hide();
    connect(recall_, &QComboBox::activated, this, &RegistrationPanel::ComboBox27Select);
    g->addWidget(plateLabel_, 0, 0);
    g->addWidget(plateRow, 0, 1, 1, 2);

    licenceLabel_ = caption(QStringLiteral("行驶证号"), group, "Label106");
    licenceLabel_->setCursor(Qt::PointingHandCursor);
    // A release on this caption refills the licence number from the plate, or from the recall
    // choice in recall mode.
    licenceLabel_->installEventFilter(this);
    licence_ = edit("Edit83", Keys::Free);
    licence_->setParent(group);
    licenceBox_ = new QCheckBox(group);
    licenceBox_->setObjectName(QStringLiteral("CheckBox19"));
    g->addWidget(licenceLabel_, 1, 0);
    g->addWidget(licence_, 1, 1);
    g->addWidget(licenceBox_, 1, 2);

    engine_ = edit("Edit6", Keys::Free);
    engine_->setParent(group);
    // A right press on either marker starts the on-screen keyboard (eventFilter), and the odometer
    // then gets the focus.
    engineMarker_ = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), group);
    engineMarker_->setObjectName(QStringLiteral("Shape9"));
    engineMarker_->installEventFilter(this);
    g->addWidget(caption(QStringLiteral("发动机号"), group), 2, 0);
    g->addWidget(engine_, 2, 1);
    g->addWidget(engineMarker_, 2, 2, Qt::AlignCenter);

    // Each entry names the member the loop fills through target. The captions are UTF-8 literals
    // and go through fromUtf8.
    const struct { const char *caption, *label, *picker; QComboBox** target; } pickers[] = {
        {"汽车类型", "Label102", "ComboBox19", &type_},  {"汽车品牌", "Label103", "ComboBox20", &brand_},
        {"汽车型号", "Label104", "ComboBox21", &model_}, {"车身主色", "Label107", "ComboBox24", &colour_},
        {"燃油类型", "Label108", "ComboBox25", &fuel_},  {"使用年限", "Label105", "ComboBox26", &band_},
    };
    int row = 3;
    for (const auto& p : pickers) {
        *p.target = listPicker(p.picker, group);
        g->addWidget(caption(QString::fromUtf8(p.caption), group, p.label), row, 0);
        g->addWidget(*p.target, row, 1);
        ++row;
    }

    odometer_ = edit("Edit82", Keys::Digits);
    odometer_->setParent(group);
    odometerMarker_ = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), group);
    odometerMarker_->setObjectName(QStringLiteral("Shape7"));
    odometerMarker_->installEventFilter(this);
    g->addWidget(caption(QStringLiteral("码表指数"), group), row, 0);
    g->addWidget(odometer_, row, 1);
    g->addWidget(odometerMarker_, row, 2, Qt::AlignCenter);
    ++row;

    policy_ = edit("Edit84", Keys::Free);
    policy_->setParent(group);
    policyBox_ = new QCheckBox(group);
    policyBox_->setObjectName(QStringLiteral("CheckBox20"));
    g->addWidget(caption(QStringLiteral("保单证号"), group), row, 0);
    g->addWidget(policy_, row, 1);
    g->addWidget(policyBox_, row, 2);
    ++row;
    permit_ = edit("Edit85", Keys::Free);
    permit_->setParent(group);
    permitBox_ = new QCheckBox(group);
    permitBox_->setObjectName(QStringLiteral("CheckBox21"));
    g->addWidget(caption(QStringLiteral("运营证号"), group), row, 0);
    g->addWidget(permit_, row, 1);
    g->addWidget(permitBox_, row, 2);
    g->setRowStretch(row + 1, 1);

    // Only a tick, not an untick, calls papersBoxTicked with the box and its number field. Ticks
    // set by code, such as the papers questions, count too.
    for (const auto& [box, number] : {std::pair{licenceBox_, licence_}, {policyBox_, policy_}, {permitBox_, permit_}}) {
        box->setToolTip(kPapersHint);
        connect(box, &QCheckBox::toggled, this, [this, box, number](bool on) {
            if (on)
                papersBoxTicked(box, number);
        });
    }
    // Each change of the tail rewrites the licence number as region text plus tail, replacing
    // anything typed there. A change of region alone leaves it as it was.
    connect(tail_, &QLineEdit::textChanged, this,
            [this](const QString& text) { licence_->setText(region_->currentText() + text); });
    outer->addWidget(group, 0, 0, 2, 1);
}

// Lays out the owner fields in rows 0 to 5. The owner photo spans all six rows in column 3, and
// the group sits in outer row 0, column 1.
void RegistrationPanel::buildOwnerGroup(QGridLayout* outer)
{
    auto* group = new QGroupBox(QStringLiteral("车主信息"), this);
    group->setObjectName(QStringLiteral("GroupBox_owner"));
    auto* g = new QGridLayout(group);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(4);
    g->setHorizontalSpacing(4);

    // The name is limited to 10 characters; the other fields take edit's default limit.
    ownerName_ = edit("Edit17", Keys::Free, 10);
    sex_ = listPicker("ComboBox22", group);
    sex_->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // The sex list starts with no choice, so fieldRefused stops a save until one is made. Enter
    // from the name field selects the first entry.
    sex_->setCurrentIndex(-1);
    sex_->installEventFilter(this);
    idCard_ = edit("Edit19", Keys::IdCard);
    licenceNo_ = edit("Edit20", Keys::Capitals);
    licenceNoLabel_ = caption(QStringLiteral("驾驶证号"), group, "Label_licenceNo");
    licenceNoLabel_->setCursor(Qt::PointingHandCursor);
    licenceNoLabel_->installEventFilter(this);
    areaCode_ = edit("Edit12", Keys::Digits);
    areaCode_->setMaximumWidth(60);
    phone_ = edit("Edit21", Keys::Digits);
    mobile_ = edit("Edit25", Keys::Digits);
    // Each change of the identity number is copied over the driving-licence number.
    connect(idCard_, &QLineEdit::textChanged, licenceNo_, &QLineEdit::setText);

    g->addWidget(caption(QStringLiteral("姓    名"), group), 0, 0);
    g->addWidget(ownerName_, 0, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("性    别"), group), 1, 0);
    g->addWidget(sex_, 1, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("身份证号"), group), 2, 0);
    g->addWidget(idCard_, 2, 1, 1, 2);
    g->addWidget(licenceNoLabel_, 3, 0);
    g->addWidget(licenceNo_, 3, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("家庭电话"), group), 4, 0);
    g->addWidget(areaCode_, 4, 1);
    g->addWidget(phone_, 4, 2);
    g->addWidget(caption(QStringLiteral("本人手机"), group), 5, 0);
    g->addWidget(mobile_, 5, 1, 1, 2);
    ownerPhoto_ = new PhotoSlot(QStringLiteral("Image9"), kOwnerHint, group);
    ownerPhoto_->setFixedSize(96, 120);
    g->addWidget(ownerPhoto_, 0, 3, 6, 1, Qt::AlignTop);
    // edit() parents these to the panel, so they are moved into the group here.
    for (QLineEdit* e : {ownerName_, idCard_, licenceNo_, areaCode_, phone_, mobile_})
        e->setParent(group);
    // The marker is set only when the import succeeds; Button19Click compares it before its owner
    // photo question.
    connect(ownerPhoto_, &PhotoSlot::leftClicked, this, [this] {
        if (photos::importFile(ownerPhoto_, c_.dialogs))
            ownerMarker_ = QStringLiteral("JPG111");
    });
    connect(ownerPhoto_, &PhotoSlot::rightPressed, this,
            [this] { c_.zoom->showPicture(ownerPhoto_->fullImage()); });
    outer->addWidget(group, 0, 1);
}

// Places the six vehicle slots in a 2 by 3 grid at outer row 0, column 2, with the four memos
// below them spanning rows 1 and 2. The four owner thumbnails sit at row 2, column 0, under the
// vehicle group.
void RegistrationPanel::buildPhotoGroups(QGridLayout* outer)
{
    auto* photosGroup = new QGroupBox(QStringLiteral("车辆照片"), this);
    photosGroup->setObjectName(QStringLiteral("GroupBox_photos"));
    auto* pg = new QGridLayout(photosGroup);
    pg->setContentsMargins(6, 4, 6, 4);
    pg->setSpacing(4);
    const char* names[] = {"Image2", "Image26", "Image27", "Image28", "Image29", "Image30"};
    for (int i = 0; i < 6; ++i) {
        auto* slot = new PhotoSlot(QString::fromLatin1(names[i]), kVehicleHint, photosGroup);
        // The slots share the group's width; they grow on large screens.
        slot->setMinimumSize(64, 48);
        slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Slot i goes to row i / 3 and column i % 3, so slot 4 lands at row 1, column 1.
        pg->addWidget(slot, i / 3, i % 3);
        // The order here is the index order that saveConfirmed pairs with the columns 车辆照片 to
        // 车辆照片6.
        vehiclePhotos_ << slot;
        connect(slot, &PhotoSlot::leftClicked, this, [this, slot] { importVehicle(slot); });
        connect(slot, &PhotoSlot::rightPressed, this, [this, slot] { c_.zoom->showPicture(slot->fullImage()); });
    }
    outer->addWidget(photosGroup, 0, 2);

    auto* memos = new QWidget(this);
    auto* mg = new QGridLayout(memos);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->setSpacing(6);
    const struct { const char *title, *name; QPlainTextEdit** target; } m[] = {
        {"租借限制", "Memo3", &restrictions_}, {"特别说明", "Memo1", &remarks_},
        {"验车记录", "Memo9", &inspection_},   {"说明事项", "Memo10", &notes_},
    };
    // Memo i sits at row i / 2 and column i % 2: restrictions and remarks on top, inspection and
    // notes below.
    for (int i = 0; i < 4; ++i) {
        auto* box = new QGroupBox(QString::fromUtf8(m[i].title), memos);
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(4, 2, 4, 4);
        *m[i].target = new QPlainTextEdit(box);
        (*m[i].target)->setObjectName(QString::fromLatin1(m[i].name));
        lay->addWidget(*m[i].target);
        mg->addWidget(box, i / 2, i % 2);
    }
    outer->addWidget(memos, 1, 2, 2, 1);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("ownerThumbnails"));
    auto* sl = new QGridLayout(strip); // under the vehicle group, two by two
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(6);
    const char* thumbs[] = {"Image3", "Image10", "Image16", "Image17"};
    for (int i = 0; i < 4; ++i) {
        auto* t = new PhotoSlot(QString::fromLatin1(thumbs[i]), kThumbHint, strip);
        t->setMinimumSize(88, 66);
        t->setMaximumSize(264, 198);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        sl->addWidget(t, i / 2, i % 2);
        thumbnails_ << t;
        // Copying a thumbnail counts as an owner photo for the save's question, just like an
        // import, and asks nothing.
        connect(t, &PhotoSlot::leftClicked, this, [this, t] {
            ownerPhoto_->copyFrom(t);
            ownerMarker_ = QStringLiteral("JPG111");
        });
        // The export uses the prefix, the current owner name and identity number, and the suffix
        // "_1" to "_4" from the slot's position.
        connect(t, &PhotoSlot::rightPressed, this, [this, t, i] {
            photos::exportSlot(t, c_.dialogs, QStringLiteral("车主_"), ownerName_->text(), idCard_->text(),
                               QStringLiteral("_%1").arg(i + 1), QStringLiteral("该车主照片成功导出！    "));
        });
    }
    outer->addWidget(strip, 2, 0);
}

// Any of the six slots sets the one vehicle marker on a successful import; a cancelled or failed
// import leaves it unchanged.
void RegistrationPanel::importVehicle(PhotoSlot* slot)
{
    if (photos::importFile(slot, c_.dialogs))
        vehicleMarker_ = QStringLiteral("JPG000");
}

