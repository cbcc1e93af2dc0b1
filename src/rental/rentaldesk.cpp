#include "rentaldesk.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "pageprinter.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "rentalcontract.h"
#include "textrule.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSet>
#include <QStringEncoder>
#include <QToolButton>

namespace
{

const QString kTitle = QStringLiteral("提示信息");
const QString kSearchHint = QStringLiteral("点击选择即可，不可直接输入");
const QString kCycleHint = QStringLiteral("左击:循环显示车辆照片/右击:放在显示本张照片");
const QString kRenterHint = QStringLiteral("左击:导入已存在的当前租车人照片(JPG格式)/右击:放大显示此处图片");
const QString kThumbHint = QStringLiteral("左击:将此处图片转移到租车人图片处");
const QString kPapersHint = QStringLiteral("证件随车请点击打勾，不随车请不要点击");
const QString kVehicleTable = QStringLiteral("cheliangxinxi");
const QString kRenterTable = QStringLiteral("zucherenxinxi");
const QStringList kPhotoColumns
    = { QStringLiteral("车辆照片"), QStringLiteral("车辆照片2"), QStringLiteral("车辆照片3"),
          QStringLiteral("车辆照片4"), QStringLiteral("车辆照片5"), QStringLiteral("车辆照片6") };

QLabel* caption(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QGroupBox* group(const QString& title, const char* name, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QGridLayout* grid(QWidget* w)
{
    auto* g = new QGridLayout(w);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(4);
    return g;
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Keys that type a character (not navigation or editing keys).
bool typesCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    return !text.isEmpty() && key->key() != Qt::Key_Backspace && text.at(0).category() != QChar::Other_Control;
}

// Cuts a text to at most maxBytes bytes of GBK.
QString limitGbk(const QString& text, int maxBytes)
{
    QStringEncoder gbk("GBK");
    QString out = text;
    while (!out.isEmpty() && QByteArray(gbk.encode(out)).size() > maxBytes)
        out.chop(out.size() > 1 && out.back().isLowSurrogate() ? 2 : 1); // whole characters only
    return out;
}

void setList(QComboBox* picker, const QStringList& items)
{
    picker->clear();
    picker->addItems(items);
    picker->setCurrentIndex(-1);
}

// Shows a text in a pick-only picker, adding it when the list lacks it.
void showText(QComboBox* picker, const QString& text)
{
    int at = picker->findText(text);
    if (at < 0 && !text.isEmpty()) {
        picker->addItem(text);
        at = picker->count() - 1;
    }
    picker->setCurrentIndex(at);
}

} // namespace

RentalDesk::RentalDesk(const DeskContext& context, QWidget* parent)
    : DeskPanel(parent)
    , c_(context)
{
    setObjectName(QStringLiteral("Panel22"));
    search_ = new store::Query(c_.db, this);
    search_->setObjectName(QStringLiteral("ADOQuery_rental"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rentalScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("rentalContent"));
    scroll->setWidget(content);

    auto* g = new QGridLayout(content);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(6);
    // Built in the order the walk of the panel reset meets them.
    QWidget* searchGroup = buildSearchGroup();
    QWidget* vehicle = buildVehicleGroup();
    QWidget* photo = buildPhotoGroup();
    QWidget* renter = buildRenterGroup();
    QWidget* terms = buildTermsGroup();
    QWidget* thumbs = buildThumbnails();
    for (QWidget* w : { searchGroup, vehicle, photo, renter, terms, thumbs })
        w->setParent(content);

    auto* memos = new QWidget(content);
    auto* mg = new QHBoxLayout(memos);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->setSpacing(6);
    const struct {
        const char *title, *name;
        QPlainTextEdit** target;
    } m[] = { { "特别说明", "Memo2", &remarks_ }, { "租借限制", "Memo5", &restrictions_ } };
    for (const auto& d : m) {
        auto* box = new QGroupBox(QString::fromUtf8(d.title), memos);
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(4, 2, 4, 4);
        *d.target = new QPlainTextEdit(box);
        (*d.target)->setObjectName(QString::fromLatin1(d.name));
        (*d.target)->setReadOnly(true);
        (*d.target)->setMinimumHeight(50);
        lay->addWidget(*d.target);
        mg->addWidget(box);
    }

    g->addWidget(searchGroup, 0, 0);
    g->addWidget(vehicle, 1, 0);
    g->addWidget(memos, 2, 0);
    g->addWidget(photo, 0, 1);
    g->addWidget(terms, 1, 1, 2, 1);
    g->addWidget(renter, 0, 2, 2, 1);
    g->addWidget(thumbs, 2, 2, Qt::AlignTop);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(2, 3);
    g->setRowStretch(2, 1);

    confirmButton_ = new QPushButton(QStringLiteral("确定"), content);
    confirmButton_->setObjectName(QStringLiteral("Button25"));
    confirmButton_->hide();
    connect(confirmButton_, &QPushButton::clicked, this, &RentalDesk::Button25Click);
    printButton_ = new QPushButton(QStringLiteral("打印"), content);
    printButton_->setObjectName(QStringLiteral("Button24"));
    printButton_->hide();
    connect(printButton_, &QPushButton::clicked, this, &RentalDesk::Button24Click);
}

void RentalDesk::resizeEvent(QResizeEvent* event)
{
    // On a large screen the photos grow with the desk, keeping their shape.
    const bool large = width() >= 1500 && height() >= 850;
    bigPhoto_->setFixedSize(large ? QSize(400, 300) : QSize(240, 180));
    renterPhoto_->setFixedSize(large ? QSize(200, 250) : QSize(120, 150));
    for (PhotoSlot* t : thumbnails_)
        t->setFixedSize(large ? QSize(96, 120) : QSize(54, 68));
    DeskPanel::resizeEvent(event);
}

QLineEdit* RentalDesk::edit(const char* name, Keys keys, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Filtered fields take keys only, never composed input.
    if (keys != Keys::Free) {
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Every edit, not only a key press (paste, drop), keeps only the
        // characters the field accepts.
        textrule::Rule rule;
        rule.accepts = keys == Keys::Digits ? textrule::asciiDigit : textrule::asciiLetterOrDigit;
        textrule::enforce(e, rule, [this] { c_.dialogs->beep(); });
    }
    keys_.insert(e, keys);
    e->installEventFilter(this);
    return e;
}

QComboBox* RentalDesk::picker(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(15);
    // Long entries do not widen the desk; the open list shows them whole.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(5);
    c->view()->setMinimumWidth(140);
    c->installEventFilter(this);
    return c;
}

QWidget* RentalDesk::buildSearchGroup()
{
    auto* box = group(QStringLiteral("空车检索"), "GroupBox_search", this);
    QGridLayout* g = grid(box);
    const struct {
        const char *caption, *name, *column;
        QComboBox** target;
    } defs[] = {
        { "汽车牌号", "ComboBox9", "车牌号码", &plate_ },
        { "汽车类型", "ComboBox16", "汽车类型", &type_ },
        { "汽车品牌", "ComboBox10", "汽车品牌", &brand_ },
        { "汽车型号", "ComboBox11", "汽车型号", &model_ },
        { "车身主色", "ComboBox13", "车身主色", &colour_ },
        { "使用年限", "ComboBox15", "使用年限", &band_ },
    };
    int i = 0;
    for (const auto& d : defs) {
        QComboBox* p = picker(d.name, box);
        p->setToolTip(kSearchHint);
        p->setAttribute(Qt::WA_InputMethodEnabled, false);
        p->setMinimumContentsLength(7);
        *d.target = p;
        searchPickers_ << p;
        searchColumns_.insert(p, QString::fromUtf8(d.column));
        g->addWidget(caption(QString::fromUtf8(d.caption), box), i, 0);
        g->addWidget(p, i, 1);
        connect(p, &QComboBox::activated, this,
            [this, p] { SearchAvailableVehicles(searchColumns_.value(p), p->currentText()); });
        ++i;
    }
    g->setColumnStretch(1, 1);
    return box;
}

QWidget* RentalDesk::buildVehicleGroup()
{
    vehicleGroup_ = group(QStringLiteral("车辆信息"), "GroupBox_vehicleInfo", this);
    QGridLayout* g = grid(vehicleGroup_);
    const struct {
        const char *caption, *name, *box, *boxCaption;
        QLineEdit** field;
        QCheckBox** target;
    } defs[] = {
        { "行 驶 证", "Edit28", "CheckBox1", "随车", &licence_, &licenceWith_ },
        { "运 营 证", "Edit29", "CheckBox2", "随车", &permit_, &permitWith_ },
        { "保 单 证", "Edit26", "CheckBox4", "随车", &policy_, &policyWith_ },
        { "码 表 数", "Edit11", "CheckBox5", "提醒", &mileage_, &mileageTold_ },
        { "燃油类型", "Edit27", "CheckBox3", "提醒", &fuel_, &fuelTold_ },
    };
    int row = 0;
    for (const auto& d : defs) {
        const bool isMileage = qstrcmp(d.name, "Edit11") == 0;
        *d.field = edit(d.name, isMileage ? Keys::Digits : Keys::Free, vehicleGroup_);
        (*d.field)->setReadOnly(!isMileage);
        *d.target = new QCheckBox(QString::fromUtf8(d.boxCaption), vehicleGroup_);
        (*d.target)->setObjectName(QString::fromLatin1(d.box));
        g->addWidget(caption(QString::fromUtf8(d.caption), vehicleGroup_), row, 0);
        g->addWidget(*d.field, row, 1);
        g->addWidget(*d.target, row, 2);
        ++row;
    }
    for (QCheckBox* b : { licenceWith_, permitWith_, policyWith_ })
        b->setToolTip(kPapersHint);
    connect(licenceWith_, &QCheckBox::toggled, this, [this] {
        documentToggled(licenceWith_, owner_.licenceWith, licence_,
            QStringLiteral("车主没有留下行驶证(或其他原因)，该证不能随车！  "));
    });
    connect(permitWith_, &QCheckBox::toggled, this, [this] {
        documentToggled(permitWith_, owner_.permitWith, permit_,
            QStringLiteral("车主没有留下运营证(或其他原因)，该证不能随车！  "));
    });
    connect(policyWith_, &QCheckBox::toggled, this, [this] {
        documentToggled(
            policyWith_, owner_.policyWith, policy_, QStringLiteral("车主没有留下保单(或其他原因)，该证不能随车！  "));
    });
    // A reminder mark needs something to remind of.
    connect(mileageTold_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && mileage_->text().isEmpty())
            mileageTold_->setChecked(false);
    });
    connect(fuelTold_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && fuel_->text().isEmpty())
            fuelTold_->setChecked(false);
    });

    auto* ownerBox = group(QStringLiteral("车主"), "GroupBox_vehicleOwner", vehicleGroup_);
    QGridLayout* og = grid(ownerBox);
    ownerName_ = edit("Edit64", Keys::Free, ownerBox);
    ownerPhone_ = edit("Edit65", Keys::Free, ownerBox);
    ownerName_->setReadOnly(true);
    ownerPhone_->setReadOnly(true);
    // Room for a mobile and a home number with its area code.
    ownerPhone_->setMinimumWidth(ownerPhone_->fontMetrics().horizontalAdvance(QStringLiteral("13900000000/0000-00000000")) + 4);
    og->addWidget(caption(QStringLiteral("车主姓名"), ownerBox), 0, 0);
    og->addWidget(ownerName_, 0, 1);
    og->addWidget(caption(QStringLiteral("联系电话"), ownerBox), 1, 0);
    og->addWidget(ownerPhone_, 1, 1);
    g->addWidget(ownerBox, row, 0, 1, 3);
    g->setColumnStretch(1, 1);
    return vehicleGroup_;
}

