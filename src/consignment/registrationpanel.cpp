#include "registrationpanel.h"
#include "textrule.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "ownerterms.h"
#include "pageprinter.h"
#include "pages.h"
#include "settings.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "shell.h"
#include "vehicledictionaries.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kVehicleHint = QStringLiteral("左击:导入已存在的当前汽车图片(JPG格式)/右击:放大显示此处图片");
const QString kOwnerHint = QStringLiteral("左击:导入已存在的当前车主图片(JPG格式)/右击:放大显示此处图片");
const QString kThumbHint = QStringLiteral("左击:将此处图片转移到汽车或车主图片处");
const QString kPapersHint = QStringLiteral("证件随车请点击打勾，不随车请不要点击");

QLabel* caption(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QComboBox* listPicker(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(90);
    c->setMaxVisibleItems(15);
    return c;
}

} // namespace

RegistrationPanel::RegistrationPanel(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel21"));
    // The desk fits 1024x768; on a smaller window it scrolls instead of
    // letting its groups overlap.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox21"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("Panel21_content"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    frame->addWidget(scroll);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    buildVehicleGroup(grid);
    buildOwnerGroup(grid);
    buildPhotoGroups(grid);

    terms_ = new OwnerTerms(this);
    grid->addWidget(terms_->termsGroup(), 1, 1);
    grid->addWidget(terms_->settlementGroup(), 2, 1);
    connect(terms_, &OwnerTerms::shareEntered, this, [this] {
        Button19Click();
        emit thumbnailCounterReset();
    });
    connect(terms_, &OwnerTerms::beep, this, [this] { c_.dialogs->beep(); });
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 4);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);

    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("Button19"));
    save_->hide();
    connect(save_, &QPushButton::clicked, this, &RegistrationPanel::Button19Click);
    printButton_ = new QPushButton(QStringLiteral("打印"), this);
    printButton_->setObjectName(QStringLiteral("Button5"));
    printButton_->hide();
    connect(printButton_, &QPushButton::clicked, this, &RegistrationPanel::Button5Click);

    DictionaryFields f;
    f.region = region_;
    f.tail = tail_;
    f.regionAdd = regionAdd_;
    f.licence = licence_;
    f.type = type_;
    f.brand = brand_;
    f.model = model_;
    f.colour = colour_;
    f.fuel = fuel_;
    f.band = band_;
    f.typeLabel = findChild<QLabel*>(QStringLiteral("Label102"));
    f.brandLabel = findChild<QLabel*>(QStringLiteral("Label103"));
    f.modelLabel = findChild<QLabel*>(QStringLiteral("Label104"));
    f.colourLabel = findChild<QLabel*>(QStringLiteral("Label107"));
    f.fuelLabel = findChild<QLabel*>(QStringLiteral("Label108"));
    f.bandLabel = findChild<QLabel*>(QStringLiteral("Label105"));
    f.odometer = odometer_;
    f.recall = recall_;
    dictionaries_ = new VehicleDictionaries(f, c_.dictionary, c_.dialogs, c_.clock, this);
}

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
    rule.accepts = [keys](QChar ch) { return !allowedText(keys, QString(ch)).isEmpty(); };
    rule.upper = keys != Keys::Free && keys != Keys::Digits;
    rule.maxLength = maxLength;
    textrule::enforce(e, rule, [this] { c_.dialogs->beep(); });
    return e;
}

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
    engineMarker_ = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), group);
    engineMarker_->setObjectName(QStringLiteral("Shape9"));
    engineMarker_->installEventFilter(this);
    g->addWidget(caption(QStringLiteral("发动机号"), group), 2, 0);
    g->addWidget(engine_, 2, 1);
    g->addWidget(engineMarker_, 2, 2, Qt::AlignCenter);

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

    for (const auto& [box, number] : {std::pair{licenceBox_, licence_}, {policyBox_, policy_}, {permitBox_, permit_}}) {
        box->setToolTip(kPapersHint);
        connect(box, &QCheckBox::toggled, this, [this, box, number](bool on) {
            if (on)
                papersBoxTicked(box, number);
        });
    }
    connect(tail_, &QLineEdit::textChanged, this,
            [this](const QString& text) { licence_->setText(region_->currentText() + text); });
    outer->addWidget(group, 0, 0, 2, 1);
}

