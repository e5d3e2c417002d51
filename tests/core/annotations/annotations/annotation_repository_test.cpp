/*
 * Runs the annotation store (highlights, notes, categories) against a real SQLite database and
 * checks both the rows it keeps and the outbox entries a change leaves for sending. Tests that
 * need a database build a Profile, whose own clock makes time stamps predictable, then change data
 * through the repository and read it back through the repository or with direct SQL. Calls return
 * futures, so a test waits for one with result() or waitForFinished() before a step that relies on
 * it. Local changes fill the outbox and markSent empties it, while applyRemote and importAll write
 * records without adding to it.
 */
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/app_databases.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

using Ids = std::vector<std::int64_t>;

const QString kMessage = QStringLiteral("fr:65-0101");

// A profile's real user.db in a temporary folder, with a clock that moves one second at each change.
class Profile {
public:
    // The clock lambda keeps a pointer to this object, so a Profile has to stay where it was
    // built; its QTemporaryDir member already rules out copying. now_ has its initial value before
    // this body runs, so the clock is usable from the repository's first call.
    Profile()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        db_ = opened.result();
        repository_ = std::make_shared<AnnotationRepository>(db_, [this] { return tick(); });
    }
    AnnotationRepository& repo() { return *repository_; }
    SqliteConnection& db() { return *db_; }
    // Advances before returning, so the first stamp given out is 09:00:01 and two changes never
    // share one. now() then repeats the last stamp without moving the clock, which lets a test
    // compare a record with the time of the latest change.
    QDateTime tick()
    {
        now_ = now_.addSecs(1);
        return now_;
    }
    QDateTime now() const { return now_; }
    // Works only for a query whose first row starts with an integer, such as COUNT(*), which
    // yields a row even on an empty table. A NULL or text value makes std::get throw.
    int count(const QString& sql) { return int(std::get<qint64>(db_->query(sql).result().rows.front()[0])); }
    int outboxSize() { return count(QStringLiteral("SELECT COUNT(*) FROM outbox")); }

private:
    // Declared first so that it is destroyed last: the repository and the connection are released
    // before the folder holding the database file is removed.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> db_;
    std::shared_ptr<AnnotationRepository> repository_;
    QDateTime now_ = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
};

// Sorts the id lists so that expectations don't depend on the order in which highlightsFor returns
// them. Deleted highlights do not come back from highlightsFor, hence only live ones are listed.
std::vector<Ids> liveSentences(Profile& p)
{
    std::vector<Ids> out;
    for (const Highlight& h : p.repo().highlightsFor(kMessage).result())
        out.push_back(h.sentenceIds);
    std::sort(out.begin(), out.end());
    return out;
}

struct OverlapCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters and
    // digits, as GoogleTest requires.
    const char* name;
    // Sentences of the highlight made beforehand; empty means that none is made.
    Ids existing;
    Ids chosen;
    bool add; // else removeHighlightOn
    std::vector<Ids> live;
    std::vector<QString> newOutbox; // entity:deleted of the entries the change wrote, in order
};

class OverlapTest : public testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapTest, ANewHighlightReplacesEveryHighlightItTouches)
{
    // The pattern is set up, clear the outbox, make one change, then look at the live highlights
    // and at what that change alone wrote.
    const OverlapCase& c = GetParam();
    Profile p;
    const Category cat = p.repo().saveCategory(0xFF112233, QStringLiteral("Foi"), 0).result();
    if (!c.existing.empty())
        p.repo().addHighlight(kMessage, c.existing, cat.guid, QStringLiteral("avant")).waitForFinished();
    // Saving the category and the first highlight has already written entries. Marking them sent
    // removes them, otherwise they would show up in the list compared with newOutbox.
    p.repo().markSent([&] {
        QStringList ids;
        for (const JournalEntry& e : p.repo().pendingEntries().result())
            ids << e.clientEntryId;
        return ids;
    }()).waitForFinished();