QWidget* RentalDesk::buildPhotoGroup()
{
    auto* box = group(QStringLiteral("车辆照片"), "GroupBox_rentalPhotos", this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);
    bigPhoto_ = new PhotoSlot(QStringLiteral("Image4"), kCycleHint, box);
    bigPhoto_->setFixedSize(240, 180);
    v->addWidget(bigPhoto_, 1, Qt::AlignHCenter);
    connect(bigPhoto_, &PhotoSlot::leftClicked, this, &RentalDesk::Image4Click);
    connect(bigPhoto_, &PhotoSlot::rightPressed, this, [this] { c_.zoom->showPicture(bigPhoto_->fullImage()); });

    auto* arrows = new QHBoxLayout;
    previous_ = new QToolButton(box);
    previous_->setObjectName(QStringLiteral("Image12"));
    previous_->setArrowType(Qt::LeftArrow);
    previous_->setToolTip(QStringLiteral("上一辆"));
    next_ = new QToolButton(box);
    next_->setObjectName(QStringLiteral("Image11"));
    next_->setArrowType(Qt::RightArrow);
    next_->setToolTip(QStringLiteral("下一辆"));
    for (QToolButton* b : { previous_, next_ }) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRaise(true);
        b->setIconSize(QSize(24, 24));
        b->hide();
    }
    connect(previous_, &QToolButton::clicked, this, &RentalDesk::Image12Click);
    connect(next_, &QToolButton::clicked, this, &RentalDesk::Image11Click);
    arrows->addWidget(previous_);
    arrows->addStretch(1);
    arrows->addWidget(next_);
    v->addLayout(arrows);

    // The six photos of the shown vehicle, decoded once at the size shown.
    const char* names[] = { "Image41", "Image42", "Image43", "Image44", "Image45", "Image46" };
    for (const char* n : names) {
        auto* s = new PhotoSlot(QString::fromLatin1(n), QString(), box);
        s->setFixedSize(400, 300);
        s->hide();
        buffers_ << s;
    }
    return box;
}

