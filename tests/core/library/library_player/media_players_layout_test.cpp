// What the audio panel lists for a source and a filter, where a dragged playlist row lands among the stored
// paths, and what the panels and bars show at a width.
#include "core/controllers/media/media_players_layout.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

// The folder must match the paths stored in the playlist below, because stored paths are matched
// to files by path.
MediaItem audioFile(const QString& file)
{
    return MediaItem{QStringLiteral("/m/audios/") + file, MediaKind::audio, {}};
}

// Keeps the shown order, so comparing the result checks both which files are listed and how they
// are sorted.
QStringList shownNames(const AudioPanelList& list)
{
    QStringList names;
    for (const MediaItem& item : list.tracks)
        names << item.name();
    return names;
}

// The playlist's order differs from that of the library, and "Perdu.mp3" is stored in it without
// being among the audio files. Shown rows and stored indexes therefore do not line up.
class AudioPanelListTest : public ::testing::Test {
protected:
    QList<MediaItem> audios{audioFile(QStringLiteral("Kyrie eleison.mp3")), audioFile(QStringLiteral("Gloria.mp3")),
                            audioFile(QStringLiteral("Sanctus.ogg"))};
    QList<MediaPlaylist> playlists{
        MediaPlaylist{QStringLiteral("l1"), QStringLiteral("Dimanche"),
                      {QStringLiteral("/m/audios/Sanctus.ogg"), QStringLiteral("/m/audios/Perdu.mp3"),
                       QStringLiteral("/m/audios/Kyrie eleison.mp3")}},
    };
};

TEST_F(AudioPanelListTest, SourcesAndFilters)
{
    struct Case {
        const char* name;
        // No value means all audio files. An id that matches no playlist gives the same list and
        // the same source name.
        std::optional<QString> source;
        QString filter;
        QStringList shown;
        QString sourceName;
        // Tells whether a filter applies once trimmed, not whether it removed anything: "s" keeps
        // both files of the playlist and still counts, while three spaces do not.
        bool filtered;
    };
    const Case cases[] = {
        {"all audio files", std::nullopt, {}, {"Kyrie eleison", "Gloria", "Sanctus"}, "Tous les audios", false},
        {"a playlist skips a lost file", QStringLiteral("l1"), {}, {"Sanctus", "Kyrie eleison"}, "Dimanche", false},
        {"a deleted playlist shows all", QStringLiteral("gone"), {}, {"Kyrie eleison", "Gloria", "Sanctus"},
         "Tous les audios", false},
        {"filter trimmed, any case", std::nullopt, QStringLiteral("  KYRIE "), {"Kyrie eleison"}, "Tous les audios", true},
        {"filter inside a playlist", QStringLiteral("l1"), QStringLiteral("s"), {"Sanctus", "Kyrie eleison"}, "Dimanche",
         true},
        {"blank filter", std::nullopt, QStringLiteral("   "), {"Kyrie eleison", "Gloria", "Sanctus"}, "Tous les audios",
         false},
        {"no match", std::nullopt, QStringLiteral("credo"), {}, "Tous les audios", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioPanelList list = audioPanelList(audios, playlists, c.source, c.filter);
        EXPECT_EQ(shownNames(list), c.shown);
        EXPECT_EQ(list.sourceName, c.sourceName);
        EXPECT_EQ(list.filtered, c.filtered);
    }
}

// storedMove takes shown rows and answers with indexes into the stored paths, so a hidden lost
// file is stepped over: row 1 dropped on row 0 becomes stored 2 to stored 0.
TEST_F(AudioPanelListTest, ADraggedRowMovesItsStoredPath)
{
    const AudioPanelList list = audioPanelList(audios, playlists, QStringLiteral("l1"), {});
    // Shown: Sanctus (stored 0), Kyrie (stored 2); the lost file at stored 1 is not shown.
    EXPECT_EQ(storedMove(list.playlist->paths, list.tracks, 1, 0), (std::pair{2, 0}));
    EXPECT_EQ(storedMove(list.playlist->paths, list.tracks, 0, 1), (std::pair{0, 2}));
    // Only rows 0 and 1 are shown, so row 2 is no valid target and there is no move.
    EXPECT_EQ(storedMove(list.playlist->paths, list.tracks, 0, 2), std::nullopt);
}

// The sources appear from a width between 899 and 1000, the queue from one between 1000 and 1150.
// The queue also needs both flags, while the sources stay at 1200 with either one off.
TEST(MediaPanelsLayoutTest, WidthsDecideWhatShows)
{
    struct Case {
        double width;
        bool queueShown;
        bool open;
        bool sources;
        bool queue;
    };
    const Case cases[] = {
        {800, true, true, false, false}, {1000, true, true, true, false}, {1200, true, true, true, true},
        {1200, false, true, true, false}, {1200, true, false, true, false}, {1150, true, true, true, true},
        {899, true, true, false, false},
    };
    for (const Case& c : cases) {
        const AudioPanelLayout layout = audioPanelLayout(c.width, c.queueShown, c.open);
        EXPECT_EQ(layout.sources, c.sources) << c.width;
        EXPECT_EQ(layout.queue, c.queue) << c.width;
    }
    // One row starts at exactly 1100, so the limit itself is included.
    EXPECT_TRUE(audioPlayerBarOneRow(1100));
    EXPECT_FALSE(audioPlayerBarOneRow(1099));

    // A bar 300 wide: play/pause, stop, title, mute, the projection icon and full screen only.
    const VideoControls narrow = videoControlsAt(300, false);
    EXPECT_FALSE(narrow.previousNext);
    EXPECT_FALSE(narrow.repeat);
    EXPECT_FALSE(narrow.rate);
    EXPECT_FALSE(narrow.volume);
    // The mute button stands alone just when the volume control is gone: true at 300, false at
    // 700.
    EXPECT_TRUE(narrow.muteAlone);
    EXPECT_TRUE(narrow.projection);
    EXPECT_FALSE(narrow.projectionButton);
    EXPECT_TRUE(narrow.fullScreen);
    const VideoControls wide = videoControlsAt(700, true);
    EXPECT_TRUE(wide.previousNext && wide.repeat && wide.rate && wide.volume && wide.fullScreen);
    EXPECT_FALSE(wide.muteAlone);
    EXPECT_FALSE(wide.projection);
}

} // namespace
} // namespace sorel
