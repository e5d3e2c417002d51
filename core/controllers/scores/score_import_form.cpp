/*
 * Holds what the import preview shows and decides how results and choices change it. A result
 * enters through show(); choose() then either sets the document directly or asks the caller for a
 * new parse, which comes back through takeReparse(). At the end completed() merges the fields into
 * a copy, from which songOf() can make a song.
 */
#include "core/controllers/scores/score_import_form.h"

#include "core/models/scores/score_choices.h"
#include "core/models/scores/score_lyrics.h"
#include "core/models/songbooks/songbook_meta.h"

#include <algorithm>

namespace sorel {

namespace {

void fillWhenEmpty(QString& field, const QString& value)
{
    if (field.isEmpty())
        field = value;
}

} // namespace

void ScoreImportForm::show(SolfaImportResult shown)
{
    // The result must carry a document, as it is read without a check. Key, time and title are
    // replaced each time.
    result = std::move(shown);
    const SolfaDoc& doc = *result->doc;
    hasLyrics = solfaHasLyrics(doc);
    key = doc.key;
    time = doc.time;
    fields.title = doc.title;
    fillWhenEmpty(fields.number, doc.number);
    fillWhenEmpty(fields.author, doc.author);
    fillWhenEmpty(fields.choir, doc.choir);
    fillWhenEmpty(fields.language, doc.language);
    fillWhenEmpty(fields.hymnType, doc.hymnType);
    if (fields.themes.isEmpty())
        fields.themes = doc.themes;
}

ScoreImportChange ScoreImportForm::choose(std::optional<QString> chosenKey, std::optional<QString> chosenTime)
{
    if (!analysis || !result)
        return ScoreImportChange::none;
    const QString nextKey = chosenKey.value_or(key);
    const QString nextTime = chosenTime.value_or(time);
    if (nextKey == key && nextTime == time)
        return ScoreImportChange::none;
    key = nextKey;
    time = nextTime;
    // Only a solfa reading that still has its source lines can be parsed again. For anything else
    // the choice is written into the document already shown.
    if (analysis->source != SolfaSource::solfa || !analysis->lines || analysis->lines->isEmpty()) {
        SolfaDoc& doc = *result->doc;
        doc.key = key;
        doc.time = time;
        doc.normalized();
        return ScoreImportChange::inPlace;
    }
    return ScoreImportChange::reparse;
}

bool ScoreImportForm::takeReparse(SolfaImportResult parsed, const QString& forKey, const QString& forTime)
{
    // Parses may end out of order. If G is chosen and then D, the result for G no longer matches
    // the stored key and is dropped, so it cannot replace the one for D.
    if (!result || forKey != key || forTime != time)
        return false;
    result = std::move(parsed);
    hasLyrics = solfaHasLyrics(*result->doc);
    return true;
}

QStringList ScoreImportForm::timeChoices() const
{
    QStringList times = scoreTimeChoices();
    if (!time.isEmpty() && !times.contains(time))
        times.append(time);
    return times;
}

bool ScoreImportForm::canImport(bool importing) const
{
    if (!result || importing)
        return false;
    // A songbook is required only when lyrics are both wanted and present; a score without lyrics
    // can be imported with the box still ticked.
    return !(extractLyrics && hasLyrics && targetSongbook.isEmpty());
}

std::shared_ptr<SolfaDoc> ScoreImportForm::completed() const
{
    if (!result)
        return nullptr;
    std::shared_ptr<SolfaDoc> doc = result->doc->copy();
    const QString title = fields.title.trimmed();
    // A blank title keeps the document's own, unlike the fields below, where a blank one clears
    // the document's value.
    if (!title.isEmpty())
        doc->title = title;
    doc->number = fields.number.trimmed();
    doc->author = fields.author.trimmed();
    doc->choir = fields.choir.trimmed();
    doc->language = fields.language;
    doc->hymnType = fields.hymnType;
    doc->themes = fields.themes;
    return doc;
}

bool ScoreImportForm::keepTargetAmong(const std::vector<SongbookMeta>& editable)
{
    if (targetSongbook.isEmpty())
        return false;
    const bool kept = std::any_of(editable.begin(), editable.end(),
                                  [this](const SongbookMeta& meta) { return meta.code == targetSongbook; });
    if (!kept)
        targetSongbook.clear();
    // True means the target was just dropped, so the caller knows the choice changed; with no
    // target set it is false.
    return !kept;
}

SongContent ScoreImportForm::songOf(const SolfaDoc& doc)
{
    const ScoreSongText text = songTextFromSolfa(doc);
    SongContent song;
    song.author = doc.author;
    song.title = doc.title;
    song.sequence.assign(text.sequence.begin(), text.sequence.end());
    for (const ScoreSongBlock& block : text.verses)
        song.verses.push_back(VerseContent{block.tag, block.number, block.text});
    // The entire text must be a number: 12 with spaces around it gives 12, while 12a or an empty
    // text leaves the song without one.
    bool whole = false;
    const qlonglong number = doc.number.trimmed().toLongLong(&whole);
    if (whole)
        song.number = number;
    return song;
}

} // namespace sorel
