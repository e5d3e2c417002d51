/*
 * Edits a theme field's list through functions that return a new list, or nothing when there is no
 * change; a change replaces the stored list, then tells the view and the owner.
 */
#include "app/controllers/scores/score_themes_model.h"

#include "core/models/scores/score_themes.h"

namespace sorel::app {

ScoreThemesModel::ScoreThemesModel(QStringList themes, QStringList suggestions, QObject* parent)
    : QObject(parent)
    , themes_(std::move(themes))
    , suggestions_(std::move(suggestions))
{
}

QStringList ScoreThemesModel::suggestionsFor(const QString& typed) const
{
    return themeSuggestions(typed, themes_, suggestions_);
}

bool ScoreThemesModel::add(const QString& text)
{
    std::optional<QStringList> next = withThemeAdded(themes_, text);
    if (!next)
        return false;
    // Stored before the signals, so that a listener reading themes() already sees the new list.
    themes_ = std::move(*next);
    emit themesChanged();
    emit changed(themes_);
    return true;
}

void ScoreThemesModel::remove(const QString& theme)
{
    std::optional<QStringList> next = withThemeRemoved(themes_, theme);
    if (!next)
        return;
    themes_ = std::move(*next);
    emit themesChanged();
    emit changed(themes_);
}

} // namespace sorel::app

#include "moc_score_themes_model.cpp"
