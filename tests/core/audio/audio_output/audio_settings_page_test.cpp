// The rules of the audio settings page: device menus with unplugged devices, what a choice stores, the
// whole-number fields, the level label, the NDI status line and the routing note.
#include "core/controllers/audio/audio_settings_page.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

// The third device has an empty description, as a device may report, and is shown under its name.
const QList<AudioDevice> listed{{u"auto"_s, u"Par défaut"_s}, {u"pulse/salle"_s, u"Salle"_s}, {u"alsa/hw0"_s, u""_s}};

// Joins the stored value and the shown text, so that one comparison covers both. An entry with an
// empty value starts with the bar.
QStringList texts(const QList<DeviceMenuEntry>& entries)
{
    QStringList out;
    for (const DeviceMenuEntry& entry : entries)
        out << entry.value + u'|' + entry.text;
    return out;
}

TEST(AudioSettingsPage, deviceMenusListTheFixedEntriesTheDevicesAndAnUnpluggedChoice)
{
    const AudioOutputSettings none;
    // The list has its own "auto" entry, but the menu shows it once, under the page's fixed text.
    EXPECT_EQ(texts(deviceMenu(none, listed, false)),
              (QStringList{u"auto|Paramètre système"_s, u"pulse/salle|Salle"_s, u"alsa/hw0|alsa/hw0"_s}));
    // The inspector gets one more entry, with an empty value, for listening on the main output.
    EXPECT_EQ(texts(deviceMenu(none, listed, true)),
              (QStringList{u"|Écouter sur principal"_s, u"auto|Paramètre système"_s, u"pulse/salle|Salle"_s,
                           u"alsa/hw0|alsa/hw0"_s}));
    // No stored device selects a different entry in each menu: the system default for the main
    // output, the main output for the inspector.
    EXPECT_EQ(selectedDevice(none, false), u"auto"_s);
    EXPECT_EQ(selectedDevice(none, true), QString());

    // The inspector's device has no stored label, so its entry falls back to the name.
    const AudioOutputSettings unplugged =
        none.copyWith({.mainDevice = u"pulse/usb"_s, .mainDeviceLabel = u"Carte USB"_s, .inspectorDevice = u"pulse/x"_s});
    EXPECT_EQ(texts(deviceMenu(unplugged, listed, false)).last(), u"pulse/usb|Carte USB (débranché)"_s);
    // Even with no devices reported, the fixed entries and the current choice remain, so the menu
    // can always show what is selected.
    EXPECT_EQ(texts(deviceMenu(unplugged, {}, true)),
              (QStringList{u"|Écouter sur principal"_s, u"auto|Paramètre système"_s, u"pulse/x|pulse/x (débranché)"_s}));
    EXPECT_EQ(selectedDevice(unplugged, false), u"pulse/usb"_s);
}

