// The automatic backups of an opened profile against the real local server: what an export writes, what a second
// export spares, what it deletes and never deletes, the export's timing around live projection, and the import of
// documents, indexes, Bibles, songbooks and media.
#include "core/app/moved_result.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/backup/backup_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/models/backup/backup_rules.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/api/token_store.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/media/media_library.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/bas_codec.h"
#include "core/services/songbooks/songbook_store.h"
#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// A songbook of one song with one verse, both with ID 1, encoded by VideoPsalm. Two verses of the
// same byte length give books of the same size, which the same-size edit test relies on.
QByteArray songbookBytes(const QString& name, const QString& verse)
{
    return VideoPsalm::encodeBytes(
        Json{{"Text", name.toStdString()},
             {"Songs", Json::array({Json{{"ID", 1},
                                         {"Text", "Chant"},
                                         {"Verses", Json::array({Json{{"ID", 1}, {"Text", verse.toStdString()}}})}}})}});
}

// The inode stands for the identity of a file: a file replaced by a new one through a rename gets
// another inode, while an untouched file keeps its own. Returns 0 when stat fails, so a missing
// path never passes for a real file.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A profile opened in its own folder (data, documents) against `origin`, with the providers its pages read.
struct OpenProfile {
    // The order of the steps is fixed by what each one needs: the registry gives the database
    // paths, the session is built on the registry and the databases, and its overrides are read
    // after load() has finished.
    OpenProfile(const QString& folder, const QString& origin)
    {
        registry = ProfileRegistry::load(folder + u"/profil"_s);
        databases = test::await(AppDatabases::open(folder + u"/profil/data"_s, registry->paths(QString()).data()));
        session.emplace(*registry, QString(), *databases, folder + u"/Documents"_s, QString());
        test::await(session->load());
        std::vector<ProviderOverride> overrides = session->overrides();
        // The API client is added to the session's own overrides, so that code in this scope which
        // reads it calls the server at `origin`, with tokens kept in a session store of this
        // profile.
        overrides.push_back(apiClientProvider().overrideWithValue(
            std::make_shared<ApiClient>(origin, std::make_shared<SessionTokenStore>())));
        scope = &host.scopeFor(u"#0"_s, overrides);
    }
    // Members are destroyed from the last to the first: the scope host goes before the root scope
    // it was built on, then the session, then the databases and the registry the session was built
    // from. Keep this order when adding a member. `scope` is a plain pointer into `host` and must
    // not outlive this object.
    std::optional<ProfileRegistry> registry;
    std::optional<AppDatabases> databases;
    std::optional<ProfileSession> session;
    ProviderScope rootScope;
    ScopeHost host{rootScope};
    ProviderScope* scope = nullptr;
};

// What a backup of that profile reads: its own controllers and stores.
BackupSources backupSourcesOf(ProviderScope& scope)
{
    // `memory` and `libraryChanged` are left unset here. makeController fills both in; the second
    // controller of the export and import round trip runs without them.
    BackupSources sources;
    sources.codec = scope.read(basCodecProvider());
    sources.agendas = scope.read(agendaControllerProvider());
    sources.screens = scope.read(screensControllerProvider());
    sources.projection = scope.read(projectionControllerProvider());
    sources.settings = scope.read(settingsControllerProvider());
    sources.announcements = scope.read(announcementsControllerProvider());
    sources.annotations = scope.read(annotationRepositoryProvider());
    sources.annotationsPage = scope.read(annotationsControllerProvider());
    sources.bibles = scope.read(bibleRepositoryProvider());
    sources.songbooks = scope.read(songbookStoreProvider());
    sources.media = scope.read(mediaLibraryProvider());
    sources.mediaController = scope.read(mediaControllerProvider());
    return sources;
}

// Gives each test its own temporary folder, a running server and an opened profile. Controllers
// are made by the tests themselves, usually after the data is in place, and their two timers
// follow clocks that move only when a test advances them. An export therefore starts through
// exportNow or through an advanced clock, never because real time has passed.
class Backups : public testing::Test {
protected:
    void SetUp() override
    {
        // The server starts first because its origin is handed to the profile on the next line. A
        // failed start ends the set-up here, with the server's output as the message.
        ASSERT_TRUE(server_.start()) << server_.output().toStdString();
        profile_.emplace(data_.path(), server_.origin());
        scope_ = profile_->scope;
        root_ = *scope_->read(backupRootProvider());
        memory_ = scope_->read(readingStateStoreProvider());
        // The store loads in the background. Tests write into it and controllers are built on it,
        // so the set-up waits until the loading is over.
        ASSERT_TRUE(test::processEventsUntil([&] { return memory_->isLoaded(); }));
    }

    // A controller on the profile's own controllers and stores, with virtual timers.
    std::shared_ptr<BackupController> makeController(std::optional<QString> root = std::nullopt)
    {
        // `memory` is the store the tests read and write themselves, and `libraryChanged` records
        // its calls in `changed_`, so a test can check which reloads an import asked for and in
        // what order.
        BackupSources sources = backupSourcesOf(*scope_);
        sources.memory = memory_;
        sources.libraryChanged = [this](const QString& what) { changed_.append(what); };
        // A missing `root` means the profile's own backup folder, while a QString() passed by the
        // caller is a value and is kept as it is. This is how a test gets a controller without a
        // folder.
        return std::make_shared<BackupController>(root.value_or(root_), std::move(sources),
                                                  std::make_unique<test::VirtualTimer>(debounce_),
                                                  std::make_unique<test::VirtualTimer>(period_));
    }

