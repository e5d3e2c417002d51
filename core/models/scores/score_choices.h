// The fixed choices the score dialogs share: the languages and hymn types a score can be filed under, the twelve
// keys with their French names and the usual time signatures, all in the order they are offered. A stored value
// is always the French text of its choice; only what is shown is translated.
#pragma once

#include <QString>
#include <QStringList>

namespace sorel {

// "Lingala", "Swahili", … "Autres".
const QStringList& scoreLanguageChoices();
// "Chœur mixte", "Chœur d'hommes", … "Instrumental".
const QStringList& scoreHymnTypeChoices();
// "2/4", "3/4", "4/4", "6/8", "9/8", "12/8", "2/2", "3/2".
const QStringList& scoreTimeChoices();
// The French name of a key name ("Eb" gives "Mi♭"); any other text is given back as it is.
QString scoreKeyFrenchName(const QString& key);
// "Eb (Mi♭)": a key as the key choices show it.
QString scoreKeyChoiceText(const QString& key);

// The stored values a choice drop-down offers for `value`: the empty text (the empty choice) first, then the
// choices, then the trimmed value itself when it is not one of them, so a value that came from elsewhere (an
// imported score) stays visible and selected. The selected item is the one equal to the trimmed value.
QStringList scoreChoiceValues(const QString& value, const QStringList& choices);

} // namespace sorel
