/*
 * Turns the current Bible chapter into what the pane shows, copies, remembers and projects. The
 * free functions compute steps, labels, copy texts and stored members from the values passed in,
 * without touching a controller; the pane class reads the Bible controller's current state, calls
 * them and acts on the result. A tap or step goes to the Bible controller's selection and to the
 * projection, and a tap may also toggle the verse in the chapter's annotations. Projection,
 * annotations and reading state are optional, and the part that is absent is skipped. restore()
 * has to run before saveOffset() or saveSelection() write anything.
 */
#include "core/controllers/bibles/bible_chapter_pane.h"

#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/models/markup/markup.h"
#include "core/services/interface_state/state_store.h"

#include <algorithm>

namespace sorel {

namespace {

QString paneBookName(const BibleChapterView& view)
{
    return view.bookRecord ? view.bookRecord->name : QString();
}

// The Bible's abbreviation, else its name, else nothing.
QString paneShortName(const BibleChapterView& view)
{
    if (!view.bible)
        return {};
    return view.bible->abbreviation.isEmpty() ? view.bible->name : view.bible->abbreviation;
}

QList<int> ascendingVerses(const std::vector<std::int64_t>& selection)
{
    QList<int> verses;
    for (const std::int64_t verse : selection)
        verses << int(verse);
    std::sort(verses.begin(), verses.end());
    return verses;
}

} // namespace

// Moves by whole verse groups rather than single verses: forward by the group starting at the
// current verse, backward by the one ending just before it. With groups of two, index 4 leads to 6
// or back to 2. Leaving the shown verses asks for the neighbouring chapter.
BibleVerseStep bibleVerseStep(const BibleChapterView& view, std::optional<int> selectedVerse, int direction,
                              const ProjectionSettings& settings)
{
    const QList<BibleVerse> shown = view.shownVerses();
    if (shown.isEmpty())
        return {};
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [&](const BibleVerse& v) { return selectedVerse && v.verse == *selectedVerse; });
    // With no selected verse, or one that is not shown, either direction lands on the first shown
    // verse.
    if (found == shown.end())
        return {BibleVerseStep::Kind::verse, shown.first().verse, 0};
    qsizetype at = found - shown.begin();
    // At index 0 the group is asked for at -1; the minimum of 1 still takes the index below 0,
    // which means the previous chapter.
    if (direction < 0)
        at -= std::max<qsizetype>(1, bibleVerseGroup(shown, at - 1, settings, true).size());
    else
        at += std::max<qsizetype>(1, bibleVerseGroup(shown, at, settings).size());
    if (at >= 0 && at < shown.size())
        return {BibleVerseStep::Kind::verse, shown[at].verse, 0};
    if (view.only)
        return {};
    return {BibleVerseStep::Kind::chapter, 0, direction < 0 ? -1 : 1};
}

std::optional<int> bibleStepLanding(const BibleChapterView& view, int direction)
{
    const QList<BibleVerse> shown = view.shownVerses();
    if (shown.isEmpty())
        return std::nullopt;
    return direction < 0 ? shown.last().verse : shown.first().verse;
}

QString bibleChapterHeading(const BibleChapterView& view)
{
    QString heading = paneBookName(view) + u' ' + QString::number(view.chapter);
    if (view.only)
        heading += u':' + formatVerses(*view.only);
    return heading;
}

QString bibleCurrentReference(const BibleChapterView& view, const QList<std::pair<int, double>>& rowBottoms)
{
    constexpr double hiddenUnder = 44;
    const QList<BibleVerse> shown = view.shownVerses();
    int verse = shown.isEmpty() ? 1 : shown.first().verse;
    // Takes the first row whose bottom lies below 44, so the rows must come from top to bottom.
    // Bottoms 20, 44 and 90 for verses 1, 2 and 3 give verse 3, since 44 itself does not pass.
    const auto below = std::find_if(rowBottoms.begin(), rowBottoms.end(),
                                    [](const std::pair<int, double>& row) { return row.second > hiddenUnder; });
    if (below != rowBottoms.end())
        verse = below->first;
    return paneBookName(view) + u' ' + QString::number(view.chapter) + u':' + QString::number(verse);
}

QString bibleHitCountLabel(qsizetype hits, const QString& part)
{
    const QString count = QString::number(hits) + (hits >= bibleHitLimit ? QStringLiteral("+") : QString());
    return count + (hits >= 2 ? QStringLiteral(" versets dans ") : QStringLiteral(" verset dans ")) + part;
}

