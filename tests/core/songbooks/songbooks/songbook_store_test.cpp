/*
 * Exercises SongbookStore against real files in temporary folders: each book is a JSON file with a
 * side-car, a second JSON file holding its SongbookMeta. The fixture tests run the store's tasks
 * to their end with test::await, then look at the folder directly to see what was written, kept or
 * left alone. The last two tests work as a pair: one starts this same test program as a child that
 * saves without end, kills it, and checks that the book on disk is still whole. That pair relies
 * on POSIX signals.
 */
#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"

#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace sorel;

namespace {

// A fixed clock lets the tests compare modifiedAt exactly.
const QDateTime kStoreSaveTime(QDate(2025, 3, 4), QTime(5, 6, 7));

// The constant Guid makes the bytes depend on the name and song count alone. The crash test needs
// this, because parent and child build the same books separately and the parent compares bytes.
QByteArray storeBookBytes(const QString& name, int songs = 1)
{
    Songbook book = Songbook::create(name, {}, [] { return QStringLiteral("G"); });
    for (int i = 0; i < songs; ++i)
        book.addSong().verses()[0].setText(QStringLiteral("Ligne de cantique chantée par l'assemblée"));
    return book.toBytes();
}

// The store is pointed at a subfolder that the fixture does not create, so the first test also
// covers listing before the folder exists.
class SongbookStoreTest : public testing::Test {
protected:
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(QStringLiteral("songbooks/") + name); }
    QStringList files() const { return QDir(dir_.filePath(QStringLiteral("songbooks"))).entryList(QDir::Files, QDir::Name); }

    // Must stay declared before store_, whose initializer asks it for the path; members are
    // initialized in the order of declaration.
    QTemporaryDir dir_;
    SongbookStore store_{dir_.filePath(QStringLiteral("songbooks")), [] { return kStoreSaveTime; }};
};

// Runs a task and returns its error message, or an empty string when it succeeds. The task is
// created by the caller, before the try block is entered, so an error is caught here only if the
// task carries it. Exceptions other than SorelError pass through and fail the test.
template <typename T>
QString storeFailureOf(QCoro::Task<T>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const SorelError& error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST_F(SongbookStoreTest, InstallListLoadSaveRemove)
{
    EXPECT_TRUE(test::await(store_.list()).empty());
    const QByteArray bytes = storeBookBytes(QStringLiteral("Zèbre"), 2);
    SongbookStore::InstallOptions options;
    options.serverVersion = 3;
    options.serverSha256 = SongbookStore::sha256Of(bytes);
    const SongbookMeta installed = test::await(store_.install(QStringLiteral("zebre"), bytes, options));
    EXPECT_EQ(installed.name, QStringLiteral("Zèbre"));
    EXPECT_EQ(installed.modifiedAt, std::nullopt);
    // The book is stored byte for byte as it was given, not decoded and written again, so the hash
    // taken from the given bytes still fits the file.
    EXPECT_EQ(test::readFile(file(QStringLiteral("zebre.json"))), bytes);
    // Comparing the whole text pins the order of the keys and the null written for a missing date.
    EXPECT_EQ(test::readFile(file(QStringLiteral("zebre.meta.json"))),
              QByteArray(R"({"code":"zebre","name":"Zèbre","category":"cantiques","serverVersion":3,"serverSha256":")")
                  + options.serverSha256->toLatin1() + R"(","localModified":false,"modifiedAt":null})");

    // A local install is stamped with the clock, unlike the server install above, whose modifiedAt
    // stays empty.
    SongbookStore::InstallOptions local;
    local.localModified = true;
    local.name = QStringLiteral("abeilles");
    test::await(store_.install(QStringLiteral("a"), storeBookBytes(QStringLiteral("A")), local));
    // A book without side-car is not installed.
    test::writeFile(file(QStringLiteral("orphelin.json")), storeBookBytes(QStringLiteral("O")));

    const std::vector<SongbookMeta> listed = test::await(store_.list());
    // The file orphelin.json is in the folder but has no side-car, so two books are listed, not
    // three. A plain character comparison of the names would put "Zèbre" before "abeilles", since
    // capitals sort first; the expected order is the reverse.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].code, QStringLiteral("a"));
    EXPECT_EQ(listed[0].modifiedAt, kStoreSaveTime);
    EXPECT_EQ(listed[1].code, QStringLiteral("zebre"));

    std::shared_ptr<Songbook> book = test::await(store_.load(QStringLiteral("zebre")));
    ASSERT_EQ(book->songCount(), 2);
    book->song(0).verses()[0].setText(QStringLiteral("Nouveau texte"));
    // Saving marks the book as edited and dates it but keeps the server version, which a later
    // comparison with the server's files still needs.
    const SongbookMeta saved = test::await(store_.save(QStringLiteral("zebre"), *book));
    EXPECT_TRUE(saved.localModified);
    EXPECT_EQ(saved.modifiedAt, kStoreSaveTime);
    EXPECT_EQ(saved.serverVersion, 3);
    EXPECT_EQ(test::await(store_.bytes(QStringLiteral("zebre"))), book->toBytes());
    EXPECT_EQ(test::await(store_.meta(QStringLiteral("zebre"))), saved);

    // A book saved before it had a side-car gets one.
    Songbook fresh = Songbook::create(QStringLiteral("Neuf"));
    const SongbookMeta created = test::await(store_.save(QStringLiteral("neuf"), fresh));
    EXPECT_EQ(created.name, QStringLiteral("Neuf"));
    EXPECT_EQ(created.category, QStringLiteral("cantiques"));
    EXPECT_TRUE(created.localModified);

    test::await(store_.remove(QStringLiteral("zebre")));
    // Removing a book that is not there is no error; a throw from await would fail the test.
    test::await(store_.remove(QStringLiteral("absent")));
    // Both files of zebre are gone, and the book without side-car is left untouched.
    EXPECT_EQ(files(), (QStringList{"a.json", "a.meta.json", "neuf.json", "neuf.meta.json", "orphelin.json"}));
    EXPECT_EQ(test::await(store_.meta(QStringLiteral("zebre"))), std::nullopt);
    EXPECT_EQ(store_.pathOf(QStringLiteral("a")), file(QStringLiteral("a.json")));
}