void RegistrationPanel::buildOwnerGroup(QGridLayout* outer)
{
    auto* group = new QGroupBox(QStringLiteral("车主信息"), this);
    group->setObjectName(QStringLiteral("GroupBox_owner"));
    auto* g = new QGridLayout(group);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(4);
    g->setHorizontalSpacing(4);

    ownerName_ = edit("Edit17", Keys::Free, 10);
    sex_ = listPicker("ComboBox22", group);
    sex_->addItems({QStringLiteral("男"), QStringLiteral("女")});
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
    for (QLineEdit* e : {ownerName_, idCard_, licenceNo_, areaCode_, phone_, mobile_})
        e->setParent(group);
    connect(ownerPhoto_, &PhotoSlot::leftClicked, this, [this] {
        if (photos::importFile(ownerPhoto_, c_.dialogs))
            ownerMarker_ = QStringLiteral("JPG111");
    });
    connect(ownerPhoto_, &PhotoSlot::rightPressed, this,
            [this] { c_.zoom->showPicture(ownerPhoto_->fullImage()); });
    outer->addWidget(group, 0, 1);
}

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
        pg->addWidget(slot, i / 3, i % 3);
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
        connect(t, &PhotoSlot::leftClicked, this, [this, t] {
            ownerPhoto_->copyFrom(t);
            ownerMarker_ = QStringLiteral("JPG111");
        });
        connect(t, &PhotoSlot::rightPressed, this, [this, t, i] {
            photos::exportSlot(t, c_.dialogs, QStringLiteral("车主_"), ownerName_->text(), idCard_->text(),
                               QStringLiteral("_%1").arg(i + 1), QStringLiteral("该车主照片成功导出！    "));
        });
    }
    outer->addWidget(strip, 2, 0);
}

void RegistrationPanel::importVehicle(PhotoSlot* slot)
{
    if (photos::importFile(slot, c_.dialogs))
        vehicleMarker_ = QStringLiteral("JPG000");
}

// ---- hidden fields, placeholders, reset ---------------------------------------------------

void RegistrationPanel::clearHiddenFields()
{
    consignmentNumber_.clear();
    vehicleMarker_.clear();
    ownerMarker_.clear();
    storedState_.clear();
    terms_->clearPositions();
}

void RegistrationPanel::showPlaceholders()
{
    // A placeholder file that cannot be decoded is reported once per
    // command (the panel reset and the desk's reset both load them); the
    // slots keep what they showed.
    QString error;
    QStringList broken;
    bool ok = true;
    for (PhotoSlot* s : vehiclePhotos_ + thumbnails_)
        ok = s->setBytes(c_.placeholders->vehicle(), &error) && ok;
    if (!ok)
        broken << QStringLiteral("无法显示图片 data/sys000.jpg：%1").arg(error);
    if (!ownerPhoto_->setBytes(c_.placeholders->person(), &error))
        broken << QStringLiteral("无法显示图片 data/sys001.jpg：%1").arg(error);
    if (broken.isEmpty() || placeholderReported_)
        return;
    placeholderReported_ = true;
    QTimer::singleShot(0, this, [this] { placeholderReported_ = false; });
    for (const QString& text : broken)
        warn(text);
}

bool RegistrationPanel::recallMode() const { return save_->text() != QStringLiteral("保存"); }

QString RegistrationPanel::plate() const
{
    return recallMode() ? recall_->currentText()
                        : store::plateNumber(region_->currentText(), tail_->text().toUpper());
}

void RegistrationPanel::prepare()
{
    tail_->setFocus();
    ResetRegistrationPanel();
    consignmentNumber_ = dictionaries_->LoadDictionaries();
}

void RegistrationPanel::ResetRegistrationPanel()
{
    save_->setText(QStringLiteral("保存"));
    for (QLineEdit* e : {tail_, licence_, idCard_, licenceNo_, areaCode_, phone_, mobile_, engine_, odometer_, policy_,
                         permit_, ownerName_})
        e->clear();
    vehicleMarker_.clear();
    ownerMarker_.clear();
    for (QPlainTextEdit* m : {restrictions_, remarks_, inspection_, notes_})
        m->clear();
    for (QComboBox* p : {type_, brand_, model_, colour_, fuel_, band_})
        p->setCurrentIndex(-1);
    if (region_->count() > 0)
        region_->setCurrentIndex(0);
    sex_->setCurrentIndex(-1);
    for (QCheckBox* b : {licenceBox_, policyBox_, permitBox_})
        b->setChecked(false);
    terms_->reset();
    showPlaceholders();
}

