// What the score editor's tests share: a controller on virtual time (a microsecond clock and the virtual autosave
// timer) with a scripted player, over a real score list and store in a temporary profile; and the two scores they
// edit, a hymn (four voices, three systems, verses, a two-beat measure) and the 300-measure anthem.
#pragma once

#include "core/controllers/scores/score_editor_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/json/json.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sorel::test {

// A player that records what it is asked and plays when told to.
class ScriptedPlayback : public ScorePlayback {
public:
    struct Play {
        Json doc;
        bool metronome = false;
        QSet<int> muted;
        SolfaTimbre timbre = SolfaTimbre::orgue;
        SolfaPlayOptions options;
    };
    struct Tone {
        QList<int> midi;
        SolfaTimbre timbre = SolfaTimbre::orgue;
        double seconds = 0;
    };
    struct Record {
        std::vector<Play> plays;
        std::vector<Tone> tones;
        int stops = 0;
        int pauses = 0;
        int resumes = 0;
        bool disposed = false;
        bool playing = false;
        bool paused = false;
        std::optional<SolfaBeat> beat;
        std::function<void()> listener;

        void hear(int sys, int meas, int beat)
        {
            this->beat = SolfaBeat{beat, beat == 0, 0.5, meas, 0, sys};
            listener();
        }
    };

    explicit ScriptedPlayback(std::shared_ptr<Record> record)
        : record_(std::move(record))
    {
    }
    QCoro::Task<void> play(const SolfaDoc& doc, bool metronome, QSet<int> muted, SolfaTimbre timbre,
                           SolfaPlayOptions options) override
    {
        record_->plays.push_back({doc.toJson(), metronome, muted, timbre, options});
        record_->playing = true;
        record_->paused = false;
        record_->beat.reset();
        record_->listener();
        co_return;
    }
    void stop() override
    {
        ++record_->stops;
        record_->playing = false;
        record_->paused = false;
        record_->beat.reset();
        record_->listener();
    }
    void pause() override
    {
        ++record_->pauses;
        record_->paused = true;
        record_->listener();
    }
    void resume() override
    {
        ++record_->resumes;
        record_->paused = false;
        record_->listener();
    }
    void tone(const QList<int>& midi, SolfaTimbre timbre, double seconds) override
    {
        record_->tones.push_back({midi, timbre, seconds});
    }
    void dispose() override { record_->disposed = true; }
    std::optional<SolfaBeat> beat() const override { return record_->beat; }
    bool playing() const override { return record_->playing; }
    bool paused() const override { return record_->paused; }
    void onChanged(std::function<void()> listener) override { record_->listener = std::move(listener); }

private:
    std::shared_ptr<Record> record_;
};

// Four voices, 4/4; system 0: four measures, the second of two beats, voice 0 with two verses; system 1: three
// measures, voice 0 with one verse, voice 2 with one; system 2: two measures and three voices of its own.
inline std::shared_ptr<SolfaDoc> hymn()
{
    auto doc = SolfaDoc::empty(QStringLiteral("Cantique"), QStringLiteral("4/4"), 4);
    doc->systems.clear();
    const QString notes[] = {QStringLiteral("d"), QStringLiteral("r.m"), QStringLiteral("s"), QStringLiteral("-"),
                             QStringLiteral(""), QStringLiteral("l,"), QStringLiteral("t,.d"), QStringLiteral("m")};
    const int measures[] = {4, 3, 2};
    int k = 0;
    for (int s = 0; s < 3; ++s) {
        SolfaSystem system;
        for (int m = 0; m < measures[s]; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 4);
            if (s == 0 && m == 1)
                measure.bc = 2;
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = notes[k++ % 8];
            system.measures.push_back(std::move(measure));
        }
        const auto verse = [&](const QString& word) {
            QList<QStringList> perMeasure;
            for (const SolfaMeasure& measure : system.measures)
                perMeasure.append(QStringList(measure.beatCount(4), word));
            return perMeasure;
        };
        if (s == 0)
            system.lyrics[0] = {verse(QStringLiteral("Gloi")), verse(QStringLiteral("re"))};
        if (s == 1) {
            system.lyrics[0] = {verse(QStringLiteral("Sei"))};
            system.lyrics[2] = {verse(QStringLiteral("gneur"))};
        }
        if (s == 2)
            system.voices = 3;
        doc->systems.push_back(std::move(system));
    }
    doc->normalized();
    return doc;
}

