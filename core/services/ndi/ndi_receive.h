// The application's side of the runner's NDI reception: the runner's nine reception exports (the receiver, the
// relay of the received feed to this program's NDI sources, its sound, its statistics). Without the exports every
// call does nothing: reception is off and every NDI source sends its own frames.
//
// One binding serves every window's engine of the process (`process()`), all on the one user-interface thread.
#pragma once

#include "core/models/audio/audio_output_settings.h"
#include "core/models/ndi/ndi_reception.h"
#include "core/services/ndi/ndi_records.h"
#include "core/services/ndi/runner_exports.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace sorel {

class Ndi;

class NdiReceive {
public:
    using Configure = std::int32_t (*)(std::int32_t enabled, const char* source, const char16_t* libraryPath);
    using SetRemote = void (*)(std::int32_t on);
    using Remote = std::int32_t (*)();
    using Audio = void (*)(double gain, std::int32_t latencyMs, const char16_t* device);
    using Status = void (*)(std::int32_t* values);
    using AddSender = void (*)(void* sender, void* sendVideo, void* sendVideoAsync, void* connectionCount);
    using RemoveSender = void (*)(void* sender);
    using SendLocal = std::int32_t (*)(void* sender, const ndi::VideoFrameRecord* frame);
    using IsOwnSource = std::int32_t (*)(const char* name);

    // What `sendLocal` answers.
    static constexpr int sentByRunner = 1;
    static constexpr int relaying = 0;
    static constexpr int notRegistered = -1;
    static constexpr int noRelay = -2;

    // Binds the nine exports through `lookup` when it gives the first; all nine or none.
    explicit NdiReceive(const ndi::ExportLookup& lookup);
    static NdiReceive& process();

    bool available() const { return configure_ != nullptr; }
    // Starts, changes or stops the reception; false when the runner could not load the runtime at `libraryPath`.
    // Unchanged values after a success call nothing; after a failure they are tried again.
    bool configure(const std::optional<QString>& libraryPath, bool enabled, const std::optional<QString>& source);
    // The received sound plays on the main output's device, at its level and with its delay.
    void configureAudio(const AudioOutputSettings& settings);
    void setRemote(bool on);
    NdiReceiveStatus status();
    // The name is one of the NDI sources this process publishes.
    bool isOwnSource(const QString& name) const;

    void addSender(ndi::SenderInstance sender, const Ndi& runtime);
    void removeSender(ndi::SenderInstance sender);
    // Offers a frame of the application to the runner: `sentByRunner`, `relaying` (dropped: the runner feeds
    // this source), `notRegistered` or `noRelay` (the caller sends it itself).
    int sendLocal(ndi::SenderInstance sender, const ndi::VideoFrameRecord* frame);

private:
    Configure configure_ = nullptr;
    SetRemote setRemote_ = nullptr;
    Remote remote_ = nullptr;
    Audio audio_ = nullptr;
    Status status_ = nullptr;
    AddSender addSender_ = nullptr;
    RemoveSender removeSender_ = nullptr;
    SendLocal sendLocal_ = nullptr;
    IsOwnSource isOwnSource_ = nullptr;
    std::optional<QString> lastConfigured_;
    std::optional<QString> lastAudio_;
    std::array<std::int32_t, 8> statusBuffer_{};
};

} // namespace sorel