QWidget* RentalDesk::buildRenterGroup()
{
    auto* box = group(QStringLiteral("租车人信息"), "GroupBox_renter", this);
    QGridLayout* g = grid(box);
    name_ = edit("Edit30", Keys::Free, box);
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString cut = limitGbk(text, 10);
        if (cut != text)
            name_->setText(cut);
    });
    sex_ = picker("ComboBox12", box);
    sex_->addItems({ QStringLiteral("男"), QStringLiteral("女") });
    sex_->setCurrentIndex(-1);
    idLabel_ = caption(QStringLiteral("身份证号"), box, "Label47");
    idLabel_->setToolTip(QStringLiteral("点击此项可选择老顾客信息，省去重录的麻烦"));
    idLabel_->setCursor(Qt::PointingHandCursor);
    idLabel_->installEventFilter(this);
    auto* idRow = new QWidget(box);
    auto* idLay = new QHBoxLayout(idRow);
    idLay->setContentsMargins(0, 0, 0, 0);
    idCard_ = edit("Edit32", Keys::IdCard, idRow);
    idLay->addWidget(idCard_);
    // The recall list lies over the identity-card field.
    recall_ = picker("ComboBox34", idRow);
    recall_->hide();
    connect(recall_, &QComboBox::activated, this, &RentalDesk::ComboBox34Select);
    licenceNoLabel_ = caption(QStringLiteral("驾驶证号"), box, "Label48");
    licenceNoLabel_->setToolTip(QStringLiteral("点击可以迅速复制身份证号到驾驶证号"));
    licenceNoLabel_->setCursor(Qt::PointingHandCursor);
    licenceNoLabel_->installEventFilter(this);
    licenceNo_ = edit("Edit33", Keys::Free, box);
    connect(idCard_, &QLineEdit::textChanged, licenceNo_, &QLineEdit::setText);
    address_ = edit("Edit34", Keys::Free, box);
    areaCode_ = edit("Edit7", Keys::Digits, box);
    areaCode_->setMaximumWidth(60);
    phone_ = edit("Edit35", Keys::Digits, box);
    mobile_ = edit("Edit14", Keys::Digits, box);

    g->addWidget(caption(QStringLiteral("姓    名"), box), 0, 0);
    g->addWidget(name_, 0, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("性    别"), box), 1, 0);
    g->addWidget(sex_, 1, 1, 1, 2);
    g->addWidget(idLabel_, 2, 0);
    g->addWidget(idRow, 2, 1, 1, 2);
    g->addWidget(licenceNoLabel_, 3, 0);
    g->addWidget(licenceNo_, 3, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("现居地点"), box), 4, 0);
    g->addWidget(address_, 4, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("固定电话"), box), 5, 0);
    g->addWidget(areaCode_, 5, 1);
    g->addWidget(phone_, 5, 2);
    g->addWidget(caption(QStringLiteral("随车电话"), box), 6, 0);
    g->addWidget(mobile_, 6, 1, 1, 2);
    renterPhoto_ = new PhotoSlot(QStringLiteral("Image5"), kRenterHint, box);
    renterPhoto_->setFixedSize(120, 150);
    g->addWidget(renterPhoto_, 7, 0, 1, 3, Qt::AlignHCenter);
    g->setColumnStretch(2, 1);
    g->setRowStretch(8, 1);
    connect(renterPhoto_, &PhotoSlot::leftClicked, this, [this] {
        if (photos::importFile(renterPhoto_, c_.dialogs))
            renterMarker_ = QStringLiteral("JPG555");
    });
    connect(renterPhoto_, &PhotoSlot::rightPressed, this, [this] { c_.zoom->showPicture(renterPhoto_->fullImage()); });
    return box;
}

QWidget* RentalDesk::buildTermsGroup()
{
    auto* box = group(QStringLiteral("租车协议"), "GroupBox_rentalTerms", this);
    QGridLayout* g = grid(box);
    dayBox_ = new QCheckBox(QStringLiteral("按天计(一天24小时计)"), box);
    dayBox_->setObjectName(QStringLiteral("CheckBox26"));
    hourBox_ = new QCheckBox(QStringLiteral("按时计(一小时60分钟)"), box);
    hourBox_->setObjectName(QStringLiteral("CheckBox27"));
    for (QCheckBox* b : { dayBox_, hourBox_ }) {
        b->installEventFilter(this);
        connect(b, &QCheckBox::toggled, this, [this, b](bool on) { unitToggled(b, on); });
    }
    g->addWidget(caption(QStringLiteral("租用方式"), box), 0, 0);
    g->addWidget(dayBox_, 0, 1, 1, 2);
    g->addWidget(hourBox_, 1, 1, 1, 2);

    price_ = picker("ComboBox3", box);
    priceUnit_ = caption(QStringLiteral("元/天"), box, "Label121");
    allowance_ = picker("ComboBox6", box);
    allowanceUnit_ = caption(QStringLiteral("KM/天"), box, "Label122");
    excess_ = picker("ComboBox8", box);
    overtime_ = picker("ComboBox7", box);
    period_ = picker("ComboBox14", box);
    period_->addItems(rental::periodList());
    period_->setCurrentIndex(-1);
    periodUnit_ = caption(QStringLiteral("天"), box, "Label124");
    periodNote_ = caption(QStringLiteral("(24H)"), box, "Label125");
    prepaid_ = picker("ComboBox5", box);
    prepaid_->addItems(rental::prepaidList());
    prepaid_->setCurrentIndex(-1);
    connect(period_, &QComboBox::activated, this, &RentalDesk::ComboBox14Select);

    const struct {
        const char* caption;
        QComboBox* field;
        QWidget* unit;
        QWidget* note;
    } rows[] = {
        { "单位计费", price_, priceUnit_, nullptr },
        { "单位限程", allowance_, allowanceUnit_, nullptr },
        { "超程计费", excess_, caption(QStringLiteral("元/KM"), box, "Label5"), nullptr },
        { "超时计费", overtime_, caption(QStringLiteral("元/时"), box, "Label6"), nullptr },
        { "租用时间", period_, periodUnit_, periodNote_ },
        { "预收租金", prepaid_, caption(QStringLiteral("元"), box), caption(QStringLiteral("(RMB)"), box) },
    };
    int row = 2;
    for (const auto& r : rows) {
        g->addWidget(caption(QString::fromUtf8(r.caption), box), row, 0);
        g->addWidget(r.field, row, 1);
        auto* units = new QHBoxLayout;
        units->setSpacing(2);
        units->addWidget(r.unit);
        if (r.note)
            units->addWidget(r.note);
        units->addStretch(1);
        g->addLayout(units, row, 2);
        ++row;
    }
    pickUp_ = edit("Edit149", Keys::Free, box);
    pickUp_->setReadOnly(true);
    pickUp_->setToolTip(QStringLiteral("此处不可直接输入，系统自动记录当前时间"));
    dueBack_ = edit("Edit150", Keys::Free, box);
    dueBack_->setReadOnly(true);
    dueBack_->setToolTip(QStringLiteral("此处不可直接输入，系统自动计算应回时间"));
    g->addWidget(caption(QStringLiteral("开走时间"), box), row, 0);
    g->addWidget(pickUp_, row, 1, 1, 2);
    ++row;
    g->addWidget(caption(QStringLiteral("应回时间"), box), row, 0);
    g->addWidget(dueBack_, row, 1, 1, 2);
    ++row;
    g->addWidget(caption(QStringLiteral("超过6 小时以整天计"), box), row, 0, 1, 3);
    ++row;
    g->addWidget(caption(QStringLiteral("超过30分钟以整时计"), box), row, 0, 1, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(row + 1, 1);
    return box;
}

QWidget* RentalDesk::buildThumbnails()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("renterThumbnails"));
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(6);
    const char* names[] = { "Image18", "Image19", "Image20", "Image21" };
    for (int i = 0; i < 4; ++i) {
        auto* t = new PhotoSlot(QString::fromLatin1(names[i]), kThumbHint, strip);
        t->setFixedSize(54, 68);
        sl->addWidget(t);
        thumbnails_ << t;
        connect(t, &PhotoSlot::leftClicked, this, [this, t] {
            renterPhoto_->copyFrom(t);
            renterMarker_ = QStringLiteral("JPG555");
        });
        connect(t, &PhotoSlot::rightPressed, this, [this, t, i] {
            photos::exportSlot(t, c_.dialogs, QStringLiteral("租车客户_"), name_->text(), idCard_->text(),
                QStringLiteral("_%1").arg(i + 1), QStringLiteral("该租车客户照片成功导出！    "));
        });
    }
    sl->addStretch(1);
    return strip;
}

