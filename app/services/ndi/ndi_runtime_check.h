// Looks for the NDI runtime again on behalf of a view's state: the path found (empty when none) is handed over
// only while the asking object still exists.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace sorel::app {

void checkNdiRuntime(QObject* owner, std::function<void(const QString& path)> found);

} // namespace sorel::app