    // Runs one export to its end while the event loop keeps turning, as the calls to the real
    // server need it. The future also finishes when the export fails, so callers look at
    // state().erreur afterwards. The ASSERT leaves this helper only: after a timeout the calling
    // test goes on.
    void exportNow(BackupController& backup)
    {
        QFuture<void> done = backup.exportAll();
        ASSERT_TRUE(test::processEventsUntil([&] { return done.isFinished(); }, 60'000));
    }

    // Counts the encoding requests by the line the server logs for them. The figure covers the
    // server's whole life, so tests compare it with an earlier count, and it depends on the exact
    // wording of that log line.
    int encodeCalls() { return int(server_.output().count(u"Documents .bas encodés"_s)); }

    QString inRoot(const QString& relative) const { return QDir(root_).filePath(relative); }

    // Reads the list back from the index on disk. Decoding goes through the server, so this can't
    // be called once the server is stopped; that test compares the raw bytes of the index instead.
    QStringList indexFiles()
    {
        const BasFile index = test::await(scope_->read(basCodecProvider())->decode(test::readFile(inRoot(u"config_gen.bas"_s))));
        EXPECT_EQ(index.kind, u"config_gen"_s);
        QStringList out;
        for (const Json& file : index.data["files"])
            out.append(json::text(file.get<std::string>()));
        return out;
    }

    QStringList filesOnDisk() const
    {
        QStringList out;
        QDirIterator it(root_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(root_).relativeFilePath(it.next()));
        // QDirIterator promises no order, so the list is sorted before it is compared with another
        // sorted one.
        out.sort();
        return out;
    }

    // Encodes one document as a batch of one. value(0) gives empty bytes instead of failing if the
    // server returns no document.
    QByteArray encoded(const QString& kind, const QString& name, const Json& data)
    {
        return test::await(scope_->read(basCodecProvider())->encode({BasFile{kind, name, std::nullopt, data}})).value(0);
    }

    // Goes through importAgenda so that the test chooses the id. The id is part of the backup's
    // file name: title `Culte` and id `a1` give `Agendas/Culte (a1).bas`. The date is fixed, so it
    // doesn't vary between runs.
    Agenda addAgenda(const QString& title, const QString& id)
    {
        Agenda agenda;
        agenda.id = id;
        agenda.title = title;
        agenda.date = QDateTime(QDate(2026, 5, 3), QTime(10, 0));
        scope_->read(agendaControllerProvider())->importAgenda(agenda);
        return agenda;
    }

    // Writes straight into the library's images folder without telling a controller, so an export
    // has to find the file by itself.
    void addMedia(const QString& name, const QByteArray& bytes)
    {
        test::writeFile(QDir(scope_->read(mediaLibraryProvider())->imagesFolder()).filePath(name), bytes);
    }

    // Declared first so that it is destroyed last: the server and the profile keep their files
    // inside this folder. For the same reason `profile_` comes after `server_` and is closed while
    // the server object still exists.
    QTemporaryDir data_;
    test::ServerProcess server_{data_.filePath(u"serveur"_s)};
    std::optional<OpenProfile> profile_;
    ProviderScope* scope_ = nullptr;
    QString root_;
    std::shared_ptr<StateStore> memory_;
    // The clocks are shared with the virtual timers. The controller owns the timers, and the test
    // keeps the clocks to move them forward.
    std::shared_ptr<test::VirtualTimer::Clock> debounce_ = std::make_shared<test::VirtualTimer::Clock>();
    std::shared_ptr<test::VirtualTimer::Clock> period_ = std::make_shared<test::VirtualTimer::Clock>();
    QStringList changed_;
};

} // namespace

TEST_F(Backups, AnExportWritesTheTreeAndAnIndexThenSparesWhatDidNotChange)
{
    // Two agendas share a title, and their ids alone keep the two files apart.
    addAgenda(u"Culte"_s, u"a1"_s);
    addAgenda(u"Culte"_s, u"a2"_s);
    // No character of this title is kept in a file name, so the document falls back to `sans nom
    // (a3).bas`.
    addAgenda(u"<>?"_s, u"a3"_s);
    // An id holding a path must not lead out of the folder. Its slashes become spaces:
    // `../../dehors` gives `Piège (.. .. dehors).bas`, still inside `Agendas`.
    addAgenda(u"Piège"_s, u"../../dehors"_s);
    test::await(scope_->read(bibleRepositoryProvider())
                    ->importBytes(test::frenchBibleBytes(1, 2, [](int, int, int) { return u"Texte"_s; }), u"lsg"_s));
    test::await(scope_->read(songbookStoreProvider())->install(u"chants"_s, songbookBytes(u"Chants"_s, u"Gloire"_s)));
    addMedia(u"photo.png"_s, QByteArray(2048, 'p'));
    auto backup = makeController();

    exportNow(*backup);
    EXPECT_FALSE(backup->state().erreur) << backup->state().erreur->toStdString();
    ASSERT_TRUE(backup->state().lastExport);
    for (const QString& folder : backupFolders())
        EXPECT_TRUE(QFileInfo(inRoot(folder)).isDir()) << folder.toStdString();
    const QStringList listed = indexFiles();
    for (const QString& expected :
         {u"Agendas/Culte (a1).bas"_s, u"Agendas/Culte (a2).bas"_s, u"Agendas/sans nom (a3).bas"_s,
          u"Agendas/Piège (.. .. dehors).bas"_s, u"Configuration/agendas_formats.bas"_s,
          u"Configuration/ecrans.bas"_s, u"Configuration/projection.bas"_s, u"Configuration/parametres.bas"_s,
          u"Annonces/annonces.bas"_s, u"Annonces/annonces_visuelles.bas"_s, u"Annotations/annotations.bas"_s,
          u"Bibles/lsg.json"_s, u"Cantiques/chants.json"_s, u"Media/Images/photo.png"_s})
        EXPECT_TRUE(listed.contains(expected)) << expected.toStdString();
    EXPECT_FALSE(listed.contains(u"config_gen.bas"_s)) << "the index does not list itself";
    EXPECT_EQ(backup->state().files, listed.size());
    // The tree must match exactly. The index is the one file added by hand, as it isn't in its own
    // list.
    QStringList expectedOnDisk = listed + QStringList{u"config_gen.bas"_s};
    expectedOnDisk.sort();
    EXPECT_EQ(filesOnDisk(), expectedOnDisk) << "every file is listed, nothing else is written";
    EXPECT_EQ(test::readFile(inRoot(u"Media/Images/photo.png"_s)), QByteArray(2048, 'p'));

    // Nothing changed: no server call, no file written again.
    QHash<QString, ino_t> inodes;
    // Inodes are compared rather than contents, because a file replaced by identical bytes would
    // look unchanged by its contents.
    for (const QString& file : expectedOnDisk)
        inodes.insert(file, inodeOf(inRoot(file)));
    const int calls = encodeCalls();
    // If the log line were worded differently, the count would stay at 0 and the comparisons below
    // would prove nothing. This check rules that out.
    ASSERT_GE(calls, 1);
    exportNow(*backup);
    EXPECT_EQ(encodeCalls(), calls);
    for (const QString& file : expectedOnDisk)
        EXPECT_EQ(inodeOf(inRoot(file)), inodes.value(file)) << file.toStdString() << " was written again";

    // A deleted agenda's document goes at the next export; one call encodes what changed.
    scope_->read(agendaControllerProvider())->remove(u"a2"_s);
    exportNow(*backup);
    EXPECT_FALSE(QFile::exists(inRoot(u"Agendas/Culte (a2).bas"_s)));
    EXPECT_TRUE(QFile::exists(inRoot(u"Agendas/Culte (a1).bas"_s)));
    EXPECT_FALSE(indexFiles().contains(u"Agendas/Culte (a2).bas"_s));
    // Losing an agenda also changes the list in the index, so something has to be encoded here
    // even though the remaining agenda is as before.
    EXPECT_EQ(encodeCalls(), calls + 1);
}

TEST_F(Backups, WithTheServerStoppedCopiesAreMadeAndNothingIsWrittenOrDeleted)
{
    addAgenda(u"Culte"_s, u"a1"_s);
    addAgenda(u"Veillée"_s, u"a2"_s);
    auto backup = makeController();
    exportNow(*backup);
    ASSERT_FALSE(backup->state().erreur);
    // These values and bytes come from a successful export. They are what the failed export below
    // has to leave alone.
    const QDateTime exported = *backup->state().lastExport;
    const int files = backup->state().files;
    const QByteArray index = test::readFile(inRoot(u"config_gen.bas"_s));
    const QByteArray culte = test::readFile(inRoot(u"Agendas/Culte (a1).bas"_s));

    server_.stop();
    scope_->read(agendaControllerProvider())->remove(u"a2"_s);
    // The new title equals the old one, so the file keeps the path `Agendas/Culte (a1).bas` and
    // its bytes can be compared at the end.
    scope_->read(agendaControllerProvider())->rename(u"a1"_s, u"Culte"_s);
    addAgenda(u"Nouveau"_s, u"a3"_s);
    // Media is copied without being encoded, so it needs no server and can still reach the backup.
    addMedia(u"nouvelle.png"_s, QByteArray(100, 'n'));
    exportNow(*backup);

    ASSERT_TRUE(backup->state().erreur);
    EXPECT_TRUE(backup->state().erreur->startsWith(u"Fichiers .bas en attente : "_s))
        << backup->state().erreur->toStdString();
    EXPECT_FALSE(backup->state().running);
    // After a failure the date and the file count go on describing the last complete export, so
    // the user isn't shown a backup that wasn't finished.
    EXPECT_EQ(backup->state().lastExport, exported);
    EXPECT_EQ(backup->state().files, files);
    EXPECT_EQ(test::readFile(inRoot(u"Media/Images/nouvelle.png"_s)), QByteArray(100, 'n')) << "copies are made";
    EXPECT_FALSE(QFile::exists(inRoot(u"Agendas/Nouveau (a3).bas"_s))) << "no document is written";
    EXPECT_TRUE(QFile::exists(inRoot(u"Agendas/Veillée (a2).bas"_s))) << "nothing is deleted";
    EXPECT_EQ(test::readFile(inRoot(u"config_gen.bas"_s)), index);
    EXPECT_EQ(test::readFile(inRoot(u"Agendas/Culte (a1).bas"_s)), culte);
}

TEST_F(Backups, AForeignIndexOnDiskNeverDeletesAnything)
{
    // The backup folder lies directly in `Documents`, so `../dehors.txt` taken from the backup
    // folder is exactly this file.
    const QString outside = data_.filePath(u"Documents/dehors.txt"_s);
    test::writeFile(outside, "à garder");
    test::writeFile(inRoot(u"Agendas/Ancien (x).bas"_s), "copié d'un autre ordinateur");
    // Three ways a list could lead to a wrong deletion: a neighbour of the backup folder, a file
    // inside it that this profile never wrote, and, two levels up, a path into the profile's own
    // data folder.
    const Json files = Json::array({"../dehors.txt", "Agendas/Ancien (x).bas", "../../profil/data/user.db"});
    test::writeFile(inRoot(u"config_gen.bas"_s), encoded(u"config_gen"_s, u"Index"_s, Json{{"files", files}}));
    // Even this profile's own memory is refused a path that leaves the root.
    memory_->write(u"sauvegarde"_s, Json{{"dossier", json::utf8(root_)}, {"files", Json::array({"../dehors.txt"})}});

    // The controller is made once the index and the memory are in place, so its first export finds
    // them as an earlier run could have left them.
    auto backup = makeController();
    exportNow(*backup);
    ASSERT_FALSE(backup->state().erreur) << backup->state().erreur->toStdString();
    EXPECT_EQ(test::readFile(outside), QByteArray("à garder"));
    EXPECT_TRUE(QFile::exists(inRoot(u"Agendas/Ancien (x).bas"_s)));
    EXPECT_FALSE(indexFiles().contains(u"Agendas/Ancien (x).bas"_s)) << "the index is this export's own";
}

TEST_F(Backups, ASameSizeEditOfASongbookReachesTheBackup)
{
    SongbookStore& songbooks = *scope_->read(songbookStoreProvider());
    test::await(songbooks.install(u"chants"_s, songbookBytes(u"Chants"_s, u"Gloire"_s)));
    auto backup = makeController();
    exportNow(*backup);
    const QString source = QDir(songbooks.folder()).filePath(u"chants.json"_s);
    const QByteArray before = test::readFile(source);
    ASSERT_EQ(test::readFile(inRoot(u"Cantiques/chants.json"_s)), before);

    QByteArray edited = before;
    // `Gloire` and `Louons` both take six bytes, so comparing sizes can't reveal the edit. The
    // next line checks that the sizes really are equal.
    edited.replace("Gloire", "Louons");
    ASSERT_EQ(edited.size(), before.size());
    test::writeFile(source, edited);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The two writes may fall so close together that the file system gives them the same time.
    // Moving the modification time 60 s ahead makes the difference certain. Qt needs the file open
    // to set its time.
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    exportNow(*backup);
    EXPECT_EQ(test::readFile(inRoot(u"Cantiques/chants.json"_s)), edited);
}

TEST_F(Backups, NoExportWhileLiveAndOneTwoSecondsAfterLiveEnds)
{
    auto backup = makeController();
    int exports = 0;
    // Counts the notifications sent while an export runs. The expected figures therefore also
    // require that one export sends a single notification with `running` set.
    QObject::connect(backup.get(), &StateNotifierBase::stateChanged, [&] {
        if (backup->state().running)
            ++exports;
    });
    ProjectionController& projection = *scope_->read(projectionControllerProvider());
    // Advancing the clock only starts an export. Its work runs on the real event loop, and the
    // test waits for the end here before it changes the projection or looks at the files.
    const auto settle = [&] { test::processEventsUntil([&] { return !backup->state().running; }, 60'000); };

    // 2999 ms is one short of the delay, and the next millisecond reaches 3000. Checking both
    // sides pins the delay exactly. `period_` isn't advanced in this test, so the periodic timer
    // can't be what starts these exports.
    debounce_->advance(2999);
    EXPECT_EQ(exports, 0);
    debounce_->advance(1);
    EXPECT_EQ(exports, 1) << "the first export 3 s after the start";
    settle();

    projection.ensureLive();
    ASSERT_TRUE(projection.state().live);
    addAgenda(u"Pendant le culte"_s, u"l1"_s);
    // A minute is far longer than the 3 s and 2 s delays, so an export that was merely postponed
    // by a delay would have shown up here.
    debounce_->advance(60'000);
    EXPECT_EQ(exports, 1) << "no export while live";

    projection.stop();
    ASSERT_FALSE(projection.state().live);
    // The 2 s count from the end of live, not from the agenda change made a minute earlier:
    // nothing at 1999 ms, one export at 2000 ms. That export carries the change made while live,
    // as the last check shows.
    debounce_->advance(1999);
    EXPECT_EQ(exports, 1);
    debounce_->advance(1);
    EXPECT_EQ(exports, 2) << "one export 2 s after live ends";
    settle();
    EXPECT_TRUE(QFile::exists(inRoot(u"Agendas/Pendant le culte (l1).bas"_s)));
}

TEST_F(Backups, ImportingAnIndexTakesBackWhatItListsOnceAndReportsFailures)
{
    auto backup = makeController();
    const QString folder = data_.filePath(u"copie"_s);
    Agenda agenda;
    agenda.id = u"imp1"_s;
    agenda.title = u"Repris"_s;
    agenda.date = QDateTime(QDate(2026, 1, 4), QTime(9, 0));
    // This id is unknown to the profile, so the look is added. A look whose id exists is replaced
    // in place, as EachDocumentKindIsRestored checks.
    Look look;
    look.id = u"look-neuf"_s;
    look.name = u"Soirée"_s;
    // Starts from the current settings and changes the display alone, so the check on `display`
    // shows that the value came from the document.
    Json projection = scope_->read(projectionControllerProvider())->state().settings.toJson();
    projection["display"] = "hdmi-2";
    test::writeFile(folder + u"/Agendas/Repris (imp1).bas"_s, encoded(u"agenda"_s, u"Repris"_s, agendajson::toJson(agenda)));
    test::writeFile(folder + u"/Configuration/Looks/Soirée (look-neuf).bas"_s,
                    encoded(u"look"_s, u"Soirée"_s, look.toJson()));
    test::writeFile(folder + u"/Configuration/projection.bas"_s,
                    encoded(u"projection"_s, u"Réglages de projection"_s, projection));
    test::writeFile(folder + u"/Configuration/inconnu.bas"_s, encoded(u"inconnu"_s, u"?"_s, Json::object()));
    test::writeFile(folder + u"/autre_index.bas"_s,
                    encoded(u"config_gen"_s, u"Index"_s, Json{{"files", Json::array({"config_gen.bas"})}}));
    // Of the eight entries, the agenda, the look and the projection are taken back and
    // `inconnu.bas` is refused. The other four count neither way: the index itself, another index,
    // a file that doesn't exist and a path leaving the folder. Following an index listed in an
    // index could loop without end, since `autre_index.bas` lists `config_gen.bas` in turn.
    const Json files = Json::array({"Agendas/Repris (imp1).bas", "Configuration/Looks/Soirée (look-neuf).bas",
                                    "Configuration/projection.bas", "Configuration/inconnu.bas", "config_gen.bas",
                                    "autre_index.bas", "absent.bas", "../dehors.bas"});
    test::writeFile(folder + u"/config_gen.bas"_s, encoded(u"config_gen"_s, u"Index"_s, Json{{"files", files}}));
    const int looksBefore = int(scope_->read(screensControllerProvider())->state().setup.looks.size());

    const QString summary = test::await(backup->importFile(folder + u"/config_gen.bas"_s));

    // The summary names the refused file by its file name and gives the reason, and one refused
    // document doesn't stop the others.
    EXPECT_EQ(summary, u"3 fichiers repris ; 1 refusé (inconnu.bas : Contenu .bas inconnu : inconnu)."_s);
    EXPECT_NE(scope_->read(agendaControllerProvider())->state().find(u"imp1"_s), nullptr);
    const ScreenSetup& setup = scope_->read(screensControllerProvider())->state().setup;
    ASSERT_EQ(int(setup.looks.size()), looksBefore + 1) << "a new look is appended";
    EXPECT_EQ(setup.looks.back().name, u"Soirée"_s);
    EXPECT_EQ(scope_->read(projectionControllerProvider())->state().settings.display, u"hdmi-2"_s)
        << "projection replaces the display choice too";
}

TEST_F(Backups, EachDocumentKindIsRestored)
{
    auto backup = makeController();
    AgendaController& agendas = *scope_->read(agendaControllerProvider());
    ScreensController& screens = *scope_->read(screensControllerProvider());
    ProjectionController& projection = *scope_->read(projectionControllerProvider());
    AnnouncementsController& announcements = *scope_->read(announcementsControllerProvider());
    SettingsController& settings = *scope_->read(settingsControllerProvider());

    Agenda agenda;
    agenda.id = u"k1"_s;
    agenda.title = u"Étude"_s;
    agenda.date = QDateTime(QDate(2026, 2, 1), QTime(18, 0));
    AgendaSettings formats;
    formats.songFormat = u"{titre}"_s;
    SlideTemplate slide = screens.state().templates.front();
    slide.id = u"modele-repris"_s;
    slide.name = u"Repris"_s;
    // A copy with one switch reversed, so that the restored value is sure to differ from the
    // current one. The copy also holds the number of looks that the `look` case compares with.
    ScreenSetup setup = screens.state().setup;
    setup.stageEnabled = !setup.stageEnabled;
    // Keeps the id of the first look under a new name, so restoring it must replace that look and
    // leave the number of looks as it was.
    Look existing = setup.looks.front();
    existing.name = u"Renommé"_s;
    SlideTemplate announcement = slide;
    announcement.id = u"annonce-1"_s;
    Json projectionJson = projection.state().settings.toJson();
    projectionJson["display"] = "hdmi-3";
    // A copy taken before the restore; the check of the `parametres` case compares the new state
    // with it.
    const AppSettings before = settings.state();
    Json row;
    {
        // The row of the current settings with its first decimal column (a scale or a rate) changed.
        auto docs = test::await(backup->documents());
        // Takes the row from the controller's own documents, so the test doesn't have to spell out
        // the columns of the settings.
        for (const auto& [path, doc] : docs)
            if (doc.kind == u"parametres")
                row = doc.data;
    }
    ASSERT_TRUE(row.is_object());
    // The test doesn't name the column it changes. That is why the check further down accepts a
    // new font scale or a new playback rate.
    const auto rateColumn = std::find_if(row.begin(), row.end(), [](const Json& v) { return v.is_number_float(); });
    ASSERT_NE(rateColumn, row.end());
    *rateColumn = 1.5;
    // Two notes on different sentences of one message, with different GUIDs. They must remain two
    // after the import.
    const Json annotations = json::parse(R"({"Categorie_Surligne":[],"LigneSurligne_des_contenus":[],"MesNotes":[
        {"GUID":"n1","Notes":"Texte","IDMessage":"fr:m1","NumPhrase":1,"DateModif":"2026-01-01 10:00:00","Supprime":0},
        {"GUID":"n2","Notes":"Texte","IDMessage":"fr:m1","NumPhrase":2,"DateModif":"2026-01-01 10:00:00","Supprime":0}]})");

    // Each case gives a document, the sentence expected from apply() and a check of the live
    // state. The cases run in order on one profile, and `annonces` depends on `projection` having
    // run before it. The sentences for an agenda, a template and a look quote the name given to
    // apply(): the agenda is titled `Étude`, yet the result says `Document`.
    const struct {
        QString kind;
        Json data;
        QString result;
        std::function<bool()> applied;
    } cases[] = {
        {u"agenda"_s, agendajson::toJson(agenda), u"Agenda repris : Document"_s,
         [&] { return agendas.state().find(u"k1"_s) != nullptr; }},
        {u"agendas_formats"_s, agendajson::toJson(formats), u"Formats des agendas repris"_s,
         [&] { return agendas.state().settings.songFormat == u"{titre}"_s; }},
        {u"theme"_s, slide.toJson(), u"Modèle repris : Document"_s,
         [&] { return screens.state().templateById(u"modele-repris"_s).has_value(); }},
        {u"ecrans"_s, setup.toJson(), u"Écrans et looks repris"_s,
         [&] { return screens.state().setup.stageEnabled == setup.stageEnabled; }},
        {u"look"_s, existing.toJson(), u"Look repris : Document"_s,
         [&] {
             return screens.state().setup.looks.size() == setup.looks.size()
                 && screens.state().setup.looks.front().name == u"Renommé"_s;
         }},
        {u"projection"_s, projectionJson, u"Réglages de projection repris"_s,
         [&] { return projection.state().settings.display == u"hdmi-3"_s; }},
        {u"annonces"_s, Json{{"countdownCaption", "Début dans"}}, u"Annonces reprises"_s,
         [&] {
             // The document holds the countdown caption alone. The display must still be the one
             // set by the `projection` case, which shows that announcements are merged into the
             // projection settings and don't replace them.
             return projection.state().settings.toJson().value("countdownCaption", std::string()) == "Début dans"
                 && projection.state().settings.display == u"hdmi-3"_s;
         }},
        {u"annonces_visuelles"_s, Json{{"folders", Json::array({"Dimanche"})}, {"items", Json::array({announcement.toJson()})}},
         u"Annonces visuelles reprises"_s,
         [&] { return announcements.state().folders.contains(u"Dimanche"_s) && announcements.state().byId(u"annonce-1"_s); }},
        {u"parametres"_s, row, u"Paramètres repris"_s, [&] {
             return settings.state().fontScale != before.fontScale
                 || settings.state().playbackRate != before.playbackRate;
         }},
        {u"annotations"_s, annotations, u"2 annotations reprises"_s,
         [&] { return scope_->read(annotationRepositoryProvider())->exportAll().result()["MesNotes"].size() == 2; }},
    };
    // The checks don't stop at a failure, so one run reports on every kind, and the trace names
    // the one that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        EXPECT_EQ(test::await(backup->apply(BasFile{c.kind, u"Document"_s, std::nullopt, c.data})), c.result);
        EXPECT_TRUE(c.applied());
    }
    // The refusal travels through the future and is thrown again by await, so it is caught here as
    // the type apply() raised.
    try {
        test::await(backup->apply(BasFile{u"partition"_s, u"X"_s, std::nullopt, Json::object()}));
        ADD_FAILURE() << "an unknown kind is refused";
    } catch (const BasFormatError& error) {
        EXPECT_EQ(error.message(), u"Contenu .bas inconnu : partition"_s);
    }
}

TEST_F(Backups, JsonFilesAreTakenBackAsBiblesOrSongbooksAndMediaOnce)
{
    auto backup = makeController();
    const QString folder = data_.filePath(u"copie"_s);
    // The file name becomes the code, here `ostervald`, while the name shown in the result comes
    // from the content, `Bible d'essai`. The songbook below works the same way, with `louanges`
    // and `Louanges`.
    test::writeFile(folder + u"/ostervald.json"_s, test::frenchBibleBytes(1, 1, [](int, int, int) { return u"v"_s; }));
    test::writeFile(folder + u"/louanges.json"_s, songbookBytes(u"Louanges"_s, u"Alléluia"_s));
    test::writeFile(folder + u"/vue.png"_s, QByteArray(64, 'v'));
    test::writeFile(folder + u"/notes.txt"_s, "texte");

    EXPECT_EQ(test::await(backup->importFile(folder + u"/ostervald.json"_s)), u"Bible reprise : Bible d'essai"_s);
    EXPECT_EQ(test::await(backup->importFile(folder + u"/louanges.json"_s)), u"Recueil repris : Louanges"_s);
    // One call per import, in the order of the imports. A missing or repeated notice would change
    // this list.
    EXPECT_EQ(changed_, (QStringList{u"bible"_s, u"songbook"_s}));
    const auto bibles = test::await(scope_->read(bibleRepositoryProvider())->installed());
    EXPECT_TRUE(std::any_of(bibles.begin(), bibles.end(), [](const BibleInfo& b) { return b.code == u"ostervald"_s; }));
    EXPECT_TRUE(test::await(scope_->read(songbookStoreProvider())->meta(u"louanges"_s)).has_value());

    // The library now holds the same name with the same 64 bytes as the file to import, so the
    // import has nothing to copy and says so.
    addMedia(u"vue.png"_s, QByteArray(64, 'v'));
    EXPECT_EQ(test::await(backup->importFile(folder + u"/vue.png"_s)), u"Média déjà présent : vue.png"_s);
    try {
        test::await(backup->importFile(folder + u"/notes.txt"_s));
        ADD_FAILURE() << "a text file is refused";
    } catch (const BasFormatError& error) {
        EXPECT_EQ(error.message(), u"Fichier non pris en charge : notes.txt"_s);
    }
}

TEST_F(Backups, TheProfilesOwnControllerHasTheLibraryPagesBuiltAgainAfterABibleOrSongbookImport)
{
    // Uses the controller the profile itself provides, not makeController, because what is tested
    // is how that controller is connected to the revision number.
    std::shared_ptr<BackupController> backup = scope_->read(backupControllerProvider());
    std::shared_ptr<StateNotifier<int>> files = scope_->read(libraryFilesRevisionProvider());
    const int before = files->state();
    const QString folder = data_.filePath(u"copie"_s);
    test::writeFile(folder + u"/ostervald.json"_s, test::frenchBibleBytes(1, 1, [](int, int, int) { return u"v"_s; }));
    test::writeFile(folder + u"/louanges.json"_s, songbookBytes(u"Louanges"_s, u"Alléluia"_s));
    test::await(backup->importFile(folder + u"/ostervald.json"_s));
    // The revision goes up by exactly one per import, so what watches it is told once.
    EXPECT_EQ(files->state(), before + 1);
    test::await(backup->importFile(folder + u"/louanges.json"_s));
    EXPECT_EQ(files->state(), before + 2);
}

namespace {

// Every file of a backup tree: a document by its decoded form, any other file by its bytes.
QMap<QString, QByteArray> backupContents(const QString& root, BasCodec& codec)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        QByteArray bytes = test::readFile(path);
        if (relative.endsWith(u".bas"_s)) {
            // The document becomes `kind|name|{...}`, so a difference in kind, name or data shows
            // up in the comparison. Decoding needs a running server.
            const BasFile doc = test::await(codec.decode(bytes));
            bytes = (doc.kind + u'|' + doc.name + u'|').toUtf8() + json::dump(doc.data);
        }
        out.insert(relative, bytes);
    }
    return out;
}

} // namespace