// ---- keys ----------------------------------------------------------------------------

// What a filtered field keeps of any text, typed, pasted, dropped or
// composed: the characters its keys allow, in capitals where it shows them.
QString RegistrationPanel::allowedText(Keys keys, const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        const bool ascii = ch.unicode() < 128;
        const QChar lower = ch.toLower();
        bool ok = true;
        switch (keys) {
        case Keys::Digits: ok = ascii && ch.isDigit(); break;
        case Keys::IdCard: ok = ascii && ch.isLetterOrNumber(); break;
        case Keys::PlateTail:
            ok = ch == QLatin1Char('.') || (ascii && ch.isDigit())
                 || (lower >= QLatin1Char('a') && lower <= QLatin1Char('z') && lower != QLatin1Char('i')
                     && lower != QLatin1Char('o'));
            break;
        case Keys::Capitals:
        case Keys::Free: break;
        }
        if (ok)
            out += ch;
    }
    return keys == Keys::Free || keys == Keys::Digits ? out : out.toUpper();
}

bool RegistrationPanel::filterKey(QLineEdit* field, Keys keys, QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Backspace || text.at(0).category() == QChar::Other_Control)
        return false; // navigation and editing keys
    const QChar ch = text.at(0);
    bool ok = true;
    bool upper = false;
    switch (keys) {
    case Keys::Digits: ok = ch.isDigit() && ch.unicode() < 128; break;
    case Keys::IdCard:
        ok = ch.unicode() < 128 && (ch.isDigit() || ch.isLetter());
        upper = true;
        break;
    case Keys::Capitals: upper = true; break;
    case Keys::PlateTail:
        ok = ch == QLatin1Char('.') || (ch.unicode() < 128 && ch.isDigit())
             || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z') && ch != QLatin1Char('i') && ch != QLatin1Char('o'));
        upper = true;
        break;
    case Keys::Free: return false;
    }
    if (!ok) {
        c_.dialogs->beep();
        return true;
    }
    if (upper && text != text.toUpper()) {
        field->insert(text.toUpper());
        return true;
    }
    return false;
}

void RegistrationPanel::focusNext(QObject* from)
{
    if (from == tail_ || from == recall_)
        licence_->setFocus();
    else if (from == licence_)
        engine_->setFocus();
    else if (from == engine_) {
        if (type_->count() > 0)
            type_->setCurrentIndex(0);
        type_->setFocus();
    } else if (from == odometer_)
        policy_->setFocus();
    else if (from == policy_)
        permit_->setFocus();
    else if (from == permit_)
        ownerName_->setFocus();
    else if (from == ownerName_) {
        sex_->setCurrentIndex(0);
        sex_->setFocus();
    } else if (from == sex_)
        idCard_->setFocus();
    else if (from == idCard_)
        licenceNo_->setFocus();
    else if (from == licenceNo_)
        areaCode_->setFocus();
    else if (from == areaCode_)
        phone_->setFocus();
    else if (from == phone_)
        mobile_->setFocus();
    else if (from == mobile_) {
        terms_->box(OwnerTerms::Hourly)->setChecked(true);
        terms_->box(OwnerTerms::Hourly)->setFocus();
    }
}