    if (c.add)
        p.repo().addHighlight(kMessage, c.chosen, cat.guid, QStringLiteral("texte")).waitForFinished();
    else
        p.repo().removeHighlightOn(kMessage, c.chosen).waitForFinished();

    EXPECT_EQ(liveSentences(p), c.live);
    std::vector<QString> written;
    // A deletion travels as a full record whose payload has deleted set to true, so the entity
    // name alone can't tell a removal from an addition.
    for (const JournalEntry& e : p.repo().pendingEntries().result())
        written.push_back(e.entity + (e.payload.at("deleted").get<bool>() ? u":supprimé"_s : u":actif"_s));
    EXPECT_EQ(written, c.newOutbox);
}

// Touching means sharing at least one sentence id. {4,5,6} shares 5 and 6 with {5,6,7,8,9}, so the
// old highlight goes entirely, 7 to 9 included, and its deletion is written before the new record.
// {3,4} and {5,6} are neighbours but share nothing, so both stay. Removing by sentence 7 alone
// likewise takes the whole of 5 to 9, and removing by sentence 1 matches nothing and writes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    testing::Values(
        OverlapCase{"overlapRemovesWhole", {5, 6, 7, 8, 9}, {4, 5, 6}, true, {{4, 5, 6}},
                    {u"highlight:supprimé"_s, u"highlight:actif"_s}},
        OverlapCase{"adjacentSurvives", {3, 4}, {5, 6}, true, {{3, 4}, {5, 6}}, {u"highlight:actif"_s}},
        OverlapCase{"removeOneVerseRemovesWhole", {5, 6, 7, 8, 9}, {7}, false, {}, {u"highlight:supprimé"_s}},
        OverlapCase{"removeElsewhereKeeps", {5, 6}, {1}, false, {{5, 6}}, {}},
        OverlapCase{"idsSorted", {}, {9, 7, 8}, true, {{7, 8, 9}}, {u"highlight:actif"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnnotationRepository, HighlightsAndNotesRoundTripThroughTheirTables)
{
    Profile p;
    // Foi is created first but with sort order 1, and Amour second with 0, so the check on
    // category names below can't pass by creation order.
    const Category faith = p.repo().saveCategory(0xFF3BA55C, QStringLiteral("Foi"), 1).result();
    const Category love = p.repo().saveCategory(0xFFE5484D, QStringLiteral("Amour"), 0).result();
    const Highlight h = p.repo().addHighlight(kMessage, {9, 7, 8}, faith.guid, QStringLiteral("Au commencement")).result();
    p.repo().addHighlight(kMessage, {2}, love.guid, {}).waitForFinished();

    EXPECT_EQ(p.repo().highlightsFor(kMessage).result().size(), 2u);
    // Reads the table directly to pin the stored form: the ids given as 9, 7, 8 are sorted and
    // kept as JSON text in one column.
    EXPECT_EQ(p.db().query(QStringLiteral(R"(SELECT "NumPhrases", "Contenu" FROM "LigneSurligne_des_contenus" WHERE "GUID" = ?)"),
                           {h.guid})
                  .result()
                  .rows.front(),
              (std::vector<SqlValue>{u"[7,8,9]"_s, u"Au commencement"_s}));
    EXPECT_EQ(Highlight::fromJson(h.toJson()), h);
    EXPECT_EQ(p.repo().allHighlights().result().front().sentenceIds, Ids{2}); // newest first
    EXPECT_EQ(p.repo().allHighlights(faith.guid).result(), std::vector<Highlight>{h});

    // Categories by sort order; a deleted category keeps its highlights, which lose their colour.
    std::vector<QString> names;
    for (const Category& c : p.repo().categories().result())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<QString>{u"Amour"_s, u"Foi"_s}));
    // Colours are given per sentence: the single highlight on 7, 8 and 9 yields three entries with
    // its category's colour.
    EXPECT_EQ(p.repo().highlightColorsFor(kMessage).result(),
              (HighlightColors{{2, 0xFFE5484D}, {7, 0xFF3BA55C}, {8, 0xFF3BA55C}, {9, 0xFF3BA55C}}));
    p.repo().deleteCategory(faith.guid).waitForFinished();
    // Deleting an unknown guid must do nothing and must not fail; the count of outbox entries
    // further down relies on it.
    p.repo().deleteCategory(u"absente"_s).waitForFinished();
    EXPECT_EQ(p.repo().highlightColorsFor(kMessage).result(), (HighlightColors{{2, 0xFFE5484D}}));
    // The highlight is still found by the deleted category's guid, so the link is kept and only
    // the colour lookup drops it.
    EXPECT_EQ(p.repo().allHighlights(faith.guid).result().size(), 1u);

    // Notes: on a sentence and on the whole message; saving under a guid overwrites; deletion hides.
    const Note onSentence = p.repo().saveNote(std::nullopt, kMessage, 7, QStringLiteral("Première")).result();
    const Note whole = p.repo().saveNote(std::nullopt, kMessage, std::nullopt, QStringLiteral("Tout")).result();
    // Passing the first note's guid replaces both its text and its sentence, 7 becoming 8, while a
    // null guid, as in the two calls above, makes a new note.
    const Note rewritten = p.repo().saveNote(onSentence.guid, kMessage, 8, QStringLiteral("Seconde")).result();
    std::vector<Note> notes = p.repo().notesFor(kMessage).result();
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.text < b.text; });
    EXPECT_EQ(notes, (std::vector<Note>{rewritten, whole}));
    EXPECT_EQ(Note::fromJson(whole.toJson()), whole);
    // A note on the whole message keeps the sentenceId key with a null value instead of leaving
    // the key out.
    EXPECT_TRUE(whole.toJson().at("sentenceId").is_null());
    p.repo().deleteNote(whole).waitForFinished();
    EXPECT_EQ(p.repo().allNotes().result(), std::vector<Note>{rewritten});
    // Three saves but two rows, since one save overwrote; the deleted note is still counted
    // because deletion only marks its row.
    EXPECT_EQ(p.count(QStringLiteral(R"(SELECT COUNT(*) FROM "MesNotes")")), 2);

    // One outbox entry per change, each carrying the record's JSON and its time stamp.
    const auto entries = p.repo().pendingEntries().result();
    // Two categories, two highlights, one category deletion, three note saves and one note
    // deletion make nine.
    ASSERT_EQ(entries.size(), 9u); // the deletion of an absent category writes none
    EXPECT_EQ(entries.back().entity, u"note"_s);
    EXPECT_EQ(entries.back().guid, whole.guid);
    EXPECT_TRUE(entries.back().payload.at("deleted").get<bool>());
    // Holds because deleting the note was the last change, and the reads made since then do not
    // move the clock.
    EXPECT_EQ(entries.back().clientUpdatedAt, p.now());
}

