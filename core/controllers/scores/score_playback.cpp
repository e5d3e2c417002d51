/*
 * Adapts a sol-fa player to the editor's playback interface, passing calls through and recording
 * its signal connections so that listeners are cut off before the player is released.
 */
#include "core/controllers/scores/score_playback.h"

#include "core/models/solfa/solfa_doc.h"

namespace sorel {

SolfaPlayerPlayback::SolfaPlayerPlayback(std::unique_ptr<SolfaPlayer> player)
    : player_(std::move(player))
{
}

SolfaPlayerPlayback::~SolfaPlayerPlayback()
{
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
}

QCoro::Task<void> SolfaPlayerPlayback::play(const SolfaDoc& doc, bool metronome, QSet<int> muted,
                                            SolfaTimbre timbre, SolfaPlayOptions options)
{
    return player_->play(doc, metronome, std::move(muted), timbre, options);
}

void SolfaPlayerPlayback::dispose()
{
    // Disconnected first, so that changes caused by the player's own shutdown no longer reach the
    // listeners.
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
    player_->dispose();
}

void SolfaPlayerPlayback::onChanged(std::function<void()> listener)
{
    // Each call adds a listener beside the earlier ones; none is replaced.
    for (auto signal : {&SolfaPlayer::beatChanged, &SolfaPlayer::playingChanged, &SolfaPlayer::pausedChanged})
        connections_.push_back(QObject::connect(player_.get(), signal, player_.get(), listener));
}

} // namespace sorel
