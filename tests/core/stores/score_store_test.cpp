// The profile's stored scores: reading rules and dates, the folder at load (duplicates, unsafe ids, leftovers),
// saves and deletes through the file writer, failed writes, and a kill in the middle of a write.
#include "core/app/translations.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "tests/support/test_support.h"
#include "tests/support/warnings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

QString scoreFile(const QTemporaryDir& dir, const QString& name)
{
    return dir.filePath(u"partitions/"_s + name);
}

// The dates are fixed and equal, so that texts built from an entry can be compared exactly. The
// tests share the returned pointer with the store and some go on editing it after a save.
std::shared_ptr<ScoreEntry> entryOf(const QString& id, const QString& title, int version = 1)
{
    auto entry = std::make_shared<ScoreEntry>();
    entry->id = id;
    entry->doc = SolfaDoc::empty(title);
    entry->created = *ScoreTime::parse(u"2025-01-05T10:00:00.000"_s);
    entry->updated = entry->created;
    entry->version = version;
    return entry;
}

// Reads the file without going through the store, so a test sees what was written and not what the
// store holds in memory.
Json fileObject(const QString& path)
{
    return json::parse(test::readFile(path));
}

} // namespace

TEST(ScoreEntry, ReadingRules)
{
    // An absent or null version is 1, and halves round away from zero: 2.5 gives 3 and −2.5 gives
    // −3. A version given as text is an error, whereas "trashed" as text merely counts as false.
    // The id must be text and the doc an object. The last two columns mean nothing for the
    // unreadable rows.
    const struct {
        const char* text;
        bool readable;
        int version;
        bool trashed;
    } cases[] = {
        {R"({"id":"s1","doc":{}})", true, 1, false},
        {R"({"id":"s1","doc":{},"version":2.5,"trashed":true})", true, 3, true},
        {R"({"id":"s1","doc":{},"version":-2.5})", true, -3, false},
        {R"({"id":"s1","doc":{},"version":null,"trashed":"true"})", true, 1, false},
        {R"({"id":"s1","doc":{},"version":"3"})", false, 0, false},
        {R"({"id":7,"doc":{}})", false, 0, false},
        {R"({"id":"s1"})", false, 0, false},
        {R"({"id":"s1","doc":[]})", false, 0, false},
        {R"({"id":"s1","doc":{},"created":5})", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json object = json::parse(c.text);
        if (!c.readable) {
            EXPECT_THROW(ScoreEntry::fromJson(object), JsonReadError);
            continue;
        }
        const ScoreEntry entry = ScoreEntry::fromJson(object);
        EXPECT_EQ(entry.version, c.version);
        EXPECT_EQ(entry.trashed, c.trashed);
        ASSERT_TRUE(entry.doc);
    }
}

TEST(ScoreEntry, DatesGoBackAsTheyWereRead)
{
    // At least three decimals are written, and six when the microseconds need them. Further digits
    // are cut, not rounded: .2504179 gives .250417. A time with an offset is turned into UTC, so
    // 12:30 at +02:30 becomes 10:00 Z, while a time without a zone stays without one. The last row
    // lies one microsecond before 1970, where a count from the epoch is negative.
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        {"2025-01-05", "2025-01-05T00:00:00.000"},
        {"2025-03-09T18:04:11.250", "2025-03-09T18:04:11.250"},
        {"2025-03-09T18:04:11.250417", "2025-03-09T18:04:11.250417"},
        {"2025-03-09T18:04:11.2504179", "2025-03-09T18:04:11.250417"},
        {"2025-03-09T18:04:11", "2025-03-09T18:04:11.000"},
        {"2025-01-05T10:00:00Z", "2025-01-05T10:00:00.000Z"},
        {"2025-01-05T10:00:00.000001Z", "2025-01-05T10:00:00.000001Z"},
        {"2025-01-05T12:30:00+02:30", "2025-01-05T10:00:00.000Z"},
        {"1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const std::optional<ScoreTime> time = ScoreTime::parse(QString::fromLatin1(c.read));
        ASSERT_TRUE(time);
        EXPECT_EQ(time->toText(), QString::fromLatin1(c.written));
        // Reading back the written text must give an equal time, or a date would drift a little
        // with each load and save.
        EXPECT_EQ(ScoreTime::parse(time->toText()), time);
    }
    // These have the wrong shape or a field out of range, such as month 13 or hour 25; neither is
    // carried over into the next year or day.
    for (const char* unreadable : {"", "hier", "2025-13-01", "2025-01-05T25:00:00", "05/01/2025"})
        EXPECT_FALSE(ScoreTime::parse(QString::fromLatin1(unreadable))) << unreadable;

    // An absent or unreadable date is the time of loading, so such a score sorts first.
    const ScoreTime before = ScoreTime::now();
    // A date that is text but makes no sense is tolerated, unlike the number 5 in the reading
    // rules, which makes the whole score unreadable.
    const ScoreEntry undated = ScoreEntry::fromJson(json::parse(R"({"id":"s","doc":{},"updated":"hier"})"));
    EXPECT_GE(undated.updated, before);
    EXPECT_FALSE(undated.updated.utc);
}

TEST(ScoreEntry, FileObjectAndSummary)
{
    const std::shared_ptr<ScoreEntry> entry = entryOf(u"s1"_s, u"Gloire"_s, 4);
    entry->doc->author = u"  J. Kabasele "_s;
    entry->doc->key = u"D"_s;
    // Two semitones above D is E: the summary must show the sounding key, not the stored one.
    entry->doc->transpose = 2;
    const Json object = entry->toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    // The order is not alphabetical, so this also relies on Json keeping its keys in the order
    // they were added.
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "id", "created", "updated", "version", "trashed", "doc"}));
    EXPECT_EQ(object.at("format"), "LaSorel.solfa/1");
    EXPECT_EQ(object.at("created"), "2025-01-05T10:00:00.000");
    EXPECT_TRUE(ScoreStore::encode(*entry).startsWith("{\n \"format\""));
    // The author loses the spaces around it. The voices, the system and the bars are those of an
    // empty document, and v4 is the version passed to entryOf.
    EXPECT_EQ(entry->summary(), u"J. Kabasele · Do = E · 4/4 · 4 voix · 1 système · 4 mesures · v4"_s);

    // The list's line follows the interface language.
    setInterfaceLanguage(u"en"_s);
    const QString english = entry->summary();
    // The language is shared by the whole process, so it goes back to French before anything else
    // is checked; later tests expect French texts.
    setInterfaceLanguage(u"fr"_s);
    EXPECT_EQ(english, u"J. Kabasele · Doh = E · 4/4 · 4 voices · 1 system · 4 bars · v4"_s);
}

