// What an output view draws from an output's payload: "main" (what fills the output), "projection" (the layer
// stack's inputs), "stage" (the stage view's texts), "screen" (JSON), "formatLabel", "test", "remote", "identify"
// and "sound". Shared by the output windows and the screens dialog's preview, so both draw one picture.
#pragma once

#include "core/models/output/output_payload.h"

#include <QVariantMap>

namespace sorel::app {

QVariantMap outputViewMap(const OutputPayload& payload);

} // namespace sorel::app
