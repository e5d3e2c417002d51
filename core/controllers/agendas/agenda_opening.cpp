/*
 * Turns the origin stored with a quotation or score item into a route to open, or into a
 * translated message when the target is gone. The score functions share one lookup, so a score in
 * the trash counts as missing for its title and its opening alike.
 */
#include "core/controllers/agendas/agenda_opening.h"

#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/reader/message.h"

namespace sorel {

AgendaOpening quotationOpening(const Message* message, const CitationOrigin& origin)
{
    if (!message)
        return {QString(), sorel::tr(QStringLiteral("« {titre} » n'est plus dans la bibliothèque."),
                                     {{QStringLiteral("titre"), origin.title}})};
    // Only the first paragraph listed decides the place: an origin with paragraphs 12 and 13 opens
    // at the first sentence of 12.
    const Paragraph* target = origin.paragraphs.isEmpty() ? nullptr : message->paragraphByNumber(origin.paragraphs.front());
    std::optional<int> sentence;
    if (target && !target->sentences.isEmpty())
        sentence = int(target->sentences.front().id);
    return {Routes::reader(origin.messageId, sentence), QString()};
}

std::shared_ptr<ScoreEntry> agendaScoreOf(const ScoresController* scores, const ScoreOrigin& origin)
{
    std::shared_ptr<ScoreEntry> entry = scores ? scores->byId(origin.scoreId) : nullptr;
    // The list can still find a trashed score by id, hence the separate test.
    return entry && !entry->trashed ? entry : nullptr;
}

QString agendaScoreTitle(const ScoresController* scores, const ScoreOrigin& origin)
{
    const std::shared_ptr<ScoreEntry> entry = agendaScoreOf(scores, origin);
    return entry ? entry->doc->title : origin.title;
}

QString missingScoreMessage(const ScoreOrigin& origin)
{
    return sorel::tr(QStringLiteral("La partition « {titre} » n'est plus dans le répertoire."),
                     {{QStringLiteral("titre"), origin.title}});
}

AgendaOpening scoreOpening(const ScoresController* scores, const ScoreOrigin& origin)
{
    // The entry serves only as an existence test; the route is built from the id in the origin.
    if (!agendaScoreOf(scores, origin))
        return {QString(), missingScoreMessage(origin)};
    return {Routes::scoreEditor(origin.scoreId), QString()};
}

} // namespace sorel