bool RegistrationPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == sex_ || watched == recall_) {
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                break; // the keyboard may leave the list
            if (enter)
                focusNext(watched);
            return true; // list only
        }
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && keys_.contains(field)) {
            if (enter) {
                focusNext(field);
                return true;
            }
            return filterKey(field, keys_.value(field), key);
        }
        break;
    }
    case QEvent::Wheel:
        if (watched == sex_ || watched == recall_)
            return true;
        break;
    case QEvent::FocusIn:
        // A field holding a proposal (the licence number from the plate,
        // the driving-licence number from the identity number) entered by
        // the mouse selects the proposal, as Tab does, so typing replaces
        // it rather than inserting where the click landed.
        if ((watched == licence_ || watched == licenceNo_)
            && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason
            && !static_cast<QLineEdit*>(watched)->text().isEmpty())
            selectOnRelease_ = static_cast<QLineEdit*>(watched);
        break;
    case QEvent::FocusOut: {
        // Leaving the field for another field of the window; a message box
        // or a popup taking the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == tail_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit18Exit();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == selectOnRelease_) {
            selectOnRelease_->selectAll();
            selectOnRelease_ = nullptr;
        }
        if (watched == plateLabel_)
            Label101Click();
        else if (watched == licenceLabel_)
            licence_->setText(recallMode() ? recall_->currentText() : region_->currentText() + tail_->text());
        else if (watched == licenceNoLabel_)
            licenceNo_->setText(idCard_->text());
        break;
    case QEvent::MouseButtonPress:
        if ((watched == engineMarker_ || watched == odometerMarker_)
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // The desktop's on-screen keyboard, where one is installed.
            const QString osk = findProgram({QStringLiteral("onboard"), QStringLiteral("florence"),
                                             QStringLiteral("matchbox-keyboard"), QStringLiteral("xvkbd")});
            if (!osk.isEmpty())
                c_.shell->start(osk);
            odometer_->setFocus();
        }
        break;
    default: break;
    }
    return DeskPanel::eventFilter(watched, event);
}

// ---- plate entry and recall ----------------------------------------------------------------

bool RegistrationPanel::plateStateMessage(const QString& plate)
{
    if (checkingPlate_)
        return true;
    const QScopedValueRollback<bool> busy(checkingPlate_, true);
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("状态")};
    sel.eq(QStringLiteral("车牌号码"), plate);
    q.setSelect(sel);
    if (store::Status s = q.open(); !s) {
        warn(s.error());
        return true;
    }
    if (q.rowCount() != 1)
        return false;
    const QString state = q.text(QStringLiteral("状态"));
    QString text;
    if (state == store::stateRunning())
        text = QStringLiteral("此车辆正处在租赁过程中，请查看记录！   ");
    else if (state == store::stateWaiting())
        text = QStringLiteral("此车辆正处在待租过程中，请查看记录！   ");
    else if (state == store::stateStopping())
        text = QStringLiteral("此车辆以前登记过，选择车牌号即可显示信息！   ");
    else
        return false;
    warn(text);
    region_->setCurrentIndex(-1);
    tail_->clear();
    region_->setFocus();
    return true;
}

void RegistrationPanel::Edit18Exit()
{
    if (!tail_->text().isEmpty() && !recallMode())
        plateStateMessage(region_->currentText() + tail_->text().toUpper());
}

void RegistrationPanel::leaveRecall()
{
    ResetRegistrationPanel();
    recall_->hide();
    region_->setFocus();
}

void RegistrationPanel::Label101Click()
{
    const bool wasRecall = !recall_->isHidden();
    ResetRegistrationPanel();
    if (wasRecall) {
        recall_->hide();
        region_->setFocus();
        return;
    }
    save_->setText(QStringLiteral("确定"));
    recall_->setGeometry(region_->parentWidget()->rect());
    recall_->setCurrentIndex(-1);
    recall_->show();
    recall_->raise();
    recall_->setFocus();
}

void RegistrationPanel::ComboBox27Select()
{
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.eq(QStringLiteral("车牌号码"), recall_->currentText());
    c_.general->setSelect(sel);
    if (store::Status s = c_.general->open(); !s) {
        warn(s.error());
        return;
    }
    if (c_.general->rowCount() != 1) {
        warn(QStringLiteral("请正确选择汽车牌号！   "));
        leaveRecall();
        return;
    }
    LoadRecalledVehicle();
    odometer_->setFocus();
}

