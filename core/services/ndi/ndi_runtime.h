// The NDI runtime, found on this computer and bound at run time (the program does not carry it): the search for
// its library, the NDI sources that output windows publish, and the discovery of the network's sources.
//
// Everything here runs on the user-interface thread of the engine that owns the object; nothing is locked.
#pragma once

#include "core/error.h"
#include "core/services/ndi/ndi_records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace sorel {

// A refusal of the runtime, with a French message for the user.
class NdiStateError : public ErrorOf<NdiStateError> {
    using ErrorOf::ErrorOf;
};

class NdiSender;
class NdiFinder;

// What the user reads wherever the runtime is missing, in the interface language: on Linux it comes with the NDI
// SDK, not with the tools offered for other systems.
QString ndiRuntimeMissingText();

// The bound runtime: the opened library, its path and the eight functions the program calls.
class Ndi : public std::enable_shared_from_this<Ndi> {
public:
    struct Functions {
        ndi::InitializeFunction initialize = nullptr;
        ndi::SendCreateFunction sendCreate = nullptr;
        ndi::SendDestroyFunction sendDestroy = nullptr;
        ndi::SendVideoFunction sendVideo = nullptr;
        ndi::ConnectionCountFunction connectionCount = nullptr;
        ndi::FindCreateFunction findCreate = nullptr;
        ndi::FindDestroyFunction findDestroy = nullptr;
        ndi::CurrentSourcesFunction currentSources = nullptr;
    };

    // Where the runtime library may be, in search order: for each of NDI_RUNTIME_DIR_V6, _V5 and _V4 that is set
    // and not empty, that folder joined with the library name of that version; then the usual library folders
    // with the version 6, then 5, then 4 name. Nine to twelve paths.
    static QStringList candidates();

    // Searches the candidates now: the first existing file that opens, has all eight functions and initialises.
    // None when no candidate does. A library that opened stays loaded. An engine searches once (`EngineNdi`).
    static std::shared_ptr<Ndi> load();

    // The first candidate whose file exists, tested off the user-interface thread; neither opens nor initialises
    // it and searches again on every call. Each answer is also kept as the last known runtime path.
    static QCoro::Task<std::optional<QString>> findRuntime();
    // The answer of the last completed `findRuntime`, to show until the new one arrives.
    static std::optional<QString> lastKnownRuntime();

    // The file that was loaded.
    QString path() const { return path_; }
    const Functions& functions() const { return functions_; }
    // Any other function of the runtime library by name (the runner's relay and sound sends); null when missing.
    void* symbol(const char* name) const;

    // Creates the NDI source `name`; throws NdiStateError when the runtime gives no source (typically a name that
    // another window or another running copy already publishes). Nothing stays allocated then.
    std::unique_ptr<NdiSender> sender(const QString& name);
    std::unique_ptr<NdiFinder> finder();

    Ndi(QString path, Functions functions)
        : path_(std::move(path))
        , functions_(functions)
    {
    }

private:
    QString path_;
    Functions functions_;
};

// The one runtime search of an engine: its first answer, the runtime or none, stays for the engine's life.
class EngineNdi {
public:
    std::shared_ptr<Ndi> load();

private:
    bool searched_ = false;
    std::shared_ptr<Ndi> runtime_;
};

// One NDI source of this computer, fed with RGBA frames by its output window.
class NdiSender {
public:
    NdiSender(std::shared_ptr<Ndi> runtime, ndi::SenderInstance instance);
    ~NdiSender();
    NdiSender(const NdiSender&) = delete;
    NdiSender& operator=(const NdiSender&) = delete;

    // Sends the first 4 × width × height bytes of `rgba` (tightly packed rows, top row first) as one progressive
    // frame: "RGBA" with straight alpha when `alpha`, "RGBX" otherwise. Shorter data, or a closed sender, sends
    // nothing. The bytes are copied: the caller may reuse them at once. Never waits (the source has no clocking).
    void send(const QByteArray& rgba, int width, int height, bool alpha, int rateN, int rateD);
    // Receivers connected now; 0 once closed. Never blocks.
    int connections() const;
    bool closed() const { return instance_ == nullptr; }
    // The runtime's instance (null once closed), as the runner knows the source.
    ndi::SenderInstance instance() const { return instance_; }
    // Destroys the source and frees its buffers; later calls do nothing.
    void close();

private:
    std::shared_ptr<Ndi> runtime_;
    ndi::SenderInstance instance_;
    // One pixel buffer, reused while the frame size stays the same.
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::int64_t pixelBytes_ = 0;
    std::unique_ptr<ndi::VideoFrameRecord> frame_;
};

// One discovery of the network's NDI sources.
class NdiFinder {
public:
    NdiFinder(std::shared_ptr<Ndi> runtime, ndi::FinderInstance instance);
    ~NdiFinder();
    NdiFinder(const NdiFinder&) = delete;
    NdiFinder& operator=(const NdiFinder&) = delete;

    // The names of the sources known now, in the runtime's order; sources without a name are left out. Empty
    // once closed.
    QStringList sources();
    bool closed() const { return instance_ == nullptr; }
    void close();

private:
    std::shared_ptr<Ndi> runtime_;
    ndi::FinderInstance instance_;
    std::unique_ptr<std::uint32_t> count_;
};

} // namespace sorel
