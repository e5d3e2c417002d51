// Playback from the editor: what each command asks of the player (scope, system, resume place, options), pause
// and resume, replays after a change of sound, the key note, the beat heard in the state; and one real sol-fa
// player that plays and stops behind a media player that only reports.
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include "core/services/media/media_player.h"

#include <QPointer>

using namespace sorel;
using namespace sorel::test;

namespace {

using Cursor = SolfaCursor;
using Place = SolfaPlace;

// Reads the newest recorded play with back(), so a test must have made the player start at least
// once before calling this; on an empty list the result is undefined.
SolfaPlayOptions lastOptions(const EditorFixture& f)
{
    return f.player->plays.back().options;
}

// The system is compared only when the scope depends on one. For the whole score the callers pass
// 0, and that number is not checked.
void expectOptions(const SolfaPlayOptions& actual, std::optional<Place> resume, SolfaPlayScope scope, int system,
                   const char* what)
{
    EXPECT_EQ(actual.resume, resume) << what;
    EXPECT_EQ(actual.scope, scope) << what;
    if (scope != SolfaPlayScope::all) {
        EXPECT_EQ(actual.system, system) << what;
    }
}

// One command gives three results in turn: start, pause, resume. A cursor lists system, measure,
// voice, beat and verse, while a place lists beat, measure and system, so the cursor {1, 2, 0, 3}
// is expected as the place {3, 2, 1}, without its voice.
TEST(ScoreEditorPlayback, TogglePlayStartsAtTheCursorPausesAndResumes)
{
    EditorFixture f;
    f.editor->select(Cursor{1, 2, 0, 3, std::nullopt});
    f.editor->togglePlay();
    ASSERT_EQ(f.player->plays.size(), 1u);
    expectOptions(lastOptions(f), Place{3, 2, 1}, SolfaPlayScope::all, 0, "from the cursor");
    EXPECT_EQ(f.player->plays[0].doc, f.docJson());
    f.editor->togglePlay();
    EXPECT_EQ(f.player->pauses, 1);
    // The cursor is remembered at the pause. As it has not moved by the next toggle, the player
    // resumes and no second play is recorded.
    EXPECT_EQ(f.state().pausedCursor, f.state().cursor);
    f.editor->togglePlay();
    EXPECT_EQ(f.player->resumes, 1);
    EXPECT_EQ(f.player->plays.size(), 1u);
}

// Each case plays, pauses, moves and toggles again. The second case goes to voice 2 of the same
// beat, which gives the same place {0, 0, 0} as before, yet it must restart too: a resume depends
// on the whole cursor, not on the place alone.
TEST(ScoreEditorPlayback, AMoveWhilePausedRestartsWhereTheCursorIs)
{
    struct Case {
        const char* what;
        Cursor moved;
        Place from;
    };
    const Case cases[] = {
        {"another beat", {0, 2, 1, 1, std::nullopt}, {1, 2, 0}},
        {"another voice of the same beat", {0, 0, 2, 0, std::nullopt}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.editor->select(Cursor{0, 0, 0, 0, std::nullopt});
        f.editor->togglePlay();
        f.editor->togglePlay();
        f.editor->select(c.moved);
        f.editor->togglePlay();
        ASSERT_EQ(f.player->plays.size(), 2u) << c.what;
        EXPECT_EQ(f.player->resumes, 0) << c.what;
        expectOptions(lastOptions(f), c.from, SolfaPlayScope::all, 0, c.what);
    }
}

TEST(ScoreEditorPlayback, CommandsWithoutACursorPlayTheChosenScope)
{
    EditorFixture f;
    f.editor->togglePlay();
    expectOptions(lastOptions(f), std::nullopt, SolfaPlayScope::all, 0, "the whole score");
    // Without this stop the next toggle would pause the running playback instead of starting one
    // with the new scope.
    f.editor->stop();
    f.editor->setScope(SolfaPlayScope::fromSystem);
    // Selecting and then clearing leaves no cursor, but system 1 stays the current one, and the
    // chosen scope starts from it.
    f.editor->select(Cursor{1, 0, 0, 0, std::nullopt});
    f.editor->select(std::nullopt);
    f.editor->togglePlay();
    expectOptions(lastOptions(f), std::nullopt, SolfaPlayScope::fromSystem, 1, "from the current system");
    f.editor->playSystem(2);
    expectOptions(lastOptions(f), std::nullopt, SolfaPlayScope::system, 2, "one system");
    EXPECT_EQ(f.state().currentSystem, 2);
    // A start from a given cell plays the whole score from that place, whatever scope was chosen
    // before. Voice 3 and verse 0 are dropped, leaving beat 2 of measure 1 in system 1, which also
    // becomes the current system used by the play below.
    f.editor->playFrom(Cursor{1, 1, 3, 2, 0});
    expectOptions(lastOptions(f), Place{2, 1, 1}, SolfaPlayScope::all, 0, "from a lyric cell");
    EXPECT_EQ(f.state().currentSystem, 1);
    f.editor->setScope(SolfaPlayScope::system);
    f.editor->play();
    expectOptions(lastOptions(f), std::nullopt, SolfaPlayScope::system, 1, "play");
}

TEST(ScoreEditorPlayback, ChangesOfSoundReplayOnlyARunningPlaybackAtTheBeatHeard)
{
    EditorFixture f;
    // Changes made while stopped start nothing, but they are kept: the replay checked further down
    // carries this flute and this muted voice.
    f.editor->setTimbre(SolfaTimbre::flute);
    f.editor->toggleMute(1);
    EXPECT_TRUE(f.player->plays.empty()) << "stopped";
    f.editor->play();
    // The player reports system 1, measure 2, beat 3. The state and the view of that system show
    // the place; the view of system 0 shows none.
    f.player->hear(1, 2, 3);
    EXPECT_EQ(f.state().playing, (Place{3, 2, 1}));
    EXPECT_EQ(f.editor->systemView(1).playing, (Place{3, 2, 1}));
    EXPECT_FALSE(f.editor->systemView(0).playing);
    // An edit while playing reaches the player with the next replay.
    f.editor->setText(Cursor{0, 0, 0, 0, std::nullopt}, QStringLiteral("s'"));
    // Two plays in total means the edit above started none by itself. The metronome change
    // restarts at the beat heard and hands over the document as it now stands.
    f.editor->setMetronome(true);
    ASSERT_EQ(f.player->plays.size(), 2u);
    const auto& replay = f.player->plays.back();
    EXPECT_EQ(replay.options.resume, (Place{3, 2, 1}));
    EXPECT_TRUE(replay.metronome);
    EXPECT_EQ(replay.timbre, SolfaTimbre::flute);
    EXPECT_EQ(replay.muted, QSet<int>{1});
    EXPECT_EQ(replay.doc, f.docJson());
    f.editor->toggleMute(1);
    EXPECT_TRUE(f.state().mutedVoices.isEmpty());
    EXPECT_EQ(f.player->plays.back().muted, QSet<int>{});
    // This toggle pauses, so the timbre change that follows must leave the number of plays as it
    // was.
    f.editor->togglePlay();
    const auto plays = f.player->plays.size();
    f.editor->setTimbre(SolfaTimbre::piano);
    EXPECT_EQ(f.player->plays.size(), plays) << "paused";
    f.editor->stop();
    EXPECT_FALSE(f.state().playing);
}

TEST(ScoreEditorPlayback, TheKeyNoteSoundsTheTransposedTonic)
{
    EditorFixture f;
    f.editor->setTranspose(2);
    f.editor->setTimbre(SolfaTimbre::voix);
    f.editor->playDo();
    ASSERT_EQ(f.player->tones.size(), 1u);
    // Note 62 is the transposition of 2 added to 60, the MIDI number of middle C.
    EXPECT_EQ(f.player->tones[0].midi, QList<int>{62});
    EXPECT_EQ(f.player->tones[0].timbre, SolfaTimbre::voix);
    EXPECT_EQ(f.player->tones[0].seconds, 1.2);
}

// Reports a duration at once and a position when told; never makes a sound.
class ReportingMediaPlayer : public MediaPlayer {
public:
    void open(const QString& path, bool) override { opened = path; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void stop() override { playing = false; }
    void seek(std::chrono::milliseconds) override {}
    std::chrono::microseconds duration() const override { return std::chrono::seconds(30); }
    // The returned connection is empty, so disconnecting it does nothing. What ends the calls to a
    // listener is the end of its context object.
    QMetaObject::Connection onPosition(QObject* context, std::function<void(std::chrono::microseconds)> l) override
    {
        positions.push_back({context, std::move(l)});
        return {};
    }
    QMetaObject::Connection onCompleted(QObject*, std::function<void(bool)>) override { return {}; }
    QMetaObject::Connection onDuration(QObject*, std::function<void(std::chrono::microseconds)>) override { return {}; }
    QList<AudioDevice> audioDevices() const override { return {}; }
    QMetaObject::Connection onAudioDevicesChanged(QObject*, std::function<void()>) override { return {}; }
    // Answers at once, within the call, and reports no error; a caller that passes no callback is
    // accepted.
    void setAudioProperty(const QString&, const QString&, Written written) override
    {
        if (written)
            written(std::nullopt);
    }

    void report(std::chrono::microseconds position)
    {
        // A context that has been destroyed reads as null here, so its listener, which may capture
        // that object, is skipped.
        for (auto& [context, listener] : positions)
            if (context)
                listener(position);
    }

    QString opened;
    bool playing = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(std::chrono::microseconds)>>> positions;
};

TEST(ScoreEditorPlayback, TheSolfaPlayerPlaysFromTheEditorAndStops)
{
    // Declared first, so the folder is removed last, after the editor and the player whose files
    // lie in it.
    QTemporaryDir data;
    qputenv("LASOREL_DATA", data.path().toUtf8());
    auto media = std::make_shared<ReportingMediaPlayer>();
    // The factory hands out the one shared object, so the test can watch and drive the same media
    // player that the sol-fa player uses.
    auto player = std::make_unique<SolfaPlayer>([media] { return media; },
                                                SolfaPlayer::Places{data.filePath(QStringLiteral("tmp")),
                                                                    data.filePath(QStringLiteral("cache"))});
    QDir(data.path()).mkpath(QStringLiteral("tmp"));
    auto entry = std::make_shared<ScoreEntry>();
    entry->id = QStringLiteral("cantique");
    entry->doc = hymn();
    int saved = 0;
    ScoreEditorController editor(entry, {[&saved](const std::shared_ptr<ScoreEntry>&) { ++saved; }, {}, {}},
                                 std::make_unique<SolfaPlayerPlayback>(std::move(player)));
    editor.select(Cursor{0, 0, 0, 0, std::nullopt});
    editor.togglePlay();
    // The start is waited for by running the event loop, so nothing about the media player may be
    // checked before this point.
    ASSERT_TRUE(processEventsUntil([&] { return editor.playback().playing(); }));
    EXPECT_TRUE(media->playing);
    EXPECT_TRUE(QFile::exists(media->opened));
    // A position of 100 ms still lies in the first beat, hence the place {0, 0, 0}.
    media->report(std::chrono::milliseconds(100));
    ASSERT_TRUE(editor.state().playing);
    EXPECT_EQ(*editor.state().playing, (Place{0, 0, 0}));
    editor.stop();
    EXPECT_FALSE(editor.playback().playing());
    EXPECT_FALSE(editor.state().playing);
    EXPECT_FALSE(media->playing);
    editor.dispose();
    // Playing and stopping leave no pending change, so disposal has nothing to save.
    EXPECT_EQ(saved, 0);
}

} // namespace