void RegistrationPanel::LoadRecalledVehicle()
{
    const store::Query& q = *c_.general;
    const QString plate = q.text(QStringLiteral("车牌号码"));
    ResetRegistrationPanel();
    const QStringList photoColumns = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};
    // A stored photo that cannot be shown is told and stays in its slot
    // as stored, so a save writes it back unchanged.
    QString error;
    QStringList unreadable;
    for (int i = 0; i < 6; ++i)
        if (!photos::ShowPhotoOrPlaceholder(q, photoColumns[i], vehiclePhotos_[i], c_.placeholders->vehicle(), &error))
            unreadable << QStringLiteral("%1：%2").arg(photoColumns[i], error);
    region_->setCurrentIndex(-1);
    tail_->clear();
    const int at = recall_->findText(plate);
    if (at >= 0)
        recall_->setCurrentIndex(at);

    licence_->setText(q.text(QStringLiteral("行驶证号")));
    engine_->setText(q.text(QStringLiteral("发动机号")));
    const std::pair<QComboBox*, const char*> shown[] = {
        {type_, "汽车类型"}, {brand_, "汽车品牌"}, {model_, "汽车型号"},
        {colour_, "车身主色"}, {fuel_, "燃油类型"}, {band_, "使用年限"},
    };
    for (const auto& [picker, column] : shown) {
        // The stored text is shown even if the list no longer holds it.
        const QString text = q.text(QString::fromUtf8(column));
        int index = picker->findText(text);
        if (index < 0 && !text.isEmpty()) {
            picker->addItem(text);
            index = picker->count() - 1;
        }
        picker->setCurrentIndex(index);
    }
    policy_->setText(q.text(QStringLiteral("保单证号")));
    permit_->setText(q.text(QStringLiteral("运营证号")));
    remarks_->setPlainText(q.text(QStringLiteral("车辆备注")));
    restrictions_->setPlainText(q.text(QStringLiteral("租借备注")));
    inspection_->setPlainText(q.text(QStringLiteral("说明1")));
    notes_->setPlainText(q.text(QStringLiteral("说明2")));
    if (!photos::ShowPhotoOrPlaceholder(q, QStringLiteral("车主照片"), ownerPhoto_, c_.placeholders->person(), &error))
        unreadable << QStringLiteral("车主照片：%1").arg(error);
    if (!unreadable.isEmpty())
        warn(QStringLiteral("以前登记的照片无法显示，保存时保留原有照片数据：\n") + unreadable.join(QLatin1Char('\n')));
    ownerName_->setText(q.text(QStringLiteral("车主姓名")));
    const QString sex = q.text(QStringLiteral("车主性别"));
    sex_->setCurrentIndex(sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 1 : -1);
    terms_->restore(q);
    idCard_->setText(q.text(QStringLiteral("车主身份证号")));
    licenceNo_->setText(q.text(QStringLiteral("车主驾驶证号")));
    areaCode_->setText(q.text(QStringLiteral("车主家庭电话_区号")));
    phone_->setText(q.text(QStringLiteral("车主家庭电话_电话")));
    mobile_->setText(q.text(QStringLiteral("车主手机")));
    storedState_ = q.text(QStringLiteral("状态"));
    inform(QStringLiteral("下面显示的信息是以前登记的，请重新抄录码表数    \n并逐项核对相关信息！"));
    save_->setText(QStringLiteral("确定"));
}

// ---- papers boxes ------------------------------------------------------------------------

void RegistrationPanel::papersBoxTicked(QCheckBox* box, QLineEdit* number)
{
    if (!number->text().isEmpty())
        return;
    warn(QStringLiteral("随车证件，请详细登记！   "));
    box->setChecked(false);
    number->setFocus();
}

// ---- save ------------------------------------------------------------------------------

void RegistrationPanel::warn(const QString& text, QWidget* focus)
{
    c_.dialogs->message(kTitle, text);
    if (focus)
        focus->setFocus();
}

void RegistrationPanel::inform(const QString& text)
{
    c_.dialogs->message(kTitle, text, Dialogs::Icon::Information);
}

bool RegistrationPanel::ask(const QString& text) { return c_.dialogs->question(kTitle, text); }

