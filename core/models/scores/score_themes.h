// The rules of a score's theme list as the theme field edits it: suggestions while typing, adding without
// duplicates, removing one chip. Themes are compared by their folded form (`foldText`: case and accents aside),
// so "noel" and "Noël" are the same theme.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

// Every suggestion, in the suggestions' order, whose folded form holds the folded text and is not the folded form
// of a current theme; none for a text that folds to nothing. No cap.
QStringList themeSuggestions(const QString& typed, const QStringList& themes, const QStringList& suggestions);
// The list with the trimmed text appended; none when it is blank or a current theme folds the same.
std::optional<QStringList> withThemeAdded(const QStringList& themes, const QString& text);
// The list without the first theme equal to `theme`; none when no theme is.
std::optional<QStringList> withThemeRemoved(const QStringList& themes, const QString& theme);

} // namespace sorel
