/*
 * Mirrors the settings of the shared AudioOutput as observable state. Changes go to the output
 * through set(), and the state here follows only when the output signals settingsChanged.
 */
#include "core/controllers/audio/audio_output_controller.h"

#include "core/services/audio/audio_output.h"

namespace sorel {

AudioOutputController::AudioOutputController(AudioOutput& output)
    : StateNotifier<AudioOutputSettings>(output.settings())
    , output_(output)
{
    // Connected before ensureLoaded(), so that a change signalled during loading is not missed.
    connect(&output, &AudioOutput::settingsChanged, this, [this] { setState(output_.settings()); });
    output.ensureLoaded();
}

QCoro::Task<void> AudioOutputController::set(AudioOutputSettings settings)
{
    QCoro::Task<void> updating = output_.update(std::move(settings));
    co_await std::move(updating);
}

const Provider<AudioOutputController>& audioOutputProvider()
{
    static const Provider<AudioOutputController> provider(QStringLiteral("audioOutput"), [](Ref&) {
        return std::make_shared<AudioOutputController>(AudioOutput::instance());
    });
    return provider;
}

} // namespace sorel
