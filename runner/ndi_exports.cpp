// The runner's thirteen NDI exports: plain C functions found by name in the running executable (which is linked
// with its symbols exported), forwarding to the process's two modules.
#include "runner/ndi_audio_module.h"
#include "runner/ndi_receive_module.h"

#include <cstdint>

using sorel::runner::NdiAudioModule;
using sorel::runner::NdiReceiveModule;

// Unmangled names are what lets a lookup by plain text find these functions. Default visibility
// keeps them exported even in a build that hides symbols, and `used` stops the compiler from
// dropping functions that nothing here calls.
#define SOREL_RUNNER_EXPORT extern "C" __attribute__((visibility("default"), used))

// Returns 0 only when reception was switched on and the runtime could not be loaded. A 1 does not
// mean that a source is connected; the status call tells that.
SOREL_RUNNER_EXPORT std::int32_t LaSorelNdiReceiveConfigure(std::int32_t enabled, const char* source,
    const char16_t* libraryPath)
{
    return NdiReceiveModule::instance().configure(enabled, source, libraryPath);
}

SOREL_RUNNER_EXPORT void LaSorelNdiReceiveSetRemote(std::int32_t on)
{
    NdiReceiveModule::instance().setRemote(on);
}

SOREL_RUNNER_EXPORT std::int32_t LaSorelNdiReceiveRemote()
{
    return NdiReceiveModule::instance().remote();
}

SOREL_RUNNER_EXPORT void LaSorelNdiReceiveAudio(double gain, std::int32_t latencyMs, const char16_t* device)
{
    NdiReceiveModule::instance().setAudio(gain, latencyMs, device);
}

// `values` must have room for eight integers; a null pointer is ignored.
SOREL_RUNNER_EXPORT void LaSorelNdiReceiveStatus(std::int32_t* values)
{
    NdiReceiveModule::instance().status(values);
}

SOREL_RUNNER_EXPORT void LaSorelNdiReceiveAddSender(void* sender, void* sendVideo, void* sendVideoAsync,
    void* connectionCount)
{
    NdiReceiveModule::instance().addSender(sender, sendVideo, sendVideoAsync, connectionCount);
}

// Call this while the sender still exists, because a pending asynchronous send on it may have to
// be flushed.
SOREL_RUNNER_EXPORT void LaSorelNdiReceiveRemoveSender(void* sender)
{
    NdiReceiveModule::instance().removeSender(sender);
}

// Gives 1 when the frame was sent, 0 when the remote feed is on and the frame was therefore
// skipped, and -1 for a sender that was never added.
SOREL_RUNNER_EXPORT std::int32_t LaSorelNdiReceiveSendLocal(void* sender, const sorel::ndi::VideoFrameRecord* frame)
{
    return NdiReceiveModule::instance().sendLocal(sender, frame);
}

SOREL_RUNNER_EXPORT std::int32_t LaSorelNdiReceiveIsOwnSource(const char* name)
{
    return NdiReceiveModule::instance().isOwnSource(name);
}

SOREL_RUNNER_EXPORT void LaSorelNdiAudioConfigure(std::int32_t enabled, double gain, std::int32_t delayMs,
    std::int32_t processOnly, const char16_t* device)
{
    NdiAudioModule::instance().configure(enabled, gain, delayMs, processOnly, device);
}

SOREL_RUNNER_EXPORT void LaSorelNdiAudioAddSender(void* sender, void* sendAudio, void* connectionCount)
{
    NdiAudioModule::instance().addSender(sender, sendAudio, connectionCount);
}

SOREL_RUNNER_EXPORT void LaSorelNdiAudioRemoveSender(void* sender)
{
    NdiAudioModule::instance().removeSender(sender);
}

SOREL_RUNNER_EXPORT std::int32_t LaSorelNdiAudioStatus()
{
    return NdiAudioModule::instance().status();
}