void RegistrationPanel::writeVehicle(store::Query& q, bool recall)
{
    const QString now = store::dateTimeText(c_.clock->now());
    q.setText(QStringLiteral("行驶证号"), licence_->text());
    q.setText(QStringLiteral("行驶证_随车"), store::yesNo(licenceBox_->isChecked()));
    q.setText(QStringLiteral("发动机号"), engine_->text());
    q.setText(QStringLiteral("汽车类型"), type_->currentText());
    q.setText(QStringLiteral("汽车品牌"), brand_->currentText());
    q.setText(QStringLiteral("汽车型号"), model_->currentText());
    q.setText(QStringLiteral("车身主色"), colour_->currentText());
    q.setText(QStringLiteral("燃油类型"), fuel_->currentText());
    q.setText(QStringLiteral("使用年限"), band_->currentText());
    q.setText(QStringLiteral("保单证号"), policy_->text());
    q.setText(QStringLiteral("保单证_随车"), store::yesNo(policyBox_->isChecked()));
    q.setText(QStringLiteral("运营证号"), permit_->text());
    q.setText(QStringLiteral("运营证_随车"), store::yesNo(permitBox_->isChecked()));
    const QStringList photoColumns = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};
    for (int i = 0; i < 6; ++i)
        photos::WritePhotoField(q, photoColumns[i], vehiclePhotos_[i]);
    photos::WritePhotoField(q, QStringLiteral("车主照片"), ownerPhoto_);
    q.setText(QStringLiteral("车主姓名"), ownerName_->text());
    q.setText(QStringLiteral("车主性别"), sex_->currentText());
    q.setText(QStringLiteral("车主身份证号"), idCard_->text());
    q.setText(QStringLiteral("车主驾驶证号"), licenceNo_->text());
    q.setText(QStringLiteral("车主家庭电话_区号"), areaCode_->text());
    q.setText(QStringLiteral("车主家庭电话_电话"), phone_->text());
    q.setText(QStringLiteral("车主家庭电话"), areaCode_->text() + QLatin1Char('-') + phone_->text());
    q.setText(QStringLiteral("车主手机"), mobile_->text());
    q.setText(QStringLiteral("车辆备注"), remarks_->toPlainText());
    q.setText(QStringLiteral("租借备注"), restrictions_->toPlainText());
    q.setText(QStringLiteral("说明1"), inspection_->toPlainText());
    q.setText(QStringLiteral("说明2"), notes_->toPlainText());
    terms_->store(q);
    q.setText(QStringLiteral("状态"), store::stateWaiting());
    q.setText(QStringLiteral("最后登记时码表数字"), odometer_->text());
    q.setText(QStringLiteral("最终码表数字"), odometer_->text());
    q.setText(QStringLiteral("最后登记时间"), now);
    if (recall)
        q.setText(QStringLiteral("最后取走时间"), store::withdrawalSentinel());
    else
        q.setText(QStringLiteral("初始登记时间"), now);
}