TEST(AnnotationRepository, TimeStampsAreUtcIsoTextWithMilliseconds)
{
    // 10:30:05.042 at one hour ahead of UTC is 09:30:05.042Z: the offset is converted, not
    // dropped. Parsing also accepts a text without a fraction of a second.
    const QDateTime paris(QDate(2026, 3, 1), QTime(10, 30, 5, 42), QTimeZone(3600));
    EXPECT_EQ(annotationTimeText(paris), u"2026-03-01T09:30:05.042Z"_s);
    EXPECT_EQ(parseAnnotationTime(u"2026-03-01T09:30:05Z"_s), QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC));
}

TEST(AnnotationRepository, MalformedRecordsAreFormatErrors)
{
    // A complete record to start from, so that each failure below comes from the one key that was
    // changed.
    const Json good = Highlight{u"g"_s, kMessage, {1}, u"c"_s, QDateTime::currentDateTimeUtc(), false}.toJson();
    for (const char* key : {"guid", "messageId", "categoryGuid", "updatedAt", "sentenceIds"}) {
        Json broken = good;
        broken.erase(key);
        EXPECT_THROW(Highlight::fromJson(broken), JsonReadError) << key;
        // An array holding a string is the wrong type for the text fields; for sentenceIds the
        // array is right but its element is not a number, so elements are checked too.
        broken[key] = Json::array({"x"});
        EXPECT_THROW(Highlight::fromJson(broken), JsonReadError) << key;
    }
    Json defaults = good;
    // Unlike the keys above, deleted may be missing and then reads as false, and a category's
    // sortOrder may be null and then reads as 0.
    defaults.erase("deleted");
    EXPECT_FALSE(Highlight::fromJson(defaults).deleted);
    EXPECT_EQ(Category::fromJson(json::parse(R"({"guid":"c","name":"n","color":5,"updatedAt":"2026-01-01T00:00:00Z",
                                                "sortOrder":null})"))
                  .sortOrder,
              0);
}