// Loading leaves the disk alone; the folder appears with the first write.
TEST(ScoreStore, AbsentFolderLeavesTheStoreEmptyAndTheFirstSaveCreatesIt)
{
    QTemporaryDir dir;
    ScoreStore store(dir.filePath(u"partitions"_s));
    test::await(store.preload());
    EXPECT_TRUE(store.loadAll().empty());
    EXPECT_FALSE(QDir(store.folder()).exists());
    test::await(store.save(entryOf(u"s1"_s, u"Gloire"_s)));
    EXPECT_EQ(fileObject(scoreFile(dir, u"s1.json"_s)).at("id"), "s1");
}

TEST(ScoreStore, OneEntryPerIdWhateverTheFilesAndNoUnsafeId)
{
    QTemporaryDir dir;
    const auto put = [&](const char* name, const char* text) { test::writeFile(scoreFile(dir, QString::fromLatin1(name)), text); };
    // b: a stale copy a.json with a higher version loses to b.json; c: two copies, the higher version wins, then
    // the later change.
    put("a.json", R"({"id":"b","doc":{"title":"copie"},"version":9,"updated":"2025-06-01T00:00:00"})");
    // The file named after its id wins before versions are compared: b.json at version 2 beats
    // a.json at version 9, although a.json was also changed later.
    put("b.json", R"({"id":"b","doc":{"title":"vraie"},"version":2,"updated":"2025-01-02T00:00:00"})");
    put("c1.json", R"({"id":"c","doc":{"title":"v3"},"version":3,"updated":"2025-01-01T00:00:00"})");
    put("c2.json", R"({"id":"c","doc":{"title":"v2"},"version":2,"updated":"2025-09-01T00:00:00"})");
    // Neither copy gives a version, so both are 1 and the later change decides: May beats April.
    put("d1.json", R"({"id":"d","doc":{"title":"plus tard"},"updated":"2025-05-01T00:00:00"})");
    put("d2.json", R"({"id":"d","doc":{"title":"plus tôt"},"updated":"2025-04-01T00:00:00"})");
    // This id would lead out of the folder once made into a path, so the entry is refused although
    // its JSON is valid.
    put("evil.json", R"({"id":"../projection/ecrans","doc":{}})");
    put("f.json.tmp", R"({"id":"f","doc":{}})");
    // The suffix is compared with its case, so this file is not taken for a score, just like the
    // temporary above it.
    put("g.JSON", R"({"id":"g","doc":{}})");
    // This score and the two files after it fail at different depths: a field of the wrong type,
    // text that is not JSON, and JSON that is not an object. The directory named k.json must not
    // disturb the load either.
    put("h.json", R"({"id":"h","doc":{},"version":"3"})");
    put("i.json", "pas du JSON");
    put("j.json", "[1, 2]");
    QDir().mkpath(scoreFile(dir, u"k.json"_s));

    ScoreStore store(dir.filePath(u"partitions"_s));
    test::await(store.preload());
    QStringList ids;
    for (const auto& entry : store.loadAll())
        ids.append(entry->id);
    // Sorted because this check is about which ids survive, not about the order in which loadAll
    // gives them.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(store.find(u"b"_s)->doc->title, u"vraie"_s);
    EXPECT_EQ(store.find(u"c"_s)->doc->title, u"v3"_s);
    EXPECT_EQ(store.find(u"d"_s)->doc->title, u"plus tard"_s);
    // What could not be read stays as it was.
    EXPECT_EQ(test::readFile(scoreFile(dir, u"h.json"_s)), QByteArray(R"({"id":"h","doc":{},"version":"3"})"));
    EXPECT_EQ(test::readFile(scoreFile(dir, u"i.json"_s)), QByteArray("pas du JSON"));

    // Deleting an id removes every file that carried it, so the stale copy cannot bring it back.
    test::await(store.remove(u"b"_s));
    EXPECT_FALSE(QFile::exists(scoreFile(dir, u"a.json"_s)));
    EXPECT_FALSE(QFile::exists(scoreFile(dir, u"b.json"_s)));
    // A fresh store reads the folder again: had a.json been left behind, b would be back with the
    // title "copie".
    ScoreStore again(dir.filePath(u"partitions"_s));
    test::await(again.preload());
    EXPECT_FALSE(again.find(u"b"_s));

    // An unsafe id never becomes a path: nothing is recorded, nothing written outside the folder.
    const auto unsafe = entryOf(u"../x"_s, u"Évasion"_s);
    // Unlike a failed write, an unsafe id makes the awaited save throw. Joined to the folder,
    // "../x" would have given x.json beside it, which is the path checked below.
    EXPECT_THROW(test::await(store.save(unsafe)), UnsafeNameError);
    EXPECT_FALSE(store.find(u"../x"_s));
    // Removing an unsafe id completes without an error and deletes nothing; evil.json, inside the
    // folder, is still there.
    test::await(store.remove(u"../evil"_s));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"x.json"_s)));
    EXPECT_TRUE(QFile::exists(scoreFile(dir, u"evil.json"_s)));
}

