// The audio settings page in the real main window: its groups and the routing dialog, a delay typed beyond its
// range, and an outside save of "sortie_audio.json" that reaches the page and a player of the process.
#include "app/services/media/mpv_player.h"
#include "core/app/router.h"
#include "core/json/json.h"
#include "core/services/audio/audio_output.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

class AudioSettingsWindow : public test::MainWindowTest {
protected:
    bool shown(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    void waitForFrame()
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    QString file() const { return QDir(data_.path()).filePath(u"sortie_audio/sortie_audio.json"_s); }
    // The routing of the stored file, none while it does not read.
    std::vector<int> storedRouting() const
    {
        try {
            return AudioOutputSettings::fromJson(json::parse(test::readFile(file()))).routing().map();
        } catch (...) {
            return {};
        }
    }
    void writeFromOutside(const QByteArray& bytes)
    {
        const QString temporary = file() + u".4242.tmp"_s;
        test::writeFile(temporary, bytes);
        QFile::remove(file());
        ASSERT_TRUE(QFile::rename(temporary, file()));
    }
};

TEST_F(AudioSettingsWindow, thePageItsRoutingDialogATypedDelayAndAnOutsideSave)
{
    router()->go(Routes::settingsPage(u"audio"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"mainDelayField"_s) && shown(u"browserSoundNote"_s); }));
    EXPECT_EQ(item(u"mainDeviceMenu"_s)->property("displayText").toString(), u"Paramètre système"_s);
    EXPECT_EQ(item(u"inspectorDeviceMenu"_s)->property("displayText").toString(), u"Écouter sur principal"_s);
    EXPECT_TRUE(text(u"browserSoundNote"_s).contains(u"l'appareil par défaut du système"_s));
    EXPECT_FALSE(item(u"ndiLevel_slider"_s)->isEnabled()) << "NDI sound is off";
    waitForFrame();
    shoot(window_, "parametres-audio.png");

    // 7000 typed in the delay and Enter: 5000 is shown and stored.
    QQuickItem* delay = item(u"mainDelayField"_s);
    delay->forceActiveFocus();
    delay->setProperty("text", QString());
    for (const char key : {'7', '0', '0', '0'})
        QTest::keyClick(window_, key);
    QTest::keyClick(window_, Qt::Key_Return);
    EXPECT_TRUE(test::processEventsUntil([&] { return text(u"mainDelayField"_s) == u"5000"_s; }));
    EXPECT_TRUE(test::processEventsUntil([&] { return AudioOutput::instance().settings().mainDelayMs() == 5000; }));

    // The routing dialog: direct at first, one click swaps the outputs.
    click(u"routingButton"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"routingNote"_s) && shown(u"route:0:1"_s); }));
    EXPECT_TRUE(text(u"routingNote"_s).startsWith(u"Routage direct : aucun traitement du son. "_s));
    click(u"route:0:1"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return AudioOutput::instance().settings().routing().map() == std::vector<int>{1, 0}; }));
    EXPECT_TRUE(test::processEventsUntil([&] { return text(u"routingNote"_s).startsWith(u"Chaque canal"_s); }));
    EXPECT_TRUE(item(u"route:0:1"_s)->property("carried").toBool());
    EXPECT_TRUE(item(u"route:1:0"_s)->property("carried").toBool());
    EXPECT_FALSE(item(u"route:0:0"_s)->property("carried").toBool());
    waitForFrame();
    shoot(window_, "routage-audio.png");
    click(u"closeRouting"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"routingNote"_s); }));

    // This program's own save of the routing lands first: written after the other program's, it would win.
    ASSERT_TRUE(test::processEventsUntil([&] { return storedRouting() == std::vector<int>{1, 0}; }));

    // Another program's save reaches the page and a player of this process (in about a second on an idle machine:
    // the time it took is told on failure); bad JSON is passed over.
    std::shared_ptr<app::MpvPlayer> player = app::makeMpvPlayer();
    ASSERT_TRUE(player);
    applyAudioOutput(player);
    ASSERT_TRUE(test::processEventsUntil([&] { return player->property(u"af"_s).contains(u"out-channels=fr-fl"_s); }));
    writeFromOutside("{\"channels\": ");
    writeFromOutside(R"({"channels": 6, "main": {"db": -12, "delayMs": 300}})");
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(test::processEventsUntil([&] {
        return text(u"mainLevel_label"_s) == u"-12.0 dB"_s && player->property(u"audio-channels"_s) == u"5.1"_s;
    })) << since.elapsed() << " ms; level " << text(u"mainLevel_label"_s).toStdString() << ", channels "
        << player->property(u"audio-channels"_s).toStdString() << ", stored "
        << AudioOutput::instance().settings().channels();
    EXPECT_EQ(text(u"mainDelayField"_s), u"300"_s);
    EXPECT_EQ(item(u"channelsChoice"_s)->property("displayText").toString(), u"6 (5.1)"_s);
}

} // namespace
} // namespace sorel
