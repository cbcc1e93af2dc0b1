/*
 * Keeps per-widget state in dynamic properties: a panel flag, a context-menu pointer and a flag
 * marking the menu signal as already connected. walk collects descendants depth first, parents
 * before children. resetFields uses that order to empty each kind of field and to give editors the
 * empty menu. RequiredMarker paints a small dot, and RadioGroup wraps a button group whose ids are
 * item indexes.
 */
#include "panelreset.h"
#include "query.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace panels {

namespace {

const char* const kPanel = "rm_panel";
const char* const kMenu = "rm_menu";
const char* const kMenuHooked = "rm_menuHooked";

void walkInto(QObject* node, QList<QObject*>& out)
{
    for (QObject* child : node->children()) {
        // A window or menu is skipped together with all of its children, so dialogs and popups
        // parented below root keep their contents.
        if (auto* w = qobject_cast<QWidget*>(child); w && (w->isWindow() || qobject_cast<QMenu*>(w)))
            continue;
        out << child;
        walkInto(child, out);
    }
}

} // namespace

void markPanel(QWidget* panel) { panel->setProperty(kPanel, true); }
bool isPanel(const QWidget* widget) { return widget->property(kPanel).toBool(); }

QList<QObject*> walk(QObject* root)
{
    QList<QObject*> out;
    walkInto(root, out);
    return out;
}

void resetFields(QObject* root)
{
    // Guarded: emptying a field may delete helper objects of the walk.
    QList<QPointer<QObject>> nodes;
    for (QObject* o : walk(root))
        nodes << o;
    for (const QPointer<QObject>& o : nodes) {
        if (!o)
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(o)) {
            // Index -1 drops the selection. An editable drop-down keeps its typed text after that,
            // so the text is cleared separately.
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->clearEditText();
            setEmptyMenu(combo);
        } else if (auto* edit = qobject_cast<QLineEdit*>(o)) {
            if (qobject_cast<QComboBox*>(edit->parent()))
                continue; // the drop-down's own line is handled with it
            edit->clear();
            setEmptyMenu(edit);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(o)) {
            memo->clear();
            setEmptyMenu(memo);
        } else if (auto* rich = qobject_cast<QTextEdit*>(o)) {
            rich->clear();
            setEmptyMenu(rich);
        } else if (auto* query = qobject_cast<store::Query*>(o)) {
            query->clear();
        } else if (auto* box = qobject_cast<QCheckBox*>(o)) {
            // setChecked emits toggled when the box was ticked, so rules connected to it run
            // during the reset.
            box->setChecked(false);
        } else if (auto* radios = qobject_cast<RadioGroup*>(o)) {
            radios->setCurrentIndex(-1);
        }
    }
}

void setEmptyMenu(QWidget* field) { setMenu(field, nullptr); }

void setMenu(QWidget* field, QMenu* menu)
{
    // CustomContextMenu suppresses the widget's built-in edit menu; with a null menu stored, a
    // right-click shows nothing.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    field->setProperty(kMenu, QVariant::fromValue<QObject*>(menu));
    // The signal is connected only once per field. Later calls only replace the stored menu, which
    // the lambda reads on each request.
    if (field->property(kMenuHooked).toBool())
        return;
    field->setProperty(kMenuHooked, true);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field](const QPoint& pos) {
        if (QMenu* m = menuOf(field))
            m->popup(field->mapToGlobal(pos));
    });
}

QMenu* menuOf(const QWidget* field)
{
    // A property that holds nothing, or something other than a QMenu, yields null.
    return qobject_cast<QMenu*>(field->property(kMenu).value<QObject*>());
}

} // namespace panels

RequiredMarker::RequiredMarker(const QString& hint, QWidget* parent) : QWidget(parent)
{
    setToolTip(hint);
    setFixedSize(10, 10);
}

void RequiredMarker::setColor(const QColor& c)
{
    color_ = c;
    update();
}

void RequiredMarker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // The dot is inset one pixel on every side of the fixed 10 by 10 area, so it is 8 by 8.
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(title, this);
    outer->addWidget(box);
    auto* lay = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        // Each button's id is its position in items, so checkedId and chosen report item indexes.
        group_->addButton(b, i);
        lay->addWidget(b);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Only the button turning on emits, so a change of choice signals once rather than also
        // for the button turning off.
        if (on)
            emit chosen(id);
    });
}

int RadioGroup::currentIndex() const { return group_->checkedId(); }

void RadioGroup::setCurrentIndex(int index)
{
    if (index < 0) {
        if (QAbstractButton* b = group_->checkedButton()) {
            // An exclusive group will not uncheck its checked button, so exclusivity is lifted
            // just for the uncheck.
            group_->setExclusive(false);
            b->setChecked(false);
            group_->setExclusive(true);
        }
        return;
    }
    if (QAbstractButton* b = group_->button(index))
        b->setChecked(true);
}
