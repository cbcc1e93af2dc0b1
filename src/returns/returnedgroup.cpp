/*
 * Builds the group that records what came back with a vehicle: three document rows (number and
 * "交回" tick), the odometer reading with its required marker and confirmation tick, then the return
 * time and state. Each "交回" tick is tied to the matching "随车" tick of the rental; ticking a
 * document that did not go out is undone with a warning. clear() and showDocuments() are called by
 * the desk when a rental is loaded.
 */
#include "returnedgroup.h"
#include "dialogs.h"
#include "panelreset.h"
#include "rentedgroups.h"
#include "returnkit.h"
#include "shell.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace returns;

ReturnedGroup::ReturnedGroup(const DeskContext& context, const RentedGroups& rental, QWidget* content)
    : QObject(content), c_(context)
{
    box = group(QStringLiteral("车辆信息（归还时）"), "GroupBox_returned", content);
    QGridLayout* g = gridOf(box);
    licenceBack = display("Edit49", box);
    licenceReturned = tick("CheckBox9", QStringLiteral("交回"), box);
    permitBack = display("Edit50", box);
    permitReturned = tick("CheckBox11", QStringLiteral("交回"), box);
    policyBack = display("Edit48", box);
    policyReturned = tick("CheckBox12", QStringLiteral("交回"), box);
    // The tick spans columns 2 and 3, so it lines up with the marker and confirmation of the
    // reading row below.
    const std::tuple<const char*, QLineEdit*, QCheckBox*> docs[] = {{"行 驶 证", licenceBack, licenceReturned},
                                                                    {"运 营 证", permitBack, permitReturned},
                                                                    {"保 单 证", policyBack, policyReturned}};
    int r = 0;
    for (const auto& [caption, field, returnedBox] : docs) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), box), r, 0);
        g->addWidget(field, r, 1);
        g->addWidget(returnedBox, r, 2, 1, 2);
        ++r;
    }
    // The reading takes at most 12 digits and stays disabled until the desk enables it after a
    // plate is picked.
    odometer = digits("Edit51", box, 12, c_.dialogs);
    odometer->setToolTip(QStringLiteral("只能输入整位数字"));
    odometer->setEnabled(false);
    odometerMarker = new RequiredMarker(QStringLiteral("此项属必填项，此处数字要大于原码表数"), box);
    odometerMarker->setObjectName(QStringLiteral("Shape8"));
    odometerConfirmed = tick("CheckBox23", QStringLiteral("确认"), box);
    g->addWidget(new QLabel(QStringLiteral("码表数"), box), r, 0);
    g->addWidget(odometer, r, 1);
    g->addWidget(odometerMarker, r, 2, Qt::AlignCenter);
    g->addWidget(odometerConfirmed, r, 3);
    ++r;
    returned = display("Edit59", box);
    returnState = display("Edit148", box);
    g->addWidget(new QLabel(QStringLiteral("还车时间"), box), r, 0);
    g->addWidget(returned, r, 1, 1, 3);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("还车状态"), box), r, 0);
    g->addWidget(returnState, r, 1, 1, 3);
    g->setColumnStretch(1, 1);

    // A document that did not go with the vehicle cannot come back with it.
    const std::tuple<QCheckBox*, QCheckBox*, QString> rules[] = {
        {licenceReturned, rental.licenceWent, QStringLiteral("行驶证没有随车，请仔细核对！   ")},
        {permitReturned, rental.permitWent, QStringLiteral("运营证没有随车，请仔细核对！   ")},
        {policyReturned, rental.policyWent, QStringLiteral("保单证没有随车，请仔细核对！   ")}};
    for (const auto& [back, went, text] : rules)
        connect(back, &QCheckBox::toggled, this, [this, back, went, text](bool on) {
            // The setChecked(false) below re-enters this slot with on false and returns at once,
            // so the warning shows only once.
            if (!on || went->isChecked())
                return;
            // The tick is undone first, so a rejected document never stays ticked while the
            // warning is open.
            back->setChecked(false);
            c_.dialogs->message(QStringLiteral("友情提醒"), text, Dialogs::Icon::Warning);
        });
}

void ReturnedGroup::clear()
{
    // Unticking through setChecked raises toggled with false, which the document rules let pass
    // without a message.
    for (QCheckBox* b : {licenceReturned, permitReturned, policyReturned})
        b->setChecked(false);
    for (QLineEdit* e : {licenceBack, permitBack, policyBack, returned, returnState})
        e->clear();
}

void ReturnedGroup::showDocuments(const RentedGroups& rental)
{
    licenceBack->setText(rental.licenceOut->text());
    permitBack->setText(rental.permitOut->text());
    policyBack->setText(rental.policyOut->text());
}

void ReturnedGroup::openKeyboard()
{
    // A read-only reading gets no keyboard.
    if (odometer->isReadOnly())
        return;
    // The desktop's on-screen keyboard; none installed: the operator is told which to install.
    startOrTell(*c_.shell, *c_.dialogs, onScreenKeyboard());
    odometer->setFocus();
}
