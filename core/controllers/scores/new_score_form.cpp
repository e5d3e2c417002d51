/*
 * Decides what a picked song may write into the score being created: it is held as pending only
 * when it has something to give, and taking it fills blanks only.
 */
#include "core/controllers/scores/new_score_form.h"

namespace sorel {

bool NewScoreForm::titleIsEmpty() const
{
    const QString title = fields.title.trimmed();
    return title.isEmpty() || title == defaultTitle();
}

bool NewScoreForm::canFill(const PickedSong& song) const
{
    return (titleIsEmpty() && !song.title.isEmpty()) || (fields.number.trimmed().isEmpty() && song.number >= 1)
        || (fields.author.trimmed().isEmpty() && !song.author.isEmpty());
}

void NewScoreForm::setLink(const QString& songbook, const QString& songGuid)
{
    fields.songbook = songbook;
    fields.songGuid = songGuid;
    if (songGuid.isEmpty())
        pending.reset();
}

void NewScoreForm::songPicked(const PickedSong& song)
{
    // A song with nothing to give also drops the one pending before, so an earlier pick is never
    // offered after a later one.
    if (canFill(song))
        pending = song;
    else
        pending.reset();
}

void NewScoreForm::takePending()
{
    if (!pending)
        return;
    // Copied because the reset destroys the value. Each field is tested again, since it may have
    // been filled after the pick.
    const PickedSong song = *pending;
    pending.reset();
    if (titleIsEmpty() && !song.title.isEmpty())
        fields.title = song.title;
    if (fields.number.trimmed().isEmpty() && song.number >= 1)
        fields.number = QString::number(song.number);
    if (fields.author.trimmed().isEmpty() && !song.author.isEmpty())
        fields.author = song.author;
}

NewScore NewScoreForm::toCreate() const
{
    NewScore created = fields;
    created.title = fields.title.trimmed().isEmpty() ? defaultTitle() : fields.title.trimmed();
    return created;
}

} // namespace sorel
