// The audio settings page and the players on a private PulseAudio server with two null sinks: the page lists
// them, a sink that goes shows as unplugged and its player falls back to the system default, and the player
// moves back once the sink is there again.
#include "app/controllers/audio/audio_settings_page_model.h"
#include "app/services/media/mpv_player.h"
#include "core/controllers/audio/audio_output_controller.h"
#include "core/services/audio/audio_output.h"
#include "tests/support/private_pulse.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel::app {
namespace {

using namespace Qt::StringLiterals;
using test::processEventsUntil;

// An empty string when no entry has `value`, so a device not listed yet just fails the comparison
// and the waits below go on.
QString menuText(const QVariantList& entries, const QString& value)
{
    for (const QVariant& entry : entries)
        if (entry.toMap().value(u"value"_s).toString() == value)
            return entry.toMap().value(u"text"_s).toString();
    return {};
}

TEST(PulseDevices, unpluggedSinksShowOnThePageAndTheirPlayerFollowsThemBack)
{
    test::PrivatePulse pulse;
    // Without a private server the test is skipped with its reason, not failed.
    if (!pulse.ready())
        GTEST_SKIP() << pulse.why().toStdString();
    ASSERT_GE(pulse.loadSink(u"sorel_a"_s, u"Salle-A"_s), 0);
    // The index is kept because unload() takes it; a negative one means the sink was not loaded.
    int second = pulse.loadSink(u"sorel_b"_s, u"Salle-B"_s);
    ASSERT_GE(second, 0);

    QTemporaryDir data;
    // The lambda holds `data` by reference, so `data` has to be declared first and outlive the
    // output.
    AudioOutput output([&] { return data.path(); });
    auto controller = std::make_shared<AudioOutputController>(output);
    AudioSettingsPageModel page(controller, [] { return std::shared_ptr<AudioOutputPlayer>(makeMpvPlayer()); }, {});
    ASSERT_TRUE(processEventsUntil([&] {
        return menuText(page.mainDevices(), u"pulse/sorel_a"_s) == u"Salle-A"_s
            && menuText(page.mainDevices(), u"pulse/sorel_b"_s) == u"Salle-B"_s;
    }, 10000)) << "listed: " << QVariant(page.mainDevices()).toString().toStdString();
    EXPECT_TRUE(menuText(page.mainDevices(), u"auto"_s) == u"Paramètre système"_s);

    page.chooseMainDevice(u"pulse/sorel_b"_s);
    ASSERT_TRUE(processEventsUntil([&] { return page.mainDevice() == u"pulse/sorel_b"_s; }));
    std::shared_ptr<MpvPlayer> player = makeMpvPlayer();
    ASSERT_TRUE(player);
    // Attached after the choice is in force, so the player has to take its device from the
    // settings already there.
    output.attach(player, false);
    ASSERT_TRUE(processEventsUntil([&] { return player->property(u"audio-device"_s) == u"pulse/sorel_b"_s; }, 10000));

    ASSERT_TRUE(pulse.unload(second));
    // Only the label changes: the entry keeps its value, and the choice below still points at it
    // while the player alone goes to "auto".
    EXPECT_TRUE(processEventsUntil([&] {
        return menuText(page.mainDevices(), u"pulse/sorel_b"_s) == u"Salle-B (débranché)"_s;
    }, 10000));
    EXPECT_EQ(page.mainDevice(), u"pulse/sorel_b"_s) << "the unplugged device stays chosen";
    EXPECT_TRUE(processEventsUntil([&] { return player->property(u"audio-device"_s) == u"auto"_s; }, 10000));

    // The same sink name gives back the value "pulse/sorel_b", so the kept choice matches again
    // without another chooseMainDevice(). The new load has its own index, hence the assignment.
    second = pulse.loadSink(u"sorel_b"_s, u"Salle-B"_s);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(processEventsUntil([&] { return player->property(u"audio-device"_s) == u"pulse/sorel_b"_s; }, 10000));
    EXPECT_TRUE(processEventsUntil([&] { return menuText(page.mainDevices(), u"pulse/sorel_b"_s) == u"Salle-B"_s; }, 10000));
}

} // namespace
} // namespace sorel::app
