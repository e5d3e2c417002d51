// The state of the new-score dialog and its rules: the fields of the empty score to create, the song link, and
// the song just picked whose title, number and author may still fill fields left empty. A title counts as empty
// when it is blank or still reads "Nouvelle partition".
#pragma once

#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_song_link.h"

#include <optional>

namespace sorel {

struct NewScoreForm {
    static QString defaultTitle() { return QStringLiteral("Nouvelle partition"); }
    static NewScore withDefaultTitle()
    {
        NewScore fields;
        fields.title = defaultTitle();
        return fields;
    }

    NewScore fields = withDefaultTitle();
    // Shown as the button that takes the song's title, number and author.
    std::optional<PickedSong> pending;

    bool titleIsEmpty() const;
    // Whether the song would fill at least one empty field.
    bool canFill(const PickedSong& song) const;
    // The link field set or removed the link; removing it also drops the pending song.
    void setLink(const QString& songbook, const QString& songGuid);
    void songPicked(const PickedSong& song);
    // Fills each empty field from the pending song (the number only when it is 1 or more), then drops it.
    void takePending();
    // What `ScoresController::create` is given: the trimmed title, "Nouvelle partition" when blank.
    NewScore toCreate() const;
};

} // namespace sorel
