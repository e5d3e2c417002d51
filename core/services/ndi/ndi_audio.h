// The application's side of the runner's own-sound capture for NDI: the runner's four sound exports, told which
// sound to capture (from the audio output settings), which NDI sources to send it on, and asked how capture goes.
// Without the exports (a program not started by the runner) every call does nothing and the status is idle.
//
// All windows' engines live on the one user-interface thread of this process and share the one audio output, so
// one binding serves them all (`process()`); nothing here is locked.
#pragma once

#include "core/models/audio/audio_output_settings.h"
#include "core/services/ndi/ndi_records.h"
#include "core/services/ndi/runner_exports.h"

#include <QString>

#include <optional>

namespace sorel {

class Ndi;

// The runner's capture of the program's sound for NDI.
enum class NdiAudioStatus { idle, process, device, failed };

// The runner's device id of a main output device: empty for none or "auto" (the default device), else libmpv's
// name with the first of its sound-server prefixes ("pulse/", "pipewire/", "wasapi/") taken out, which the
// runner matches against its own device names.
QString runnerDeviceId(const std::optional<QString>& device);

class NdiAudio {
public:
    using Configure = void (*)(std::int32_t enabled, double gain, std::int32_t delayMs, std::int32_t processOnly,
        const char16_t* device);
    using AddSender = void (*)(void* sender, void* sendAudio, void* connectionCount);
    using RemoveSender = void (*)(void* sender);
    using Status = std::int32_t (*)();

    // Binds the four exports through `lookup` when it gives the first; all four or none.
    explicit NdiAudio(const ndi::ExportLookup& lookup);
    // The binding over this program's own exports.
    static NdiAudio& process();

    bool available() const { return configure_ != nullptr; }
    // Sends what the settings ask to capture, unless it is what was sent last.
    void configure(const AudioOutputSettings& settings);
    // Adds or removes an NDI source as a destination of the captured sound.
    void addSender(ndi::SenderInstance sender, const Ndi& runtime);
    void removeSender(ndi::SenderInstance sender);
    NdiAudioStatus status() const;

private:
    Configure configure_ = nullptr;
    AddSender addSender_ = nullptr;
    RemoveSender removeSender_ = nullptr;
    Status status_ = nullptr;
    std::optional<QString> lastSent_;
};

} // namespace sorel
