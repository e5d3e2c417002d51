/*
 * Turns verses or a text selection of an open chapter into projected content. The public functions
 * pick the verses, a helper builds the single text band, and contentOf adds the key, title,
 * template fields and origin. Every key starts with the same code, book and chapter prefix, which
 * bibleProjectedVerses later parses to tell which verses are on screen. A change to the key or
 * verse label format must therefore be made on both sides.
 */
#include "core/controllers/bibles/bible_projection.h"

#include "core/app/translations.h"
#include "core/models/markup/block_selection.h"
#include "core/models/markup/markup.h"
#include "core/services/bibles/bible_links.h"

#include <algorithm>

namespace sorel {

namespace {

QString withoutNoteMarkers(QString text) { return text.remove(noteMarkerRe()); }

// With an empty text this gives the bare prefix, such as "16 ", which callers put before a verse
// or hand over as a separate piece.
QString numbered(int verse, const QString& text) { return QString::number(verse) + u' ' + text; }

QString bookNameOf(const BibleChapterView& view) { return view.bookRecord ? view.bookRecord->name : QString(); }

QString chapterPrefix(const BibleChapterView& view)
{
    // The closing colon keeps chapters apart when keys are compared by prefix: "x:43:1:" does not
    // begin "x:43:11:16".
    return QStringLiteral("%1:%2:%3:").arg(view.code).arg(view.book).arg(view.chapter);
}

QMap<QString, QString> templateFields(const BibleChapterView& view, const QString& verseLabel)
{
    const QString book = bookNameOf(view);
    const QString chapter = QString::number(view.chapter);
    // Without a Bible record, the code stands in for both the version name and the abbreviation,
    // so neither field is left blank.
    const QString fallback = view.code;
    return {{QStringLiteral("livre"), book},
            {QStringLiteral("chapitre"), chapter},
            {QStringLiteral("versets"), verseLabel},
            {QStringLiteral("reference"), book + u' ' + chapter + u':' + verseLabel},
            {QStringLiteral("version"), view.bible ? view.bible->name : fallback},
            {QStringLiteral("abreviation"), view.bible ? view.bible->abbreviation : fallback}};
}

QList<int> numbersOf(const QList<BibleVerse>& verses)
{
    QList<int> numbers;
    for (const BibleVerse& verse : verses)
        numbers << verse.verse;
    return numbers;
}

// Finishes content around a prepared band. For verses 16 to 18 of chapter 3 in book 43 of Bible
// "x", the key is "x:43:3:16-18", the title ends in "3:16-18" and the scene is "x:43:3", shared by
// every content of that chapter.
ProjectedContent contentOf(const BibleChapterView& view, const QString& verseLabel, ProjectedBand band,
                           const QList<int>& verses)
{
    ProjectedContent content;
    content.layer = ProjectionLayer::bible;
    content.key = chapterPrefix(view) + verseLabel;
    content.title = bookNameOf(view) + u' ' + QString::number(view.chapter) + u':' + verseLabel;
    content.scene = QStringLiteral("%1:%2:%3").arg(view.code).arg(view.book).arg(view.chapter);
    content.fields = templateFields(view, verseLabel);
    band.language = view.bible ? view.bible->language : QString();
    content.bands = {std::move(band)};
    content.origin = bibleVerseOrigin(view, verses);
    return content;
}

// Joins the text of the parsed runs and leaves note markers in, because a selection has to be
// compared with the text as displayed; the markers are removed later from the selected parts.
QString displayedText(const QString& markup)
{
    QString text;
    for (const MarkupRun& run : parseMarkup(markup))
        text += run.text;
    return text;
}

ProjectedContent singleVerse(const BibleChapterView& view, const BibleVerse& verse, const ProjectionSettings& settings,
                             const HighlightColors& colors)
{
    const QString prefix = settings.verseNumbers ? numbered(verse.verse, {}) : QString();
    // The plain form serves twice: as the reference that tells whether the band carries markup,
    // and as the text on which the highlight is measured.
    const QString plain = prefix + biblePlainText(verse.text);
    ProjectedBand band;
    band.text = prefix + bibleProjectionText(verse.text);
    band.styled = band.text != plain;
    if (settings.showAnnotations)
        if (const auto color = colors.constFind(verse.verse); color != colors.cend())
            band.marks = {ProjectedMark{prefix.size(), plain.size(), std::int64_t(*color)}};
    return contentOf(view, QString::number(verse.verse), std::move(band), {verse.verse});
}

// Numbering is a parameter rather than read from the settings, since a group follows the setting
// while chosen verses are numbered regardless. Highlight colours are not applied here.
ProjectedContent manyVerses(const BibleChapterView& view, const QList<BibleVerse>& verses, bool number,
                            const QString& verseLabel)
{
    QStringList texts;
    for (const BibleVerse& verse : verses)
        texts << (number ? numbered(verse.verse, bibleProjectionText(verse.text)) : bibleProjectionText(verse.text));
    ProjectedBand band;
    band.text = texts.join(u' ');
    band.styled = hasMarkup(band.text);
    return contentOf(view, verseLabel, std::move(band), numbersOf(verses));
}

} // namespace

QList<BibleVerse> BibleChapterView::shownVerses() const { return versesShown(verses, only); }

BibleChapterView bibleChapterView(const BibleState& state)
{
    // The values are matched to the struct's fields by position, and book and chapter are both
    // integers, so reordering the fields would swap them silently. A missing code becomes an empty
    // string and a missing book 0.
    return {state.code.value_or(QString()), state.book.value_or(0), state.chapter, state.verses, state.only,
            state.current(), state.currentBook()};
}

QString bibleProjectionText(const QString& verseText)
{
    return projectionMarkup(withoutNoteMarkers(verseText), true);
}

// Trimming comes last because removing a marker at either end can leave a space behind.
QString biblePlainText(const QString& verseText) { return withoutNoteMarkers(stripMarkup(verseText)).trimmed(); }

QList<BibleVerse> bibleVerseGroup(const QList<BibleVerse>& verses, qsizetype start, const ProjectionSettings& settings,
                                  bool backward)
{
    QList<BibleVerse> group;
    qsizetype total = 0;
    // Walks towards the end of the chapter, or towards its start when backward; a start outside
    // the list gives an empty group.
    for (qsizetype i = start; i >= 0 && i < verses.size() && group.size() < settings.maxVerses;
         i += backward ? -1 : 1) {
        // Only plain verse text counts, without numbers or joining spaces. With a limit of 300 and
        // verses of 120, 150 and 90 characters, the totals are 120, 270 and 360, so two verses are
        // kept.
        total += biblePlainText(verses[i].text).size();
        // The first verse passes even when it alone exceeds the limit, otherwise a long verse
        // could never be projected. A limit of 0 or less switches the check off.
        if (!group.isEmpty() && settings.maxChars > 0 && total > settings.maxChars)
            break;
        group << verses[i];
    }
    // A backward walk collects the last verse first, so it is turned round to reading order.
    if (backward)
        std::reverse(group.begin(), group.end());
    return group;
}

std::optional<ProjectedContent> bibleVerseContent(const BibleChapterView& view, std::optional<int> verse,
                                                  const ProjectionSettings& settings, const HighlightColors& colors)
{
    const QList<BibleVerse> shown = view.shownVerses();
    if (shown.isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    if (verse)
        if (const auto found = std::find_if(shown.begin(), shown.end(),
                                            [&](const BibleVerse& v) { return v.verse == *verse; });
            found != shown.end())
            start = found - shown.begin();
    // The list is not empty and the start lies inside it, so the group has a verse as long as
    // maxVerses is at least 1; the code below relies on that when it takes the first and last
    // verse.
    const QList<BibleVerse> group = bibleVerseGroup(shown, start, settings);
    if (group.size() == 1)
        return singleVerse(view, group.front(), settings, colors);
    return manyVerses(view, group, settings.verseNumbers,
                      QStringLiteral("%1-%2").arg(group.front().verse).arg(group.back().verse));
}

std::optional<ProjectedContent> bibleChosenVersesContent(const BibleChapterView& view, const QList<int>& verses,
                                                         const ProjectionSettings& settings,
                                                         const HighlightColors& colors)
{
    // Walks the chapter rather than the given list, so the result is in chapter order, a number
    // given twice appears once, and a number the chapter lacks is dropped.
    QList<BibleVerse> chosen;
    for (const BibleVerse& verse : view.verses)
        if (verses.contains(verse.verse))
            chosen << verse;
    if (chosen.isEmpty())
        return std::nullopt;
    if (chosen.size() == 1)
        return bibleVerseContent(view, chosen.front().verse, settings, colors);
    return manyVerses(view, chosen, true, formatVerses(numbersOf(chosen)));
}

// The key ends in a word instead of numbers, so bibleProjectedVerses finds no verse in it, and
// every selection of one chapter shares the same key.
QString bibleSelectionKey(const BibleChapterView& view) { return chapterPrefix(view) + QStringLiteral("sélection"); }

namespace {

// The selection content of the chapter with this band text, for the verses it covers (possibly none).
ProjectedContent selectionBandContent(const BibleChapterView& view, const QList<int>& verses, const QString& text)
{
    ProjectedBand band;
    band.text = text;
    const QString label = verses.isEmpty() ? QString() : formatVerses(verses);
    ProjectedContent content = contentOf(view, label, std::move(band), verses);
    // Replaces the key and title set by contentOf: the key must not depend on the verses covered,
    // and the title drops its colon when there are none, as in "Jean 3".
    content.key = bibleSelectionKey(view);
    content.title = bookNameOf(view) + u' ' + QString::number(view.chapter) + (label.isEmpty() ? QString() : u':' + label);
    return content;
}

} // namespace

std::optional<ProjectedContent> bibleSelectionContent(const BibleChapterView& view, const QString& selected,
                                                      const QList<BibleChapterNotes>& notes,
                                                      const ProjectionSettings& settings)
{
    const QList<BibleVerse> shown = view.shownVerses();
    // Number and text are handed over separately so that a selected part can be returned without
    // the verse number.
    QList<SelectionBlock> blocks;
    for (const BibleVerse& verse : shown)
        blocks.append({numbered(verse.verse, {}), displayedText(verse.text)});
    // The texts the pane shows above the verses, then below them.
    QString before = bookNameOf(view) + u' ' + QString::number(view.chapter);
    // The pieces are appended in a fixed order with no separator of their own: heading, verse
    // subset, Bible name, then the button text. The selection is matched against this text, so a
    // change to what the pane shows above the verses must be repeated here.
    if (view.only)
        before += u':' + formatVerses(*view.only);
    if (view.bible)
        before += view.bible->name;
    if (view.only)
        before += tr(QStringLiteral("Afficher tout le chapitre"));
    QString after;
    if (!notes.isEmpty()) {
        after = tr(QStringLiteral("Notes"));
        // Each note adds its label, two spaces and its displayed text, for example "note-1  "
        // followed by the note.
        for (const BibleChapterNotes& note : notes)
            after += QStringLiteral("note-") + QString::number(note.number) + QStringLiteral("  ") + displayedText(note.text);
    }

    const auto mapped = selectedBlockParts(selected, blocks, before, after);
    // Once the selection is located, the result of its parts stands, even when that is none; only
    // a selection that could not be located goes on to the raw text below.
    if (mapped)
        return bibleSelectedPartsContent(view, *mapped, settings);
    const QString typed = selected.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    // No verse is known for this text, so the origin lists none and the title names only the
    // chapter.
    return selectionBandContent(view, {}, typed);
}

std::optional<ProjectedContent> bibleSelectedPartsContent(const BibleChapterView& view,
                                                          const QList<std::pair<qsizetype, QString>>& parts,
                                                          const ProjectionSettings& settings)
{
    const QList<BibleVerse> shown = view.shownVerses();
    QList<int> verses;
    QStringList kept;
    for (const auto& [block, part] : parts) {
        const QString text = withoutNoteMarkers(part).trimmed();
        // Parts that are blank once cleaned, or whose index is outside the shown verses, are
        // skipped before either list grows. The two lists thus stay the same length, which the
        // numbering below needs.
        if (text.isEmpty() || block < 0 || block >= shown.size())
            continue;
        verses << shown[block].verse;
        kept << text;
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Counts the parts kept, not those received: a selection reduced to one verse is projected
    // without its number, while two give "16 ... 17 ...".
    if (settings.verseNumbers && kept.size() >= 2)
        for (qsizetype i = 0; i < kept.size(); ++i)
            kept[i] = numbered(verses[i], kept[i]);
    return selectionBandContent(view, verses, kept.join(u' '));
}

VerseOrigin bibleVerseOrigin(const BibleChapterView& view, const QList<int>& verses)
{
    VerseOrigin origin;
    origin.bible = view.code;
    origin.version = view.bible ? view.bible->name : QString();
    origin.abbreviation = view.bible ? view.bible->abbreviation : QString();
    origin.book = view.book;
    origin.bookName = bookNameOf(view);
    origin.chapter = view.chapter;
    origin.verses = verses;
    // Without a book record the details stay empty; with one, the abbreviation is added only when
    // it has text, and a testament other than 0 is recorded as the New Testament.
    if (view.bookRecord) {
        if (!view.bookRecord->abbreviation.isEmpty())
            origin.details.append({QStringLiteral("livre_abrege"), view.bookRecord->abbreviation});
        origin.details.append({QStringLiteral("testament"), view.bookRecord->testament == 0
                                                                ? QStringLiteral("Ancien Testament")
                                                                : QStringLiteral("Nouveau Testament")});
    }
    return origin;
}

QSet<int> bibleProjectedVerses(const BibleChapterView& view, const std::optional<QString>& key)
{
    const QString prefix = chapterPrefix(view);
    if (!key || !key->startsWith(prefix))
        return {};
    // Splitting yields at least one piece, even from an empty remainder, so the first and last
    // numbers read below exist.
    const QStringList pieces = key->mid(prefix.size()).split(u'-');
    QList<int> numbers;
    for (const QString& piece : pieces) {
        bool ok = false;
        numbers << piece.toInt(&ok);
        // One piece that is not a whole number rejects the entire key, as with the word that ends
        // a selection key.
        if (!ok)
            return {};
    }
    QSet<int> shown;
    // "16-18" gives 16, 17 and 18; for a single "16" the first and last number are the same, so
    // the loop runs once.
    for (int n = numbers.front(); n <= numbers.back(); ++n)
        shown.insert(n);
    return shown;
}

} // namespace sorel
