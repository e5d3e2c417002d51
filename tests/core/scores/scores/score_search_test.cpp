// The score search (folding, facets and their counts, sorts, pages), the song text rebuilt from a score's lyrics,
// and the projected score's JSON forms with an output window's received documents.
#include "core/json/json.h"
#include "core/models/scores/projected_score.h"
#include "core/models/scores/score_catalog.h"
#include "core/models/scores/score_entry.h"
#include "core/models/scores/score_lyrics.h"
#include "core/models/search/fold_text.h"
#include "core/models/solfa/solfa_doc.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// The parts of a score that the search looks at, so a test names just those it cares about and the
// rest keep their defaults. Designated initializers must follow the declaration order here. Scores
// that give no key count under "C".
struct Fields {
    QString title = {};
    QString number = {};
    QString language = {};
    QString key = u"C"_s;
    QStringList themes = {};
    bool trashed = false;
};

// Builds an entry in memory, with no store behind it. `updated` is a plain rank used as a date:
// the larger, the newer.
std::shared_ptr<ScoreEntry> scoreOf(const QString& id, const Fields& fields, std::int64_t updated = 0)
{
    auto entry = std::make_shared<ScoreEntry>();
    entry->id = id;
    entry->doc = SolfaDoc::empty(fields.title);
    entry->doc->number = fields.number;
    entry->doc->language = fields.language;
    entry->doc->key = fields.key;
    entry->doc->themes = fields.themes;
    entry->trashed = fields.trashed;
    entry->updated = ScoreTime{updated, false};
    return entry;
}

// Reduces entries to their ids in order, so one comparison checks both which scores were selected
// and how they were sorted.
QStringList idsOf(const std::vector<std::shared_ptr<ScoreEntry>>& entries)
{
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry->id);
    return ids;
}

// One text per facet value, "value=label:count", in the catalog's order. "lingala=Lingala:2" is
// the folded value to tick, the spelling to show and the number of scores.
QStringList facetLines(const ScoreCatalog& catalog, ScoreFacetKind kind)
{
    QStringList lines;
    for (const ScoreFacetValue& value : catalog.facets.at(kind))
        lines.append(u"%1=%2:%3"_s.arg(value.value, value.label).arg(value.count));
    return lines;
}

} // namespace

TEST(FoldText, SearchForms)
{
    // Folding lowercases, drops accents, opens ligatures (œ to oe), turns curly apostrophes into
    // straight ones and the flat and sharp signs into b and #. Runs of white space, the no-break
    // and ideographic ones included, become one space and vanish at the ends. The clef, a
    // surrogate pair in a QString, must come through whole.
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        {u"  Chœur d\u2019Hommes  "_s, u"choeur d'hommes"_s},
        {u"ÆSIR\tet\u00A0\u2003 Œuvre"_s, u"aesir et oeuvre"_s},
        {u"Mi\u266D ou Fa\u266F"_s, u"mib ou fa#"_s},
        {u"l\u02BCami\u3000\uFEFF"_s, u"l'ami"_s},
        {u"Ça Été Noël Ñ Ý"_s, u"ca ete noel n y"_s},
        {u"\U0001D11E clé"_s, u"\U0001D11E cle"_s},
        {u"   "_s, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldText(c.text), c.folded) << c.text.toStdString();
}