TEST(AudioSettingsPage, choosingADeviceStoresItsNameAndLabel)
{
    const AudioOutputSettings unplugged =
        AudioOutputSettings().copyWith({.mainDevice = u"pulse/usb"_s, .mainDeviceLabel = u"Carte USB"_s});
    // The unplugged device is not in the list, so its label has to come from the settings when it
    // is chosen again. A device without description stores an empty label, not its name. The
    // system default is stored as none for the main output but as "auto" for the inspector, where
    // none already means following the main output.
    const struct {
        const char* what;
        bool inspector;
        QString value;
        std::optional<QString> device;
        QString label;
    } cases[] = {
        {"a listed device", false, u"pulse/salle"_s, u"pulse/salle"_s, u"Salle"_s},
        {"one without description", false, u"alsa/hw0"_s, u"alsa/hw0"_s, QString()},
        {"the unplugged one again", false, u"pulse/usb"_s, u"pulse/usb"_s, u"Carte USB"_s},
        {"the system default (main)", false, u"auto"_s, std::nullopt, QString()},
        {"the system default (inspector)", true, u"auto"_s, u"auto"_s, u"Paramètre système"_s},
        {"the main output's device", true, QString(), std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        const AudioOutputSettings chosen = chooseDevice(unplugged, listed, c.inspector, c.value);
        EXPECT_EQ(c.inspector ? chosen.inspectorDevice() : chosen.mainDevice(), c.device) << c.what;
        EXPECT_EQ(c.inspector ? chosen.inspectorDeviceLabel() : chosen.mainDeviceLabel(), c.label) << c.what;
    }
}

TEST(AudioSettingsPage, numberFieldsRestoreClampOrReport)
{
    // A commit holds the text to put back in the field and the value to store, the latter empty
    // when nothing changes. Text that is no number restores the current value, and so does one too
    // large for an integer, whereas 7000 is readable and is clamped to 5000. With -80 the clamp
    // gives 0, which is already the current value, so nothing is stored.
    const struct {
        QString text;
        int current;
        NumberCommit commit;
    } cases[] = {
        {u"7000"_s, 0, {u"5000"_s, 5000}},
        {u"-"_s, 250, {u"250"_s, std::nullopt}},
        {u""_s, 250, {u"250"_s, std::nullopt}},
        {u" 120 "_s, 250, {u"120"_s, 120}},
        {u"250"_s, 250, {u"250"_s, std::nullopt}},
        {u"-80"_s, 0, {u"0"_s, std::nullopt}},
        {u"99999999999999999999"_s, 10, {u"10"_s, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commitNumber(c.text, c.current, 0, 5000), c.commit) << c.text.toStdString();
    // The same text under a range that reaches -60 is a real change, and both the field and the
    // value take the limit.
    EXPECT_EQ(commitNumber(u"-80"_s, 0, -60, 6), (NumberCommit{u"-60"_s, -60}));
    // The lowest level is shown as a word because it means silence. Other levels keep one decimal,
    // even at zero, unlike the text written to the player.
    EXPECT_EQ(levelText(-60), u"Coupé"_s);
    EXPECT_EQ(levelText(-6.5), u"-6.5 dB"_s);
    EXPECT_EQ(levelText(0), u"0.0 dB"_s);
    EXPECT_EQ(channelChoices(), (QStringList{u"1 (mono)"_s, u"2 (stereo)"_s, u"3 (3.0)"_s, u"4 (quad)"_s,
                                             u"5 (5.0)"_s, u"6 (5.1)"_s, u"7 (6.1)"_s, u"8 (7.1)"_s}));
}

TEST(AudioSettingsPage, theNdiStatusLineFollowsTheCaptureAndTheInspectorDevice)
{
    using S = NdiAudioStatus;
    // When sound is not available, the source does not matter: the first row reports a process
    // capture and still gets the message that it is unavailable. The two device rows differ just
    // after the parenthesis, where having the inspector on the main output adds a remark about the
    // capture.
    const struct {
        NdiSoundState state;
        bool onMain;
        const char* start;
    } cases[] = {
        {{false, S::process}, true, "Son NDI indisponible ici."},
        {{true, S::idle}, true, "Le son de l'appareil principal (autres logiciels compris) partira"},
        {{true, S::idle}, false, "Inspecteur sur un autre appareil"},
        {{true, S::process}, false, "Envoyé : le son de La Sorel seul"},
        {{true, S::device}, true, "Envoyé : tout le son de l'appareil principal (autres logiciels compris) — capture"},
        {{true, S::device}, false, "Envoyé : tout le son de l'appareil principal (autres logiciels compris)."},
        {{true, S::failed}, true, "Capture du son impossible"},
    };
    // Matching the start is enough to tell the rows apart; the longer endings are checked
    // separately below.
    for (const auto& c : cases)
        EXPECT_TRUE(ndiStatusLine(c.state, c.onMain).startsWith(QString::fromUtf8(c.start)))
            << ndiStatusLine(c.state, c.onMain).toStdString();
    // On this system the French text says so too.
    EXPECT_TRUE(ndiStatusLine({true, S::device}, true).endsWith(u"indisponible sur ce système."_s));
    EXPECT_TRUE(ndiStatusLine({true, S::idle}, true).endsWith(u"indisponible sur ce système."_s));
}

TEST(AudioSettingsPage, theRoutingNoteNamesTheDirectRoutingOnly)
{
    const QString prefix = u"Routage direct : aucun traitement du son. Chaque canal"_s;
    // Every routing gets the sentence about the channels. The prefix ends with the start of that
    // sentence, so this also checks that the remark on direct routing comes before it and does not
    // replace it.
    EXPECT_TRUE(routingNote(AudioRouting::identity(2)).startsWith(prefix));
    EXPECT_TRUE(routingNote(AudioRouting::swapped(2)).startsWith(u"Chaque canal"_s));
    // The map of a mono mix is direct, but the sound is processed, so the note must not claim
    // otherwise.
    EXPECT_TRUE(routingNote(AudioRouting::monoMix(2)).startsWith(u"Chaque canal"_s));
}

} // namespace
} // namespace sorel
