// Turns paragraphs of a loaded sermon or book into quotations on the "citations" layer: whole paragraphs or units
// of a fixed number of visible sentences, one band per slot language taken from the message's translations,
// highlighted sentences as marks, and the quotation's origin for the agenda and the templates.
//
// Everything here is a plain function of its arguments, except SermonSources::load, which reads the translations
// and the highlight colours of one message once so that stepping through its units reads nothing.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/projection/sermon_origin.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/reader/content_repository.h"
#include "core/services/reader/message.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sorel {

// One projected piece of a message: a paragraph, or one chunk (from 0) of its visible sentences.
struct SermonUnit {
    std::optional<int> chunk;
    int paragraph = 0;
    bool operator==(const SermonUnit&) const = default;
};

// A sentence whose text without markup is not blank; units count these only.
bool isVisibleSentence(const Sentence& sentence);
QList<Sentence> visibleSentences(const Paragraph& paragraph);

// Every unit of the message in reading order; sentencesPerUnit <= 0 gives one unit per paragraph.
QList<SermonUnit> sermonUnits(const Message& message, int sentencesPerUnit);
// The unit holding that sentence; a sentence that is not visible belongs to the unit of the next visible one.
std::optional<SermonUnit> sermonUnitOf(const Message& message, std::int64_t sentenceId, int sentencesPerUnit);
// "<identifier>#<paragraph>" or "<identifier>#<paragraph>.<chunk>": the same in every language.
QString sermonUnitKey(const QString& messageId, const SermonUnit& unit);
std::optional<SermonUnit> parseSermonUnitKey(const QString& messageId, const std::optional<QString>& key);
// The sentences of one unit; with `last`, every visible sentence from the chunk's start to the paragraph's end.
QList<Sentence> sermonUnitSentences(const Paragraph& paragraph, std::optional<int> chunk, int sentencesPerUnit,
                                    bool last = false);

// The name of a language when the content database gives none, else the code itself.
QString builtInLanguageName(const QString& code);

CitationOrigin citationOrigin(const MessageSummary& summary, const QList<int>& paragraphs);

// The translations and highlight colours of one message, as the projection of its units needs them.
struct SermonSources {
    std::shared_ptr<const Message> message;
    QStringList languages;
    bool showAnnotations = false;
    // Code -> name of every language in which the content database holds the message's identifier.
    QMap<QString, QString> available;
    // Slot language -> its message (null when it could not be read); the message's own language included.
    QHash<QString, std::shared_ptr<const Message>> messages;
    // Message id -> colours of its highlighted sentences; filled only when highlights were wanted.
    QHash<QString, HighlightColors> highlights;

    // Every slot language is the message's own, or is available and was read.
    bool complete() const;
    // Loaded for this very message object, complete, with the same highlight switch and slot languages.
    bool fits(const std::shared_ptr<const Message>& message, const ProjectionSettings& settings) const;

    // Reads the translations one after the other in slot order, then (when the settings want highlights) the
    // colours of each distinct message read. A failing read is logged and leaves that piece out, so the
    // sources are not complete and are read again at the next projection.
    static QCoro::Task<SermonSources> load(ContentRepository content, ProjectionSettings settings,
                                           std::shared_ptr<const Message> message,
                                           std::optional<AnnotationRepository> annotations);
};

// A quotation ready for the projection controller, with the origin the agenda records.
struct SermonQuotation {
    ProjectedContent content;
    CitationOrigin origin;
};

SermonQuotation sermonContent(const ProjectionSettings& settings, const Message& message, const SermonUnit& unit,
                              const SermonSources& sources);

} // namespace sorel
