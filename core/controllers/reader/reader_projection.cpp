/*
 * Decides which unit, call and content a reader action leads to, without projecting anything
 * itself. Clicks and steps resolve to a unit of the message under the current chunk size. A mouse
 * selection goes from row ranges to trimmed parts, then to a paragraph label and the finished
 * quotation. The functions keep no state: the message, settings and live flags come in as
 * arguments, and results go back to the caller.
 */
#include "core/controllers/reader/reader_projection.h"

#include "core/models/projection/sermon_origin.h"

#include <algorithm>

namespace sorel {

// Brings a unit kept from an earlier chunk setting into the form used now: with 2 sentences per
// unit, paragraph 5 without chunk becomes its chunk 0; with 0 per unit, any chunk is dropped.
SermonUnit adaptUnit(SermonUnit unit, int sentencesPerUnit)
{
    if (sentencesPerUnit > 0) {
        if (!unit.chunk)
            unit.chunk = 0;
    } else {
        unit.chunk.reset();
    }
    return unit;
}

std::optional<SermonUnit> readerUnitOfSentence(const Message& message, std::int64_t sentenceId, int sentencesPerUnit)
{
    const Sentence* sentence = message.sentenceById(sentenceId);
    if (!sentence)
        return std::nullopt;
    const Paragraph* paragraph = message.paragraphByNumber(sentence->paragraph);
    // Only a sentence without visible text needs the count below; with chunks off, or for a
    // visible sentence, the general lookup answers.
    if (sentencesPerUnit < 1 || !paragraph || isVisibleSentence(*sentence))
        return sermonUnitOf(message, sentenceId, sentencesPerUnit);
    int before = 0;
    for (const Sentence& s : paragraph->sentences) {
        if (s.id == sentenceId)
            break;
        if (isVisibleSentence(s))
            ++before;
    }
    // Taking one off points at the last visible sentence before this one. With 2 per unit and 2
    // visible before, (2 − 1) / 2 = 0 stays in the first chunk; with 3 before, (3 − 1) / 2 = 1 is
    // the second.
    return SermonUnit{before == 0 ? 0 : (before - 1) / sentencesPerUnit, sentence->paragraph};
}

std::optional<SermonUnit> steppedUnit(const Message& message, const std::optional<SermonUnit>& current, int delta,
                                      int sentencesPerUnit)
{
    const QList<SermonUnit> units = sermonUnits(message, sentencesPerUnit);
    if (units.isEmpty())
        return std::nullopt;
    // Adapted first because the search needs an equal unit: after chunks are switched on or off,
    // the old form would not be found and the step would jump to the start.
    const qsizetype found = current ? units.indexOf(adaptUnit(*current, sentencesPerUnit)) : -1;
    // The delta is ignored here, so a step back without a known place also lands on the first
    // unit.
    if (found < 0)
        return units.first();
    return units[std::clamp<qsizetype>(found + delta, 0, units.size() - 1)];
}

// Meant for comparing: languages fr and en, 2 sentences and highlights shown give "fr,en|2|1". A
// setting that should trigger a refresh has to be part of this text.
QString readerProjectionSignature(const ProjectionSettings& settings)
{
    return settings.languages().join(u',') + u'|' + QString::number(settings.sermonSentences) + u'|'
        + (settings.showAnnotations ? u'1' : u'0');
}

// The switch has no default, so a compiler can warn when a new trigger is left out; the return
// after it covers values outside the enum.
ProjectionCall projectionCallFor(ReaderTrigger trigger, bool live, bool guidedReading)
{
    switch (trigger) {
    case ReaderTrigger::restore:
        return ProjectionCall::stage;
    case ReaderTrigger::shiftClick:
        return ProjectionCall::none;
    case ReaderTrigger::audioSentence:
        // Playback reaches the screen only when live and guided reading are both on; otherwise the
        // sentence is merely staged.
        return live && guidedReading ? ProjectionCall::show : ProjectionCall::stage;
    case ReaderTrigger::settingsChange:
    case ReaderTrigger::colourChange:
        return ProjectionCall::refresh;
    case ReaderTrigger::sentenceClick:
    case ReaderTrigger::step:
    case ReaderTrigger::guidedLive:
    case ReaderTrigger::paragraphMenu:
    case ReaderTrigger::selectionCleared:
        return ProjectionCall::show;
    }
    return ProjectionCall::none;
}

// Depends on the message alone, so successive selections in one message share a key.
QString readerSelectionKey(const QString& messageId)
{
    return messageIdentifier(messageId) + QStringLiteral("#sélection");
}

QList<ReaderSelectionPart> readerSelectionParts(const ReaderTextMap& map, const QList<ReaderSelectionRange>& ranges)
{
    QList<ReaderSelectionPart> parts;
    for (const ReaderSelectionRange& range : ranges) {
        if (range.row < 0 || range.row >= map.rows().size())
            continue;
        const ReaderRowText& row = map.rows()[range.row];
        // Starting no earlier than the prefix removes the paragraph number: on "3  Bonjour. ", the
        // range [0, 12) yields "Bonjour.".
        const int start = std::clamp(range.start, row.prefix, int(row.text.size()));
        // Bounded below by `start`, so a reversed range, or one lying wholly in the number, comes
        // out empty and is dropped.
        const int end = std::clamp(range.end, start, int(row.text.size()));
        const QString text = row.text.mid(start, end - start).trimmed();
        if (!text.isEmpty())
            parts.append({row.number, text});
    }
    return parts;
}

// Takes the ends of the list as given, without sorting or showing gaps: 3, 5 and 7 read "§3-7".
QString readerParagraphLabel(const QList<int>& paragraphs)
{
    if (paragraphs.isEmpty())
        return {};
    if (paragraphs.size() == 1)
        return u'§' + QString::number(paragraphs.first());
    return u'§' + QString::number(paragraphs.first()) + u'-' + QString::number(paragraphs.last());
}

ProjectedContent readerSelectionContent(const Message& message, const QList<ReaderSelectionPart>& parts,
                                        const QString& selectedText)
{
    const MessageSummary& summary = message.summary();
    QList<int> paragraphs;
    QStringList lines;
    for (const ReaderSelectionPart& part : parts) {
        paragraphs.append(part.paragraph);
        lines.append(part.text);
    }
    const QString label = readerParagraphLabel(paragraphs);
    const CitationOrigin origin = citationOrigin(summary, paragraphs);

    ProjectedContent content;
    content.layer = ProjectionLayer::citations;
    content.key = readerSelectionKey(summary.id);
    content.title = summary.title;
    content.scene = summary.id;
    ProjectedBand band;
    band.language = summary.language;
    // Without parts `paragraphs` is empty too, so the label is blank and the reference below is
    // the title alone.
    band.text = parts.isEmpty() ? selectedText.trimmed() : lines.join(u'\n');
    content.bands = {band};
    // The citation's fields come first, because the inserts after it replace entries of the same
    // key.
    content.fields = citationFields(origin);
    content.fields.insert(QStringLiteral("titre"), summary.title);
    content.fields.insert(QStringLiteral("reference"), label.isEmpty()
                              ? QStringLiteral("« ") + summary.title + QStringLiteral(" »")
                              : QStringLiteral("« ") + summary.title + QStringLiteral(" » ") + label);
    content.fields.insert(QStringLiteral("date"), origin.date);
    content.fields.insert(QStringLiteral("paragraphe"), label);
    content.origin = origin;
    return content;
}

std::optional<std::int64_t> firstSelectedSentence(const Message& message, const std::vector<std::int64_t>& selection)
{
    if (selection.empty())
        return std::nullopt;
    // Walking the message rather than the selection gives reading order, and ids the message does
    // not hold are never returned.
    for (const Sentence& sentence : message.sentences())
        if (std::find(selection.begin(), selection.end(), sentence.id) != selection.end())
            return sentence.id;
    return std::nullopt;
}

std::optional<Note> noteOfSentence(const std::vector<Note>& notes, std::int64_t sentenceId)
{
    for (const Note& note : notes)
        if (note.sentenceId == sentenceId)
            return note;
    return std::nullopt;
}

// With selected sentences in paragraphs 5 and 3, pressing 3 gives 3 and 5, while pressing 8 gives
// 8 alone. Ids not found in the message are skipped.
QList<int> readerMenuParagraphs(const Message& message, int pressed, const std::vector<std::int64_t>& selection,
                                bool live)
{
    if (live)
        return {pressed};
    QList<int> chosen;
    for (const std::int64_t id : selection)
        if (const Sentence* sentence = message.sentenceById(id); sentence && !chosen.contains(sentence->paragraph))
            chosen.append(sentence->paragraph);
    if (!chosen.contains(pressed))
        return {pressed};
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

QString readerParagraphsCopyText(const Message& message, const QList<int>& paragraphs, const QString& reference)
{
    QStringList blocks;
    // The message drives the loop, so blocks follow its order and a number listed twice is copied
    // once. When no paragraph matches, the result is the reference alone.
    for (const Paragraph& paragraph : message.paragraphs()) {
        if (!paragraphs.contains(paragraph.number))
            continue;
        QStringList texts;
        for (const Sentence& sentence : paragraph.sentences)
            texts.append(sentence.text);
        blocks.append(QString::number(paragraph.number) + u' ' + texts.join(u' '));
    }
    blocks.append(reference);
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace sorel
