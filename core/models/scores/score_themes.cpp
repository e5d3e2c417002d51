/*
 * Computes theme list edits by value: the caller's list is left as it is, and a changed copy or
 * nothing comes back. Suggesting and adding compare folded forms, while removing compares exact
 * strings.
 */
#include "core/models/scores/score_themes.h"

#include "core/models/search/fold_text.h"

#include <QSet>

namespace sorel {

namespace {

QSet<QString> foldedThemes(const QStringList& themes)
{
    QSet<QString> folded;
    for (const QString& theme : themes)
        folded.insert(foldText(theme));
    return folded;
}

} // namespace

QStringList themeSuggestions(const QString& typed, const QStringList& themes, const QStringList& suggestions)
{
    const QString query = foldText(typed);
    if (query.isEmpty())
        return {};
    const QSet<QString> taken = foldedThemes(themes);
    QStringList offered;
    for (const QString& suggestion : suggestions) {
        const QString folded = foldText(suggestion);
        if (!taken.contains(folded) && folded.contains(query))
            offered.append(suggestion);
    }
    return offered;
}

std::optional<QStringList> withThemeAdded(const QStringList& themes, const QString& text)
{
    const QString theme = text.trimmed();
    // With "Noël" in the list, " noel " trims to "noel", folds the same and is refused.
    if (theme.isEmpty() || foldedThemes(themes).contains(foldText(theme)))
        return std::nullopt;
    QStringList next = themes;
    // The trimmed text is stored, not its folded form, so case and accents stay as typed.
    next.append(theme);
    return next;
}

std::optional<QStringList> withThemeRemoved(const QStringList& themes, const QString& theme)
{
    // An exact match: "noel" does not remove "Noël".
    const qsizetype index = themes.indexOf(theme);
    if (index < 0)
        return std::nullopt;
    QStringList next = themes;
    next.removeAt(index);
    return next;
}

} // namespace sorel