TEST(AnnotationRepository, OutboxDrainsInPagesOfFiveHundredOldestFirst)
{
    Profile p;
    std::vector<std::vector<SqlValue>> rows;
    for (int i = 0; i < 1200; ++i) {
        // 7 and 1200 have no common factor, so order takes each value from 0 to 1199 once: i = 1
        // gives 7, i = 171 gives 1197, i = 172 gives 4. Insertion order thus differs from time
        // order, and only sorting by stamp can return e0, e1, e2 and so on.
        const int order = (i * 7) % 1200; // written out of order
        const QString stamp = annotationTimeText(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(order));
        rows.push_back({QStringLiteral("e%1").arg(order), u"note"_s, QStringLiteral("g%1").arg(order),
                        QStringLiteral(R"({"guid":"g%1"})").arg(order), stamp});
    }
    // The rows are captured by copy, so the task holds its own data whenever it runs. Values are
    // bound by position and must follow the table's column order: entry id, entity, guid, payload,
    // time.
    p.db().run([rows](SqliteDb& db) {
        db.execBatch(QStringLiteral("INSERT INTO outbox VALUES (?, ?, ?, ?, ?)"), rows);
    }).waitForFinished();

    QStringList drained;
    std::vector<size_t> pages;
    // The loop ends only because markSent removes the page just read; without it pendingEntries
    // would return the same 500 entries again.
    for (auto page = p.repo().pendingEntries().result(); !page.empty(); page = p.repo().pendingEntries().result()) {
        pages.push_back(page.size());
        QStringList ids;
        for (const JournalEntry& e : page)
            ids << e.clientEntryId;
        drained << ids;
        p.repo().markSent(ids).waitForFinished();
    }
    EXPECT_EQ(pages, (std::vector<size_t>{500, 500, 200}));
    ASSERT_EQ(drained.size(), 1200);
    EXPECT_EQ(drained.first(), u"e0"_s);
    EXPECT_EQ(drained[500], u"e500"_s);
    EXPECT_EQ(drained.last(), u"e1199"_s);
    EXPECT_EQ(p.outboxSize(), 0);

    // Written straight into the table, as the repository would not produce such a payload. The
    // exception thrown while reading it is passed on by result().
    p.db().exec(QStringLiteral("INSERT INTO outbox VALUES ('x', 'note', 'g', 'pas du json', '2026-01-01T00:00:00Z')"))
        .waitForFinished();
    EXPECT_THROW(p.repo().pendingEntries().result(), JsonReadError);
}

struct RemoteCase {
    const char* name;
    QString entity;
    // With nothing stored, the offset counts from the profile's current time instead.
    qint64 msAfterStored; // relative to the stored note's time stamp
    // The entry still names n1, but its payload is the record of n2.
    bool payloadOfOtherGuid;
    bool storedFirst;
    bool applied;
};

class ApplyRemoteTest : public testing::TestWithParam<RemoteCase> {};