TEST_F(SongbookStoreTest, RefusedBytesAndCodesTouchNothing)
{
    // The three files fail at different stages: valid data that is no songbook, text that cannot
    // be decoded, and a songbook with a field of the wrong type. Each has its own message.
    const QByteArray bible = test::readFile(QStringLiteral(SOREL_TEST_DATA "/bible_book.json"));
    EXPECT_EQ(storeFailureOf(store_.install(QStringLiteral("bible"), bible)),
              QStringLiteral("Ce n'est pas un recueil VideoPsalm (champ « Songs » absent)."));
    EXPECT_TRUE(storeFailureOf(store_.install(QStringLiteral("t"), test::readFile(QStringLiteral(SOREL_TEST_DATA "/truncated_book.json"))))
                    .startsWith(QStringLiteral("Fichier VideoPsalm illisible")));
    EXPECT_TRUE(storeFailureOf(store_.install(QStringLiteral("n"), test::readFile(QStringLiteral(SOREL_TEST_DATA "/numeric_title_book.json"))))
                    .startsWith(QStringLiteral("Recueil illisible")));

    const QByteArray good = storeBookBytes(QStringLiteral("B"));
    // Codes become file names, so separators, dots in risky places, a leading dash, the empty code
    // and non-ASCII letters are refused. The limit is 64 characters: 65 fail here and 64 pass at
    // the end of the test.
    for (const QString& code : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral(".cache"), QStringLiteral("a/b"),
                                QStringLiteral("a\\b"), QStringLiteral("-rf"), QStringLiteral(""), QStringLiteral("a..b"),
                                QStringLiteral("é"), QString(65, QLatin1Char('a')),
                                // The book file of such a code would be the side-car of book "x".
                                QStringLiteral("x.meta"), QStringLiteral("x.Meta")}) {
        SCOPED_TRACE(code.toStdString());
        const QString refused = QStringLiteral("Code de recueil refusé");
        EXPECT_TRUE(storeFailureOf(store_.install(code, good)).startsWith(refused));
        // Each operation has to check the code itself, since any of them may be the first to
        // receive it.
        EXPECT_TRUE(storeFailureOf(store_.save(code, Songbook::create(QStringLiteral("B")))).startsWith(refused));
        EXPECT_TRUE(storeFailureOf(store_.load(code)).startsWith(refused));
        EXPECT_TRUE(storeFailureOf(store_.meta(code)).startsWith(refused));
        EXPECT_TRUE(storeFailureOf(store_.bytes(code)).startsWith(refused));
        EXPECT_TRUE(storeFailureOf(store_.remove(code)).startsWith(refused));
        // pathOf returns a plain path rather than a task, so its error is thrown by the call
        // itself.
        EXPECT_THROW(store_.pathOf(code), SongbookFormatError);
    }
    // This is where "../x" would have landed, one level above the songbooks folder.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("x.json"))));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(storeFailureOf(store_.install(QString(64, QLatin1Char('a')), good)), QString());
}