// ---- hidden fields, placeholders ---------------------------------------------------------

void RentalDesk::clearHiddenFields()
{
    contractNumber_.clear();
    renterNumber_.clear();
    renterMarker_.clear();
    graceDays_.clear();
    graceHours_.clear();
    photoIndex_ = 0;
    owner_ = {};
}

void RentalDesk::showPersonPlaceholder(PhotoSlot* slot)
{
    if (!slot->setBytes(c_.placeholders->person()))
        slot->clear();
}

void RentalDesk::showPlaceholders()
{
    for (PhotoSlot* s : QList<PhotoSlot*> { bigPhoto_ } + buffers_)
        if (!s->setBytes(c_.placeholders->vehicle()))
            s->clear();
    for (PhotoSlot* s : QList<PhotoSlot*> { renterPhoto_ } + thumbnails_)
        showPersonPlaceholder(s);
}

void RentalDesk::warn(const QString& text, QWidget* focus)
{
    c_.dialogs->message(kTitle, text);
    if (focus)
        focus->setFocus();
}

// ---- opening, lists, resets -------------------------------------------------------------

void RentalDesk::prepare()
{
    ResetVehicleSection();
    ProposeContractNumber();
    ProposeRenterNumber();
    LoadSearchLists();
    graceDays_ = QStringLiteral("6");
    graceHours_ = QStringLiteral("30");
    vehicleGroup_->setEnabled(false);
}

void RentalDesk::LoadSearchLists()
{
    store::Query& q = *c_.general;
    for (QComboBox* p : searchPickers_ + QList<QComboBox*> { recall_ })
        p->clear();
    // One pass over the available vehicles gives the distinct values of all
    // six columns: a vehicle row is read once, not once per list.
    store::Select vehicles;
    vehicles.table = kVehicleTable;
    for (QComboBox* p : searchPickers_)
        vehicles.columns << searchColumns_.value(p);
    vehicles.eq(QStringLiteral("状态"), store::stateWaiting());
    q.setSelect(vehicles);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    QList<QSet<QString>> values(searchPickers_.size());
    for (q.first(); !q.eof(); q.next())
        for (int i = 0; i < searchPickers_.size(); ++i)
            values[i].insert(q.text(searchColumns_.value(searchPickers_[i])));
    for (int i = 0; i < searchPickers_.size(); ++i) {
        QStringList list(values[i].cbegin(), values[i].cend());
        list.sort();
        searchPickers_[i]->addItems(list);
        searchPickers_[i]->setCurrentIndex(-1);
    }

    store::Select renters;
    renters.table = kRenterTable;
    renters.columns = { QStringLiteral("身份证号") };
    renters.groupBy = renters.columns;
    q.setSelect(renters);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    recall_->addItems(q.firstColumn());
    recall_->setCurrentIndex(-1);
    q.close();
}

void RentalDesk::clearTerms()
{
    for (QComboBox* p : { price_, allowance_, excess_, overtime_ })
        p->clear();
    period_->setCurrentIndex(-1);
    prepaid_->setCurrentIndex(-1);
}

void RentalDesk::ResetVehicleSection()
{
    next_->hide();
    previous_->hide();
    for (PhotoSlot* s : QList<PhotoSlot*> { bigPhoto_ } + buffers_)
        if (!s->setBytes(c_.placeholders->vehicle()))
            s->clear();
    for (PhotoSlot* s : QList<PhotoSlot*> { renterPhoto_ } + thumbnails_)
        showPersonPlaceholder(s);
    // The renter photo is back to the placeholder: a photo taken before is
    // gone, so the confirmation must remind of it again.
    renterMarker_.clear();
    for (QComboBox* p : searchPickers_)
        p->setCurrentIndex(-1);
    priceUnit_->setText(QStringLiteral("元/天"));
    for (QLineEdit* e : { pickUp_, dueBack_, licence_, permit_, policy_, mileage_, fuel_, ownerName_, ownerPhone_ })
        e->clear();
    // Without a shown vehicle there is no mileage to enter.
    mileage_->setReadOnly(true);
    remarks_->clear();
    restrictions_->clear();
    for (QCheckBox* b : { licenceWith_, permitWith_, policyWith_, mileageTold_, fuelTold_, dayBox_, hourBox_ })
        b->setChecked(false);
    clearTerms();
    photoIndex_ = 0;
    owner_ = {};
}

// ---- search and browsing --------------------------------------------------------------------

void RentalDesk::SearchAvailableVehicles(const QString& column, const QString& value)
{
    vehicleGroup_->setEnabled(false);
    ResetVehicleSection();
    // The result holds the plates of the matches; the whole row of the shown
    // vehicle is read when it is shown. Reading every row whole would walk
    // the photos of every match.
    store::Select sel;
    sel.table = kVehicleTable;
    sel.columns = { QStringLiteral("车牌号码") };
    sel.eq(QStringLiteral("状态"), store::stateWaiting());
    sel.eq(column, value);
    search_->setSelect(sel);
    if (store::Status s = search_->open(); !s) {
        warn(s.error());
        vehicleGroup_->setEnabled(true);
        return;
    }
    const bool several = search_->rowCount() >= 2;
    next_->setVisible(several);
    previous_->setVisible(several);
    search_->first();
    ShowCurrentVehicle();
    name_->setFocus();
    alignUnitBoxes();
    vehicleGroup_->setEnabled(true);
}