void RegistrationPanel::Button19Click()
{
    const bool recall = recallMode();
    // 1. Plate.
    if (recall) {
        if (recall_->currentText().isEmpty()) {
            warn(QStringLiteral("请正确选择汽车牌号！   "));
            if (recall_->count() > 0)
                recall_->setCurrentIndex(0);
            recall_->setFocus();
            return;
        }
    } else {
        if (region_->currentText().isEmpty()) {
            warn(QStringLiteral("汽车牌号地域标志不能为空，请正确选择！    "));
            if (region_->count() > 0)
                region_->setCurrentIndex(0);
            region_->setFocus();
            return;
        }
        if (tail_->text().isEmpty()) {
            warn(QStringLiteral("汽车牌号尾数不能为空（数字或字母）！   "), tail_);
            return;
        }
        // A plate already stored is refused here too, also when the focus
        // never left the tail field.
        if (plateStateMessage(region_->currentText() + tail_->text().toUpper()))
            return;
    }
    // 2-9. Fields.
    if (licence_->text().isEmpty())
        return warn(QStringLiteral("汽车行驶证号不能为空！   "), licence_);
    if (engine_->text().isEmpty())
        return warn(QStringLiteral("汽车发动机号不能为空！   "), engine_);
    const std::pair<QComboBox*, const char*> required[] = {
        {type_, "汽车类型必须说明！   "}, {brand_, "汽车品牌必须说明！   "}, {model_, "汽车型号必须说明！   "},
        {colour_, "汽车主色必须说明！   "}, {fuel_, "汽车燃油类型必须说明！   "},
    };
    for (const auto& [picker, text] : required)
        if (picker->currentText().isEmpty())
            return warn(QString::fromUtf8(text), picker);
    if (odometer_->text().isEmpty())
        return warn(QStringLiteral("汽车码表指示数必须记载并不能为空！   "), odometer_);
    if (policyBox_->isChecked() && policy_->text().isEmpty())
        return warn(QStringLiteral("保单随车需登记！   "), policy_);
    if (permitBox_->isChecked() && permit_->text().isEmpty())
        return warn(QStringLiteral("运营证随车需登记！   "), permit_);
    if (ownerName_->text().isEmpty())
        return warn(QStringLiteral("车主姓名需登记！   "), ownerName_);
    if (sex_->currentText().isEmpty())
        return warn(QStringLiteral("车主性别需登记！   "), sex_);
    if (idCard_->text().isEmpty())
        return warn(QStringLiteral("车主身份证号需登记（18或15位）！  "), idCard_);
    const int idLength = int(idCard_->text().trimmed().size());
    if (idLength != 18 && idLength != 15)
        return warn(QStringLiteral("身份证号登记有误(应为18位或15位,现在是%1位)，请仔细核对！  ").arg(idLength), idCard_);
    if (mobile_->text().isEmpty())
        return warn(QStringLiteral("车主必要的联系方式不能为空！   "), mobile_);
    if (mobile_->text().size() != 11)
        return warn(QStringLiteral("手机号登记有误(应为11位,现在是%1位)，请仔细核对！   ").arg(mobile_->text().size()),
                    mobile_);
    // 10-11. Terms.
    if (!terms_->box(OwnerTerms::Hourly)->isChecked() && !terms_->box(OwnerTerms::Daily)->isChecked()) {
        warn(QStringLiteral("租借方式至少选择一项！   "));
        terms_->box(OwnerTerms::Hourly)->setChecked(true);
        terms_->box(OwnerTerms::Daily)->setChecked(true);
        return;
    }
    bool method = false;
    for (int code = 1; code <= 4; ++code)
        method = method || terms_->method(code)->isChecked();
    if (!method) {
        warn(QStringLiteral("结算方式必须选择一项！   "));
        terms_->method(2)->setChecked(true);
        return;
    }
    // 12-14. Papers questions.
    if (!licence_->text().isEmpty() && !licenceBox_->isChecked() && ask(QStringLiteral("确定行驶证随车携带吗？   ")))
        licenceBox_->setChecked(true);
    if (!policy_->text().isEmpty() && !policyBox_->isChecked() && ask(QStringLiteral("确定保单证件随车携带吗？  ")))
        policyBox_->setChecked(true);
    if (!permit_->text().isEmpty() && !permitBox_->isChecked() && ask(QStringLiteral("确定运营证件随车携带吗？  ")))
        permitBox_->setChecked(true);

    // 15-17. Photo questions and the final question.
    if (vehicleMarker_ != QLatin1String("JPG000")
        && !ask(recall ? QStringLiteral("没有重新采集汽车照片，还使用以前登记的！  ") : QStringLiteral("没有采集汽车照片！   ")))
        return;
    if (ownerMarker_ != QLatin1String("JPG111")
        && !ask(recall ? QStringLiteral("没有重新采集车主照片，还使用以前登记的！  ") : QStringLiteral("没有采集车主照片！   ")))
        return;
    const bool confirmed = ask(recall ? QStringLiteral("确定车辆及车主有关信息准确无误并保存吗？  ")
                                      : QStringLiteral("确定车辆及车主有关信息准确无误并保存吗？   "));
    if (confirmed) {
        const QString plateNumber = plate();
        store::Query& q = *c_.general;
        // The vehicle row of a recalled plate is found before anything is
        // written; no match writes nothing.
        if (recall) {
            store::Select sel;
            sel.table = QStringLiteral("cheliangxinxi");
            sel.columns = {QStringLiteral("车牌号码")};
            sel.eq(QStringLiteral("车牌号码"), plateNumber);
            q.setSelect(sel);
            if (store::Status s = q.open(); !s)
                return warn(s.error());
            if (q.rowCount() != 1) {
                warn(QStringLiteral("请正确选择汽车牌号！   "));
                leaveRecall();
                return;
            }
        }
        const QString tail = recall ? QStringLiteral("    ") : QString();
        if (licenceBox_->isChecked())
            inform(QStringLiteral("请向车主索要行驶证并妥善保存！") + tail);
        if (policyBox_->isChecked())
            inform(QStringLiteral("请向车主索要保单证并妥善保存！") + tail);
        if (permitBox_->isChecked())
            inform(QStringLiteral("请向车主索要运营证并妥善保存！") + tail);

        // The consignment row and the vehicle row are written together.
        store::Status s;
        {
            store::Transaction tx(*c_.db);
            s = tx.begun();
            // A number taken since it was proposed moves on to a free one.
            if (s)
                s = store::claimRecordNumber(*c_.db, store::RecordKind::Consignment, c_.clock->now().date(),
                                             &consignmentNumber_);
            if (s) {
                q.append(QStringLiteral("cunquchejilu"));
                q.setText(QStringLiteral("序号"), consignmentNumber_);
                q.setText(QStringLiteral("车牌号码"), plateNumber);
                q.setText(QStringLiteral("送车时间"), store::dateTimeText(c_.clock->now()));
                q.setText(QStringLiteral("起点码表数"), odometer_->text());
                s = q.post();
            }
            if (s && recall) {
                store::Select sel;
                sel.table = QStringLiteral("cheliangxinxi");
                sel.columns = {QStringLiteral("车牌号码")};
                sel.eq(QStringLiteral("车牌号码"), plateNumber);
                q.setSelect(sel);
                s = q.open();
                if (s)
                    s = q.edit();
            } else if (s) {
                q.append(QStringLiteral("cheliangxinxi"));
                q.setText(QStringLiteral("车牌号码"), plateNumber);
                q.setText(QStringLiteral("车牌号_前"), region_->currentText());
                q.setText(QStringLiteral("车牌号_后"), tail_->text().toUpper());
            }
            if (s) {
                writeVehicle(q, recall);
                s = q.post();
            }
            if (s)
                s = tx.commit();
        }
        if (!s)
            return warn(s.error());
        vehicleMarker_.clear();
        ownerMarker_.clear();
        c_.dialogs->message(QStringLiteral("特别提示"), QStringLiteral("该车辆及车主有关信息保存成功，该车进入待租状态！  "),
                            Dialogs::Icon::Information);
        Button5Click();
        inform(QStringLiteral("欢迎加盟本公司，愿合作愉快！    "));
    }
    ResetRegistrationPanel();
    recall_->hide();
    consignmentNumber_ = dictionaries_->LoadDictionaries();
}

