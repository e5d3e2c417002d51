/*
 * Forwards NDI reception requests to functions that the running executable exports, found by name
 * once at construction. Every public call first checks `available()`, so an incomplete binding
 * turns each one into a no-op with a neutral answer. The two configure calls remember a text key
 * of their last values and skip the runner when nothing changed. Sources are registered through
 * `addSender`, after which `NdiSender::send` offers each frame to `sendLocal` before sending it
 * itself.
 */
#include "core/services/ndi/ndi_receive.h"

#include "core/services/ndi/ndi_audio.h"
#include "core/services/ndi/ndi_runtime.h"

#include <QDebug>
#include <QStringList>

namespace sorel {

namespace {

template <typename F>
bool bindOne(const ndi::ExportLookup& lookup, const char* name, F& function)
{
    function = reinterpret_cast<F>(lookup(name));
    return function != nullptr;
}

} // namespace

NdiReceive::NdiReceive(const ndi::ExportLookup& lookup)
{
    // An empty `std::function` throws when called, so `lookup` itself is tested first.
    if (!lookup || !lookup("LaSorelNdiReceiveConfigure"))
        return;
    Configure configure = nullptr;
    // The first missing export ends the chain. Pointers bound before it stay set but are never
    // called, because `configure_` remains null.
    const bool complete = bindOne(lookup, "LaSorelNdiReceiveSetRemote", setRemote_)
        && bindOne(lookup, "LaSorelNdiReceiveRemote", remote_) && bindOne(lookup, "LaSorelNdiReceiveAudio", audio_)
        && bindOne(lookup, "LaSorelNdiReceiveStatus", status_)
        && bindOne(lookup, "LaSorelNdiReceiveAddSender", addSender_)
        && bindOne(lookup, "LaSorelNdiReceiveRemoveSender", removeSender_)
        && bindOne(lookup, "LaSorelNdiReceiveSendLocal", sendLocal_)
        && bindOne(lookup, "LaSorelNdiReceiveIsOwnSource", isOwnSource_)
        && bindOne(lookup, "LaSorelNdiReceiveConfigure", configure);
    // The table exists only whole: `available` is the presence of the first entry.
    if (complete)
        configure_ = configure;
}

NdiReceive& NdiReceive::process()
{
    static NdiReceive binding(ndi::runningExecutableExports());
    return binding;
}

bool NdiReceive::configure(const std::optional<QString>& libraryPath, bool enabled, const std::optional<QString>& source)
{
    if (!available())
        return false;
    // Enabled with source "CAM" and no path gives "true|CAM|"; an absent source and an empty one
    // give the same key.
    const QString text = QStringList{enabled ? QStringLiteral("true") : QStringLiteral("false"), source.value_or(QString()),
        libraryPath.value_or(QString())}
                             .join(u'|');
    if (text == lastConfigured_)
        return true;
    // Named locals keep both buffers alive until the runner returns.
    const QByteArray name = source.value_or(QString()).toUtf8();
    const std::u16string path = libraryPath.value_or(QString()).toStdU16String();
    if (configure_(enabled ? 1 : 0, name.constData(), path.c_str()) != 0) {
        lastConfigured_ = text;
        return true;
    }
    // Forgetting the key also makes a return to the earlier, accepted values reach the runner
    // again.
    lastConfigured_.reset();
    return false;
}

void NdiReceive::configureAudio(const AudioOutputSettings& settings)
{
    if (!available())
        return;
    // The key holds the runner's id, so switching between no device and "auto" sends nothing new.
    const QString device = runnerDeviceId(settings.mainDevice());
    const QString text =
        QStringList{QString::number(settings.mainDb()), QString::number(settings.mainDelayMs()), device}.join(u'|');
    if (text == lastAudio_)
        return;
    lastAudio_ = text;
    const std::u16string id = device.toStdU16String();
    audio_(gainForDb(settings.mainDb()), settings.mainDelayMs(), id.c_str());
}

void NdiReceive::setRemote(bool on)
{
    if (available())
        setRemote_(on ? 1 : 0);
}

NdiReceiveStatus NdiReceive::status()
{
    if (!available())
        return {};
    // Entries the runner leaves unwritten then read as 0, not as the previous answer.
    statusBuffer_.fill(0);
    status_(statusBuffer_.data());
    return NdiReceiveStatus::fromRunner(statusBuffer_);
}

bool NdiReceive::isOwnSource(const QString& name) const
{
    if (!available() || name.isEmpty())
        return false;
    return isOwnSource_(name.toUtf8().constData()) != 0;
}

void NdiReceive::addSender(ndi::SenderInstance sender, const Ndi& runtime)
{
    if (!available())
        return;
    void* sendVideo = runtime.symbol("NDIlib_send_send_video_v2");
    void* sendVideoAsync = runtime.symbol("NDIlib_send_send_video_async_v2");
    void* connections = runtime.symbol("NDIlib_send_get_no_connections");
    // Without all three functions the source is not registered with the runner.
    if (!sendVideo || !sendVideoAsync || !connections) {
        qDebug().noquote() << QStringLiteral("Relais NDI indisponible : ") + runtime.path()
                + QStringLiteral(" n'a pas les fonctions d'envoi de l'image.");
        return;
    }
    addSender_(sender, sendVideo, sendVideoAsync, connections);
}

void NdiReceive::removeSender(ndi::SenderInstance sender)
{
    if (available())
        removeSender_(sender);
}

int NdiReceive::sendLocal(ndi::SenderInstance sender, const ndi::VideoFrameRecord* frame)
{
    // This is negative (-2), so `NdiSender::send` passes the frame to the runtime; 0 or 1 would
    // stop it there.
    if (!available())
        return noRelay;
    return sendLocal_(sender, frame);
}

} // namespace sorel