TEST_F(SongbookStoreTest, UnreadableSideCarsAreSkippedAndKeptAside)
{
    test::await(store_.install(QStringLiteral("bon"), storeBookBytes(QStringLiteral("Bon"))));
    // Four side-cars are unreadable in different ways: broken JSON, an array instead of an object,
    // a date that cannot be parsed and a missing code. The fifth is valid but has no book file.
    test::writeFile(file(QStringLiteral("casse.meta.json")), "{broken");
    test::writeFile(file(QStringLiteral("liste.meta.json")), "[1]");
    test::writeFile(file(QStringLiteral("hier.meta.json")), R"({"code":"hier","modifiedAt":"yesterday"})");
    test::writeFile(file(QStringLiteral("sans.meta.json")), R"({"name":"sans code"})");
    test::writeFile(file(QStringLiteral("seul.meta.json")), R"({"code":"seul","name":"Seul"})");

    // One bad side-car must not hide the other books, so list skips it, whereas meta, asked for
    // that very book, reports the error.
    const std::vector<SongbookMeta> listed = test::await(store_.list());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].code, QStringLiteral("bon"));
    EXPECT_EQ(listed[1].code, QStringLiteral("seul"));
    // A side-car without its book is listed; loading it fails with the file's name.
    EXPECT_TRUE(storeFailureOf(store_.load(QStringLiteral("seul"))).contains(QStringLiteral("seul.json")));
    EXPECT_TRUE(storeFailureOf(store_.meta(QStringLiteral("casse"))).contains(QStringLiteral("JSON")));

    // Saving over an unreadable side-car keeps the old text aside.
    test::await(store_.save(QStringLiteral("casse"), Songbook::create(QStringLiteral("Cassé"))));
    EXPECT_EQ(test::readFile(file(QStringLiteral("casse.meta.json.illisible"))), QByteArray("{broken"));
    EXPECT_EQ(test::await(store_.meta(QStringLiteral("casse")))->name, QStringLiteral("Cassé"));
}

TEST_F(SongbookStoreTest, ConcurrentSavesOfOneBookLeaveADecodableFile)
{
    // The two books differ in length, so a mixed or partly overwritten file would not match either
    // one.
    Songbook first = Songbook::create(QStringLiteral("Premier"));
    Songbook second = Songbook::create(QStringLiteral("Second"));
    for (int i = 0; i < 200; ++i) {
        first.addSong();
        second.addSong().verses()[0].setText(QString(200, QLatin1Char('x')));
    }
    // QCoro tasks start running when they are created, so all six saves are under way before the
    // first is awaited.
    std::vector<QCoro::Task<SongbookMeta>> saves;
    for (int i = 0; i < 6; ++i)
        saves.push_back(store_.save(QStringLiteral("livre"), i % 2 ? second : first));
    for (auto& save : saves)
        test::await(std::move(save));
    // The writes keep the order they were asked in: the last one wins.
    EXPECT_EQ(test::await(store_.bytes(QStringLiteral("livre"))), second.toBytes());
    EXPECT_EQ(test::await(store_.load(QStringLiteral("livre")))->songCount(), 200);
    // The temporary file used for writing must not stay behind once the saves are done.
    EXPECT_FALSE(QFileInfo::exists(temporarySiblingOf(file(QStringLiteral("livre.json")))));
}

