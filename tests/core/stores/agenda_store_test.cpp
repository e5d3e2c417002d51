/*
 * Runs the agenda store against real files in a temporary folder. Loading goes through preload(),
 * after which loaded() holds either the file's content or the defaults; save() replaces that state
 * at once and writes it to disk later, so the tests turn the event loop until writing() is false
 * before they look at the file. The cases cover unreadable files, which are copied aside under a
 * ".illisible" suffix, as well as large files, failing writes and a process killed while writing.
 */
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/agendas/agenda_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QString agendasFile(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("agendas/agendas.json"));
}

} // namespace

// Loading must not create the folder: a profile that has never saved an agenda stays without one.
TEST(AgendaStore, AbsentFolderGivesTheDefaultsAndWritesNothing)
{
    QTemporaryDir dir;
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    EXPECT_TRUE(store.ready().isFinished());
    test::await(store.preload());
    EXPECT_TRUE(store.loaded().agendas.empty());
    EXPECT_EQ(store.loaded().settings, AgendaSettings());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("agendas"))).exists());
}

TEST(AgendaStore, ReadsWhatTheFileHoldsAndKeepsAnUnreadableFileAside)
{
    // Null counts as absent, but a value of the wrong type makes the whole file unreadable, not
    // just its own part: the row with a valid agenda followed by 3 yields no agenda at all. Bytes
    // that are not UTF-8 are refused too.
    const struct {
        const char* text;
        std::size_t agendas;
        bool readable;
    } cases[] = {
        {R"({"settings":{"recordProjection":true},"agendas":[{"id":"a","title":"Culte"},{"id":"b"}]})", 2, true},
        {R"({"agendas":[{"id":"a"}]})", 1, true},
        {"{}", 0, true},
        {R"({"agendas":[{"id":"a"}],)", 0, false},
        {"[]", 0, false},
        {R"({"agendas":{"id":"a"}})", 0, false},
        {R"({"agendas":[{"id":"a"}, 3]})", 0, false},
        {R"({"settings":null,"agendas":null})", 0, true},
        {R"({"settings":[]})", 0, false},
        {"{\"agendas\":[{\"titre\":\"\xff\xfe\"}]}", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        test::writeFile(agendasFile(dir), c.text);
        AgendaStore store(dir.filePath(QStringLiteral("agendas")));
        test::await(store.preload());
        EXPECT_EQ(store.loaded().agendas.size(), c.agendas);
        // The original keeps its place and its bytes even when it is unreadable, so the file set
        // aside is a copy and not a rename.
        EXPECT_EQ(test::readFile(agendasFile(dir)), QByteArray(c.text));
        EXPECT_EQ(QFile::exists(agendasFile(dir) + QStringLiteral(".illisible")), !c.readable);
        if (!c.readable) {
            EXPECT_EQ(test::readFile(agendasFile(dir) + QStringLiteral(".illisible")), QByteArray(c.text));
            EXPECT_EQ(store.loaded().settings, AgendaSettings());
        }
    }
}

TEST(AgendaStore, ALargeFileIsReadWhole)
{
    // Long enough to be decoded away from the calling thread.
    Json agendas = Json::array();
    for (int i = 0; i < 3000; ++i)
        agendas.push_back({{"id", std::to_string(i)}, {"title", std::string(100, 'x')}});
    const QByteArray text = json::dump(Json{{"settings", {{"recordProjection", false}}}, {"agendas", agendas}});
    // The titles alone make 3000 × 100 = 300,000 bytes. The assertion stops the test if the sample
    // ever shrinks below the size it is meant to exercise.
    ASSERT_GE(text.size(), 262144);
    QTemporaryDir dir;
    test::writeFile(agendasFile(dir), text);
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    test::await(store.preload());
    ASSERT_EQ(store.loaded().agendas.size(), 3000u);
    EXPECT_EQ(store.loaded().agendas.back().id, u"2999");
    EXPECT_FALSE(store.loaded().settings.recordProjection);
}

namespace {

// The number goes into the titles, the items and the song format, so two states with different
// numbers never compare equal. The ids and the count of 40 agendas stay the same for every number;
// the kill test relies on that count.
StoredAgendas sampleState(int number)
{
    StoredAgendas state;
    for (int i = 0; i < 40; ++i) {
        Agenda agenda;
        agenda.id = QStringLiteral("a%1").arg(i);
        agenda.title = QStringLiteral("État %1").arg(number);
        agenda.date = QDateTime(QDate(2025, 3, 2), QTime(0, 0));
        agenda.kind = AgendaKind::chorale;
        agenda.items = {AgendaItem{QStringLiteral("Élément %1").arg(number), std::nullopt, true, {}}};
        state.agendas.append(agenda);
    }
    state.settings = AgendaSettings().withSongFormat(QStringLiteral("{numero} - %1").arg(number));
    return state;
}

// save() gives the tests nothing to await, so the end of the writes is seen by running the event
// loop. Callers assert the result before they read the file.
bool savesFinished(const AgendaStore& store)
{
    return test::processEventsUntil([&] { return !store.writing(); });
}

} // namespace

TEST(AgendaStore, SavesTheNewestStateAndReadsItBack)
{
    QTemporaryDir dir;
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    test::await(store.preload());
    // A leftover of an interrupted write of this process is neither read nor kept.
    test::writeFile(temporarySiblingOf(agendasFile(dir)), "{tronqué");
    for (int n = 1; n <= 3; ++n)
        store.save(sampleState(n).agendas, sampleState(n).settings);
    // Memory already holds the third state here, before the event loop has been run for the
    // writes.
    EXPECT_EQ(store.loaded(), sampleState(3));
    ASSERT_TRUE(savesFinished(store));
    const QByteArray text = test::readFile(agendasFile(dir));
    EXPECT_EQ(text, AgendaStore::encode(sampleState(3)));
    EXPECT_TRUE(text.startsWith("{\n \"settings\": {\n  \"verseFormat\": "));
    EXPECT_FALSE(QFile::exists(temporarySiblingOf(agendasFile(dir))));

    // A second store has nothing in memory, so what it returns can only come from the disk.
    AgendaStore reopened(dir.filePath(QStringLiteral("agendas")));
    test::await(reopened.preload());
    EXPECT_EQ(reopened.loaded(), sampleState(3));
}

TEST(AgendaStore, AnUnreadableFileIsKeptAsideBeforeTheFirstSave)
{
    QTemporaryDir dir;
    // This is well-formed JSON: it is the decoding of the verse origin, which has a Bible but no
    // passage, that fails. One such item is enough to make the file unreadable as a whole.
    const QByteArray unreadable = R"({"agendas":[{"id":"a","items":[{"origin":{"type":"verset","bible":"b"}}]}]})";
    test::writeFile(agendasFile(dir), unreadable);
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    test::await(store.preload());
    EXPECT_TRUE(store.loaded().agendas.isEmpty());
    // This save replaces agendas.json, so from here on the copy set aside is the one place where
    // the old bytes survive.
    store.save(sampleState(1).agendas, sampleState(1).settings);
    ASSERT_TRUE(savesFinished(store));
    EXPECT_EQ(test::readFile(agendasFile(dir) + QStringLiteral(".illisible")), unreadable);
    EXPECT_EQ(AgendaStore::decode(test::readFile(agendasFile(dir))), sampleState(1));
}

TEST(AgendaStore, AFailedWriteIsReportedOnceAndTheNextSaveTriesAgain)
{
    QTemporaryDir dir;
    // A file where the folder must be: the folder cannot be created, for any user.
    const QString folder = dir.filePath(QStringLiteral("agendas"));
    test::writeFile(folder, "occupé");
    AgendaStore store(folder);
    QStringList messages;
    QObject::connect(&store, &AgendaStore::writeFailed, [&](const QString& message) { messages << message; });
    store.save(sampleState(1).agendas, sampleState(1).settings);
    ASSERT_TRUE(savesFinished(store));
    // The second failure follows the first with no success between them, so it adds no message.
    // The state is still replaced in memory, as loaded() shows below.
    store.save(sampleState(2).agendas, sampleState(2).settings);
    ASSERT_TRUE(savesFinished(store));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(store.loaded(), sampleState(2));

    // With the obstacle gone the next save creates the folder by itself, and its success ends the
    // run of failures.
    QFile::remove(folder);
    store.save(sampleState(3).agendas, sampleState(3).settings);
    ASSERT_TRUE(savesFinished(store));
    EXPECT_EQ(AgendaStore::decode(test::readFile(agendasFile(dir))), sampleState(3));
    // A new run of failures is reported again.
    QFile::remove(agendasFile(dir));
    // The folder has to go first, since a file can only take its path once the directory is no
    // longer there.
    QDir(folder).removeRecursively();
    test::writeFile(folder, "occupé");
    store.save(sampleState(4).agendas, sampleState(4).settings);
    ASSERT_TRUE(savesFinished(store));
    EXPECT_EQ(messages.size(), 2);
}

TEST(AgendaStore, AKilledSaveLeavesThePreviousOrTheNewFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("agendas"));
    const QString path = QDir(folder).filePath(QStringLiteral("agendas.json"));
    // A complete file exists before the first round, so a child killed before it has written
    // anything still leaves one to read.
    writeFileAtomically(path, AgendaStore::encode(sampleState(0)));
    auto* random = QRandomGenerator::global();
    for (int round = 0; round < 40; ++round) {
        // The child writes in an endless loop and never gets back to the test code; only the kill
        // ends it. The parent's random wait of 0.2 to 15 ms makes the kill land at varying points
        // of a write.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The store's own write: its encoding, written atomically.
            for (int n = round * 1000;; ++n)
                writeFileAtomically(path, AgendaStore::encode(sampleState(n)));
        }
        ::usleep(random->bounded(200, 15'000));
        ::kill(child, SIGKILL);
        // Waiting for the child to end makes sure that nothing writes to the file while the store
        // below reads it.
        int status = 0;
        ::waitpid(child, &status, 0);
        AgendaStore store(folder);
        test::await(store.preload());
        // Both the previous and the new state hold 40 agendas, so either is accepted, while a
        // truncated file would load as none. The check after it would also catch a file that had
        // to be set aside as unreadable.
        ASSERT_EQ(store.loaded().agendas.size(), 40) << "round " << round;
        ASSERT_FALSE(QFile::exists(path + QStringLiteral(".illisible"))) << "round " << round;
    }
}