TEST_P(ApplyRemoteTest, TheNewerVersionOfTheEntrysOwnRecordWins)
{
    const RemoteCase& c = GetParam();
    Profile p;
    Note local{u"n1"_s, kMessage, 3, u"locale"_s, {}, false};
    Note other{u"n2"_s, kMessage, 4, u"autre"_s, {}, false};
    if (c.storedFirst) {
        // saveNote creates the note when the given guid is not in the table yet, which lets the
        // test use the fixed guids n1 and n2.
        local = p.repo().saveNote(local.guid, kMessage, 3, local.text).result();
        other = p.repo().saveNote(other.guid, kMessage, 4, other.text).result();
    }
    // Must be the stored stamp and not the clock: saving n2 has moved the clock one second past
    // n1, so an offset of 1 ms from the clock would not test the boundary.
    const QDateTime base = c.storedFirst ? local.updatedAt : p.now();
    Note remote{c.payloadOfOtherGuid ? other.guid : local.guid, kMessage, 9, u"distante"_s,
                base.addMSecs(c.msAfterStored), false};
    const JournalEntry entry{u"e"_s, c.entity, local.guid, remote.toJson(), remote.updatedAt};

    EXPECT_EQ(p.repo().applyRemote(entry).result(), c.applied);

    std::vector<QString> texts;
    for (const Note& n : p.repo().allNotes().result())
        texts.push_back(n.guid + u'=' + n.text);
    std::sort(texts.begin(), texts.end());
    std::vector<QString> expected;
    // n1 exists if it was stored or inserted by the remote entry, and its text tells which version
    // won. n2 must keep its text in each case.
    if (c.storedFirst || c.applied)
        expected.push_back(u"n1="_s + (c.applied ? u"distante"_s : u"locale"_s));
    if (c.storedFirst)
        expected.push_back(u"n2=autre"_s);
    EXPECT_EQ(texts, expected);
    // The two entries come from the two local saves. An applied change that was journalled again
    // would be sent back to where it came from.
    EXPECT_EQ(p.outboxSize(), c.storedFirst ? 2 : 0); // applying writes no outbox entry
}