// A score whose voice name is nested 100,000 deep used to overflow the stack as it was copied, at every opening of
// the profile: it is unreadable like any other file, left in place and journalled, and the others open.
TEST(ScoreStore, AScoreNestedTooDeepIsUnreadableAndTheOthersOpen)
{
    QTemporaryDir dir;
    // The brackets are balanced, so the text is well-formed JSON and only its depth can make it
    // unreadable.
    const int levels = 100'000;
    const QByteArray deep = R"({"id":"profond","doc":{"title":"x","voiceNames":)" + QByteArray(levels, '[') + "\"S\""
                            + QByteArray(levels, ']') + "}}";
    test::writeFile(scoreFile(dir, u"profond.json"_s), deep);
    test::writeFile(scoreFile(dir, u"a.json"_s), R"({"id":"a","doc":{"title":"Cantique"}})");

    // Has to exist before the load, since the warning checked at the end is given while the folder
    // is being read.
    const test::Warnings warnings;
    ScoreStore store(dir.filePath(u"partitions"_s));
    test::await(store.preload());
    ASSERT_EQ(store.loadAll().size(), 1u);
    EXPECT_EQ(store.find(u"a"_s)->doc->title, u"Cantique"_s);
    EXPECT_EQ(test::readFile(scoreFile(dir, u"profond.json"_s)), deep);
    EXPECT_TRUE(warnings.lines().filter(u"illisibles"_s).join(u'\n').contains(u"profond.json"_s)) << warnings.lines().join(u'\n').toStdString();
}

