// The rules behind the score dialogs' fields: the items of a choice drop-down, theme suggestions and duplicates
// by folded form, the new-score form's pending song, and the songbook list and Guid sets that are read again
// when watched again after nobody watched them (over a real store in a temporary folder).
#include "core/app/providers.h"
#include "core/controllers/scores/new_score_form.h"
#include "core/models/scores/score_choices.h"
#include "core/models/scores/score_themes.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"
#include "core/session/songbook_link_providers.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

TEST(ScoreChoiceValues, EmptyChoiceFirstAndAForeignValueLast)
{
    // The order here is the order expected in the results, after the empty choice.
    const QStringList choices{u"Lingala"_s, u"Français"_s};
    struct Case {
        const char* name;
        QString value;
        QStringList expected;
    } const cases[] = {
        {"empty", QString(), {QString(), u"Lingala"_s, u"Français"_s}},
        {"a choice", u"Français"_s, {QString(), u"Lingala"_s, u"Français"_s}},
        {"a choice with spaces", u" Lingala "_s, {QString(), u"Lingala"_s, u"Français"_s}},
        {"from elsewhere", u" Kinyarwanda "_s, {QString(), u"Lingala"_s, u"Français"_s, u"Kinyarwanda"_s}},
        {"blank", u"   "_s, {QString(), u"Lingala"_s, u"Français"_s}},
    };
    // The value is trimmed before it is compared: " Lingala " finds its choice and adds nothing, "
    // Kinyarwanda " is appended as "Kinyarwanda", and a blank value counts as empty.
    for (const Case& c : cases)
        EXPECT_EQ(scoreChoiceValues(c.value, choices), c.expected) << c.name;
    EXPECT_EQ(scoreKeyChoiceText(u"Gb"_s), u"Gb (Sol♭)"_s);
    // A key without a French name is given back as it is.
    EXPECT_EQ(scoreKeyFrenchName(u"H"_s), u"H"_s);
}

TEST(ScoreThemes, SuggestionsAndAdditionsCompareFoldedForms)
{
    // Matches are expected in this order, whatever their quality, and with the accents and
    // capitals written here.
    const QStringList suggestions{u"Noël"_s, u"Pâques"_s, u"Louange, joie divine"_s, u"Espérer en Dieu, confiance"_s};
    struct Case {
        const char* name;
        QStringList themes;
        QString typed;
        QStringList offered;
    } const cases[] = {
        {"no accent, any case", {}, u"NOEL"_s, {u"Noël"_s}},
        {"already a theme", {u"noël"_s}, u"noel"_s, {}},
        {"inside a suggestion", {}, u"CONFI"_s, {u"Espérer en Dieu, confiance"_s}},
        {"every match, in order", {}, u"e"_s, {u"Noël"_s, u"Pâques"_s, u"Louange, joie divine"_s, u"Espérer en Dieu, confiance"_s}},
        {"empty input", {}, u"  "_s, {}},
    };
    // Both the typed text and the themes are folded: "NOEL" finds "Noël", and a theme held as
    // "noël" keeps "Noël" from being offered again. A match may lie inside the text, as "CONFI"
    // does in "confiance". Blank input offers nothing, though an empty string is part of any text.
    for (const Case& c : cases)
        EXPECT_EQ(themeSuggestions(c.typed, c.themes, suggestions), c.offered) << c.name;

    // The addition is trimmed and goes to the end of the list.
    EXPECT_EQ(withThemeAdded({u"Noël"_s}, u" Pâques "_s), (QStringList{u"Noël"_s, u"Pâques"_s}));
    // No value means there is nothing to change, for a duplicate in folded form as for blank
    // input; a caller can tell this from a new list.
    EXPECT_EQ(withThemeAdded({u"Noël"_s}, u"NOEL"_s), std::nullopt);
    EXPECT_EQ(withThemeAdded({}, u"   "_s), std::nullopt);
    // A list received with the same theme twice loses only the first.
    EXPECT_EQ(withThemeRemoved({u"Noël"_s, u"Mort"_s, u"Noël"_s}, u"Noël"_s), (QStringList{u"Mort"_s, u"Noël"_s}));
    // Removing a theme that is not in the list also gives no value, not an equal list.
    EXPECT_EQ(withThemeRemoved({u"Noël"_s}, u"Mort"_s), std::nullopt);
}