void RentalDesk::ShowCurrentVehicle()
{
    if (!search_->isOpen() || search_->eof())
        return;
    // The whole row of the vehicle at the current position.
    store::Query q(c_.db);
    store::Select sel;
    sel.table = kVehicleTable;
    sel.eq(QStringLiteral("车牌号码"), search_->text(QStringLiteral("车牌号码")));
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    if (q.rowCount() == 0)
        return; // gone since the search: an empty desk
    photoIndex_ = 1;
    for (int i = 0; i < 6; ++i)
        if (!photos::ShowPhotoOrPlaceholder(q, kPhotoColumns[i], buffers_[i], c_.placeholders->vehicle())
            && !buffers_[i]->setBytes(c_.placeholders->vehicle()))
            buffers_[i]->clear();
    bigPhoto_->copyFrom(buffers_[0]);

    showText(plate_, q.text(QStringLiteral("车牌号码")));
    showText(type_, q.text(QStringLiteral("汽车类型")));
    showText(brand_, q.text(QStringLiteral("汽车品牌")));
    showText(model_, q.text(QStringLiteral("汽车型号")));
    showText(colour_, q.text(QStringLiteral("车身主色")));
    showText(band_, q.text(QStringLiteral("使用年限")));
    licence_->setText(q.text(QStringLiteral("行驶证号")));
    permit_->setText(q.text(QStringLiteral("运营证号")));
    policy_->setText(q.text(QStringLiteral("保单证号")));
    mileage_->setText(q.text(QStringLiteral("最终码表数字")));
    mileage_->setReadOnly(false);
    fuel_->setText(q.text(QStringLiteral("燃油类型")));
    ownerName_->setText(q.text(QStringLiteral("车主姓名")));
    ownerPhone_->setText(
        q.text(QStringLiteral("车主手机")) + QLatin1Char('/') + q.text(QStringLiteral("车主家庭电话")));
    ownerPhone_->setCursorPosition(0);  // the mobile first where the field is narrow
    remarks_->setPlainText(q.text(QStringLiteral("车辆备注")));
    restrictions_->setPlainText(q.text(QStringLiteral("租借备注")));

    owner_.hourlyAuthorised = q.text(QStringLiteral("授权_时租"));
    owner_.hourlyPrice = q.text(QStringLiteral("时租价"));
    owner_.hourlyKm = q.text(QStringLiteral("时_km"));
    owner_.dailyAuthorised = q.text(QStringLiteral("授权_日租"));
    owner_.dailyPrice = q.text(QStringLiteral("日租价"));
    owner_.dailyKm = q.text(QStringLiteral("日_km"));
    owner_.excessPrice = q.text(QStringLiteral("超程价"));
    owner_.overtimePrice = q.text(QStringLiteral("超时价"));
    owner_.licenceWith = q.text(QStringLiteral("行驶证_随车"));
    owner_.permitWith = q.text(QStringLiteral("运营证_随车"));
    owner_.policyWith = q.text(QStringLiteral("保单证_随车"));
    owner_.mileage = q.text(QStringLiteral("最终码表数字"));
}

void RentalDesk::alignUnitBoxes()
{
    for (QCheckBox* b : { dayBox_, hourBox_ }) {
        b->setEnabled(true);
        b->setChecked(false);
    }
    if (owner_.hourlyAuthorised == store::noText())
        hourBox_->setEnabled(false);
    if (owner_.dailyAuthorised == store::noText())
        dayBox_->setEnabled(false);
}

void RentalDesk::browse(int step)
{
    if (!search_->isOpen() || search_->rowCount() == 0)
        return;
    const int target = qBound(0, search_->position() + step, search_->rowCount() - 1);
    search_->moveTo(target);
    ShowCurrentVehicle();
    for (QCheckBox* b : { licenceWith_, permitWith_, policyWith_, mileageTold_, fuelTold_ })
        b->setChecked(false);
    alignUnitBoxes();
    clearTerms();
    name_->setFocus();
    if (step > 0) {
        previous_->show();
        if (target + 1 >= search_->rowCount())
            next_->hide();
    } else {
        next_->show();
        if (target == 0)
            previous_->hide();
    }
}

void RentalDesk::Image11Click()
{
    browse(1);
}

void RentalDesk::Image12Click()
{
    browse(-1);
}

void RentalDesk::Image4Click()
{
    if (photoIndex_ < 1 || plate_->currentText().isEmpty())
        return;
    photoIndex_ = photoIndex_ % 6 + 1;
    bigPhoto_->copyFrom(buffers_[photoIndex_ - 1]);
}

// ---- mileage ------------------------------------------------------------------------------

bool RentalDesk::mileageCheck()
{
    const QString refusal = rental::mileageRefusal(owner_.mileage, mileage_->text());
    if (refusal.isEmpty())
        return true;
    warn(refusal);
    mileage_->setText(owner_.mileage);
    mileage_->setFocus();
    return false;
}

void RentalDesk::Edit11Exit()
{
    // Only a shown vehicle has a mileage to keep.
    if (checkingMileage_ || plate_->currentText().isEmpty())
        return;
    const QScopedValueRollback<bool> busy(checkingMileage_, true);
    mileageCheck();
}

// ---- renter ------------------------------------------------------------------------------

void RentalDesk::ProposeRenterNumber()
{
    QString number;
    if (store::Status s
        = store::proposeRecordNumber(*c_.db, store::RecordKind::Renter, c_.clock->now().date(), &number);
        !s)
        return warn(s.error());
    renterNumber_ = number;
}

void RentalDesk::ProposeContractNumber()
{
    QString number;
    if (store::Status s
        = store::proposeRecordNumber(*c_.db, store::RecordKind::Contract, c_.clock->now().date(), &number);
        !s)
        return warn(s.error());
    contractNumber_ = number;
}

void RentalDesk::ResetRenterSection()
{
    for (QLineEdit* e : { name_, idCard_, licenceNo_, address_, areaCode_, phone_, mobile_ })
        e->clear();
    priceUnit_->setText(QStringLiteral("元/天"));
    dayBox_->setChecked(false);
    hourBox_->setChecked(false);
    recall_->setCurrentIndex(-1);
    sex_->setCurrentIndex(-1);
    clearTerms();
    showPersonPlaceholder(renterPhoto_);
    renterMarker_.clear();
}

void RentalDesk::Label47Click()
{
    if (!recall_->isHidden()) {
        recall_->hide();
        return;
    }
    idCard_->clear();
    licenceNo_->clear();
    recall_->setGeometry(idCard_->geometry());
    recall_->setCurrentIndex(-1);
    recall_->show();
    recall_->raise();
    recall_->setFocus();
}

void RentalDesk::ComboBox34Select()
{
    recall_->hide();
    const QString picked = recall_->currentText();
    ResetRenterSection();
    if (picked.isEmpty())
        return; // an empty entry: nothing recalled, the focus stays
    LoadRenterById(picked);
    focusUnitBox();
}

void RentalDesk::LoadRenterById(const QString& idCard)
{
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = kRenterTable;
    sel.eq(QStringLiteral("身份证号"), idCard);
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    if (q.rowCount() != 1) {
        q.close();
        return;
    }
    ResetRenterSection();
    if (!photos::ShowPhotoOrPlaceholder(q, QStringLiteral("租车人照片"), renterPhoto_, c_.placeholders->person()))
        showPersonPlaceholder(renterPhoto_);
    name_->setText(q.text(QStringLiteral("姓名")));
    const QString sex = q.text(QStringLiteral("性别"));
    sex_->setCurrentIndex(sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 1 : -1);
    renterNumber_ = q.text(QStringLiteral("租车人编号"));
    idCard_->setText(q.text(QStringLiteral("身份证号")));
    licenceNo_->setText(q.text(QStringLiteral("驾驶证号")));
    address_->setText(q.text(QStringLiteral("现居地点")));
    areaCode_->setText(q.text(QStringLiteral("联系电话_区号")));
    phone_->setText(q.text(QStringLiteral("联系电话_电话")));
    mobile_->setText(q.text(QStringLiteral("本人手机")));
    q.close();
}

