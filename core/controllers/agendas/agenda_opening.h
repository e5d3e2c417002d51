// Where opening a quotation or a score of an agenda leads: the reader at the quotation, the score editor on the
// score, or, when what the item names is no longer there, a message for the user instead.
#pragma once

#include "core/models/agendas/agenda.h"

#include <QString>

#include <memory>

namespace sorel {

class Message;
class ScoresController;
struct ScoreEntry;

struct AgendaOpening {
    // The location to go to; empty when there is a message instead.
    QString location;
    // Translated, for the user.
    QString message;
};

// The reader at the first sentence of the quotation's first paragraph, or at the start of the message when that
// paragraph is no longer in it or holds no sentence; `message` null (not in the library) gives the message.
AgendaOpening quotationOpening(const Message* message, const CitationOrigin& origin);

// The stored score an origin names; null when it is gone or in the trash, or without the score list.
std::shared_ptr<ScoreEntry> agendaScoreOf(const ScoresController* scores, const ScoreOrigin& origin);
// The title a score item shows: its stored document's title, the origin's own while the score is gone or in the
// trash.
QString agendaScoreTitle(const ScoresController* scores, const ScoreOrigin& origin);
// What the user is told when that score is gone or in the trash.
QString missingScoreMessage(const ScoreOrigin& origin);
// The score editor on the score, or the missing-score message.
AgendaOpening scoreOpening(const ScoresController* scores, const ScoreOrigin& origin);

} // namespace sorel