TEST(ScoreStore, SavesInCallOrderAndASaveThenADeleteLeavesNoFile)
{
    QTemporaryDir dir;
    ScoreStore store(dir.filePath(u"partitions"_s));
    const auto entry = entryOf(u"s1"_s, u"Premier"_s);
    // The first save has not been awaited when the same shared entry is edited and saved again.
    // The file must end up with the content of the second call, even though the second task is
    // awaited first.
    QCoro::Task<void> first = store.save(entry);
    entry->doc->title = u"Second"_s;
    entry->version = 2;
    test::await(store.save(entry));
    test::await(std::move(first));
    EXPECT_EQ(fileObject(scoreFile(dir, u"s1.json"_s)).at("doc").at("title"), "Second");
    EXPECT_EQ(fileObject(scoreFile(dir, u"s1.json"_s)).at("version"), 2);

    // A leftover temporary is not a score and does not stop the next save.
    test::writeFile(scoreFile(dir, u"s1.json.tmp"_s), "{");
    // The store above already has the score in memory; a new one has to find it on disk, next to
    // the leftover temporary.
    ScoreStore reloaded(dir.filePath(u"partitions"_s));
    test::await(reloaded.preload());
    ASSERT_EQ(reloaded.loadAll().size(), 1u);
    EXPECT_EQ(reloaded.find(u"s1"_s)->doc->title, u"Second"_s);

    // The delete is asked for before the save has been awaited. If the write landed after the
    // delete, the file would be back on disk and the score would return at the next opening.
    QCoro::Task<void> saving = store.save(entryOf(u"s2"_s, u"Éphémère"_s));
    test::await(store.remove(u"s2"_s));
    test::await(std::move(saving));
    EXPECT_FALSE(QFile::exists(scoreFile(dir, u"s2.json"_s)));
    EXPECT_FALSE(store.find(u"s2"_s));
}

TEST(ScoreStore, AFailedWriteIsNamedUntilALaterSaveSucceeds)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"partitions"_s);
    // A file where the folder should be: no write can go through, whoever runs the test.
    test::writeFile(folder, "pas un dossier");
    ScoreStore store(folder);
    int changes = 0;
    // Counts the changes of the set of failed ids: one when s1 enters it, a second when s1 leaves
    // it.
    store.onFailedIdsChanged([&] { ++changes; });
    const auto entry = entryOf(u"s1"_s, u"Gloire"_s);
    test::await(store.save(entry)); // completes normally
    EXPECT_EQ(store.failedIds(), QSet<QString>{u"s1"_s});
    // Compares pointers: the store still holds the very entry it was given, so the edit can be
    // saved again.
    EXPECT_EQ(store.find(u"s1"_s), entry) << "the edit stays in memory";
    EXPECT_EQ(changes, 1);

    // Frees the path, so that the next save can create the folder and write the same entry.
    ASSERT_TRUE(QFile::remove(folder));
    test::await(store.save(entry));
    EXPECT_TRUE(store.failedIds().isEmpty());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(fileObject(QDir(folder).filePath(u"s1.json"_s)).at("doc").at("title"), "Gloire");
}

TEST(ScoreStore, AKillDuringAWriteLeavesTheOldFileOrTheNewOne)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"partitions"_s);
    const QString path = QDir(folder).filePath(u"s1.json"_s);
    const auto entry = entryOf(u"s1"_s, u"Gloire"_s);
    // A score large enough for a write to take a while.
    for (int i = 0; i < 40; ++i)
        entry->doc->systems.push_back(entry->doc->systems.front());
    // Gives the first round a whole file to fall back on if the child dies before finishing a
    // write.
    writeFileAtomically(path, ScoreStore::encode(*entry));
    auto* random = QRandomGenerator::global();
    for (int round = 0; round < 20; ++round) {
        // The child never leaves its loop, so it runs none of the checks below. The wait before
        // the kill is random, from 0.2 to 15 ms, to reach different moments of a write.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The store's own write: its encoding, written atomically.
            for (int n = 2 + round * 1000;; ++n) {
                // Changes only the child's own copy of the entry; the parent's keeps version 1.
                entry->version = n;
                writeFileAtomically(path, ScoreStore::encode(*entry));
            }
        }
        ::usleep(random->bounded(200, 15'000));
        ::kill(child, SIGKILL);
        // The child must be gone before the folder is cleaned and read, or it could still add a
        // temporary.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed in mid-write can leave its temporary behind. Clearing it first is what
        // lets the last check of the round expect a single file, s1.json.
        removeStaleTemporaries(folder);
        ScoreStore store(folder);
        test::await(store.preload());
        ASSERT_TRUE(store.find(u"s1"_s)) << "round " << round;
        // One system from the empty document plus the 40 added make 41 in every version written,
        // so the old file and the new one both pass and a cut one does not.
        EXPECT_EQ(store.find(u"s1"_s)->doc->systems.size(), 41u) << "round " << round;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "round " << round;
    }
}