store::Status RentalDesk::SaveRenter()
{
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = kRenterTable;
    sel.columns = { QStringLiteral("租车人编号") };
    sel.eq(QStringLiteral("身份证号"), idCard_->text());
    q.setSelect(sel);
    store::Status s = q.open();
    if (!s)
        return s;
    const QString now = store::dateTimeText(c_.clock->now());
    if (q.rowCount() == 1) {
        renterNumber_ = q.text(QStringLiteral("租车人编号"));
        s = q.edit();
        if (!s)
            return s;
    } else {
        q.close();
        // A new renter's number is proposed afresh from today's date here,
        // inside the write's transaction: the hidden field may hold a
        // recalled renter's number or yesterday's proposal.
        QString number;
        s = store::claimRecordNumber(*c_.db, store::RecordKind::Renter, c_.clock->now().date(), &number);
        if (!s)
            return s;
        renterNumber_ = number;
        q.append(kRenterTable);
        q.setText(QStringLiteral("租车人编号"), renterNumber_);
        q.setText(QStringLiteral("身份证号"), idCard_->text());
        q.setText(QStringLiteral("初次登记日期"), now);
    }
    q.setText(QStringLiteral("姓名"), name_->text());
    q.setText(QStringLiteral("性别"), sex_->currentText());
    photos::WritePhotoField(q, QStringLiteral("租车人照片"), renterPhoto_);
    q.setText(QStringLiteral("驾驶证号"), licenceNo_->text());
    q.setText(QStringLiteral("现居地点"), address_->text());
    q.setText(QStringLiteral("联系电话_区号"), areaCode_->text());
    q.setText(QStringLiteral("联系电话_电话"), phone_->text());
    q.setText(QStringLiteral("联系电话"), areaCode_->text() + QLatin1Char('-') + phone_->text());
    q.setText(QStringLiteral("本人手机"), mobile_->text());
    q.setText(QStringLiteral("最后登记日期"), now);
    return q.post();
}

// ---- terms -----------------------------------------------------------------------------

rental::Unit RentalDesk::unit() const
{
    return hourBox_->isChecked() ? rental::Unit::Hour : rental::Unit::Day;
}

void RentalDesk::unitToggled(QCheckBox* box, bool on)
{
    pickUp_->clear();
    dueBack_->clear();
    if (plate_->currentText().isEmpty() || idCard_->text().isEmpty()) {
        if (on)
            box->setChecked(false);
        return;
    }
    if (!on) {
        clearTerms();
        return;
    }
    QCheckBox* other = box == dayBox_ ? hourBox_ : dayBox_;
    other->setChecked(false);
    const rental::Unit u = box == dayBox_ ? rental::Unit::Day : rental::Unit::Hour;
    const rental::UnitCaptions cap = rental::captions(u);
    periodUnit_->setText(cap.period);
    periodNote_->setText(cap.periodNote);
    priceUnit_->setText(cap.price);
    allowanceUnit_->setText(cap.allowance);
    const rental::DerivedLists lists = rental::deriveLists(owner_, u);
    if (!lists.keepPrices)
        setList(price_, lists.prices);
    if (!lists.keepAllowances)
        setList(allowance_, lists.allowances);
    if (!lists.keepExcess)
        setList(excess_, lists.excessPrices);
    if (!lists.keepOvertime)
        setList(overtime_, lists.overtimePrices);
    for (QComboBox* p : { price_, allowance_, excess_, overtime_, period_, prepaid_ })
        p->setCurrentIndex(p->count() > 0 ? 0 : -1);
}

void RentalDesk::ComboBox14Select()
{
    if (!dayBox_->isChecked() && !hourBox_->isChecked()) {
        period_->setCurrentIndex(0);
        pickUp_->clear();
        dueBack_->clear();
        return;
    }
    if (period_->currentText() == QLatin1String("0")) {
        pickUp_->clear();
        dueBack_->clear();
        return;
    }
    const QDateTime now = c_.clock->now();
    pickUp_->setText(store::dateTimeText(now));
    dueBack_->setText(store::dateTimeText(rental::dueBack(now, period_->currentText().toInt(), unit())));
}

void RentalDesk::documentToggled(QCheckBox* box, const QString& flag, QLineEdit* number, const QString& message)
{
    if (flag == store::noText() && box->isChecked()) {
        warn(message);
        box->setChecked(false);
    } else if (flag.isEmpty() && number->text().isEmpty()) {
        box->setChecked(false);
    }
}

// ---- keys ----------------------------------------------------------------------------

bool RentalDesk::filterKey(Keys keys, QKeyEvent* event)
{
    // Shortcuts (Ctrl+V and the like) are the field's own; what they put
    // into the field obeys the whole-text rule.
    if (!typesCharacter(event) || event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QChar ch = event->text().at(0);
    bool ok = true;
    switch (keys) {
    case Keys::Digits:
        ok = ch.unicode() < 128 && ch.isDigit();
        break;
    case Keys::IdCard:
        ok = ch.unicode() < 128 && ch.isLetterOrNumber();
        break;
    case Keys::Free:
        return false;
    }
    if (ok)
        return false;
    c_.dialogs->beep();
    return true;
}

void RentalDesk::focusUnitBox()
{
    if (dayBox_->isEnabled())
        dayBox_->setFocus();
    else if (hourBox_->isEnabled())
        hourBox_->setFocus();
}

void RentalDesk::focusNext(QObject* from)
{
    if (from == mileage_)
        name_->setFocus();
    else if (from == name_) {
        sex_->setCurrentIndex(0);
        sex_->setFocus();
    } else if (from == sex_) {
        if (!recall_->isHidden())
            recall_->setFocus();
        else
            idCard_->setFocus();
    } else if (from == recall_ || from == idCard_)
        licenceNo_->setFocus();
    else if (from == licenceNo_)
        address_->setFocus();
    else if (from == address_)
        areaCode_->setFocus();
    else if (from == areaCode_)
        phone_->setFocus();
    else if (from == phone_)
        mobile_->setFocus();
    else if (from == mobile_)
        focusUnitBox();
    else if (from == dayBox_ || from == hourBox_) {
        static_cast<QCheckBox*>(from)->setChecked(true);
        price_->setFocus();
    } else if (from == price_)
        allowance_->setFocus();
    else if (from == allowance_)
        excess_->setFocus();
    else if (from == excess_)
        overtime_->setFocus();
    else if (from == overtime_)
        period_->setFocus();
    else if (from == period_)
        prepaid_->setFocus();
    else if (from == prepaid_) {
        ConfirmRental();
        emit thumbnailCounterReset();
    }
}

bool RentalDesk::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = isEnter(key);
        if (auto* combo = qobject_cast<QComboBox*>(watched)) {
            if (searchPickers_.contains(combo) || combo == sex_ || combo == recall_) {
                // Mouse only: every key is swallowed; Enter moves on from the
                // renter's pickers.
                if (enter && !searchPickers_.contains(combo))
                    focusNext(combo);
                return true;
            }
            if (enter) {
                focusNext(combo);
                return true;
            }
            if (typesCharacter(key)) {
                if (combo == prepaid_)
                    c_.dialogs->beep();
                return true; // chosen from the list only
            }
            return false; // arrows move through the list
        }
        if (auto* box = qobject_cast<QCheckBox*>(watched); box && enter) {
            focusNext(box);
            return true;
        }
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && keys_.contains(field)) {
            if (enter) {
                focusNext(field);
                return true;
            }
            return filterKey(keys_.value(field), key);
        }
        break;
    }
    case QEvent::Wheel:
        if (auto* combo = qobject_cast<QComboBox*>(watched);
            combo && (searchPickers_.contains(combo) || combo == sex_ || combo == recall_))
            return true;
        break;
    case QEvent::FocusOut: {
        // Leaving the field for another field of the window; a message box
        // or a popup taking the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == mileage_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit11Exit();
        break;
    }
    case QEvent::FocusIn:
        // A field holding a proposal entered by the mouse selects it, as Tab
        // does, so typing replaces it rather than inserting into it.
        if ((watched == licenceNo_ || watched == mileage_)
            && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            selectOnRelease_ = static_cast<QLineEdit*>(watched);
        break;
    case QEvent::MouseButtonRelease:
        if (watched == selectOnRelease_) {
            selectOnRelease_ = nullptr;
            auto* field = static_cast<QLineEdit*>(watched);
            if (!field->hasSelectedText()) // a drag chose a part: keep it
                field->selectAll();
        }
        if (watched == idLabel_)
            Label47Click();
        else if (watched == licenceNoLabel_)
            licenceNo_->setText(idCard_->text());
        break;
    default:
        break;
    }
    return DeskPanel::eventFilter(watched, event);
}