TEST(ScoreCatalog, FacetsCountWhatTickingAValueAloneWouldList)
{
    // t1 is in the trash, so it enters neither the list nor the counts of the normal view. f1
    // carries one theme in two spellings, to check that a score counts once per folded value.
    const std::vector<std::shared_ptr<ScoreEntry>> entries = {
        scoreOf(u"l1"_s, {.title = u"Nzambe"_s, .number = u"1"_s, .language = u"Lingala"_s, .themes = {u"Adoration"_s}}, 5),
        scoreOf(u"l2"_s, {.title = u"Yesu"_s, .number = u"2"_s, .language = u"Lingala"_s, .key = u"Eb"_s, .themes = {u"Noël"_s}}, 4),
        scoreOf(u"f1"_s, {.title = u"Gloire"_s, .number = u"3"_s, .language = u"Français"_s, .themes = {u"Adoration"_s, u" adoration "_s}}, 3),
        scoreOf(u"s1"_s, {.title = u"Mungu"_s, .number = u"4"_s, .language = u"Swahili"_s, .key = u"Eb"_s}, 2),
        scoreOf(u"t1"_s, {.title = u"Corbeille"_s, .number = u"5"_s, .language = u"Lingala"_s, .trashed = true}, 1),
    };
    ScoreFilters filters;
    const ScoreCatalog all = ScoreCatalog::compute(entries, filters);
    EXPECT_EQ(all.total, 4);
    EXPECT_EQ(idsOf(all.entries), (QStringList{u"l1"_s, u"l2"_s, u"f1"_s, u"s1"_s})) << "no query: newest first";
    // Larger counts come first. Swahili precedes Français at one score each, so ties do not follow
    // the alphabet.
    EXPECT_EQ(facetLines(all, ScoreFacetKind::language),
              (QStringList{u"lingala=Lingala:2"_s, u"swahili=Swahili:1"_s, u"francais=Français:1"_s}));
    // Key values keep their case, unlike the folded languages and themes; the label adds the solfa
    // name.
    EXPECT_EQ(facetLines(all, ScoreFacetKind::key), (QStringList{u"C=Do = C (Do):2"_s, u"Eb=Do = Eb (Mi♭):2"_s}));
    // Adoration counts l1 and f1, giving 2 and not 3, though f1 has it twice.
    EXPECT_EQ(facetLines(all, ScoreFacetKind::theme), (QStringList{u"adoration=Adoration:2"_s, u"noel=Noël:1"_s}));

    // Two languages ticked: either one; a key ticked as well narrows; each language counts what it would list
    // alone with that key.
    filters = filters.toggled(ScoreFacetKind::language, u"lingala"_s).toggled(ScoreFacetKind::language, u"swahili"_s);
    EXPECT_EQ(idsOf(ScoreCatalog::compute(entries, filters).entries), (QStringList{u"l1"_s, u"l2"_s, u"s1"_s}));
    filters = filters.toggled(ScoreFacetKind::key, u"Eb"_s);
    const ScoreCatalog narrowed = ScoreCatalog::compute(entries, filters);
    EXPECT_EQ(idsOf(narrowed.entries), (QStringList{u"l2"_s, u"s1"_s}));
    // With Eb ticked, Lingala keeps l2 and Swahili keeps s1. Français has its one score in C, so
    // it falls to 0 and, not being ticked, leaves the list.
    EXPECT_EQ(facetLines(narrowed, ScoreFacetKind::language),
              (QStringList{u"lingala=Lingala:1"_s, u"swahili=Swahili:1"_s}));
    // A facet's own ticks do not narrow its counts: among the Lingala and Swahili scores, l1 is in
    // C and l2 and s1 are in Eb, so C still shows 1 although Eb is ticked.
    EXPECT_EQ(facetLines(narrowed, ScoreFacetKind::key), (QStringList{u"C=Do = C (Do):1"_s, u"Eb=Do = Eb (Mi♭):2"_s}));

    // A ticked theme nobody carries stays, counted 0, under its key; the query narrows every count.
    filters = ScoreFilters{}.toggled(ScoreFacetKind::theme, u"jeunesse"_s);
    // Folds to "gloire", which only f1 matches. That is why Adoration drops from 2 to 1 and Noël
    // disappears from the themes.
    filters.query = u"  GLOIRE "_s;
    const ScoreCatalog ticked = ScoreCatalog::compute(entries, filters);
    EXPECT_TRUE(ticked.entries.empty());
    EXPECT_EQ(facetLines(ticked, ScoreFacetKind::theme), (QStringList{u"adoration=Adoration:1"_s, u"jeunesse=jeunesse:0"_s}));
    EXPECT_TRUE(filters.hasSelection());
    // Toggling a ticked value a second time unticks it.
    EXPECT_FALSE(filters.toggled(ScoreFacetKind::theme, u"jeunesse"_s).hasSelection());
    EXPECT_FALSE(filters.cleared().hasSelection());

    // The trash counts its own entries whatever the query.
    ScoreFilters trash;
    trash.trash = true;
    trash.query = u"rien"_s;
    // No title matches "rien", yet the total is 1: t1, the one trashed entry.
    EXPECT_EQ(ScoreCatalog::compute(entries, trash).total, 1);
}

// A value ticked before any score in memory carried it (the list memory's filters after a restart) still
// selects the scores that carry it once they are searched.
TEST(ScoreCatalog, AValueTickedBeforeAnyScoreCarriedItSelectsTheScoresMetLater)
{
    ScoreFilters filters;
    // The filter is made before the entries exist, so it can hold nothing but the folded value.
    // Folding "Ciluba ya  KALE", with its two spaces, gives the same text and the score matches.
    filters = filters.toggled(ScoreFacetKind::language, u"ciluba ya kale"_s);
    const std::vector<std::shared_ptr<ScoreEntry>> entries = {
        scoreOf(u"k1"_s, {.title = u"Mvidi"_s, .language = u"Ciluba ya  KALE"_s}, 2),
        scoreOf(u"k2"_s, {.title = u"Autre"_s, .language = u"Kikongo"_s}, 1),
    };
    const ScoreCatalog catalog = ScoreCatalog::compute(entries, filters);
    EXPECT_EQ(idsOf(catalog.entries), QStringList{u"k1"_s});
    // Kikongo is still counted, since a language tick does not narrow the language facet. The
    // label is the score's own spelling, double space included.
    EXPECT_EQ(facetLines(catalog, ScoreFacetKind::language),
              (QStringList{u"kikongo=Kikongo:1"_s, u"ciluba ya kale=Ciluba ya  KALE:1"_s}));
}

TEST(ScoreCatalog, SortsAndRelevance)
{
    // Numbers, titles and dates each put these four scores in a different order, so a sort that
    // read the wrong field would show.
    const std::vector<std::shared_ptr<ScoreEntry>> entries = {
        scoreOf(u"n12a"_s, {.title = u"Béni"_s, .number = u"12a"_s}, 1),
        scoreOf(u"none"_s, {.title = u"Alpha"_s}, 2),
        scoreOf(u"n3"_s, {.title = u"Mi♭ majeur"_s, .number = u"3"_s}, 3),
        scoreOf(u"n12"_s, {.title = u"Zion"_s, .number = u"12"_s}, 4),
    };
    // Numbers sort by value, 3 before 12, with 12a after 12 and a score without a number last.
    // Titles sort folded, so "Béni" counts as "beni". "MIB" finds "Mi♭ majeur" because both sides
    // are folded. "i" occurs inside three titles that rank alike, so they come newest first: dates
    // 4, 3, 1.
    const struct {
        ScoreSort sort;
        QString query;
        QStringList order;
    } cases[] = {
        {ScoreSort::number, QString(), {u"n3"_s, u"n12"_s, u"n12a"_s, u"none"_s}},
        {ScoreSort::title, QString(), {u"none"_s, u"n12a"_s, u"n3"_s, u"n12"_s}},
        {ScoreSort::date, QString(), {u"n12"_s, u"n3"_s, u"none"_s, u"n12a"_s}},
        // The number equal to the query first, then the one starting with it.
        {ScoreSort::relevance, u"12"_s, {u"n12"_s, u"n12a"_s}},
        {ScoreSort::relevance, u"MIB"_s, {u"n3"_s}},
        {ScoreSort::relevance, u"i"_s, {u"n12"_s, u"n3"_s, u"n12a"_s}},
    };
    for (const auto& c : cases) {
        ScoreFilters filters;
        filters.sort = c.sort;
        filters.query = c.query;
        EXPECT_EQ(idsOf(ScoreCatalog::compute(entries, filters).entries), c.order)
            << int(c.sort) << " " << c.query.toStdString();
    }
}

TEST(ScoreCatalog, PagesAndPageButtons)
{
    std::vector<std::shared_ptr<ScoreEntry>> entries;
    // Dates run from 100 down to 56 and the titles are equal, so the newest-first order is s0 to
    // s44.
    for (int i = 0; i < 45; ++i)
        entries.push_back(scoreOf(u"s%1"_s.arg(i), {.title = u"Titre"_s}, 100 - i));
    const ScoreCatalog catalog = ScoreCatalog::compute(entries, {});
    // Pages count from 0: with 20 per page, page 1 starts at s20 and page 2 holds the last five,
    // s40 to s44.
    EXPECT_EQ(idsOf(catalog.page(1, 20)).front(), u"s20"_s);
    EXPECT_EQ(catalog.page(2, 20).size(), 5u);
    EXPECT_EQ(idsOf(catalog.page(9, 20)), idsOf(catalog.page(2, 20))) << "past the end: the last page";
    // A negative page number still gives a full page rather than an empty or partial one.
    EXPECT_EQ(catalog.page(-3, 20).size(), 20u);
    EXPECT_TRUE(ScoreCatalog{}.page(0, 20).empty());

    // An empty optional stands for a break in the row of buttons.
    const std::optional<int> gap;
    // Five buttons surround the current page, pushed inward at the ends, with the first and last
    // pages added. For page 5 of 10 the five are 3 to 7. Pages 1 and 2 are missing on the left, so
    // a break stands there; on the right only 8 is missing, so 8 itself is shown instead of a
    // break. Page 42 of 6 is brought back to the last one, 5.
    const struct {
        int current;
        int count;
        std::vector<std::optional<int>> buttons;
    } cases[] = {
        {0, 0, {}},
        {1, 3, {0, 1, 2}},
        {6, 7, {0, 1, 2, 3, 4, 5, 6}},
        {9, 10, {0, gap, 5, 6, 7, 8, 9}},
        {5, 10, {0, gap, 3, 4, 5, 6, 7, 8, 9}},
        {0, 10, {0, 1, 2, 3, 4, gap, 9}},
        {4, 10, {0, 1, 2, 3, 4, 5, 6, gap, 9}},
        {42, 6, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageWindow(c.current, c.count), c.buttons) << c.current << " of " << c.count;
}

TEST(ScoreCatalog, KeysAreRemadeWhenTheEntryChanges)
{
    auto entry = scoreOf(u"a"_s, {.title = u"Ancien"_s});
    ScoreFilters filters;
    filters.query = u"nouveau"_s;
    // This first search makes the entry's keys from "Ancien"; the later calls show when they are
    // made again.
    EXPECT_TRUE(ScoreCatalog::compute({entry}, filters).entries.empty());
    entry->doc->title = u"Nouveau"_s;
    EXPECT_TRUE(ScoreCatalog::compute({entry}, filters).entries.empty()) << "same version: the keys are kept";
    // The version tells the search that the keys are stale. Code that edits a doc in place has to
    // raise it, or the score stays findable by its old text alone.
    entry->version += 1;
    EXPECT_EQ(ScoreCatalog::compute({entry}, filters).entries.size(), 1u);
}

TEST(LyricJoiner, Syllables)
{
    // A hyphen at the end of a syllable, at the start of the next or standing alone joins the two;
    // an en dash does so too. A row of underscores joins nothing, so "glo", "__", "ri" stays two
    // words. A hyphen with nothing before it has no effect. Inside a syllable, spaced hyphens and
    // underscores are dropped: "al - le" gives "alle". A blank syllable adds no extra space.
    const struct {
        QStringList syllables;
        QString text;
    } cases[] = {
        {{u"glo-"_s, u"ri-"_s, u"a"_s}, u"gloria"_s},
        {{u"glo"_s, u"-"_s, u"ri"_s}, u"glori"_s},
        {{u"glo"_s, u"__"_s, u"ri"_s}, u"glo ri"_s},
        {{u"Sei"_s, u"-gneur"_s, u"bon"_s}, u"Seigneur bon"_s},
        {{u"-"_s, u"a"_s, u"men"_s}, u"a men"_s},
        {{u"al - le"_s, u"lu–"_s, u"ia"_s}, u"alle luia"_s},
        {{u"o_h"_s, u" "_s, u"Dieu"_s}, u"oh Dieu"_s},
    };
    for (const auto& c : cases) {
        LyricJoiner joiner;
        for (const QString& syllable : c.syllables)
            joiner.add(syllable);
        EXPECT_EQ(joiner.result(), c.text) << c.syllables.join(u'|').toStdString();
    }
    // Two breaks in a row leave an empty line. The syllable after them gets no leading space, and
    // its inner runs of spaces shrink to one.
    LyricJoiner lines;
    lines.add(u"un"_s);
    lines.lineBreak();
    lines.lineBreak();
    lines.add(u"  deux   trois "_s);
    EXPECT_EQ(lines.result(), u"un\n\ndeux trois"_s);
}

namespace {

// One voice, systems of four measures of one beat; `rows` gives, per system, the verse rows of each measure.
std::shared_ptr<SolfaDoc> hymn(const std::vector<std::vector<QStringList>>& systems)
{
    auto doc = SolfaDoc::empty(u"Cantique"_s, u"1/4"_s, 1);
    // The empty doc may bring systems of its own; they go, so that the doc holds just the ones
    // described by the caller.
    doc->systems.clear();
    for (const auto& rows : systems) {
        SolfaSystem system;
        SolfaVerses verses;
        for (std::size_t m = 0; m < rows.size(); ++m) {
            system.measures.push_back(SolfaMeasure::empty(1, 1));
            for (qsizetype v = 0; v < rows[m].size(); ++v) {
                // Lyrics are indexed by verse, then measure, then beat. The first time a verse row
                // appears it gets a blank syllable for each measure of the system, so measures
                // without that row stay valid: for {{"a","b"},{"c"}} the second verse is "b", then
                // "".
                while (verses.size() <= v)
                    verses.append(QList<QStringList>(qsizetype(rows.size()), QStringList{QString()}));
                verses[v][qsizetype(m)] = QStringList{rows[m][v]};
            }
        }
        // The doc has one voice, so its lyrics go under index 0.
        system.lyrics[0] = verses;
        doc->systems.push_back(system);
    }
    return doc;
}

} // namespace

TEST(SongTextFromSolfa, VersesChorusAndOrder)
{
    // Two verse rows over the first eight measures, one row over the last four: verse 1, chorus, verse 2, chorus.
    const auto twoVerses = hymn({{{u"Ye-"_s, u"Mo-"_s}, {u"su"_s, u"ku"_s}, {u"a"_s, u"lo"_s}, {u"la"_s, u"nga"_s}},
                                 {{u"mo"_s, u"mo"_s}, {u"ko"_s, u"ko"_s}, {u"nzi"_s, u"zi"_s}, {u"la"_s, u"la"_s}},
                                 {{u"Al-"_s}, {u"le-"_s}, {u"lu-"_s}, {u"ia"_s}}});
    EXPECT_TRUE(solfaHasLyrics(*twoVerses));
    // Verse 1 takes the first row of each two-row system: "Ye-" and "su" join to "Yesu", then "a
    // la", and the next system starts a new line. The last system has one row where the others
    // have two, so it becomes the chorus, numbered 0, which the sequence repeats after each verse.
    const ScoreSongText song = songTextFromSolfa(*twoVerses);
    EXPECT_EQ(song.verses, (QList<ScoreSongBlock>{{VerseTag::verse, 1, u"Yesu a la\nmo ko nzi la"_s},
                                                   {VerseTag::verse, 2, u"Moku lo nga\nmo ko zi la"_s},
                                                   {VerseTag::chorus, 0, u"Alleluia"_s}}));
    EXPECT_EQ(song.sequence, (QList<SequenceItem>{{VerseTag::verse, 1}, {VerseTag::chorus, 0}, {VerseTag::verse, 2},
                                                   {VerseTag::chorus, 0}}));

    // Starting with the one-row measures: the order starts with the chorus.
    const auto chorusFirst = hymn({{{u"Ho"_s}, {u"san"_s}, {u"na"_s}, {u"!"_s}},
                                   {{u"un"_s, u"deux"_s}, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}, {u"e"_s, u"f"_s}}});
    // The chorus is recognised by its single row wherever it stands, and the sequence keeps the
    // place where it is first sung.
    EXPECT_EQ(songTextFromSolfa(*chorusFirst).sequence.front(), (SequenceItem{VerseTag::chorus, 0}));

    // A chorus mark for all voices makes a chorus of a one-verse score; one verse and no mark is one block.
    const auto marked = hymn({{{u"un"_s}, {u"deux"_s}}, {{u"re"_s}, {u"frain"_s}}});
    EXPECT_EQ(songTextFromSolfa(*marked), (ScoreSongText{{}, {{VerseTag::verse, 1, u"un deux\nre frain"_s}}}));
    // The mark sits on the first measure of the second system, so the words are split there. Its
    // own text, "Refrain :", does not enter the chorus block.
    marked->systems[1].measures[0].marks.append(SolfaMark{0, u"text"_s, std::nullopt, u"Refrain :"_s});
    EXPECT_EQ(songTextFromSolfa(*marked).verses,
              (QList<ScoreSongBlock>{{VerseTag::verse, 1, u"un deux"_s}, {VerseTag::chorus, 0, u"re frain"_s}}));

    // Verses that differ only in case and accents make one block; no word at all gives nothing.
    const auto repeated = hymn({{{u"Éloge"_s, u"eloge"_s}}});
    // "Éloge" and "eloge" fold to the same text, so the second row adds no second verse.
    EXPECT_EQ(songTextFromSolfa(*repeated).verses.size(), 1);
    // Hyphens, underscores and blanks are lyric cells without a word, so a score filled with them
    // counts as having no lyrics.
    const auto wordless = hymn({{{u"-"_s, u"__"_s}, {u" "_s}}});
    EXPECT_FALSE(solfaHasLyrics(*wordless));
    EXPECT_EQ(songTextFromSolfa(*wordless), ScoreSongText{});
}

TEST(ProjectedScore, PayloadsResolveFromTheReceivedDocument)
{
    // Stands for the memory of an output window. fromJson() keeps the document of a payload here
    // and uses it for later payloads that carry only the id and the revision.
    ReceivedScores received;
    const Json withDoc = {{"id", "A"}, {"rev", 5}, {"doc", {{"title", "Gloire"}}}, {"mode", "line"}, {"zoom", 1.5}};
    const auto first = ProjectedScore::fromJson(withDoc, &received);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->doc->title, u"Gloire"_s);

    // The same id and revision without the document: the received one, with the payload's own settings.
    const auto second = ProjectedScore::fromJson(
        Json{{"id", "A"}, {"rev", 5}, {"mode", "autre"}, {"dark", true}, {"beat", {0, 3, 1.0}}}, &received);
    ASSERT_TRUE(second);
    // The pointers are compared: the second payload reuses the same document object instead of
    // building another.
    EXPECT_EQ(second->doc, first->doc);
    // The unknown mode "autre" reads as page, and the missing zoom as 1.0, not as the 1.5 of the
    // payload before. Only the document is carried over; settings are not.
    EXPECT_EQ(second->mode, ScoreProjectionMode::page);
    EXPECT_EQ(second->zoom, 1.0);
    EXPECT_TRUE(second->dark);
    EXPECT_TRUE(second->header);
    EXPECT_EQ(second->beat, (ScoreBeat{0, 3, 1}));
    EXPECT_FALSE(ProjectedScore::fromJson(Json{{"id", "A"}, {"rev", 6}}, &received)) << "another revision";
    EXPECT_FALSE(ProjectedScore::fromJson(Json{{"id", "B"}, {"rev", 5}}, &received)) << "another score";
    // A payload that is not an object gives nothing. Further down, an object whose id or rev has
    // the wrong type throws instead.
    EXPECT_FALSE(ProjectedScore::fromJson(Json("A#5"), &received));
    // An empty document is enough to take A's place, so A at revision 5 can no longer be resolved.
    ASSERT_TRUE(ProjectedScore::fromJson(Json{{"id", "B"}, {"rev", 1}, {"doc", Json::object()}}, &received));
    EXPECT_FALSE(ProjectedScore::fromJson(Json{{"id", "A"}, {"rev", 5}}, &received)) << "one document at a time";
    EXPECT_THROW(ProjectedScore::fromJson(Json{{"id", 7}, {"rev", 1}}, &received), JsonReadError);
    EXPECT_THROW(ProjectedScore::fromJson(Json{{"id", "B"}, {"rev", "1"}}, &received), JsonReadError);

    // A 64-bit revision (milliseconds) survives, and beats travel alone.
    ProjectedScore score = *first;
    // Far above the 32-bit limit of 4,294,967,295, so a revision narrowed to an int anywhere on
    // the way would come back different.
    score.rev = 1'760'000'000'123;
    // The form without the document is meant for a receiver that already holds this id and
    // revision.
    EXPECT_FALSE(score.toJson(false).contains("doc"));
    EXPECT_EQ(score.beatJson(), (Json{{"id", "A"}, {"rev", 1'760'000'000'123}, {"beat", nullptr}}));
    EXPECT_EQ(score.key(), u"A#1760000000123"_s);
    // The revision arrives as a floating-point number and must still match the integer; a double
    // holds a whole number of this size exactly.
    const auto moved = score.withBeatJson(Json{{"id", "A"}, {"rev", 1'760'000'000'123.0}, {"beat", {2, 0, 1}}});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->beat, (ScoreBeat{2, 0, 1}));
    // Two numbers do not make a beat. The payload is still accepted, and the score that comes back
    // has lost the beat {2, 0, 1} it had.
    EXPECT_FALSE(moved->withBeatJson(Json{{"id", "A"}, {"rev", 1'760'000'000'123}, {"beat", {1, 2}}})->beat);
    // A beat for another revision is dropped, since its position refers to another state of the
    // document.
    EXPECT_FALSE(score.withBeatJson(Json{{"id", "A"}, {"rev", 7}, {"beat", {2, 0, 1}}}));
}

// An edit travels as the systems it changed: the output that holds the base revision reads back the whole score,
// one that does not holds nothing to patch, and a patch that leaves out a system it adds is refused.
TEST(ProjectedScore, ALaterRevisionTravelsAsTheSystemsThatChanged)
{
    const std::shared_ptr<SolfaDoc> base = hymn({{{u"un"_s}}, {{u"deux"_s}}, {{u"trois"_s}}});
    ProjectedScore sent{u"A"_s, 5, base};
    ReceivedScores received;
    // The full document goes first, so `received` holds revision 5, the base the patch below
    // needs.
    ASSERT_TRUE(ProjectedScore::fromJson(sent.toJson(), &received));

    // Edited on a copy, because patchJson() compares the new document with the unchanged base.
    std::shared_ptr<SolfaDoc> edited = base->copy();
    edited->title = u"Louange"_s;
    edited->systems[1].measures[0].beats[0][0] = u"d"_s;
    // The new system starts as a copy of system 2, and the next line changes its word. System 2
    // itself must stay as it was, or it would appear in the patch as well.
    edited->systems.push_back(edited->systems[2]);
    edited->systems.back().lyrics[0][0][0][0] = u"quatre"_s;
    ProjectedScore next{u"A"_s, 6, edited, ScoreProjectionMode::line};
    const Json patch = next.patchJson(*base, 5);
    EXPECT_FALSE(patch.contains("doc"));
    const Json& systems = patch.at("docPatch").at("systems");
    // Each item starts with the index of its system. System 1 has a new note and system 3 is new,
    // while 0 and 2 are unchanged and left out. The count of 4 gives the final length.
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_EQ(systems[0][0], 1);
    EXPECT_EQ(systems[1][0], 3);
    EXPECT_EQ(patch.at("docPatch").at("count"), 4);

    const auto read = ProjectedScore::fromJson(patch, &received);
    ASSERT_TRUE(read);
    // Compares the whole document, so the new title must have travelled too, though it belongs to
    // no system.
    EXPECT_EQ(read->doc->toJson(), edited->toJson());
    EXPECT_EQ(read->mode, ScoreProjectionMode::line);
    // Revision 6 now resolves without a document, so the patched score has become the held one and
    // can be the base of the next patch.
    EXPECT_TRUE(ProjectedScore::fromJson(Json{{"id", "A"}, {"rev", 6}}, &received)) << "the patched one is kept";

    // A removed system goes by the count alone.
    std::shared_ptr<SolfaDoc> shorter = edited->copy();
    shorter->systems.pop_back();
    const Json removal = ProjectedScore{u"A"_s, 7, shorter}.patchJson(*edited, 6);
    // Systems 0 to 2 are the same on both sides, so the list is empty; the count going from 4 to 3
    // is what makes the receiver drop the last one.
    EXPECT_TRUE(removal.at("docPatch").at("systems").empty());
    EXPECT_EQ(ProjectedScore::fromJson(removal, &received)->doc->toJson(), shorter->toJson());

    ReceivedScores elsewhere;
    EXPECT_FALSE(ProjectedScore::fromJson(patch, &elsewhere)) << "no base to patch: the document is asked again";
    Json gap = patch;
    // Takes out the item for system 3 and leaves the count at 4. The holder of revision 5 has
    // systems 0 to 2, so nothing provides the fourth. This throws, whereas a missing base just
    // gives nothing.
    gap["docPatch"]["systems"].erase(1);
    ReceivedScores holding;
    ASSERT_TRUE(ProjectedScore::fromJson(sent.toJson(), &holding));
    EXPECT_THROW(ProjectedScore::fromJson(gap, &holding), JsonReadError);
}