TEST_F(Backups, AProfileExportedThenImportedIntoAFreshDataFolderExportsTheSameBackup)
{
    // A profile with a bit of everything a backup holds.
    addAgenda(u"Culte"_s, u"a1"_s);
    addAgenda(u"Veillée"_s, u"a2"_s);
    test::await(scope_->read(bibleRepositoryProvider())
                    ->importBytes(test::frenchBibleBytes(1, 2, [](int, int, int) { return u"Texte"_s; }), u"lsg"_s));
    test::await(scope_->read(songbookStoreProvider())->install(u"chants"_s, songbookBytes(u"Chants"_s, u"Gloire"_s)));
    addMedia(u"photo.png"_s, QByteArray(2048, 'p'));
    ScreensController& screens = *scope_->read(screensControllerProvider());
    // The copy gets an id and a name of its own, so it is a template the fresh profile can't
    // already have.
    screens.saveTemplate(screens.state().templates.front().copyWith(u"modele-propre"_s, u"Mon modèle"_s));
    ScreenSetup setup = screens.state().setup;
    Look look = setup.looks.front();
    look.id = u"look-soiree"_s;
    look.name = u"Soirée"_s;
    setup.looks.push_back(look);
    screens.setSetup(setup);
    SettingsController& settings = *scope_->read(settingsControllerProvider());
    // Both setters return a future. Waiting for them ensures the settings are in place before the
    // export reads them.
    settings.setFontScale(1.3).waitForFinished();
    settings.setParagraphNumbers(!settings.state().paragraphNumbers).waitForFinished();
    SlideTemplate announcement = screens.state().templates.front().copyWith(u"annonce-1"_s, u"Bienvenue"_s);
    scope_->read(announcementsControllerProvider())->replaceAll({announcement}, {u"Dimanche"_s});
    test::await(movedResult(scope_->read(annotationRepositoryProvider())->importAll(json::parse(R"({
        "Categorie_Surligne":[],"LigneSurligne_des_contenus":[],"MesNotes":[
        {"GUID":"n1","Notes":"Première","IDMessage":"fr:m1","NumPhrase":1,"DateModif":"2026-01-01 10:00:00","Supprime":0},
        {"GUID":"n2","Notes":"Seconde","IDMessage":"fr:m2","NumPhrase":3,"DateModif":"2026-01-02 11:00:00","Supprime":0}]})"))));
    auto backup = makeController();
    exportNow(*backup);
    ASSERT_FALSE(backup->state().erreur) << backup->state().erreur->toStdString();
    const QStringList listed = indexFiles();

    // Another data folder takes the whole backup back through its index, then exports its own.
    OpenProfile other(data_.filePath(u"autre"_s), server_.origin());
    const QString otherRoot = data_.filePath(u"autre/Sauvegarde"_s);
    // This controller works on a folder given directly, without memory and without a library
    // callback. It shares the fixture's clocks, which this test doesn't advance, so no timed
    // export can slip in between the import and the export below.
    BackupController restoring(otherRoot, backupSourcesOf(*other.scope), std::make_unique<test::VirtualTimer>(debounce_),
                               std::make_unique<test::VirtualTimer>(period_));
    const QString summary = test::await(restoring.importFile(inRoot(u"config_gen.bas"_s)));
    // The number must equal the whole list of the index, copied files included, and the sentence
    // has no part about refusals. A single refused file would change it.
    EXPECT_EQ(summary, u"%1 fichiers repris."_s.arg(listed.size()));
    exportNow(restoring);
    ASSERT_FALSE(restoring.state().erreur) << restoring.state().erreur->toStdString();

    BasCodec& codec = *scope_->read(basCodecProvider());
    const QMap<QString, QByteArray> before = backupContents(root_, codec);
    const QMap<QString, QByteArray> after = backupContents(otherRoot, codec);
    // Every file comes back equal. The fresh profile had made its own default templates and highlight categories
    // (ids of its own) before the import: they stay beside the restored ones, so the index and the annotations
    // hold the first profile's entries and those.
    const auto decoded = [](const QByteArray& form) { return json::parse(form.mid(form.indexOf("{"))); };
    const auto holds = [](const Json& list, const Json& entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    };
    for (auto it = before.begin(); it != before.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(after.contains(it.key()));
        // For these two documents the test asks that each entry of the first profile is found
        // again, table by table, with all its fields equal. Extra entries are accepted. The
        // remaining files must match entirely.
        if (it.key() == u"config_gen.bas"_s || it.key() == u"Annotations/annotations.bas"_s) {
            const Json mine = decoded(it.value());
            const Json theirs = decoded(after.value(it.key()));
            for (const auto& [table, rows] : mine.items())
                for (const Json& row : rows)
                    EXPECT_TRUE(theirs.contains(table) && holds(theirs.at(table), row))
                        << table << ": " << json::dump(row).toStdString();
        } else {
            // Compared as std::string so that a failure prints readable text.
            EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString());
        }
    }
    // The opposite direction: a file found only in the second backup must be one of the second
    // profile's templates, stored under the path built from its name and id. Restored templates
    // are in this list too, but their paths exist in `before` and are passed over.
    const std::vector<SlideTemplate>& seeded = other.scope->read(screensControllerProvider())->state().templates;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            EXPECT_TRUE(std::any_of(seeded.begin(), seeded.end(), [&](const SlideTemplate& t) {
                return it.key() == u"Themes/"_s + backupDocumentName(t.name, t.id);
            })) << it.key().toStdString() << " is neither restored nor the fresh profile's own";
}

constexpr const char* exportsUntilKilledMarker = "SOREL_TEST_EXPORTS_UNTIL_KILLED";

// The program of the test below, started by it: exports again and again, every agenda changed each time (large
// documents, so that writing them takes a while), until it is killed.
TEST_F(Backups, ExportsUntilKilled)
{
    // In a normal run the marker is absent and the endless loop below must not start.
    if (qEnvironmentVariableIsEmpty(exportsUntilKilledMarker))
        GTEST_SKIP() << "started by Backups.AKillDuringTheExportsLeavesEveryDocumentWhole only";
    auto backup = makeController();
    // A killed process runs no destructors, so its folder and its server outlive it. The parent
    // reads these three lines to inspect the folder, stop the server and clean up.
    std::printf("dossier=%s\nracine=%s\nserveur=%lld\n", qPrintable(data_.path()), qPrintable(root_), server_.pid());
    QString filler;
    // 200,000 letters in each of twelve titles make over two million characters per export, which
    // gives the kill a fair chance of landing in the middle of a write.
    for (int i = 0; i < 200'000; ++i)
        filler.append(QChar(u'a' + QRandomGenerator::global()->bounded(26)));
    for (int round = 0;; ++round) {
        // The ids stay the same from round to round while the titles start with the round number.
        // Each export therefore has twelve changed agendas to encode and write.
        for (int i = 0; i < 12; ++i) {
            scope_->read(agendaControllerProvider())->remove(u"a%1"_s.arg(i));
            addAgenda(u"Culte %1 "_s.arg(round) + filler.mid((round + i) % 1000), u"a%1"_s.arg(i));
        }
        exportNow(*backup);
        std::printf("export=%d\n", round);
        // Output to a pipe is held back until a buffer fills, so without the flush the parent
        // would go on waiting for `export=1`. The first flush also sends the three lines printed
        // at the start.
        std::fflush(stdout);
    }
}

TEST_F(Backups, AKillDuringTheExportsLeavesEveryDocumentWhole)
{
    QProcess exporter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(exportsUntilKilledMarker), u"1"_s);
    exporter.setProcessEnvironment(env);
    exporter.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test program again, limited to the looping test, with the marker set in its
    // environment.
    exporter.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=Backups.ExportsUntilKilled"_s});
    QString printed;
    // Finds `key=` at the start of a line and returns the rest of that line, or nothing if it
    // isn't there. The 2 skips the line break and the equals sign: for `serveur`, 7 letters,
    // reading starts 9 characters after the line break.
    const auto value = [&](const QString& key) {
        const qsizetype at = printed.indexOf(u"\n"_s + key + u"="_s);
        return at < 0 ? QString() : printed.mid(at + key.size() + 2).section(u'\n', 0, 0);
    };
    // Killed in the third export, at a moment of chance.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Rounds count from 0, so `export=1` means that two exports are complete. The wait also
        // ends when the child stops by itself, so an early failure doesn't cost the whole four
        // minutes; the next assertion tells the two cases apart.
        printed += QString::fromUtf8(exporter.readAll());
        return printed.contains(u"\nexport=1\n"_s) || exporter.state() == QProcess::NotRunning;
    }, 240'000)) << printed.toStdString();
    ASSERT_EQ(exporter.state(), QProcess::Running) << printed.toStdString();
    // The condition never holds, so this is a plain wait of 0 to 599 ms, chosen anew at each run.
    test::processEventsUntil([] { return false; }, QRandomGenerator::global()->bounded(600));
    exporter.kill();
    exporter.waitForFinished(10'000);
    printed += QString::fromUtf8(exporter.readAll());
    // A missing line converts to 0, and kill() with 0 signals the caller's whole process group,
    // this test included. Hence the check for a positive number.
    if (const qint64 server = value(u"serveur"_s).toLongLong(); server > 0)
        ::kill(pid_t(server), SIGKILL);
    const QString folder = value(u"dossier"_s);
    const QString root = value(u"racine"_s);
    ASSERT_FALSE(root.isEmpty()) << printed.toStdString();

    int documents = 0;
    QDirIterator files(root, {u"*.bas"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Decodes with this test's own server, as the child's has just been killed. A file cut off
        // in the middle of a write would fail here; an old or a new version passes, as long as it
        // is whole.
        EXPECT_NO_THROW(test::await(readBackupDocument(scope_->read(basCodecProvider()), path))) << path.toStdString();
        ++documents;
    }
    // Two complete exports have left at least the twelve agendas. The check also keeps an empty
    // folder from passing as a success.
    EXPECT_GE(documents, 12);
    QDir(folder).removeRecursively();
}

TEST_F(Backups, ARefusedFolderGivesTheAccessTextAndNoBackupsWithoutRoot)
{
    const QString locked = data_.filePath(u"verrou"_s);
    QDir().mkpath(locked);
    // The folder can be read and entered but not written to, so creating `Sorel` inside it fails.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A superuser can write in spite of the permissions. The test would then see no refusal, so it
    // is skipped.
    if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
        GTEST_SKIP() << "running as a user no permission stops";
    auto backup = makeController(locked + u"/Sorel"_s);
    exportNow(*backup);
    // Write access comes back before the assertions, so the temporary folder can be removed even
    // if one of them ends the test.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(backup->state().erreur);
    EXPECT_EQ(*backup->state().erreur, u"Écriture impossible dans %1/Sorel/Media/Images : accès refusé."_s.arg(locked));
    EXPECT_FALSE(backupBlockedByWindows(backup->state().erreur));
}

TEST(BackupErrors, RefusedAccessIsNamedAndOtherErrorsKeepTheirText)
{
    // The parameter keeps the exact type of the error passed in, so the exception pointer holds a
    // BackupFileError and not a copy cut down to its base class.
    const auto textOf = [](auto error) { return backupErrorText(std::make_exception_ptr(error)); };
    const QString refused = u"Écriture impossible dans /media/cle/Sorel : accès refusé."_s;
    // For these three codes the text is built from the path, and the error's own text, `autre`, is
    // dropped. A full disk, just below, isn't a refusal and keeps its own text.
    for (const int code : {EACCES, EPERM, EROFS})
        EXPECT_EQ(textOf(BackupFileError(u"/media/cle/Sorel"_s, code, u"autre"_s)), refused) << code;
    EXPECT_EQ(textOf(BackupFileError(u"/media/cle/Sorel"_s, ENOSPC, u"Disque plein."_s)), u"Disque plein."_s);
    EXPECT_EQ(textOf(SorelError(u"Panne."_s)), u"Panne."_s);
    EXPECT_FALSE(backupBlockedByWindows(refused));
    EXPECT_FALSE(backupBlockedByWindows(u"… (Accès contrôlé aux dossiers) …"_s)) << "no such thing here";
}

TEST_F(Backups, WithoutARootNothingHappens)
{
    auto backup = makeController(QString());
    EXPECT_EQ(backup->state(), BackupState{});
    // 10 s goes well past the 3 s after which a controller with a folder starts its first export,
    // and the explicit request follows. Its future finishes all the same, so callers aren't left
    // waiting.
    debounce_->advance(10'000);
    exportNow(*backup);
    EXPECT_FALSE(backup->state().lastExport);
    // The profile does have a backup folder of its own, and it must not be created in place of the
    // missing one.
    EXPECT_FALSE(QFileInfo::exists(root_));
}

} // namespace sorel
