#include "ui/text_focus.h"

#include <QQuickItem>

namespace sorel::ui {

bool editsText(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput"))
            return true;
        if (item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool())
            return true;
    }
    return false;
}

} // namespace sorel::ui
