// The audio output settings as the pages see them: a state that mirrors the process's AudioOutput (the file's
// settings once read, every change from this or another window after), and `set` to change them.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/models/audio/audio_output_settings.h"

#include <QCoro/QCoroTask>

namespace sorel {

class AudioOutput;

class AudioOutputController : public StateNotifier<AudioOutputSettings> {
public:
    // Follows `output` for as long as this controller lives and starts its load.
    explicit AudioOutputController(AudioOutput& output);

    // Hands the settings to the service; completes once they are current (players and file follow).
    QCoro::Task<void> set(AudioOutputSettings settings);

private:
    AudioOutput& output_;
};

// The controller over AudioOutput::instance().
const Provider<AudioOutputController>& audioOutputProvider();

} // namespace sorel
