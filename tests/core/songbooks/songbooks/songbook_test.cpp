/*
 * Covers the in-memory songbook model, which works directly on the decoded JSON: block kinds,
 * sequences, songs, search, page state and the side-car record. Tests decode a short VideoPsalm
 * text through songbookOf, edit it through Song and SongVerse views, then compare the raw JSON,
 * where key order and unknown keys have to survive. A sequence is a text of tokens such as "V1 C",
 * read into SequenceItem values and matched with the blocks by kind and number.
 */
#include "core/models/songbooks/normalize_for_search.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/models/songbooks/songbook_state.h"
#include "core/models/songbooks/video_psalm.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Decodes VideoPsalm text, which allows unquoted keys, and checks it. Songs added later get the
// Guids G1, G2 and so on. The counter is captured by value and lives inside the lambda, because
// the book calls it long after this function has returned.
Songbook songbookOf(const char* text)
{
    int counter = 0;
    return Songbook::checked(VideoPsalm::decodeBytes(text), [counter]() mutable {
        return QStringLiteral("G%1").arg(++counter);
    });
}

// Lists the keys in stored order, so a test can see where a new key was inserted.
std::vector<std::string> songbookKeys(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

QString songbookTokens(const std::vector<SequenceItem>& items)
{
    QStringList out;
    for (const SequenceItem& item : items)
        out << item.token();
    return out.join(QLatin1Char(' '));
}

std::vector<SequenceItem> songbookParsed(const QString& text)
{
    std::vector<SequenceItem> items;
    // Each token must be valid: parse returns an empty optional for anything else, and it is
    // dereferenced unchecked.
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        items.push_back(*SequenceItem::parse(token));
    return items;
}

// Returns an empty string when the book is accepted. Other exception types are not caught, so a
// failure in decoding is not mistaken for a refused book.
QString songbookFormatErrorOf(const char* text)
{
    try {
        songbookOf(text);
    } catch (const SongbookFormatError& error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(VerseTags, ReadFromStoredValues)
{
    struct Case {
        const char* stored;
        VerseTag expected;
    };
    // A kind may be stored as a number, as digits in a string or as a name in any letter case.
    // Whatever is not recognized, such as 12, -1, null or "Refrain", counts as a verse, so an odd
    // tag does not make the song unreadable.
    const Case cases[] = {
        {"1", VerseTag::chorus}, {"\"1\"", VerseTag::chorus}, {"\"cHoRuS\"", VerseTag::chorus},
        {"\"PRECHORUS\"", VerseTag::preChorus}, {"9.7", VerseTag::other}, {"12", VerseTag::verse},
        {"\"12\"", VerseTag::verse}, {"-1", VerseTag::verse}, {"null", VerseTag::verse}, {"true", VerseTag::verse},
        {"\"Refrain\"", VerseTag::verse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verseTagFromCode(json::parse(c.stored)), c.expected) << c.stored;
    EXPECT_EQ(verseTagFromLetter(QStringLiteral("N")), VerseTag::intro);
    EXPECT_EQ(verseTagFromLetter(QStringLiteral("X")), std::nullopt);
    EXPECT_EQ(verseTagText(VerseTag::preChorus), QStringLiteral("VerseTag.preChorus"));
    // The number 0 means no number: it is left out, so a chorus with 0 is written "C".
    EXPECT_EQ((SequenceItem{VerseTag::preChorus, 2}.label()), QStringLiteral("PR2"));
    EXPECT_EQ((SequenceItem{VerseTag::chorus, 0}.token()), QStringLiteral("C"));
    // Letters are case sensitive, so "v1" is refused although tag names ignore case. A number too
    // large to hold becomes 0 and the item is still accepted.
    EXPECT_EQ(SequenceItem::parse(QStringLiteral("v1")), std::nullopt);
    EXPECT_EQ(SequenceItem::parse(QStringLiteral("X3")), std::nullopt);
    EXPECT_EQ(SequenceItem::parse(QStringLiteral("V99999999999")), (SequenceItem{VerseTag::verse, 0}));
}

TEST(SongVerses, SettingAKindKeepsTheOtherKeys)
{
    Songbook book = songbookOf(R"({Songs:[{Verses:[{ID:2,Text:"x",Extra:1}]}]})");
    SongVerse& verse = book.song(0).verses()[0];
    verse.setTag(VerseTag::chorus);
    // The tag goes in front of the existing keys, and the unknown key Extra stays.
    EXPECT_EQ(songbookKeys(verse.raw()), (std::vector<std::string>{"Tag", "ID", "Text", "Extra"}));
    EXPECT_EQ(verse.raw()["Tag"], "Chorus");
    verse.setTag(VerseTag::verse);
    // A verse is the default kind, so it is expressed by having no Tag at all.
    EXPECT_EQ(songbookKeys(verse.raw()), (std::vector<std::string>{"ID", "Text", "Extra"}));

    // A numeric code of the right kind is left as it was written.
    Songbook coded = songbookOf(R"({Songs:[{Verses:[{ID:2,Tag:1,Text:"x"}]}]})");
    coded.song(0).verses()[0].setTag(VerseTag::chorus);
    EXPECT_EQ(coded.song(0).verses()[0].raw()["Tag"], 1);
}

TEST(SongSequences, FirstOrderIsReadAndTheRestKept)
{
    // The first order ends at a bar, a semicolon or a line break. In the second song "v1" and "X3"
    // are dropped as invalid and the C after the semicolon is not read, which leaves B2.
    Songbook book = songbookOf(R"({Songs:[{Sequence:"V1 C V2 | V1 V2"},{Sequence:"v1,X3 , B2;C"},{Sequence:"V1\r\nC"}]})");
    Song& song = book.song(0);
    EXPECT_EQ(songbookTokens(song.sequence()), QStringLiteral("V1 C V2"));
    song.setSequence(songbookParsed(QStringLiteral("V1 V2")));
    // Only the text before the bar is replaced, its trailing space included; the rest is kept
    // exactly as it was.
    EXPECT_EQ(song.raw()["Sequence"], "V1 V2| V1 V2");
    EXPECT_EQ(songbookTokens(book.song(1).sequence()), QStringLiteral("B2"));
    book.song(2).setSequence({});
    // Clearing the first order keeps the key while other text follows it. In the next book nothing
    // follows, so the key itself is removed.
    EXPECT_EQ(book.song(2).raw()["Sequence"], "\r\nC");

    Songbook plain = songbookOf(R"({Songs:[{Sequence:"V1",Text:"t"}]})");
    plain.song(0).setSequence({});
    EXPECT_FALSE(plain.song(0).raw().contains("Sequence"));

    // A key added to or removed from the song moves its members: the block views still read the blocks.
    Songbook blocks = songbookOf(R"({Songs:[{Verses:[{ID:1,Text:"un"},{ID:2,Text:"deux"}]}]})");
    blocks.song(0).setSequence(songbookParsed(QStringLiteral("V2 V1")));
    blocks.song(0).setTitle(QStringLiteral("Titre"));
    blocks.song(0).setSequence({});
    ASSERT_EQ(blocks.song(0).verses().size(), 2u);
    EXPECT_EQ(blocks.song(0).verses()[1].text(), QStringLiteral("deux"));
}

TEST(SongSequences, DefaultOrderAndSlideOrder)
{
    struct Case {
        const char* verses;
        const char* expected;
    };
    // With a single chorus, it is repeated after each verse but not after a bridge, and it also
    // opens the song when it is stored first. With two choruses both follow the verse, ahead of
    // the bridge. A block without ID takes the next number, hence B2 after V1.
    const Case cases[] = {
        {R"([{ID:1},{Tag:"Chorus",ID:0},{ID:2},{Tag:"Bridge",ID:3},{ID:4}])", "V1 C V2 C B3 V4 C"},
        {R"([{Tag:"Chorus",ID:0},{ID:1},{ID:2}])", "C V1 C V2 C"},
        {R"([{ID:1},{Tag:"Chorus",ID:1},{Tag:"Bridge",ID:1},{Tag:"Chorus",ID:2}])", "V1 C1 C2 B1"},
        {R"([{ID:1},{Tag:"Bridge"}])", "V1 B2"},
        {"[]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verses);
        Songbook book = songbookOf(("{Songs:[{Verses:" + std::string(c.verses) + "}]}").c_str());
        EXPECT_EQ(songbookTokens(book.song(0).defaultSequence()), QString::fromLatin1(c.expected));
    }
    Songbook book = songbookOf(R"({Songs:[{Verses:[{ID:1},{Tag:"Chorus",ID:0},{ID:2}],Sequence:"C V2 X9 V7 V1"},{Verses:[{ID:1},{ID:2}],Sequence:"V5"}]})");
    // With false the blocks are listed once each, as stored, without repeating the chorus.
    EXPECT_EQ(songbookTokens(book.song(0).defaultSequence(false)), QStringLiteral("V1 C V2"));
    // The result holds block positions: C is 1, V2 is 2 and V1 is 0. X9 is not a valid item and V7
    // has no block, so both are skipped.
    EXPECT_EQ(book.song(0).slideOrder(), (std::vector<int>{1, 2, 0}));
    // V5 matches no block; instead of showing nothing, the song falls back to its blocks in stored
    // order.
    EXPECT_EQ(book.song(1).slideOrder(), (std::vector<int>{0, 1}));
}

TEST(SongReplaceVerses, KeepsSurvivorsRenumbersAndRewritesTheOrder)
{
    Songbook book = songbookOf(
        R"({Songs:[{Verses:[{ID:1,Text:"a",Chords:"G"},{Tag:"Chorus",ID:0,Text:"r",Mark:1},{ID:2,Text:"b"}],Sequence:"V1 C V2 C|keep"}]})");
    Song& song = book.song(0);
    // The chorus moves first, verse 2 is dropped, a bridge is added.
    song.replaceVerses({{VerseTag::chorus, 0, QStringLiteral("R")},
                        {VerseTag::verse, 1, QStringLiteral("A")},
                        {VerseTag::bridge, 0, QStringLiteral("P")}});
    const Json& verses = song.raw()["Verses"];
    EXPECT_EQ(verses.dump(),
              R"([{"Tag":"Chorus","ID":0,"Text":"R","Mark":1},{"ID":1,"Text":"A","Chords":"G"},{"Tag":"Bridge","ID":2,"Text":"P"}])");
    // The bridge took the dropped verse's place, and so its place in the order.
    EXPECT_EQ(song.raw()["Sequence"], "V1 C B2 C|keep");
    EXPECT_EQ(song.verses().size(), 3u);

    struct Case {
        std::vector<VerseTag> tags;
        std::vector<std::int64_t> numbers;
    };
    // A lone chorus gets 0 and is left out of the count. The other blocks share one count whatever
    // their kind, so a bridge between two verses is 2 and the next verse 3. Two choruses join the
    // count as well.
    const Case cases[] = {
        {{VerseTag::verse, VerseTag::chorus, VerseTag::verse}, {1, 0, 2}},
        {{VerseTag::verse, VerseTag::bridge, VerseTag::verse}, {1, 2, 3}},
        {{VerseTag::chorus, VerseTag::verse, VerseTag::chorus}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<VerseContent> blocks;
        // The number 0 leaves the numbering to the song.
        for (VerseTag tag : c.tags)
            blocks.push_back({tag, 0, QStringLiteral("t")});
        song.replaceVerses(blocks);
        EXPECT_EQ(song.verseNumbers(), c.numbers);
    }
}

TEST(SongbookSongs, NumberingAddingAndRemoving)
{
    Songbook book = songbookOf(R"({Songs:[{ID:5,Text:"a"},{Text:"b"},{ID:9,Text:"c"},{Text:"d"}],Text:"  Livre "})");
    EXPECT_EQ(book.name(), QStringLiteral("Livre"));
    // A song without ID is numbered one above the song before it: 6 after 5, 10 after 9. The
    // book's name is trimmed.
    EXPECT_EQ(book.numbers(), (std::vector<std::int64_t>{5, 6, 9, 10}));
    Song& kept = book.song(3);
    book.removeSong(0);
    // Removing the first song must not renumber the others. Song b had its 6 only from its
    // neighbour, so that number is now written into its ID, as the keys checked next show.
    EXPECT_EQ(book.numbers(), (std::vector<std::int64_t>{6, 9, 10}));
    EXPECT_EQ(songbookKeys(book.raw()["Songs"][0]), (std::vector<std::string>{"Text", "ID"}));
    // The Song object itself stays in place when the list shifts, so references held elsewhere
    // remain valid.
    EXPECT_EQ(&kept, &book.song(2));
    EXPECT_EQ(kept.title(), QStringLiteral("d"));

    Song& added = book.addSong();
    // The new number is one above the largest, 10 + 1, and the song starts with one empty block
    // that callers can fill at once.
    EXPECT_EQ(added.raw().dump(), R"({"ID":11,"Guid":"G1","Verses":[{"Text":""}],"Text":"Nouveau cantique"})");
    EXPECT_EQ(kept.title(), QStringLiteral("d")); // views survive the list growing

    SongContent content;
    content.author = QStringLiteral("A");
    content.sequence = songbookParsed(QStringLiteral("C V1"));
    content.title = QStringLiteral("T");
    content.verses = {{VerseTag::verse, 1, QStringLiteral("v")}, {VerseTag::chorus, 0, QStringLiteral("c")}};
    // Number 9 is already taken, so the song gets the next one, 12; the free number 3 asked for
    // below is granted.
    content.number = 9;
    Song& taken = book.addSongFrom(content);
    EXPECT_EQ(taken.raw().dump(),
              R"({"ID":12,"Guid":"G2","Verses":[{"ID":1,"Text":"v"},{"Tag":"Chorus","ID":0,"Text":"c"}],"Author":"A","Text":"T","Sequence":"C V1"})");
    SongContent numbered;
    numbered.title = QStringLiteral("F");
    numbered.number = 3;
    numbered.ccli = QStringLiteral("77");
    Song& free = book.addSongFrom(numbered);
    EXPECT_EQ(free.raw().dump(), R"({"ID":3,"Guid":"G3","Verses":[],"CCLI":"77","Text":"F"})");

    Songbook created = Songbook::create(QStringLiteral("Chants"), {}, [] { return QStringLiteral("B"); });
    EXPECT_EQ(created.raw().dump(), R"({"Abbreviation":"Chants","Guid":"B","Songs":[],"Text":"Chants"})");
    EXPECT_EQ(created.addSong().raw()["ID"], 1);

    // Nothing follows the largest number: a new song takes the smallest number still free.
    Songbook full = songbookOf(R"({Songs:[{ID:1,Text:"a"},{ID:9223372036854775807,Text:"b"},{ID:2,Text:"c"}]})");
    EXPECT_EQ(full.addSong().raw()["ID"], 3);
    EXPECT_EQ(full.addSong().raw()["ID"], 4);
}

TEST(SongbookChecks, MalformedBooksAreRefusedAtDecode)
{
    // A missing Songs, a root that is not an object and a Songs that is not an array all mean that
    // this is no songbook, and share one message.
    EXPECT_EQ(songbookFormatErrorOf(R"({Books:[]})"), QStringLiteral("Ce n'est pas un recueil VideoPsalm (champ « Songs » absent)."));
    EXPECT_EQ(songbookFormatErrorOf(R"([1])"), QStringLiteral("Ce n'est pas un recueil VideoPsalm (champ « Songs » absent)."));
    EXPECT_EQ(songbookFormatErrorOf(R"({Songs:{}})"), QStringLiteral("Ce n'est pas un recueil VideoPsalm (champ « Songs » absent)."));
    // Here the book is recognized but one value has the wrong type. Numbers and booleans are not
    // turned into text, so later reads can count on the types.
    for (const char* text : {R"({Songs:[{ID:1,Text:12}]})", R"({Songs:[{Sequence:["V1"]}]})", R"({Songs:[{Copyright:{}}]})",
                             R"({Songs:[3]})", R"({Songs:[{Verses:[1]}]})", R"({Songs:[{Verses:{}}]})",
                             R"({Songs:[{Verses:[{Text:true}]}]})", R"({Songs:[],Text:[]})"}) {
        EXPECT_TRUE(songbookFormatErrorOf(text).startsWith(QStringLiteral("Recueil illisible"))) << text;
    }
    // A null is accepted like an absent value.
    EXPECT_TRUE(songbookFormatErrorOf(R"({Songs:[{Text:null,Verses:null}]})").isEmpty());
    const QByteArray numeric = test::readFile(QStringLiteral(SOREL_TEST_DATA "/numeric_title_book.json"));
    EXPECT_THROW(Songbook::checked(VideoPsalm::decodeBytes(numeric)), SongbookFormatError);
}

TEST(SongbookSearch, NormalizeAndVisibleSongs)
{
    // Accents are dropped and a ligature becomes one letter, "œ" giving "o" and "æ" giving "a", so
    // a search has to pass through the same function to match.
    EXPECT_EQ(normalizeForSearch(QStringLiteral("Cœur ÉLEVÉ")), QStringLiteral("cour eleve"));
    EXPECT_EQ(normalizeForSearch(QStringLiteral("Ægypte Ñandú ÿ Çà")), QStringLiteral("agypte nandu y ca"));

    auto book = std::make_shared<Songbook>(songbookOf(
        R"({Songs:[{ID:7,Text:"GRACE infinie",Verses:[{Text:"<b>Sauvé</b> par amour"}]},{Number:"12a",Text:"Autre"},{ID:12,Text:"Douze"},{Number:"07",Text:"Zéro sept"}]})"));
    SongbookState state;
    state.songbook = book;
    struct Case {
        const char* query;
        std::vector<int> expected;
    };
    // Digits match a song's whole number as text: "7" finds ID 7 but not Number "07", and "12"
    // does not find "12a". Words may come from title or blocks, but each must be present, so
    // "sauve haine" fails. "b" finds nothing because the markup around "Sauvé" is not searched.
    const Case cases[] = {
        {"", {0, 1, 2, 3}}, {"  Grâce ", {0}}, {"7", {0}}, {"07", {3}}, {"12", {2}}, {"12A", {}},
        {"sauve amour", {0}}, {"sauve haine", {}}, {"b", {}},
    };
    for (const Case& c : cases) {
        state.query = QString::fromUtf8(c.query);
        EXPECT_EQ(state.visible(), c.expected) << c.query;
    }
    EXPECT_TRUE(SongbookState{}.visible().empty());

    // The search key is kept until the song is touched.
    book->song(2).verses();
    book->song(2).replaceVerses({{VerseTag::verse, 0, QStringLiteral("nouveau")}});
    state.query = QStringLiteral("nouveau");
    // The earlier queries have already built the key for this song, and replaceVerses does not
    // drop it. Code that edits a song must call touch afterwards, or searches keep using the old
    // words.
    EXPECT_TRUE(state.visible().empty());
    book->song(2).touch();
    EXPECT_EQ(state.visible(), (std::vector<int>{2}));
}

TEST(SongbookState, CopyWithClearsTheMessageAndCanClearTheSelection)
{
    SongbookState state;
    SongbookState::Changes select;
    // The selection change is a function returning an optional, because there are three cases: not
    // set keeps the selection, a value replaces it, and an empty result clears it.
    select.selected = [] { return std::optional<int>(3); };
    select.busy = false;
    select.message = QStringLiteral("Fait");
    state = state.copyWith(select);
    EXPECT_EQ(state.selected, 3);
    EXPECT_EQ(state.message, QStringLiteral("Fait"));
    SongbookState::Changes revise;
    revise.revision = 2;
    state = state.copyWith(revise);
    EXPECT_EQ(state.selected, 3);
    EXPECT_FALSE(state.busy);
    // The message lasts for one state only: a copy that does not set it again drops it, while
    // selected and busy carry over.
    EXPECT_EQ(state.message, std::nullopt);
    SongbookState::Changes clear;
    clear.selected = [] { return std::optional<int>(); };
    state = state.copyWith(clear);
    EXPECT_EQ(state.selected, std::nullopt);
    EXPECT_EQ(saveStatusText(SaveStatus::saving), QStringLiteral("SaveStatus.saving"));
}

TEST(SongbookMetaRecord, ReadsDefaultsAndWritesSevenKeys)
{
    // Only the code is required. The name falls back to it, and the microseconds are cut to the
    // 123 milliseconds that QTime can hold.
    const SongbookMeta read = SongbookMeta::fromJson(json::parse(R"({"code":"c","modifiedAt":"2024-05-01T10:20:30.123456"})"));
    EXPECT_EQ(read.name, QStringLiteral("c"));
    EXPECT_EQ(read.category, QStringLiteral("cantiques"));
    EXPECT_FALSE(read.localModified);
    ASSERT_TRUE(read.modifiedAt);
    EXPECT_EQ(read.modifiedAt->time(), QTime(10, 20, 30, 123));

    SongbookMeta meta{.code = QStringLiteral("c"), .name = QStringLiteral("N"), .category = QStringLiteral("cantiques"),
                      .serverVersion = 4, .serverSha256 = std::nullopt, .localModified = false, .modifiedAt = std::nullopt};
    // Empty values are written as null instead of being left out, so each record has the same
    // keys.
    EXPECT_EQ(meta.toJson().dump(),
              R"({"code":"c","name":"N","category":"cantiques","serverVersion":4,"serverSha256":null,"localModified":false,"modifiedAt":null})");
    const SongbookMeta saved = meta.copyWith(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6)));
    // The time is written with milliseconds, which lets the record compare equal after being read
    // back.
    EXPECT_EQ(saved.toJson()["modifiedAt"], "2025-01-02T03:04:05.006");
    EXPECT_EQ(SongbookMeta::fromJson(saved.toJson()), saved);

    // A missing or mistyped field raises an error rather than taking a default; the store's list
    // relies on such errors to tell which side-cars to skip.
    for (const char* bad : {R"({"name":"x"})", R"({"code":1})", R"({"code":"c","localModified":"yes"})",
                            R"({"code":"c","modifiedAt":"yesterday"})", R"([1])"})
        EXPECT_THROW(SongbookMeta::fromJson(json::parse(bad)), JsonReadError) << bad;
}
