// Whether a focused item takes typed text: it, or an item around it, is an editable text. Read-only texts are not
// fields. What the window's projection keys and the score editor's keys leave to a field.
#pragma once

class QQuickItem;

namespace sorel::ui {

bool editsText(const QQuickItem* item);

} // namespace sorel::ui