TEST(NewScoreForm, APickedSongIsPendingOnlyWhileItCanFillAnEmptyField)
{
    // In order: author, Guid, number, songbook and title, as the expected fields below show.
    const PickedSong song{u"Paul"_s, u"g1"_s, 12, u"mien"_s, u"Grâce"_s};
    // Holds the three fields before the pick, the song picked, whether it is then pending, and the
    // three fields once it has been taken.
    struct Case {
        const char* name;
        QString title, number, author;
        PickedSong picked;
        bool pending;
        QString titleAfter, numberAfter, authorAfter;
    } const cases[] = {
        {"all empty", u"Nouvelle partition"_s, {}, {}, song, true, u"Grâce"_s, u"12"_s, u"Paul"_s},
        {"title typed", u"Mon chant"_s, u" "_s, {}, song, true, u"Mon chant"_s, u"12"_s, u"Paul"_s},
        {"everything filled", u"Mon chant"_s, u"7"_s, u"Moi"_s, song, false, u"Mon chant"_s, u"7"_s, u"Moi"_s},
        {"only the number empty, song without number", u"Mon chant"_s, {}, u"Moi"_s,
         PickedSong{u"Paul"_s, u"g1"_s, 0, u"mien"_s, u"Grâce"_s}, false, u"Mon chant"_s, {}, u"Moi"_s},
        {"blank title", u"  "_s, u"7"_s, u"Moi"_s, song, true, u"Grâce"_s, u"7"_s, u"Moi"_s},
    };
    // The default title "Nouvelle partition" and blank text count as empty, so they can be filled;
    // typed text is kept. A song numbered 0 has no number to give: with only the number field
    // empty, nothing is pending.
    for (const Case& c : cases) {
        NewScoreForm form;
        form.fields.title = c.title;
        form.fields.number = c.number;
        form.fields.author = c.author;
        form.setLink(c.picked.songbook, c.picked.guid);
        form.songPicked(c.picked);
        EXPECT_EQ(form.pending.has_value(), c.pending) << c.name;
        // Called even when nothing is pending: the fields then stay as they were, as in the
        // "everything filled" case.
        form.takePending();
        EXPECT_FALSE(form.pending) << c.name;
        EXPECT_EQ(form.fields.title, c.titleAfter) << c.name;
        EXPECT_EQ(form.fields.number, c.numberAfter) << c.name;
        EXPECT_EQ(form.fields.author, c.authorAfter) << c.name;
        // The Guid was set by setLink, and taking the pending song does not clear it.
        EXPECT_EQ(form.fields.songGuid, u"g1"_s) << c.name << ": the link stays";
    }

    NewScoreForm unlinked;
    unlinked.setLink(u"mien"_s, u"g1"_s);
    unlinked.songPicked(song);
    // An empty songbook and Guid stand for no link, and dropping the link drops the pending song
    // with it.
    unlinked.setLink(QString(), QString());
    EXPECT_FALSE(unlinked.pending) << "removing the link hides the button";
    unlinked.fields.title = u"   "_s;
    // A blank title becomes the default one on creation, and any other is trimmed, as " Psaume "
    // shows next.
    EXPECT_EQ(unlinked.toCreate().title, u"Nouvelle partition"_s);
    unlinked.fields.title = u" Psaume "_s;
    EXPECT_EQ(unlinked.toCreate().title, u"Psaume"_s);
}