// Only a strictly later stamp replaces the local note: 0 ms and -1 ms keep it, 1 ms applies. A
// guid not stored here has nothing to compare with and is inserted.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyRemoteTest,
                         testing::Values(RemoteCase{"equalTimeKeepsLocal", u"note"_s, 0, false, true, false},
                                         RemoteCase{"olderKeepsLocal", u"note"_s, -1, false, true, false},
                                         RemoteCase{"laterApplies", u"note"_s, 1, false, true, true},
                                         RemoteCase{"unknownGuidInserts", u"note"_s, 0, false, false, true},
                                         RemoteCase{"otherEntityIgnored", u"song"_s, 1, false, true, false},
                                         RemoteCase{"payloadOfAnotherGuidRefused", u"note"_s, 1, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnnotationRepository, ApplyRemoteComparesAndKeepsMicroseconds)
{
    // The server keeps microseconds: a version one microsecond newer wins, and the stored stamp keeps them so
    // that the next comparison sees them too.
    Profile p;
    // QDateTime stops at milliseconds, so the microseconds survive only as text in the payload;
    // the entry's own parsed time can't carry them. That is why updatedAt is overwritten with the
    // raw string after toJson().
    const auto remoteNote = [&](const char* updatedAt, const char* text) {
        Json payload = Note{u"n1"_s, kMessage, 3, QString::fromUtf8(text), {}, false}.toJson();
        payload["updatedAt"] = updatedAt;
        return JournalEntry{u"e"_s, u"note"_s, u"n1"_s, payload, parseAnnotationTime(QString::fromUtf8(updatedAt))};
    };
    // The steps share one database and depend on their order, as each is compared with the stamp
    // the previous ones left. 10:00:00.000006+01:00 is the same instant as the stored
    // 09:00:00.000006Z, so it is a tie and is refused; .001 is 1000 microseconds, later than 6,
    // and wins.
    const struct {
        const char* updatedAt;
        const char* text;
        bool applied;
        const char* stored;
    } steps[] = {
        {"2026-03-01T09:00:00.000005Z", "premier", true, "2026-03-01T09:00:00.000005Z"},
        {"2026-03-01T09:00:00.000005Z", "égal", false, "2026-03-01T09:00:00.000005Z"},
        {"2026-03-01T09:00:00.000004Z", "plus ancien", false, "2026-03-01T09:00:00.000005Z"},
        {"2026-03-01T09:00:00.000006Z", "une microseconde après", true, "2026-03-01T09:00:00.000006Z"},
        {"2026-03-01T10:00:00.000006+01:00", "même instant ailleurs", false, "2026-03-01T09:00:00.000006Z"},
        {"2026-03-01T09:00:00.001Z", "milliseconde", true, "2026-03-01T09:00:00.001Z"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(p.repo().applyRemote(remoteNote(step.updatedAt, step.text)).result(), step.applied);
        // Reads the column itself, because a Note's QDateTime would hide a loss of microseconds.
        EXPECT_EQ(p.db().query(QStringLiteral(R"(SELECT "DateModif" FROM "MesNotes" WHERE "GUID" = 'n1')")).result().rows.front(),
                  (std::vector<SqlValue>{QString::fromUtf8(step.stored)}));
    }
    EXPECT_EQ(p.repo().allNotes().result().front().text, u"milliseconde"_s);
}

TEST(AnnotationRepository, ApplyRemoteOfAMalformedPayloadFails)
{
    Profile p;
    // The payload has a guid and nothing else, so reading it as a highlight fails, and the failure
    // must reach the caller instead of counting as not applied.
    const JournalEntry entry{u"e"_s, u"highlight"_s, u"h"_s, json::parse(R"({"guid":"h"})"), p.tick()};
    EXPECT_THROW(p.repo().applyRemote(entry).result(), JsonReadError);
}

// Fills a profile with categories (one deleted), highlights and notes.
void fill(Profile& p)
{
    p.repo().ensureDefaults().waitForFinished();
    // Taken before the deletion: cats.back() is the sixth default, so the indexes 0 to 2 used
    // below still name live categories.
    const auto cats = p.repo().categories().result();
    p.repo().deleteCategory(cats.back().guid).waitForFinished();
    p.repo().addHighlight(kMessage, {1, 2}, cats[0].guid, u"un deux"_s).waitForFinished();
    p.repo().addHighlight(kMessage, {2, 3}, cats[1].guid, u"deux trois"_s).waitForFinished();
    p.repo().addHighlight(u"bible:lsg:43:3"_s, {16}, cats[2].guid, u"Car Dieu"_s).waitForFinished();
    p.repo().saveNote(std::nullopt, kMessage, 3, u"note"_s).waitForFinished();
    p.repo().saveNote(std::nullopt, kMessage, std::nullopt, u"générale"_s).waitForFinished();
}

TEST(AnnotationRepository, ExportThenImportIntoAFreshProfileRestoresEverything)
{
    Profile source;
    fill(source);
    const Json exported = source.repo().exportAll().result();
    // Deleted rows are exported too, so that a restore does not bring back what the user removed.
    // The integer key is left out, as it has meaning only inside one database.
    ASSERT_EQ(exported.at("Categorie_Surligne").size(), 6u);
    ASSERT_EQ(exported.at("LigneSurligne_des_contenus").size(), 3u);
    EXPECT_FALSE(exported.at("MesNotes").front().contains("IDMesNotes"));

    Profile fresh;
    // The occupied key shows that rows are matched by guid: an import that relied on integer keys
    // would clash with this highlight.
    fresh.repo().addHighlight(u"fr:autre"_s, {1}, u"c"_s, {}).waitForFinished(); // takes integer key 1
    EXPECT_EQ(fresh.repo().importAll(exported).result(), 11);
    Json restored = fresh.repo().exportAll().result();
    auto& highlights = restored.at("LigneSurligne_des_contenus");
    // Drops the fresh profile's own highlight, which the import rightly kept, so that the rest can
    // be compared with the export as a whole.
    highlights.erase(std::remove_if(highlights.begin(), highlights.end(),
                                    [](const Json& r) { return r.at("IDMessage") == "fr:autre"; }),
                     highlights.end());
    EXPECT_EQ(restored, exported);
    EXPECT_EQ(fresh.repo().highlightColorsFor(kMessage).result(), source.repo().highlightColorsFor(kMessage).result());
    // The one entry is from the highlight added before the import.
    EXPECT_EQ(fresh.outboxSize(), 1); // restored rows make no outbox entries

    // Importing again rewrites the same rows; a table that is absent is left alone.
    EXPECT_EQ(fresh.repo().importAll(exported).result(), 11);
    Json withoutNotes = exported;
    withoutNotes.erase("MesNotes");
    // Six categories and three highlights; the two notes are not counted.
    EXPECT_EQ(fresh.repo().importAll(withoutNotes).result(), 9);
}

TEST(AnnotationRepository, ImportWritesOnlyTheKnownColumnsOfEachTable)
{
    Profile p;
    fill(p);
    const Json before = p.repo().exportAll().result();
    Json crafted = before;
    Json& note = crafted.at("MesNotes").front();
    // These keys match no column and contain quotes and SQL text. Import has to take column names
    // from its own list and ignore the rest of the row's keys; the integer key in the row is
    // ignored in the same way.
    note["Supprime\" = 1, \"Notes\" = 'x' --"] = 1;
    note["IDMesNotes"] = 999;
    note["Notes) VALUES ('a'); DROP TABLE outbox; --"] = "x";
    // A row without a guid can't be matched to a record, so it is skipped and the count stays at
    // 11.
    crafted.at("MesNotes").push_back(json::parse(R"({"Notes":"sans guid"})"));
    EXPECT_EQ(p.repo().importAll(crafted).result(), 11);
    EXPECT_EQ(p.repo().exportAll().result(), before);
    // The two notes keep the keys 1 and 2: neither 999 was taken over nor were the rows inserted
    // anew.
    EXPECT_EQ(p.count(QStringLiteral(R"(SELECT MAX("IDMesNotes") FROM "MesNotes")")), 2);
    EXPECT_GT(p.outboxSize(), 0);

    // A row the table refuses undoes the whole import.
    Json refused = before;
    // A valid change placed beside the refused row below. If the import were not one transaction,
    // the new name could remain after the failure.
    refused.at("Categorie_Surligne").front()["NomCat_surl"] = "Renommée";
    refused.at("MesNotes").push_back(json::parse(R"({"GUID":"neuve","Notes":null,"IDMessage":"m","DateModif":"d"})"));
    EXPECT_ANY_THROW(p.repo().importAll(refused).result());
    EXPECT_EQ(p.repo().exportAll().result(), before);
}

TEST(AnnotationRepository, DefaultCategoriesOnlyOnAnEmptyTable)
{
    Profile p;
    p.repo().ensureDefaults().waitForFinished();
    // The second call finds rows and adds nothing, so six categories and six outbox entries
    // remain.
    p.repo().ensureDefaults().waitForFinished();
    std::vector<std::pair<QString, json::Argb>> made;
    for (const Category& c : p.repo().categories().result())
        made.emplace_back(c.name, c.color);
    EXPECT_EQ(made, (std::vector<std::pair<QString, json::Argb>>{{u"Favori"_s, 0xFFF2A93B},
                                                                  {u"Foi"_s, 0xFF3BA55C},
                                                                  {u"Espérance"_s, 0xFF3B82F6},
                                                                  {u"Amour"_s, 0xFFE5484D},
                                                                  {u"Prière"_s, 0xFF8E4EC6},
                                                                  {u"À méditer"_s, 0xFF6B7280}}));
    EXPECT_EQ(p.outboxSize(), 6);
    // Iterates over a result already read, so deleting during the loop does not disturb it.
    for (const Category& c : p.repo().categories().result())
        p.repo().deleteCategory(c.guid).waitForFinished();
    // Deleted rows still count as content, so defaults the user removed do not return at the next
    // start.
    p.repo().ensureDefaults().waitForFinished();
    EXPECT_TRUE(p.repo().categories().result().empty());
}

} // namespace
