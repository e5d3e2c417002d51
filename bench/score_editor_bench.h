// What the score editor's benchmarks put around the controller: a player that plays nothing, one whose beat the
// benchmark sets, and an autosave timer that never fires, so that only the editor is measured.
#pragma once

#include "core/app/delay_timer.h"
#include "core/controllers/scores/score_playback.h"

namespace sorel {

// Plays nothing: the benchmarks measure the editor.
class SilentPlayback : public ScorePlayback {
public:
    QCoro::Task<void> play(const SolfaDoc&, bool, QSet<int>, SolfaTimbre, SolfaPlayOptions) override { co_return; }
    void stop() override {}
    void pause() override {}
    void resume() override {}
    void tone(const QList<int>&, SolfaTimbre, double) override {}
    void dispose() override {}
    std::optional<SolfaBeat> beat() const override { return std::nullopt; }
    bool playing() const override { return false; }
    bool paused() const override { return false; }
    void onChanged(std::function<void()>) override {}
};

// A player whose beat the benchmark sets.
class BeatPlayback : public ScorePlayback {
public:
    QCoro::Task<void> play(const SolfaDoc&, bool, QSet<int>, SolfaTimbre, SolfaPlayOptions) override
    {
        playing_ = true;
        notify();
        co_return;
    }
    void stop() override
    {
        playing_ = false;
        beat_.reset();
        notify();
    }
    void pause() override {}
    void resume() override {}
    void tone(const QList<int>&, SolfaTimbre, double) override {}
    void dispose() override {}
    std::optional<SolfaBeat> beat() const override { return beat_; }
    bool playing() const override { return playing_; }
    bool paused() const override { return false; }
    void onChanged(std::function<void()> listener) override { listener_ = std::move(listener); }
    void hear(int sys, int meas, int beat)
    {
        beat_ = SolfaBeat{beat, beat == 0, 0.25, meas, 0, sys};
        notify();
    }

private:
    void notify()
    {
        if (listener_)
            listener_();
    }
    bool playing_ = false;
    std::optional<SolfaBeat> beat_;
    std::function<void()> listener_;
};

// Never fires: the autosave is not part of what is measured.
class HeldTimer : public DelayTimer {
public:
    void start(int, std::function<void()>) override {}
    void stop() override {}
    bool active() const override { return false; }
};

} // namespace sorel
