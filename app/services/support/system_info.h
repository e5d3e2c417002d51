// The description of the machine that feedback and crash reports carry: the application, the system, the
// processor, the memory, the display adapters, the displays, the locale and the Qt version, in that order.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

namespace sorel::app {

class SystemInfo {
public:
    // Built synchronously on the calling thread (the UI thread: it reads the screens).
    static Json collect();
    // The operating system text alone.
    static QString osVersion();
};

} // namespace sorel::app