// A record saved for another chapter gives nothing at all, so its scroll position and selection
// are not applied to the wrong text.
BiblePaneMemory biblePaneMemory(const std::optional<Json>& record, const QString& chapterId)
{
    if (!record || !record->is_object())
        return {};
    const auto at = record->find("at");
    if (at == record->end() || !at->is_string() || json::text(at->get<std::string>()) != chapterId)
        return {};
    BiblePaneMemory memory;
    if (const auto offset = record->find("offset"); offset != record->end() && offset->is_number())
        memory.offset = offset->get<double>();
    if (const auto selection = record->find("selection"); selection != record->end() && selection->is_array()) {
        std::vector<std::int64_t> verses;
        for (const Json& verse : *selection) {
            // One entry that is not a number discards the whole selection, but the offset already
            // read is kept.
            if (!verse.is_number())
                return memory;
            verses.push_back(std::int64_t(verse.get<double>()));
        }
        memory.selection = std::move(verses);
    }
    return memory;
}

Json biblePaneOffsetMembers(const QString& chapterId, double offset)
{
    Json members = Json::object();
    members["at"] = json::value(chapterId);
    members["offset"] = offset;
    return members;
}

Json biblePaneSelectionMembers(const QString& chapterId, std::vector<std::int64_t> selection)
{
    std::sort(selection.begin(), selection.end());
    Json members = Json::object();
    members["at"] = json::value(chapterId);
    members["selection"] = selection;
    return members;
}

// Gives the whole selection only when the clicked verse is part of it and `live` is false: with 5
// and 3 selected, clicking 3 gives 3, 5, clicking 7 gives 7, and clicking 3 while live gives just
// 3.
QList<int> bibleMenuVerses(int clicked, const std::vector<std::int64_t>& selection, bool live)
{
    const bool inSelection = std::find(selection.begin(), selection.end(), clicked) != selection.end();
    if (!live && inSelection && selection.size() > 1)
        return ascendingVerses(selection);
    return {clicked};
}

QString bibleMenuCopyText(const BibleChapterView& view, const QList<int>& verses)
{
    const QString abbreviation = view.bible ? view.bible->abbreviation : QString();
    QStringList lines{paneBookName(view) + u' ' + QString::number(view.chapter) + u':' + formatVerses(verses) +
                      QStringLiteral(" (") + abbreviation + u')'};
    // Goes through all verses of the view rather than the shown ones, so the lines follow the
    // view's order whatever the order of the argument.
    for (const BibleVerse& verse : view.verses)
        if (verses.contains(verse.verse))
            lines << QString::number(verse.verse) + u' ' + biblePlainText(verse.text);
    return lines.join(u'\n');
}

// Unlike the menu copy, joins the verses into one paragraph without numbers and puts the reference
// on a last line, using the Bible's name when it has no abbreviation.
QString bibleSelectionCopyText(const BibleChapterView& view, const std::vector<std::int64_t>& selection)
{
    const QList<int> verses = ascendingVerses(selection);
    QStringList texts;
    for (const BibleVerse& verse : view.verses)
        if (verses.contains(verse.verse))
            texts << stripMarkup(verse.text);
    return texts.join(u' ') + QStringLiteral("\n— ") + paneBookName(view) + u' ' + QString::number(view.chapter) + u':' +
           formatVerses(verses) + QStringLiteral(" (") + paneShortName(view) + u')';
}

std::optional<Note> bibleSelectionNote(const BibleAnnotations& annotations)
{
    if (annotations.selection.empty())
        return std::nullopt;
    // The selection is in click order, so its lowest verse has to be searched for; a note without
    // a verse never equals it.
    const std::int64_t first = *std::min_element(annotations.selection.begin(), annotations.selection.end());
    const auto note = std::find_if(annotations.notes.begin(), annotations.notes.end(),
                                   [&](const Note& n) { return n.sentenceId == first; });
    if (note == annotations.notes.end())
        return std::nullopt;
    return *note;
}

// Blank text never deletes: clearing an existing note's text changes nothing, and removal needs
// `deleted`. Deleting where no note exists is also no edit.
BibleNoteEdit bibleNoteEdit(bool hasNote, bool deleted, const std::optional<QString>& text)
{
    if (deleted && hasNote)
        return {BibleNoteEdit::Kind::remove, {}};
    if (deleted || !text || text->trimmed().isEmpty())
        return {};
    return {BibleNoteEdit::Kind::save, text->trimmed()};
}

BibleNavBounds bibleNavBounds(const BibleState& state)
{
    const auto book = std::find_if(state.books.begin(), state.books.end(),
                                   [&](const BibleBook& b) { return state.book && b.number == *state.book; });
    const qsizetype b = book == state.books.end() ? -1 : book - state.books.begin();
    const qsizetype c = state.chapters.indexOf(state.chapter);
    // A missing book or chapter has index -1, which counts as the start. With empty lists -1 also
    // equals size - 1, so both values are true.
    return {b <= 0 && c < 1, b == state.books.size() - 1 && c == state.chapters.size() - 1};
}

QString bibleChapterPickerLabel(const BibleState& state, bool compact)
{
    const std::optional<BibleBook> book = state.currentBook();
    const QString label = book ? (compact ? book->abbreviation : book->name) : QString();
    return (label + u' ' + QString::number(state.chapter)).trimmed();
}

