/*
 * Lets a manager-only command go ahead when store::mayManage agrees; otherwise it names the
 * signed-in operator in a message, if dialogs is given, and refuses.
 */
#include "roles.h"
#include "dialogs.h"
#include "operators.h"

namespace desk {

bool requireManager(Dialogs* dialogs, const QString& what)
{
    if (store::mayManage())
        return true;
    if (dialogs)
        dialogs->message(QStringLiteral("提示信息"),
                         QStringLiteral("只有经理可以%1。\n当前登录的操作员“%2”是职员，请由经理登录后再做。    ")
                             .arg(what, store::signedIn().name));
    return false;
}

} // namespace desk