// 75 systems of four 4-beat measures, SATB, three verses under every voice: about 300 kB of JSON.
inline std::shared_ptr<SolfaDoc> anthem()
{
    auto doc = SolfaDoc::empty(QStringLiteral("Hymne de fête"), QStringLiteral("4/4"), 4);
    doc->systems.clear();
    const QString notes[] = {QStringLiteral("d.,r"), QStringLiteral("m"), QStringLiteral("s.l"), QStringLiteral("-"),
                             QStringLiteral("fi.s"), QStringLiteral("t,.d")};
    const QString words[] = {QStringLiteral("Chan"), QStringLiteral("tons"), QStringLiteral("le"),
                             QStringLiteral("Sei"), QStringLiteral("gneur"), QStringLiteral("de"),
                             QStringLiteral("gloi"), QStringLiteral("re")};
    int k = 0;
    for (int s = 0; s < 75; ++s) {
        SolfaSystem system;
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 4);
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = notes[k++ % 6];
            measure.chords[0] = QStringLiteral("G7");
            system.measures.push_back(std::move(measure));
        }
        for (int voice = 0; voice < 4; ++voice) {
            SolfaVerses verses;
            for (int verse = 0; verse < 3; ++verse) {
                QList<QStringList> perMeasure;
                for (int m = 0; m < 4; ++m) {
                    QStringList syllables;
                    for (int b = 0; b < 4; ++b)
                        syllables.append(words[k++ % 8]);
                    perMeasure.append(syllables);
                }
                verses.append(perMeasure);
            }
            system.lyrics[voice] = verses;
        }
        doc->systems.push_back(std::move(system));
    }
    doc->normalized();
    return doc;
}

// A controller over the given score, stored in a real score list of a temporary profile.
struct EditorFixture {
    QTemporaryDir profile;
    std::shared_ptr<ScoreStore> store;
    std::unique_ptr<ScoresController> scores;
    std::shared_ptr<ScoreEntry> entry;
    std::shared_ptr<VirtualTimer::Clock> timerClock = std::make_shared<VirtualTimer::Clock>();
    std::int64_t micros = 1'000'000'000;
    std::shared_ptr<ScriptedPlayback::Record> player = std::make_shared<ScriptedPlayback::Record>();
    int savedCalls = 0;
    int notifications = 0;
    std::unique_ptr<ScoreEditorController> editor;

    // Without `playback`, the scripted player that `player` records.
    explicit EditorFixture(std::shared_ptr<SolfaDoc> doc = hymn(), std::unique_ptr<ScorePlayback> playback = {})
        : store(std::make_shared<ScoreStore>(profile.filePath(QStringLiteral("partitions"))))
    {
        await(store->preload());
        scores = std::make_unique<ScoresController>(store);
        entry = scores->add(std::move(doc));
        // The first write is under way: the tests that break the folder wait for it.
        EXPECT_TRUE(processEventsUntil([this] { return written(); }));
        ScoreEditorController::Saving saving = ScoreEditorController::Saving::to(*scores);
        auto saved = saving.saved;
        saving.saved = [this, saved](const std::shared_ptr<ScoreEntry>& e) {
            ++savedCalls;
            saved(e);
        };
        editor = std::make_unique<ScoreEditorController>(
            entry, std::move(saving), playback ? std::move(playback) : std::make_unique<ScriptedPlayback>(player),
            std::make_unique<VirtualTimer>(timerClock), [this] { return micros; });
        QObject::connect(editor.get(), &StateNotifierBase::stateChanged, [this] { ++notifications; });
    }

    // Nothing left to write before the temporary profile goes.
    ~EditorFixture()
    {
        editor.reset();
        processEventsUntil([this] { return written() || !QFileInfo(store->folder()).isDir(); }, 5000);
    }

    // The score's file holds the entry's version.
    bool written() const
    {
        const QByteArray bytes = readFile(QDir(store->folder()).filePath(entry->id + QStringLiteral(".json")));
        const Json file = json::parseOrDiscarded(bytes);
        return file.is_object() && file.value("version", 0) == entry->version;
    }

    const ScoreEditorState& state() const { return editor->state(); }
    SolfaDoc& doc() const { return editor->doc(); }
    Json docJson() const { return editor->doc().toJson(); }
    // Moves both clocks; a due autosave runs.
    void advanceMs(int ms)
    {
        micros += std::int64_t(ms) * 1000;
        timerClock->advance(ms);
    }
    void advanceMicros(std::int64_t us) { micros += us; }
    void select(int system, int measure, int voice, int beat, std::optional<int> verse = {})
    {
        editor->select(SolfaCursor{system, measure, voice, beat, verse});
    }
};

} // namespace sorel::test