TEST(SongbookCodes, FromNames)
{
    struct Case {
        QString name;
        QString code;
    };
    // Only the part after the last slash or backslash counts, and what follows its last dot is
    // dropped as an extension, so "Chants 2.0" loses its ".0" but ".cache" keeps its name. Other
    // characters turn into single dashes, trimmed at the ends. The cut to 60 characters comes
    // after that trimming, which is why 59 letters and " c" end in a dash. With nothing left the
    // code is "recueil". Sixty stays within the store's limit of 64.
    const Case cases[] = {
        {QStringLiteral("Chants d'Espérance"), QStringLiteral("chants-d-esperance")},
        {QStringLiteral("Cantiques (2024).json"), QStringLiteral("cantiques-2024")},
        {QStringLiteral("???"), QStringLiteral("recueil")},
        {QStringLiteral("Chants 2.0"), QStringLiteral("chants-2")},
        {QStringLiteral("Élévation / Louange"), QStringLiteral("louange")},
        {QStringLiteral("C:\\Recueils\\Œuvres.vpc"), QStringLiteral("ouvres")},
        {QStringLiteral(".cache"), QStringLiteral("cache")},
        {QString(70, QLatin1Char('b')), QString(60, QLatin1Char('b'))},
        {QString(59, QLatin1Char('b')) + QStringLiteral(" c"), QString(59, QLatin1Char('b')) + QStringLiteral("-")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songbookCodeFromName(c.name), c.code) << c.name.toStdString();
    EXPECT_EQ(SongbookStore::sha256Of("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// Run only as the child of the test below: saves two books in turn for ever, telling the parent after each save.
TEST(SongbookStoreChild, DISABLED_SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable("SOREL_SONGBOOK_CHILD_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    SongbookStore store(folder);
    std::vector<std::shared_ptr<Songbook>> books;
    // The same names and song count as in the parent, so what is saved can be compared with the
    // parent's own bytes.
    for (const char* name : {"Ancien", "Nouveau"})
        books.push_back(std::make_shared<Songbook>(Songbook::checked(VideoPsalm::decodeBytes(storeBookBytes(QString::fromLatin1(name), 3000)))));
    for (int round = 0;; ++round) {
        test::await(store.save(QStringLiteral("livre"), *books[static_cast<size_t>(round % 2)]));
        std::printf("saved %d\n", round);
        // Output to a pipe is buffered in blocks, so without the flush the parent would not see
        // the lines in time.
        std::fflush(stdout);
    }
}

TEST(SongbookStoreCrash, KillDuringSavesLeavesAWholeBook)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("songbooks"));
    const QByteArray before = storeBookBytes(QStringLiteral("Ancien"), 3000);
    const QByteArray after = storeBookBytes(QStringLiteral("Nouveau"), 3000);
    // Large enough that loading decodes on a worker.
    ASSERT_GE(before.size(), offMainThreadThreshold);
    // The folder is shared by the three rounds, so later children start from whatever the previous
    // kill left behind.
    for (int kill = 0; kill < 3; ++kill) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SOREL_SONGBOOK_CHILD_FOLDER"), folder);
        child.setProcessEnvironment(environment);
        // Starts this same executable; the filter picks the child test and the other flag lets it
        // run although it is disabled.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=SongbookStoreChild.*")});
        ASSERT_TRUE(child.waitForStarted());
        // Kill it once it is busy saving: after a few whole saves, while the next one is being written.
        QByteArray output;
        // Waits for 2, 3, then 4 completed saves, so the rounds do not all stop at the same point.
        // The check of the state ends the loop if the child dies by itself.
        while (output.count("saved ") < 2 + kill && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            output += child.readAllStandardOutput();
        }
        // Also guards the next call: processId is 0 once the process has ended, and signalling
        // process 0 would hit the whole group, this test included.
        ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // The file is read only after the child is gone, so nothing can still be writing to it.
        child.waitForFinished();

        const QByteArray stored = test::readFile(QDir(folder).filePath(QStringLiteral("livre.json")));
        // Either book is right, as the kill may come before or after the new file takes its place;
        // anything else means a torn write.
        EXPECT_TRUE(stored == before || stored == after) << "round " << kill << ", " << stored.size() << " bytes";
        SongbookStore store(folder);
        // A readable book is not enough: the side-car is rewritten by the same saves and must have
        // survived too.
        const std::optional<SongbookMeta> meta = test::await(store.meta(QStringLiteral("livre")));
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->code, QStringLiteral("livre"));
        EXPECT_EQ(test::await(store.load(QStringLiteral("livre")))->songCount(), 3000);
    }
}
