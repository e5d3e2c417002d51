// Where an agenda item, or a projected content, comes from: a passage, a quotation, a song or a score. Apart
// from the agendas themselves, so that what is projected names its origin without the whole agenda model.
#pragma once

#include "core/models/projection/sermon_origin.h"

#include <QList>
#include <QString>

#include <utility>
#include <variant>

namespace sorel {

// Extra template fields of an origin (placeholder name to display text), in the order they were added.
using OriginDetails = QList<std::pair<QString, QString>>;

struct VerseOrigin {
    QString bible;
    QString version;
    QString abbreviation;
    int book = 0;
    QString bookName;
    int chapter = 0;
    // In the order added, not sorted.
    QList<int> verses;
    OriginDetails details;

    VerseOrigin withVerses(QList<int> numbers) const;
    bool operator==(const VerseOrigin&) const = default;
};

// CitationOrigin (messageId, title, date, speaker, place, paragraphs, details) is shared with the reader.
CitationOrigin withParagraphs(const CitationOrigin& origin, QList<int> numbers);

struct SongOrigin {
    QString songbook;
    QString songbookName;
    int number = 0;
    QString title;
    OriginDetails details;
    bool operator==(const SongOrigin&) const = default;
};

struct ScoreOrigin {
    QString scoreId;
    QString title;
    OriginDetails details;
    bool operator==(const ScoreOrigin&) const = default;
};

using AgendaOrigin = std::variant<VerseOrigin, CitationOrigin, SongOrigin, ScoreOrigin>;

const OriginDetails& originDetails(const AgendaOrigin& origin);
// "verset:<bible>:<book>:<chapter>" or "citation:<message id>"; empty for songs and scores.
QString originGroupKey(const AgendaOrigin& origin);

} // namespace sorel
