/*
 * Controls NDI sound through four functions looked up by name among the running executable's
 * exports. The constructor binds them together or not at all, and the other methods return early
 * while available() is false. Settings are forwarded only when they differ from the last ones
 * sent, and senders are registered with the audio entry points of the NDI runtime they belong to.
 */
#include "core/services/ndi/ndi_audio.h"

#include "core/services/ndi/ndi_runtime.h"

#include <QDebug>

namespace sorel {

// No device and "auto" both become an empty id. Otherwise the first listed prefix found is cut out
// once: "pulse/speakers" gives "speakers", and an id with none of them is returned unchanged.
QString runnerDeviceId(const std::optional<QString>& device)
{
    if (!device || *device == u"auto")
        return {};
    QString id = *device;
    for (const QLatin1String prefix : {QLatin1String("pulse/"), QLatin1String("pipewire/"), QLatin1String("wasapi/")}) {
        const qsizetype at = id.indexOf(prefix);
        if (at >= 0)
            return id.remove(at, prefix.size());
    }
    return id;
}

NdiAudio::NdiAudio(const ndi::ExportLookup& lookup)
{
    if (!lookup || !lookup("LaSorelNdiAudioConfigure"))
        return;
    auto configure = reinterpret_cast<Configure>(lookup("LaSorelNdiAudioConfigure"));
    auto add = reinterpret_cast<AddSender>(lookup("LaSorelNdiAudioAddSender"));
    auto remove = reinterpret_cast<RemoveSender>(lookup("LaSorelNdiAudioRemoveSender"));
    auto status = reinterpret_cast<Status>(lookup("LaSorelNdiAudioStatus"));
    if (!configure || !add || !remove || !status)
        return;
    // Stored only after all four were found, so a partial set of exports never leaves some
    // pointers set.
    configure_ = configure;
    addSender_ = add;
    removeSender_ = remove;
    status_ = status;
}

NdiAudio& NdiAudio::process()
{
    // Built on the first call and shared by the whole process, so the exports are looked up once.
    static NdiAudio binding(ndi::runningExecutableExports());
    return binding;
}

void NdiAudio::configure(const AudioOutputSettings& settings)
{
    if (!available())
        return;
    const QString device = runnerDeviceId(settings.mainDevice());
    const bool processOnly = settings.inspectorOnMain();
    // A comparison key over every value passed below, for example "true|-6|40|false|speakers". A
    // setting newly added to the call must be added here too, or a change to it alone would not be
    // sent.
    const QString text = QStringList{settings.ndiEnabled() ? QStringLiteral("true") : QStringLiteral("false"),
        QString::number(settings.ndiDb()), QString::number(settings.ndiDelayMs()),
        processOnly ? QStringLiteral("true") : QStringLiteral("false"), device}
                             .join(u'|');
    if (text == lastSent_)
        return;
    lastSent_ = text;
    // The copy is NUL-terminated and lives until the call returns.
    const std::u16string id = device.toStdU16String();
    configure_(settings.ndiEnabled() ? 1 : 0, gainForDb(settings.ndiDb()), settings.ndiDelayMs(), processOnly ? 1 : 0,
        id.c_str());
}

void NdiAudio::addSender(ndi::SenderInstance sender, const Ndi& runtime)
{
    if (!available())
        return;
    void* sendAudio = runtime.symbol("NDIlib_send_send_audio_v2");
    void* connections = runtime.symbol("NDIlib_send_get_no_connections");
    // Both functions are required; with one missing, the sender is not registered and only a debug
    // line tells of it.
    if (!sendAudio || !connections) {
        qDebug().noquote() << QStringLiteral("Son NDI indisponible : ") + runtime.path()
                + QStringLiteral(" n'a pas la fonction d'envoi du son.");
        return;
    }
    addSender_(sender, sendAudio, connections);
}

void NdiAudio::removeSender(ndi::SenderInstance sender)
{
    if (available())
        removeSender_(sender);
}

NdiAudioStatus NdiAudio::status() const
{
    if (!available())
        return NdiAudioStatus::idle;
    const std::int32_t status = status_();
    // 1 and 2 are the two active states and negative values are failures; 0 and unknown positive
    // values count as idle.
    if (status == 1)
        return NdiAudioStatus::process;
    if (status == 2)
        return NdiAudioStatus::device;
    return status < 0 ? NdiAudioStatus::failed : NdiAudioStatus::idle;
}

} // namespace sorel
