/*
 * Shows a caption and an amount in 64-pixel type, blue and red, in a modal dialog centred on the
 * parent's screen or on the primary screen. A click on the dialog or on either label accepts it.
 * ShowBigAmount builds one and blocks in exec until that click.
 */
#include "bigamount.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

BigAmountWindow::BigAmountWindow(const QString& caption, const QString& amount, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("BigAmountWindow"));
    setWindowTitle(QStringLiteral("数字放大显示"));
    setModal(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("点击退出"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(64);
    auto make = [&](const QString& text, const char* color, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
        // The labels would take the clicks themselves; the filter routes them to the dialog.
        l->installEventFilter(this);
        return l;
    };
    caption_ = make(caption, "blue", "bigCaption");
    amount_ = make(QStringLiteral("RMB【") + amount + QStringLiteral("】元"), "red", "bigAmount");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(40, 24, 40, 24);
    v->setSpacing(16);
    v->addWidget(caption_);
    v->addWidget(amount_);
    adjustSize();
    // With no screen found the window stays where adjustSize left it.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

QString BigAmountWindow::captionText() const { return caption_->text(); }
QString BigAmountWindow::amountText() const { return amount_->text(); }

void BigAmountWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}

bool BigAmountWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == caption_ || watched == amount_)) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowBigAmount(QWidget* parent, const QString& caption, const QString& amount)
{
    // Only an empty amount and exactly "0" are skipped; "0.00" is still shown.
    if (amount.isEmpty() || amount == QLatin1String("0"))
        return;
    BigAmountWindow window(caption, amount, parent);
    window.exec();
}
