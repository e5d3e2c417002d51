// The once-per-process set-up of the media engine (libmpv), run by the first player rather than at start: the
// library is opened then, the numeric "C" locale it insists on is set, and it is checked to speak the client API
// this program was built against.
#pragma once

#include "core/error.h"

#include <QString>

namespace sorel::app {

class MediaEngineError : public ErrorOf<MediaEngineError> {
    using ErrorOf::ErrorOf;
};

// The first call does the work and remembers the outcome; later calls repeat that outcome (throwing the same
// MediaEngineError when the library is unusable). Call it after the application object exists: Qt sets the
// process locale from the environment when it starts.
void initMediaEngine();

// Whether initMediaEngine has succeeded.
bool mediaEngineReady();

// "major.minor" of the loaded library's client API, empty before a successful set-up.
QString mediaEngineApiVersion();

// Puts LC_NUMERIC back to "C" when something has changed it since; libmpv refuses to create a player otherwise.
void keepNumericLocale();

} // namespace sorel::app
