/*
 * Holds the fixed lists of languages, hymn types and times, and the French key names, each built
 * on first use and then shared by reference. Their order matters beyond the dialogs, because the
 * score search ranks its facet values by it. Key names are found through their position in
 * solfaKeyNames().
 */
#include "core/models/scores/score_choices.h"

#include "core/models/solfa/solfa_cell.h"

namespace sorel {

const QStringList& scoreLanguageChoices()
{
    static const QStringList choices{
        QStringLiteral("Lingala"),  QStringLiteral("Swahili"), QStringLiteral("Kikongo"),
        QStringLiteral("Français"), QStringLiteral("Tshiluba"), QStringLiteral("Anglais"),
        QStringLiteral("Portugais"), QStringLiteral("Espagnol"), QStringLiteral("Autres"),
    };
    return choices;
}

const QStringList& scoreHymnTypeChoices()
{
    static const QStringList choices{
        QStringLiteral("Chœur mixte"),  QStringLiteral("Chœur d'hommes"), QStringLiteral("Chœur de femmes"),
        QStringLiteral("Enfants"),      QStringLiteral("Chœur + solo"),   QStringLiteral("Chœur + duo"),
        QStringLiteral("Solo"),         QStringLiteral("Duo"),            QStringLiteral("Trio"),
        QStringLiteral("Instrumental"),
    };
    return choices;
}

const QStringList& scoreTimeChoices()
{
    static const QStringList choices{
        QStringLiteral("2/4"),  QStringLiteral("3/4"), QStringLiteral("4/4"), QStringLiteral("6/8"),
        QStringLiteral("9/8"), QStringLiteral("12/8"), QStringLiteral("2/2"), QStringLiteral("3/2"),
    };
    return choices;
}

QString scoreKeyFrenchName(const QString& key)
{
    // Index for index with solfaKeyNames().
    static const QStringList names{
        QStringLiteral("Do"),  QStringLiteral("Ré♭"), QStringLiteral("Ré"),   QStringLiteral("Mi♭"),
        QStringLiteral("Mi"),  QStringLiteral("Fa"),  QStringLiteral("Sol♭"), QStringLiteral("Sol"),
        QStringLiteral("La♭"), QStringLiteral("La"),  QStringLiteral("Si♭"),  QStringLiteral("Si"),
    };
    // The position is used on the names without another check, so a key added to solfaKeyNames()
    // needs its French name at the same place.
    const qsizetype index = solfaKeyNames().indexOf(key);
    return index < 0 ? key : names[index];
}

QString scoreKeyChoiceText(const QString& key)
{
    return key + QStringLiteral(" (") + scoreKeyFrenchName(key) + QLatin1Char(')');
}

QStringList scoreChoiceValues(const QString& value, const QStringList& choices)
{
    QStringList values{QString()};
    values.append(choices);
    // The comparison is exact: "lingala" is appended as an item of its own beside "Lingala". A
    // blank value adds nothing, as the empty text already stands first.
    if (const QString trimmed = value.trimmed(); !trimmed.isEmpty() && !choices.contains(trimmed))
        values.append(trimmed);
    return values;
}

} // namespace sorel
