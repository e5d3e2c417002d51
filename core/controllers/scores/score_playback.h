// What the score editor needs of a score player: play with options, pause, resume, stop, a short tone, and the
// beat and flags it publishes. The editor owns one; the real one is the sol-fa player, and tests drive a scripted
// one, so that every playback rule of the editor is checked without sound.
#pragma once

#include "core/services/solfa/solfa_player.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class SolfaDoc;

class ScorePlayback {
public:
    virtual ~ScorePlayback() = default;

    // Stops what plays, then plays `doc` (read before the first wait); its failures are the player's to show.
    virtual QCoro::Task<void> play(const SolfaDoc& doc, bool metronome, QSet<int> muted, SolfaTimbre timbre,
                                   SolfaPlayOptions options) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // May throw when the tone cannot be made.
    virtual void tone(const QList<int>& midi, SolfaTimbre timbre, double seconds) = 0;
    // Stops and releases what the player holds; it is not used again.
    virtual void dispose() = 0;

    virtual std::optional<SolfaBeat> beat() const = 0;
    virtual bool playing() const = 0;
    virtual bool paused() const = 0;
    // Called after every change of the beat, of playing and of paused.
    virtual void onChanged(std::function<void()> listener) = 0;
};

// The sol-fa player behind the editor's playback.
class SolfaPlayerPlayback : public ScorePlayback {
public:
    explicit SolfaPlayerPlayback(std::unique_ptr<SolfaPlayer> player);
    ~SolfaPlayerPlayback() override;

    QCoro::Task<void> play(const SolfaDoc& doc, bool metronome, QSet<int> muted, SolfaTimbre timbre,
                           SolfaPlayOptions options) override;
    void stop() override { player_->stop(); }
    void pause() override { player_->pause(); }
    void resume() override { player_->resume(); }
    void tone(const QList<int>& midi, SolfaTimbre timbre, double seconds) override
    {
        player_->tone(midi, timbre, seconds);
    }
    void dispose() override;
    std::optional<SolfaBeat> beat() const override { return player_->beat(); }
    bool playing() const override { return player_->playing(); }
    bool paused() const override { return player_->paused(); }
    void onChanged(std::function<void()> listener) override;

    // For the page: preparing and the error text.
    SolfaPlayer& player() { return *player_; }

private:
    std::unique_ptr<SolfaPlayer> player_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorel
