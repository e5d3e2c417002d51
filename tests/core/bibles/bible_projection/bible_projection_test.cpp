#include "core/controllers/bibles/bible_projection.h"
#include "core/models/markup/block_selection.h"

#include "tests/core/bibles/bibles/bible_chapter_fixture.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

QString ofLength(int n) { return QString(n, u'a'); }

BibleChapterView chapter(const QList<QString>& texts, std::optional<QList<int>> only = std::nullopt)
{
    return test::johnThree(texts, std::move(only));
}

ProjectionSettings limits(int maxVerses, int maxChars, bool numbers = false)
{
    ProjectionSettings settings;
    settings.maxVerses = maxVerses;
    settings.maxChars = maxChars;
    settings.verseNumbers = numbers;
    return settings;
}

struct GroupCase {
    const char* name;
    QList<QString> texts;
    std::optional<QList<int>> only;
    int from;
    int maxVerses;
    int maxChars;
    QString key;
};

class VerseGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(VerseGroupTest, TheSettingsLimitTheGroup)
{
    const GroupCase& c = GetParam();
    const auto content = bibleVerseContent(chapter(c.texts, c.only), c.from, limits(c.maxVerses, c.maxChars), {});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->key, c.key);
    EXPECT_EQ(content->title, u"Jean 3:"_s + c.key.section(u':', 3));
    EXPECT_EQ(content->layer, ProjectionLayer::bible);
    EXPECT_EQ(content->scene, u"lsg:43:3"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerseGroupTest,
    testing::Values(GroupCase{"defaultsOneVerse", {u"a"_s, u"b"_s}, std::nullopt, 2, 1, 0, u"lsg:43:3:2"_s},
                    GroupCase{"charsStopTheGroup", {ofLength(150), ofLength(80), ofLength(30)}, std::nullopt, 1, 3, 200,
                              u"lsg:43:3:1"_s},
                    GroupCase{"longFirstVerseAlone", {ofLength(400), u"b"_s}, std::nullopt, 1, 3, 200, u"lsg:43:3:1"_s},
                    GroupCase{"withinLimits", {ofLength(100), ofLength(80), ofLength(30)}, std::nullopt, 1, 3, 200,
                              u"lsg:43:3:1-2"_s},
                    GroupCase{"noCharLimit", {ofLength(900), ofLength(900), ofLength(900)}, std::nullopt, 1, 3, 0,
                              u"lsg:43:3:1-3"_s},
                    GroupCase{"maxVersesAtTheEnd", {u"a"_s, u"b"_s, u"c"_s}, std::nullopt, 2, 50, 0, u"lsg:43:3:2-3"_s},
                    GroupCase{"subsetSpansItsGaps", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s},
                              QList<int>{1, 5, 6}, 1, 3, 0, u"lsg:43:3:1-6"_s},
                    GroupCase{"unshownVerseStartsAtFirst", {u"a"_s, u"b"_s, u"c"_s}, QList<int>{2, 3}, 1, 1, 0,
                              u"lsg:43:3:2"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VerseContent, BandTextMarksAndFields)
{
    const BibleChapterView view =
        chapter({u"x"_s, u"Il y avait <b>un homme</b> [cf. note-3]."_s, u"Car Dieu"_s});
    HighlightColors colors{{2, 0xFF3BA55C}};
    ProjectionSettings settings = limits(1, 0, true);
    settings.showAnnotations = true;

    const ProjectedContent single = *bibleVerseContent(view, 2, settings, colors);
    ASSERT_EQ(single.bands.size(), 1);
    const ProjectedBand& band = single.bands.front();
    EXPECT_EQ(band.text, u"2 Il y avait <b>un homme</b>."_s);
    EXPECT_TRUE(band.styled);
    EXPECT_EQ(band.language, u"fr"_s);
    EXPECT_EQ(band.marks, (QVector<ProjectedMark>{{2, 22, 0xFF3BA55C}}));
    EXPECT_EQ(single.fields.value(u"reference"_s), u"Jean 3:2"_s);
    EXPECT_EQ(single.fields.value(u"abreviation"_s), u"LSG"_s);

    settings.showAnnotations = false;
    EXPECT_TRUE(bibleVerseContent(view, 2, settings, colors)->bands.front().marks.isEmpty());
    EXPECT_EQ(bibleVerseContent(chapter({}), 1, settings, colors), std::nullopt);

    // Chosen verses: chapter order, every verse numbered even with numbers off; one verse is a single verse.
    const ProjectedContent chosen = *bibleChosenVersesContent(view, {3, 1}, limits(1, 0), colors);
    EXPECT_EQ(chosen.key, u"lsg:43:3:1,3"_s);
    EXPECT_EQ(chosen.bands.front().text, u"1 x 3 Car Dieu"_s);
    EXPECT_FALSE(chosen.bands.front().styled);
    EXPECT_EQ(bibleChosenVersesContent(view, {3}, limits(1, 0), colors)->key, u"lsg:43:3:3"_s);
    EXPECT_EQ(bibleChosenVersesContent(view, {9}, limits(1, 0), colors), std::nullopt);

    // Without a Bible record the version falls back to the code and the language is empty.
    BibleChapterView unknown = view;
    unknown.bible.reset();
    const ProjectedContent bare = *bibleVerseContent(unknown, 3, limits(1, 0), {});
    EXPECT_EQ(bare.fields.value(u"version"_s), u"lsg"_s);
    EXPECT_TRUE(bare.bands.front().language.isEmpty());
}

TEST(VerseContent, EveryContentCarriesThePassageItShows)
{
    const BibleChapterView view = chapter({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
    struct Case {
        const char* name;
        std::optional<ProjectedContent> content;
        QList<int> verses;
    };
    const Case cases[] = {
        {"single verse", bibleVerseContent(view, 2, limits(1, 0), {}), {2}},
        {"group", bibleVerseContent(view, 2, limits(3, 0), {}), {2, 3, 4}},
        {"chosen verses in chapter order", bibleChosenVersesContent(view, {4, 1}, limits(1, 0), {}), {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.content && c.content->origin);
        const auto* origin = std::get_if<VerseOrigin>(&*c.content->origin);
        ASSERT_TRUE(origin);
        EXPECT_EQ(*origin, (VerseOrigin{u"lsg"_s, u"Louis Segond"_s, u"LSG"_s, 43, u"Jean"_s, 3, c.verses,
                                        {{u"livre_abrege"_s, u"Jn"_s}, {u"testament"_s, u"Nouveau Testament"_s}}}));
    }

    // Without Bible and book records the origin keeps the code and numbers, never the code as a version name.
    BibleChapterView bare = view;
    bare.bible.reset();
    bare.bookRecord = BibleBook{43, 0, {}, u"Jean"_s, 21};
    const VerseOrigin origin = std::get<VerseOrigin>(*bibleVerseContent(bare, 1, limits(1, 0), {})->origin);
    EXPECT_EQ(origin, (VerseOrigin{u"lsg"_s, {}, {}, 43, u"Jean"_s, 3, {1}, {{u"testament"_s, u"Ancien Testament"_s}}}));
    bare.bookRecord.reset();
    EXPECT_TRUE(std::get<VerseOrigin>(*bibleVerseContent(bare, 1, limits(1, 0), {})->origin).details.isEmpty());
}

TEST(VerseContent, ProjectedVersesReadBackFromTheKey)
{
    const BibleChapterView view = chapter({u"a"_s});
    const std::vector<std::pair<std::optional<QString>, QSet<int>>> cases = {
        {u"lsg:43:3:12"_s, {12}},        {u"lsg:43:3:1-6"_s, {1, 2, 3, 4, 5, 6}},
        {u"lsg:43:3:3-4,7"_s, {}},       {u"lsg:43:3:sélection"_s, {}},
        {u"lsg:43:4:12"_s, {}},          {std::nullopt, {}}};
    for (const auto& [key, verses] : cases)
        EXPECT_EQ(bibleProjectedVerses(view, key), verses) << key.value_or(u"aucune"_s).toStdString();
}

TEST(VerseContent, EveryContentCarriesTheOriginOfItsVerses)
{
    BibleChapterView view = chapter({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
    const auto origin = [](const std::optional<ProjectedContent>& content) {
        return std::get<VerseOrigin>(content.value().origin.value());
    };
    const VerseOrigin group = origin(bibleVerseContent(view, 2, limits(2, 0), {}));
    EXPECT_EQ(group.bible, u"lsg"_s);
    EXPECT_EQ(group.version, u"Louis Segond"_s);
    EXPECT_EQ(group.abbreviation, u"LSG"_s);
    EXPECT_EQ(group.book, 43);
    EXPECT_EQ(group.bookName, u"Jean"_s);
    EXPECT_EQ(group.chapter, 3);
    EXPECT_EQ(group.verses, (QList<int>{2, 3}));
    EXPECT_EQ(group.details, (OriginDetails{{u"livre_abrege"_s, u"Jn"_s}, {u"testament"_s, u"Nouveau Testament"_s}}));
    EXPECT_EQ(origin(bibleChosenVersesContent(view, {4, 1}, limits(1, 0), {})).verses, (QList<int>{1, 4}));

    // Without records the origin keeps the code but no version, and no details.
    view.bible.reset();
    view.bookRecord.reset();
    const VerseOrigin bare = origin(bibleVerseContent(view, 1, limits(1, 0), {}));
    EXPECT_EQ(bare.bible, u"lsg"_s);
    EXPECT_TRUE(bare.version.isEmpty());
    EXPECT_TRUE(bare.details.isEmpty());
    view.bookRecord = BibleBook{1, 0, QString(), u"Genèse"_s, 50};
    EXPECT_EQ(origin(bibleVerseContent(view, 1, limits(1, 0), {})).details,
              (OriginDetails{{u"testament"_s, u"Ancien Testament"_s}}));
}

struct SelectionCase {
    const char* name;
    QString selected;
    bool verseNumbers;
    std::optional<QString> text; // none: nothing is projected
    QString title;
    QString versets;
};

class SelectionContentTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionContentTest, OnlyTheSelectedPartsOfVersesAreProjected)
{
    const SelectionCase& c = GetParam();
    const BibleChapterView view = chapter({u"Au <i>commencement</i>"_s, u"Il y avait un homme [cf. note-3]."_s,
                                           u"Car Dieu"_s});
    const QList<BibleChapterNotes> notes{{3, u"Voir <i>Jean</i>"_s}};
    const auto content = bibleSelectionContent(view, c.selected, notes, limits(1, 0, c.verseNumbers));
    ASSERT_EQ(content.has_value(), c.text.has_value());
    if (!content)
        return;
    EXPECT_EQ(content->key, u"lsg:43:3:sélection"_s);
    EXPECT_EQ(content->key, bibleSelectionKey(view));
    EXPECT_EQ(content->bands.front().text, *c.text);
    EXPECT_FALSE(content->bands.front().styled);
    EXPECT_EQ(content->title, c.title);
    EXPECT_EQ(content->fields.value(u"versets"_s), c.versets);
    EXPECT_EQ(content->fields.value(u"reference"_s), u"Jean 3:"_s + c.versets);
    const VerseOrigin origin = std::get<VerseOrigin>(*content->origin);
    EXPECT_EQ(formatVerses(origin.verses), c.versets);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionContentTest,
    testing::Values(
        SelectionCase{"headingAndFirstVerse", u"Louis Segond1 Au comm"_s, true, u"Au comm"_s, u"Jean 3:1"_s, u"1"_s},
        SelectionCase{"twoVersesNumbered", u"homme [cf. note-3].3 Car"_s, true, u"2 homme. 3 Car"_s, u"Jean 3:2-3"_s,
                      u"2-3"_s},
        SelectionCase{"twoVersesUnnumbered", u"homme [cf. note-3].3 Car"_s, false, u"homme. Car"_s,
                      u"Jean 3:2-3"_s, u"2-3"_s},
        SelectionCase{"oneVerseNeverNumbered", u" un homme "_s, true, u"un homme"_s, u"Jean 3:2"_s, u"2"_s},
        SelectionCase{"headingAlone", u"Segond"_s, true, std::nullopt, {}, {}},
        SelectionCase{"notesAlone", u"note-3  Voir Jean"_s, true, std::nullopt, {}, {}},
        SelectionCase{"nothing", QString(), true, std::nullopt, {}, {}},
        SelectionCase{"notShownAsIs", u"  texte d'ailleurs "_s, true, u"texte d'ailleurs"_s, u"Jean 3"_s, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionContent, PartsAtKnownPlacesNameTheirOwnVerses)
{
    // Verses 1, 3 and 4 shown; both shown verses 3 and 4 hold "Dieu", and the part's place says which is meant.
    const BibleChapterView view =
        chapter({u"Au commencement Dieu"_s, u"Non montré"_s, u"Car Dieu a tant aimé [cf. note-3]"_s, u"Dieu, en effet"_s},
                QList<int>{1, 3, 4});
    using Parts = QList<std::pair<qsizetype, QString>>;
    const auto one = bibleSelectedPartsContent(view, Parts{{2, u"Dieu"_s}}, limits(1, 0, true));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title, u"Jean 3:4"_s);
    EXPECT_EQ(one->bands.front().text, u"Dieu"_s) << "one verse is never numbered";

    const auto two = bibleSelectedPartsContent(view, Parts{{1, u"aimé [cf. note-3]"_s}, {2, u"Dieu, en"_s}},
                                               limits(1, 0, true));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->key, bibleSelectionKey(view));
    EXPECT_EQ(two->title, u"Jean 3:3-4"_s);
    EXPECT_EQ(two->bands.front().text, u"3 aimé 4 Dieu, en"_s) << "note markers never reach the screen";

    EXPECT_FALSE(bibleSelectedPartsContent(view, Parts{{1, u" [cf. note-3] "_s}}, limits(1, 0)))
        << "a part holding nothing but a note marker projects nothing";
    EXPECT_FALSE(bibleSelectedPartsContent(view, Parts{{7, u"Dieu"_s}}, limits(1, 0))) << "not a shown verse";
    EXPECT_FALSE(bibleSelectedPartsContent(view, Parts{}, limits(1, 0)));
}

TEST(BlockSelection, FindsTheSelectedPartOfEveryBlockItTouches)
{
    const QList<SelectionBlock> blocks{{u"1 "_s, u"abc"_s}, {u"2 "_s, u"def"_s}};
    using Parts = QList<std::pair<qsizetype, QString>>;
    EXPECT_EQ(selectedBlockParts(u"bc2 d"_s, blocks, u"T"_s, u"N"_s), (Parts{{0, u"bc"_s}, {1, u"d"_s}}));
    EXPECT_EQ(selectedBlockParts(u"2 "_s, blocks, u"T"_s, u"N"_s), Parts{}) << "a prefix alone selects nothing";
    EXPECT_EQ(selectedBlockParts(u"efN"_s, blocks, u"T"_s, u"N"_s), (Parts{{1, u"ef"_s}}));
    EXPECT_EQ(selectedBlockParts(QString(), blocks, u"T"_s, u"N"_s), Parts{});
    EXPECT_EQ(selectedBlockParts(u"xyz"_s, blocks, u"T"_s, u"N"_s), std::nullopt);
}

} // namespace
