// The rules of the "audio" settings page, without a window: the entries of its device menus and what choosing
// one stores, the text of a level, the channel counts, the whole-number fields' commit, the NDI status line and
// the routing dialog's note. Texts are translated.
#pragma once

#include "core/models/audio/audio_output_settings.h"
#include "core/services/audio/audio_output_player.h"
#include "core/services/ndi/ndi_audio.h"

#include <QList>
#include <QString>

#include <optional>

namespace sorel {

// One entry of a device menu: the stored value it stands for and its visible text. The empty value is the
// inspector's "listen on the main output".
struct DeviceMenuEntry {
    QString value;
    QString text;
    bool operator==(const DeviceMenuEntry&) const = default;
};

// The menu of the main output (`inspector` false) or of the inspector: "Écouter sur principal" (inspector
// only), "Paramètre système", the listed devices (never "auto"), then the stored device when it is no longer
// listed, as "{appareil} (débranché)".
QList<DeviceMenuEntry> deviceMenu(const AudioOutputSettings& settings, const QList<AudioDevice>& listed, bool inspector);
// The value the menu shows selected.
QString selectedDevice(const AudioOutputSettings& settings, bool inspector);
// The settings after choosing `value` in that menu.
AudioOutputSettings chooseDevice(const AudioOutputSettings& settings, const QList<AudioDevice>& listed, bool inspector,
                                 const QString& value);

// The slider's label: "-6.5 dB", or "Coupé" at -60 dB or below.
QString levelText(double db);
// "1 (mono)" ... "8 (7.1)", for the counts 1 to 8.
QStringList channelChoices();

// What a whole-number field shows after its text is committed, and the value to report when it changed.
struct NumberCommit {
    QString shown;
    std::optional<int> changed;
    bool operator==(const NumberCommit&) const = default;
};
// The trimmed text read as an integer; not a number: the current value again; else clamped to min..max and
// reported only when it differs from `current`.
NumberCommit commitNumber(const QString& text, int current, int min, int max);

// The runner's capture of the program's sound for NDI, as the NDI sound module reports it.
struct NdiSoundState {
    bool available = false; // the runner offers the NDI sound functions
    NdiAudioStatus status = NdiAudioStatus::idle;
    bool operator==(const NdiSoundState&) const = default;
};
QString ndiStatusLine(const NdiSoundState& state, bool inspectorOnMain);

// The note under the routing grid; it starts with "Routage direct : aucun traitement du son. " for the direct
// routing only.
QString routingNote(const AudioRouting& routing);

} // namespace sorel