// ---- confirmation -------------------------------------------------------------------------

void RentalDesk::ConfirmRental()
{
    const auto zeroOrEmpty = [](const QString& t) { return t.isEmpty() || t == QLatin1String("0"); };
    // 1. A vehicle.
    if (plate_->currentText().isEmpty() || licence_->text().isEmpty()) {
        warn(QStringLiteral("没有选择车辆,不能进行下一步操作！  "));
        vehicleGroup_->setEnabled(false);
        plate_->setFocus();
        return;
    }
    // A stored mileage that is not a whole number would be copied into the
    // rental and refused by the return for ever.
    if (!owner_.mileage.isEmpty() && !rental::wholeNumber(owner_.mileage))
        return warn(QStringLiteral("车辆%1登记的“码表数”（%2）不是整数，不能出租，请先在存车登记中改正！   ")
                        .arg(plate_->currentText(), owner_.mileage),
            plate_);
    // 2-3. The mileage.
    {
        const QScopedValueRollback<bool> busy(checkingMileage_, true);
        if (!mileageCheck())
            return;
    }
    // 4-11. The renter.
    if (name_->text().isEmpty())
        return warn(QStringLiteral("租车人姓名不能为空，请正确填写！  "), name_);
    if (sex_->currentText().isEmpty())
        return warn(QStringLiteral("租车人性别不能为空，请正确选择！  "), sex_);
    if (idCard_->text().isEmpty()) {
        recall_->hide();
        return warn(QStringLiteral("租车人身份证必须出示并需登记，请正确填写！  "), idCard_);
    }
    const qsizetype idLength = idCard_->text().trimmed().size();
    if (idLength != 18 && idLength != 15)
        return warn(
            QStringLiteral("租车人身份证登记有误(应为18位或15位,现在是%1位),请仔细核对！   ").arg(idLength), idCard_);
    if (licenceNo_->text().isEmpty())
        return warn(QStringLiteral("租车人驾驶证必须出示并需登记，请正确填写！ "), licenceNo_);
    if (address_->text().isEmpty())
        return warn(QStringLiteral("租车人现在的居住地点需登记，请正确填写！ "), address_);
    if (mobile_->text().isEmpty())
        return warn(QStringLiteral("租车人随车电话需登记，请正确填写！ "), mobile_);
    if (mobile_->text().size() != 11)
        return warn(QStringLiteral("手机号登记有误(应为11位\n现在是%1位)，请仔细核对！   ").arg(mobile_->text().size()),
            mobile_);
    // 12-19. The terms.
    if (!dayBox_->isChecked() && !hourBox_->isChecked())
        return warn(
            QStringLiteral("租车协议中租车方式没有选择，请仔细审核！   "), dayBox_->isEnabled() ? dayBox_ : hourBox_);
    if (zeroOrEmpty(price_->currentText()))
        return warn(QStringLiteral("租车协议中\"单位计费\"有误，请仔细审核！   "), price_);
    if (zeroOrEmpty(allowance_->currentText()))
        return warn(QStringLiteral("租车协议中\"单位限程\"有误，请仔细审核！   "), allowance_);
    if (zeroOrEmpty(excess_->currentText()))
        return warn(QStringLiteral("租车协议中\"超程计费\"有误，请仔细审核！   "), excess_);
    if (zeroOrEmpty(overtime_->currentText()))
        return warn(QStringLiteral("租车协议中\"超时计费\"有误，请仔细审核！   "), overtime_);
    const QString periodMessage = QStringLiteral("租车协议中\"租用时间\"有误，请仔细审核！   ");
    if (zeroOrEmpty(period_->currentText()) || pickUp_->text().isEmpty())
        return warn(periodMessage, period_);
    if (dueBack_->text().isEmpty())
        return warn(periodMessage, period_);
    if (prepaid_->currentText().isEmpty())
        return warn(QStringLiteral("租车协议中\"预收租金\"有误，请仔细审核！   "), prepaid_);
    const std::optional<qint64> allowed
        = rental::checkedTotalAllowance(allowance_->currentText(), period_->currentText());
    if (!allowed)
        return warn(rental::notANumber(QStringLiteral("规定里程"),
                        allowance_->currentText() + QStringLiteral("×") + period_->currentText()),
            allowance_);

    // Reminders.
    if (!licenceWith_->isChecked())
        warn(QStringLiteral("如果将行驶证交给租车人，请进行标注并提示！  "));
    if (!permitWith_->isChecked())
        warn(QStringLiteral("如果将运营证交给租车人，请进行标注并提示！  "));
    if (!policyWith_->isChecked())
        warn(QStringLiteral("如果将保单证交给租车人，请进行标注并提示！  "));
    if (!graceDays_.isEmpty())
        warn(QStringLiteral("请提醒租车人超过") + graceDays_ + QStringLiteral("小时")
            + QStringLiteral("以1天计（1天指24小时）！  "));
    if (!graceHours_.isEmpty())
        warn(QStringLiteral("请提醒租车人超过") + graceHours_ + QStringLiteral("分钟")
            + QStringLiteral("以1小时计（1小时间指60分钟）！  "));
    if (!mileage_->text().isEmpty()) {
        mileageTold_->setChecked(true);
        warn(QStringLiteral("请提醒租车人现在的码表指数:") + mileage_->text() + QStringLiteral("KM！    "));
    }
    if (!fuel_->text().isEmpty()) {
        fuelTold_->setChecked(true);
        warn(QStringLiteral("请提醒租车人该车用油标准:") + fuel_->text() + QStringLiteral("！    "));
    }
    warn(QStringLiteral("请向租车人收取预收租金:") + prepaid_->currentText() + QStringLiteral("元。     "));
    warn(QStringLiteral("请提醒租车人:租用车辆车牌号为:") + plate_->currentText() + QStringLiteral("。      "));
    warn(QStringLiteral("请提醒租车人:租用时间为:") + period_->currentText() + periodUnit_->text()
        + QStringLiteral("。      "));
    warn(QStringLiteral("请提醒租车人:租用车辆计费标准:") + price_->currentText() + priceUnit_->text()
        + QStringLiteral("。      "));
    warn(QStringLiteral("请提醒租车人:租用车辆规定里程:")
        + QString::number(*allowed)
        + QStringLiteral("公里,超程按协议另外收费！   "));
    warn(QStringLiteral("请提醒租车人:租用车辆超程计费标准:") + excess_->currentText() + QStringLiteral("元/KM")
        + QStringLiteral("。      "));
    warn(QStringLiteral("请提醒租车人:车辆应归还时间为:") + dueBack_->text()
        + QStringLiteral(",超时按协议另外收费！    "));
    warn(QStringLiteral("请提醒租车人:租用车辆超时计费标准:") + overtime_->currentText() + QStringLiteral("元/时")
        + QStringLiteral("。      "));
    if (renterMarker_ != QLatin1String("JPG555"))
        c_.dialogs->message(
            QStringLiteral("特别提示"), QStringLiteral("你没有重新采集租车人的照片，强烈建议重新采集！    "));

    if (!c_.dialogs->question(kTitle, QStringLiteral("确定车辆及租车人有关信息准确无误并签订租借合同吗？   ")))
        return;

    if (licenceWith_->isChecked())
        warn(QStringLiteral("请将行驶证交给租车人！    "));
    if (permitWith_->isChecked())
        warn(QStringLiteral("请将运营证交给租车人！    "));
    if (policyWith_->isChecked())
        warn(QStringLiteral("请将保单证交给租车人！    "));

    // The renter, the rental and the vehicle are written together or not at
    // all; a failure leaves the desk as it was for another try.
    const QString proposedRenter = renterNumber_;
    const QString proposedContract = contractNumber_;
    store::Status s;
    {
        store::Transaction tx(*c_.db);
        s = tx.begun();
        // A contract number taken since it was proposed moves on to a free
        // one; the printed contract shows the number stored.
        if (s)
            s = store::claimRecordNumber(*c_.db, store::RecordKind::Contract, c_.clock->now().date(),
                                         &contractNumber_);
        if (s)
            s = SaveRenter();
        if (s)
            s = writeRental();
        if (s)
            s = tx.commit();
    }
    c_.general->close();
    if (!s) {
        renterNumber_ = proposedRenter;
        contractNumber_ = proposedContract;
        return warn(s.error());
    }

    Button24Click();
    c_.dialogs->message(kTitle, QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  "), Dialogs::Icon::Information);
    LoadSearchLists();
    ResetVehicleSection();
    ResetRenterSection();
    ProposeContractNumber();
    ProposeRenterNumber();
    emit alarmsChanged();
}

store::Status RentalDesk::writeRental()
{
    store::Query& q = *c_.general;
    const QString plate = plate_->currentText();
    q.append(QStringLiteral("zuchejilu"));
    q.setText(QStringLiteral("开走时间"), pickUp_->text());
    q.setText(QStringLiteral("应回时间"), dueBack_->text());
    q.setText(QStringLiteral("合同编号"), contractNumber_);
    q.setText(QStringLiteral("车牌号码"), plate);
    q.setText(QStringLiteral("租车人编号"), renterNumber_);
    q.setText(QStringLiteral("租车人姓名"), name_->text());
    q.setText(QStringLiteral("开始码表数"), mileage_->text());
    q.setText(QStringLiteral("行驶证_随车"), store::yesNo(licenceWith_->isChecked()));
    q.setText(QStringLiteral("运营证_随车"), store::yesNo(permitWith_->isChecked()));
    q.setText(QStringLiteral("保单证_随车"), store::yesNo(policyWith_->isChecked()));
    q.setText(QStringLiteral("码表指数_提醒"), store::yesNo(mileageTold_->isChecked()));
    q.setText(QStringLiteral("燃油类型_提醒"), store::yesNo(fuelTold_->isChecked()));
    q.setText(QStringLiteral("计费单位"), hourBox_->isChecked() ? QStringLiteral("时") : QStringLiteral("天"));
    q.setText(QStringLiteral("租用时间"), period_->currentText());
    q.setText(QStringLiteral("单位计费"), price_->currentText());
    q.setText(QStringLiteral("规定里程"), allowance_->currentText());
    q.setText(QStringLiteral("超程单价"), excess_->currentText());
    q.setText(QStringLiteral("超时单价"), overtime_->currentText());
    q.setText(QStringLiteral("预收租金"), prepaid_->currentText());
    q.setText(QStringLiteral("规则_时"), graceDays_.isEmpty() ? QStringLiteral("0") : graceDays_);
    q.setText(QStringLiteral("规则_分"), graceHours_.isEmpty() ? QStringLiteral("0") : graceHours_);
    store::Status s = q.post();
    if (!s)
        return s;

    store::Select sel;
    sel.table = kVehicleTable;
    sel.columns = { QStringLiteral("车牌号码") };
    sel.eq(QStringLiteral("车牌号码"), plate);
    q.setSelect(sel);
    s = q.open();
    if (!s)
        return s;
    if (q.rowCount() < 1)
        return store::Status::failure(QStringLiteral("找不到车牌号为%1的车辆记录").arg(plate));
    s = q.edit();
    if (!s)
        return s;
    q.setText(QStringLiteral("状态"), store::stateRunning());
    q.setText(QStringLiteral("当前租车人编号"), renterNumber_);
    q.setText(QStringLiteral("当前合同编号"), contractNumber_);
    return q.post();
}

// ---- printing --------------------------------------------------------------------------

pages::RentalContract RentalDesk::contract() const
{
    pages::RentalContract page;
    page.number = contractNumber_;
    page.renterName = name_->text();
    page.idCard = idCard_->text();
    page.phone = areaCode_->text() + QLatin1Char('-') + phone_->text();
    page.mobile = mobile_->text();
    page.plate = plate_->currentText();
    page.type = type_->currentText();
    page.brand = brand_->currentText();
    page.model = model_->currentText();
    page.colour = colour_->currentText();
    page.band = band_->currentText();
    page.period = period_->currentText();
    page.periodUnit = periodUnit_->text();
    page.periodNote = periodNote_->text();
    page.price = price_->currentText();
    page.priceUnit = priceUnit_->text();
    page.allowance = allowance_->currentText();
    page.allowanceUnit = allowanceUnit_->text();
    page.excessPrice = excess_->currentText();
    page.overtimePrice = overtime_->currentText();
    page.prepaid = prepaid_->currentText();
    page.licence = licence_->text();
    page.permit = permit_->text();
    page.policy = policy_->text();
    page.mileage = mileage_->text();
    page.fuel = fuel_->text();
    page.licenceWith = licenceWith_->isChecked();
    page.permitWith = permitWith_->isChecked();
    page.policyWith = policyWith_->isChecked();
    page.mileageTold = mileageTold_->isChecked();
    page.fuelTold = fuelTold_->isChecked();
    page.graceHours = graceDays_;
    page.graceMinutes = graceHours_;
    page.pickUp = pickUp_->text();
    page.dueBack = dueBack_->text();
    page.date = store::dateText(c_.clock->now().date());
    return page;
}

void RentalDesk::Button24Click()
{
    pages::RentalContract page = contract();
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    printing::printSequence(c_.dialogs, c_.printer,
        QStringLiteral("打印租车合同吗？（请确定打印机安装正确并有A4纸张！）    "),
        QStringLiteral("汽车租赁合同_") + page.number, [&](QPainter& painter, double dotsPerMm) {
            // The photo is decoded only when a page is really drawn.
            if (page.photo.isNull())
                page.photo = renterPhoto_->fullImage();
            pages::drawRentalContract(painter, dotsPerMm, company, page);
        }, page.number + QStringLiteral("_汽车租赁合同"));
}

bool RentalDesk::print()
{
    Button24Click();
    return true;
}