pages::ConsignmentContract RegistrationPanel::contract() const
{
    pages::ConsignmentContract page;
    page.number = consignmentNumber_;
    page.ownerName = ownerName_->text();
    page.idCard = idCard_->text();
    page.phone = areaCode_->text() + QLatin1Char('-') + phone_->text();
    page.mobile = mobile_->text();
    page.plate = plate();
    const auto allowed = [](bool on) { return on ? QStringLiteral("允许") : QStringLiteral("不允许"); };
    page.hourly = allowed(terms_->box(OwnerTerms::Hourly)->isChecked());
    page.hourlyPrice = terms_->price(OwnerTerms::Hourly)->currentText();
    page.hourlyKm = terms_->limit(OwnerTerms::Hourly)->currentText();
    page.daily = allowed(terms_->box(OwnerTerms::Daily)->isChecked());
    page.dailyPrice = terms_->price(OwnerTerms::Daily)->currentText();
    page.dailyKm = terms_->limit(OwnerTerms::Daily)->currentText();
    page.excessPrice = terms_->price(OwnerTerms::Excess)->currentText();
    page.overtimePrice = terms_->price(OwnerTerms::Overtime)->currentText();
    page.storageFee = terms_->price(OwnerTerms::Parking)->currentText();
    for (int code = 1; code <= 4; ++code)
        if (terms_->method(code)->isChecked())
            page.method = QStringLiteral("(%1)").arg(code);
    page.share2 = terms_->share(1)->currentText();
    page.share3 = terms_->share(2)->currentText();
    page.date = store::dateText(c_.clock->now().date());
    return page;
}

void RegistrationPanel::Button5Click()
{
    pages::ConsignmentContract page = contract();
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    // The photo is decoded only as large as the page's box needs, on a
    // thread of its own while the operator answers the print question.
    // Brought to the box's size there too, once rather than at each drawing.
    std::shared_future<QImage> photo =
        vehiclePhotos_.first()->fullImageAsync(pages::photoBoxPixels(), pages::atPhotoBoxSize);
    printing::printSequence(c_.dialogs, c_.printer,
                            QStringLiteral("打印存车合同吗？（请确定打印机安装正确并有A4纸张！）    "),
                            QStringLiteral("车辆代存代租合同书_") + page.plate,
                            [&](QPainter& painter, double dotsPerMm) {
                                if (page.photo.isNull())
                                    page.photo = photo.get();
                                pages::drawConsignmentContract(painter, dotsPerMm, company, page);
                            },
                            page.number + QStringLiteral("_车辆代存代租合同书"));
}

bool RegistrationPanel::print()
{
    Button5Click();
    return true;
}
