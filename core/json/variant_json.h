// Values that arrive as QVariant (method-channel arguments and answers, QML values) as JSON, for the readers of
// the stored and sent formats.
#pragma once

#include "core/json/json_fwd.h"

#include <QVariant>

namespace sorel {

// Null, bools, integers (signed and unsigned), reals, texts and bytes, lists and maps; any other value as its
// text. An invalid or null variant gives JSON null.
Json jsonFromVariant(const QVariant& value);

} // namespace sorel