// Encodes a small songbook with one song for each Guid, numbered from 1 in the order given, so a
// test can tell books apart by their songs alone.
QByteArray bookOf(const std::vector<const char*>& guids)
{
    Json songs = Json::array();
    int n = 0;
    for (const char* guid : guids)
        songs.push_back(Json{{"ID", ++n}, {"Guid", guid}, {"Text", "Chant"}, {"Verses", Json::array()}});
    return VideoPsalm::encodeBytes(Json{{"Text", "Livre"}, {"Songs", songs}});
}

// The members are built in the order declared, each from the one before: folder, store, then
// scope. They are destroyed in reverse, so the folder is removed last. Tests install books
// straight into the store that the scope's providers read.
class WatchedSongbooks : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QTemporaryDir dir_;
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.path());
    ProviderScope scope_{{songbookStoreProvider().overrideWithValue(store_)}};
};

TEST_F(WatchedSongbooks, TheListIsReadAgainOnlyWhenWatchedAfterNobodyWatched)
{
    test::await(store_->install(u"un"_s, bookOf({"a"})));
    std::shared_ptr<InstalledSongbooks> installed = scope_.read(installedSongbooksProvider());
    // -1 stands for no value yet, which an empty list, 0, would not show.
    const auto count = [&] { return installed->value() ? int(installed->value()->size()) : -1; };
    // Getting the object from the scope does not load the list; the first watch does.
    EXPECT_EQ(count(), -1);

    // The returned handle is what counts as watching: it lasts until the pointer is reset. The
    // result arrives through the event loop, hence the wait.
    std::shared_ptr<void> first = installed->watch();
    ASSERT_TRUE(test::processEventsUntil([&] { return count() == 1; }));
    test::await(store_->install(u"deux"_s, bookOf({"b"})));
    // The first handle is still held, so this second watch keeps the old list, and the count stays
    // at 1 although two books are installed.
    std::shared_ptr<void> second = installed->watch();
    EXPECT_FALSE(installed->loading()) << "still watched: not read again";
    EXPECT_EQ(count(), 1);

    // Both handles have to go before the next watch reads the folder again and finds the second
    // book.
    first.reset();
    second.reset();
    std::shared_ptr<void> again = installed->watch();
    ASSERT_TRUE(test::processEventsUntil([&] { return count() == 2; }));
}

TEST_F(WatchedSongbooks, GuidSetsAreEmptyForABookNotInstalledAndKeptWhenABookTurnsUnreadable)
{
    // A book that is not installed ends with a value, an empty set, and not with a value that
    // never comes.
    std::shared_ptr<SongbookGuids> missing = scope_.read(songbookGuidsProvider(u"absent"_s));
    std::shared_ptr<void> watchingMissing = missing->watch();
    ASSERT_TRUE(test::processEventsUntil([&] { return missing->value().has_value(); }));
    EXPECT_TRUE(missing->value()->isEmpty());

    test::await(store_->install(u"un"_s, bookOf({"a", "b"})));
    std::shared_ptr<SongbookGuids> guids = scope_.read(songbookGuidsProvider(u"un"_s));
    // Two reads for the same book give the same object, so its watchers share one set.
    EXPECT_EQ(guids, scope_.read(songbookGuidsProvider(u"un"_s)));
    std::shared_ptr<void> watching = guids->watch();
    ASSERT_TRUE(test::processEventsUntil([&] { return guids->value().has_value(); }));
    EXPECT_EQ(*guids->value(), (QSet<QString>{u"a"_s, u"b"_s}));

    test::writeFile(store_->pathOf(u"un"_s), "{ pas du json");
    // The old handle is dropped first. Assigning directly would call watch while it was still
    // held, and the file would not be read again.
    watching.reset();
    watching = guids->watch();
    // Waits for loading to end, since the earlier set is still there and waiting for a value would
    // succeed at once.
    ASSERT_TRUE(test::processEventsUntil([&] { return !guids->loading(); }));
    EXPECT_EQ(*guids->value(), (QSet<QString>{u"a"_s, u"b"_s})) << "the last known set stays";
}

} // namespace
