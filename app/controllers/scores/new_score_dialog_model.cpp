/*
 * Keeps the form of a new score while it is filled in, and turns it into an entry on request.
 * Edits, a picked song and a reset all change the same form and announce it with one
 * `fieldsChanged` signal. `create` passes the form to the scores controller, then opens the editor
 * on the new entry.
 */
#include "app/controllers/scores/new_score_dialog_model.h"

#include "core/app/router.h"
#include "core/models/scores/score_entry.h"

#include <algorithm>

namespace sorel::app {

NewScoreDialogModel::NewScoreDialogModel(std::shared_ptr<ScoresController> scores, Router* router, QObject* parent)
    : QObject(parent)
    , scores_(std::move(scores))
    , router_(router)
{
}

NewScoreDialogModel::~NewScoreDialogModel() = default;

void NewScoreDialogModel::change(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void NewScoreDialogModel::setVoices(int value)
{
    // Clamped before the comparison: with 8 voices set, 12 becomes 8 and emits nothing, while 0
    // becomes 1.
    const int voices = std::clamp(value, 1, 8);
    if (voices == form_.fields.voices)
        return;
    form_.fields.voices = voices;
    emit fieldsChanged();
}

void NewScoreDialogModel::setThemes(const QStringList& value)
{
    if (value == form_.fields.themes)
        return;
    form_.fields.themes = value;
    emit fieldsChanged();
}

void NewScoreDialogModel::reset()
{
    form_ = {};
    emit fieldsChanged();
}

void NewScoreDialogModel::setLink(const QString& songbook, const QString& songGuid)
{
    form_.setLink(songbook, songGuid);
    emit fieldsChanged();
}

void NewScoreDialogModel::songPicked(const QVariantMap& song)
{
    // The values are matched by position, so their order must stay that of the receiving type. A
    // missing key gives an empty text or 0.
    form_.songPicked({song.value(QStringLiteral("author")).toString(), song.value(QStringLiteral("guid")).toString(),
                      song.value(QStringLiteral("number")).toLongLong(), song.value(QStringLiteral("songbook")).toString(),
                      song.value(QStringLiteral("title")).toString()});
    emit fieldsChanged();
}

void NewScoreDialogModel::takePending()
{
    form_.takePending();
    emit fieldsChanged();
}

QString NewScoreDialogModel::create()
{
    // Without a scores controller nothing is created and the returned id is empty.
    if (!scores_)
        return {};
    const std::shared_ptr<ScoreEntry> entry = scores_->create(form_.toCreate());
    if (router_)
        router_->go(Routes::scoreEditor(entry->id));
    return entry->id;
}

} // namespace sorel::app

#include "moc_new_score_dialog_model.cpp"
