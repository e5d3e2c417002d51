/*
 * Builds the title and the detail line that name a linked score, both from its document, which
 * must not be null.
 */
#include "core/models/scores/score_link_labels.h"

#include "core/app/translations.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"

namespace sorel {

QString scoreLinkTitle(const ScoreEntry& entry)
{
    const QString title = entry.doc->title.trimmed();
    const QString shown = title.isEmpty() ? sorel::tr(QStringLiteral("Sans titre")) : title;
    const QString number = entry.doc->number.trimmed();
    return number.isEmpty() ? shown : number + QStringLiteral(". ") + shown;
}

QString scoreLinkDetail(const ScoreEntry& entry)
{
    return QStringList{sorel::tr(QStringLiteral("Do = {ton}"), {{QStringLiteral("ton"), entry.doc->soundingKey()}}),
                       entry.doc->time,
                       sorel::tr(QStringLiteral("{n} voix"),
                                 {{QStringLiteral("n"), QString::number(entry.doc->voiceCount())}})}
        .join(QStringLiteral(" · "));
}

} // namespace sorel