QString bibleChapterPickerHeader(const BibleState& state)
{
    const std::optional<BibleBook> book = state.currentBook();
    const qsizetype count = state.chapters.size();
    return (book ? book->name : QString()) + QStringLiteral(" · ") + QString::number(count) +
           (count <= 1 ? QStringLiteral(" chapitre") : QStringLiteral(" chapitres"));
}

BibleChapterPane::BibleChapterPane(Sources sources) : sources_(std::move(sources)) { }

BibleChapterView BibleChapterPane::view() const { return bibleChapterView(sources_.bible->current()); }

QString BibleChapterPane::chapterId() const
{
    const BibleState state = sources_.bible->current();
    return bibleChapterId(state.code.value_or(QString()), state.book.value_or(0), state.chapter);
}

// Looked up by the current chapter id on each call, so it follows a chapter change; callers must
// expect null.
std::shared_ptr<BibleAnnotationsController> BibleChapterPane::annotations() const
{
    return sources_.annotations ? sources_.annotations(chapterId()) : nullptr;
}

// An absent verse means the selected one. The chapter's highlight colours go into the content, and
// nothing is sent when no content can be made.
void BibleChapterPane::project(std::optional<int> verse, bool display)
{
    if (!sources_.projection)
        return;
    const auto chapter = annotations();
    const auto content = bibleVerseContent(view(), verse ? verse : sources_.bible->current().selectedVerse,
                                           sources_.projection->state().settings,
                                           chapter ? chapter->current().colors : HighlightColors{});
    if (!content)
        return;
    if (display)
        sources_.projection->show(*content);
    else
        sources_.projection->stage(*content);
}

QCoro::Task<void> BibleChapterPane::tapVerse(int verse, bool pressed, bool extend)
{
    // Projected before the first await, with the verse passed explicitly, because the Bible
    // controller has not been told of the new verse yet.
    project(verse, true);
    co_await sources_.bible->selectVerse(verse);
    if (pressed)
        co_return;
    if (const auto chapter = annotations()) {
        std::vector<std::int64_t> shown;
        for (const BibleVerse& v : view().shownVerses())
            shown.push_back(v.verse);
        chapter->toggleVerse(verse, shown, extend);
    }
}

QCoro::Task<void> BibleChapterPane::stepVerse(int direction)
{
    const BibleState before = sources_.bible->current();
    const ProjectionSettings settings = sources_.projection ? sources_.projection->state().settings
                                                            : ProjectionSettings{};
    const BibleVerseStep step = bibleVerseStep(bibleChapterView(before), before.selectedVerse, direction, settings);
    if (step.kind == BibleVerseStep::Kind::verse) {
        co_await sources_.bible->selectVerse(step.verse);
        project(step.verse, true);
    } else if (step.kind == BibleVerseStep::Kind::chapter) {
        co_await sources_.bible->step(step.chapters);
        const BibleState after = sources_.bible->current();
        // An unchanged position means no other chapter was entered; without this exit, a forward
        // step at the end of the last chapter would land on its first verse again.
        if (after.book == before.book && after.chapter == before.chapter && after.code == before.code)
            co_return;
        if (const auto landing = bibleStepLanding(bibleChapterView(after), direction)) {
            co_await sources_.bible->selectVerse(*landing);
            project(*landing, true);
        }
    }
}

// Call it once the chapter's annotations have loaded, because their build() publishes an empty
// selection and would drop the restored one.
std::optional<double> BibleChapterPane::restore()
{
    const QString id = chapterId();
    const BiblePaneMemory memory = sources_.readingState
                                       ? biblePaneMemory(sources_.readingState->read(sources_.bible->stateKey()), id)
                                       : BiblePaneMemory{};
    if (memory.selection)
        if (const auto chapter = annotations())
            chapter->restoreSelection(*memory.selection);
    // Lets the save methods write from here on; an earlier save could overwrite the remembered
    // position before it was read.
    restored_ = true;
    stageSelected();
    return memory.offset;
}

void BibleChapterPane::saveOffset(double offset)
{
    if (restored_ && sources_.readingState)
        sources_.readingState->merge(sources_.bible->stateKey(), biblePaneOffsetMembers(chapterId(), offset));
}

void BibleChapterPane::saveSelection()
{
    const auto chapter = annotations();
    if (restored_ && sources_.readingState && chapter)
        sources_.readingState->merge(sources_.bible->stateKey(),
                                     biblePaneSelectionMembers(chapterId(), chapter->current().selection));
}

void BibleChapterPane::stageSelected() { project(std::nullopt, false); }

void BibleChapterPane::showSelection(const std::optional<ProjectedContent>& content)
{
    if (!sources_.projection)
        return;
    if (content) {
        sources_.projection->show(*content);
        return;
    }
    // Without content, projects again only when the Bible layer already holds this very selection,
    // so other projected content is not replaced.
    const auto shown = sources_.projection->state().contentOf(ProjectionLayer::bible);
    if (shown && shown->key == bibleSelectionKey(view()))
        project(std::nullopt, true);
}

} // namespace sorel
