// Values that reached QML and come back: JSON numbers turned into reals on the way are made whole again, so that
// readers expecting integers (colours, counts) accept them.
#pragma once

#include "core/json/json_fwd.h"

#include <QVariant>

namespace sorel::app {

Json screenJson(const QVariant& value);

} // namespace sorel::app
