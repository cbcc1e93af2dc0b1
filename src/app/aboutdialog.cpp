/*
 * Builds the About window: the program's logo beside a rich-text description, with one button that
 * accepts the dialog. The layout is sized once to its contents and then locked, so the window
 * cannot be resized.
 */
#include "aboutdialog.h"
#include "look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("翠羚汽车租赁管理系统"));
    auto* lay = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* pic = new QLabel(this);
    pic->setPixmap(look::logo(96));
    row->addWidget(pic, 0, Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral(
        "<b style='font-size:16px'>翠羚汽车租赁管理系统</b><br>2008DE版<br><br>"
        "车辆代存代租业务的前台管理软件：存车登记、租车登记、<br>还车登记、车辆结算、综合查询、到期报警与视频抓拍。<br><br>"
        "本系统由翠羚软件工作室开发，数据库加密保存。"),
        this);
    text->setTextFormat(Qt::RichText);
    row->addWidget(text, 1);
    lay->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("确   定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
    adjustSize();
    // The size comes from the laid-out logo and text after adjustSize, and is then fixed, matching
    // the fixed-size window hint passed to the base class.
    setFixedSize(sizeHint());
}
