/*
 * Follows the Guid set of one songbook at a time and derives from it whether the song can be
 * opened. `setSong` swaps the set and its watch, state changes lead to `refresh`, and `open` acts
 * only while the result is true.
 */
#include "app/controllers/scores/linked_song_model.h"

namespace sorel::app {

LinkedSongModel::LinkedSongModel(GuidsOf guidsOf, Open open, QObject* parent)
    : QObject(parent)
    , guidsOf_(std::move(guidsOf))
    , open_(std::move(open))
{
}

LinkedSongModel::~LinkedSongModel() = default;

void LinkedSongModel::setSong(const QString& songbook, const QString& songGuid)
{
    // An unchanged link is skipped only when a set is held or the songbook is empty, so a lookup
    // that gave null is tried again.
    if (songbook == songbook_ && songGuid == songGuid_ && (guids_ || songbook.isEmpty()))
        return;
    songbook_ = songbook;
    songGuid_ = songGuid;
    QObject::disconnect(following_);
    watching_.reset();
    guids_ = songbook_.trimmed().isEmpty() || songGuid_.trimmed().isEmpty() ? nullptr : guidsOf_(songbook_);
    if (guids_) {
        following_ = connect(guids_.get(), &StateNotifierBase::stateChanged, this, &LinkedSongModel::refresh);
        watching_ = guids_->watch();
    }
    refresh();
}

void LinkedSongModel::open()
{
    if (shown_)
        open_(songbook_, songGuid_, this);
}

void LinkedSongModel::refresh()
{
    const bool shown = guids_ && guids_->value() && guids_->value()->contains(songGuid_);
    if (shown == shown_)
        return;
    shown_ = shown;
    emit shownChanged();
}

} // namespace sorel::app

#include "moc_linked_song_model.cpp"
