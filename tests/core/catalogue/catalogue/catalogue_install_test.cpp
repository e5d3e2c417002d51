// Downloaded catalogue items installed into the profile's real controllers, from files in a temporary folder.
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/catalogue/catalogue_installer.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/media/media_playlists_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/media/media_library.h"
#include "core/services/media/playlist_store.h"
#include "core/services/solfa/score_musicxml.h"
#include "core/services/templates/theme_package.h"

#include "core/services/api/api_client.h"
#include "core/services/catalogue/catalogue_store.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Runs the real installer on files placed in a temporary folder and checks what reaches the media,
// template, announcement and score controllers. An item's kind selects the target: media files are
// moved into the library folder, packages are unpacked into templates or announcements, and scores
// are read from MusicXML. The ids the installer returns are then looked up in the controllers'
// states. Projection needs screen outputs to be built, so this type supplies ones that do nothing.
class NoInstallOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override {}
    void prepare() override {}
    void hideAll() override {}
};

RemoteContentItem installItem(const Json& object)
{
    return RemoteContentItem::fromJson(object);
}

// Wraps the entry's own JSON in a MusicXML field, the form in which a score keeps all its data.
// "&" must be escaped before "<", otherwise the "&" of each new "&lt;" would be escaped again. The
// title "Cantique <1> & 2" is thus written as "Cantique &lt;1> &amp; 2".
QByteArray musicXmlWith(const ScoreEntry& entry)
{
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><identification><miscellaneous>"
           "<miscellaneous-field name=\"lasorel-solfa\">" +
           json::dump(entry.toJson()).replace("&", "&amp;").replace("<", "&lt;") +
           "</miscellaneous-field></miscellaneous></identification></score-partwise>";
}

class CatalogueInstallTest : public ::testing::Test {
protected:
    // The media controller is given the playlists controller, so the playlists are built first.
    CatalogueInstallTest()
    {
        test::await(playlists->build());
        test::await(media->build());
    }
    // The name is the same at each call, so only one such file exists at a time; a test that needs
    // several side by side picks its own names.
    QString downloaded(const QByteArray& bytes)
    {
        const QString path = incoming.filePath(u"item.part"_s);
        test::writeFile(path, bytes);
        return path;
    }
    QStringList install(const RemoteContentItem& item, const QString& path)
    {
        return test::await(installer.install(path, item));
    }

    // The order matters: `library`, `projection` and `playlists` are used to build `media`, and
    // the installer takes the finished controllers.
    QTemporaryDir root;
    QTemporaryDir incoming;
    std::shared_ptr<MediaLibrary> library = std::make_shared<MediaLibrary>(root.filePath(u"medias"_s));
    NoInstallOutputs outputs;
    ProjectionController projection{ProjectionSettings{}, outputs, [] { return true; }};
    std::shared_ptr<MediaPlaylistsController> playlists =
        std::make_shared<MediaPlaylistsController>(std::make_shared<PlaylistStore>(library->folder()));
    std::shared_ptr<MediaController> media = std::make_shared<MediaController>(library, projection, playlists);
    std::shared_ptr<ScreensController> screens = std::make_shared<ScreensController>(nullptr, QString());
    std::shared_ptr<AnnouncementsController> announcements = std::make_shared<AnnouncementsController>(nullptr);
    std::shared_ptr<ScoresController> scores = std::make_shared<ScoresController>(nullptr);
    int ids = 0;
    // New ids are numbered from nouveau-1 within each test, so the expected ids can be written out
    // exactly.
    ProfileCatalogueInstaller installer{CatalogueTargets{media, library->folder(), screens, announcements, scores,
                                                         [this] { return u"nouveau-%1"_s.arg(++ids); }}};
};

TEST_F(CatalogueInstallTest, mediaLandInTheLibraryUnderAnExtensionItsListShows)
{
    Json object = json::parse(R"({"id":"a","kind":"image","title":"Lac","mime":"image/png"})");
    const QString path = downloaded("png");
    const QStringList local = install(installItem(object), path);
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(QFileInfo(local[0]).fileName(), u"Lac.png"_s);
    EXPECT_EQ(test::readFile(local[0]), "png");
    // The file is moved, not copied, so the incoming folder does not fill up.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(media->state()->images.size(), 1);
    // The library's list already shows the image, without the test asking for a new scan.
    EXPECT_EQ(media->state()->images[0].path, local[0]);

    struct Row {
        const char* mime;
        const char* url;
        const char* stored; // none: refused
    };
    // The extension comes from the type when that fits the kind, otherwise from the address. In
    // the first row video/x-flv yields none, so the address decides: "?x=1" is cut off and MP4
    // becomes mp4. With neither usable, as for clip.bin, the item is refused.
    const Row rows[] = {
        {"video/x-flv", "http://h/f/clip.MP4?x=1", "Clip.mp4"},
        {"", "http://h/f/clip.webm", "Clip.webm"},
        {"video/x-flv", "http://h/f/clip.bin", nullptr},
        {"image/png", "http://h/f/clip.mp4", "Clip.mp4"}, // an image type for a video: the address decides
        {"image/png", "http://h/f/clip", nullptr},
    };
    for (const Row& row : rows) {
        Json video = json::parse(R"({"id":"v","kind":"video","title":"Clip"})");
        video["mime"] = row.mime;
        video["download_url"] = row.url;
        const QString file = downloaded("vid");
        if (!row.stored) {
            // Caught by hand because the message is checked too; reaching the line after the call
            // means that nothing was thrown.
            try {
                install(installItem(video), file);
                ADD_FAILURE() << row.url;
            } catch (const CatalogueFormatError& error) {
                EXPECT_EQ(error.message(), u"Format non pris en charge"_s);
            }
            continue;
        }
        const QStringList stored = install(installItem(video), file);
        ASSERT_EQ(stored.size(), 1) << row.url;
        // The rows share one library and one title, and two of them end in mp4, so the later one
        // cannot take the name Clip.mp4 again. Only the beginning and the extension are compared.
        EXPECT_TRUE(QFileInfo(stored[0]).fileName().startsWith(u"Clip"_s)) << row.url;
        EXPECT_EQ(QFileInfo(stored[0]).suffix(), QFileInfo(QString::fromLatin1(row.stored)).suffix()) << row.url;
    }
}

TEST_F(CatalogueInstallTest, aDownloadedImageIsInTheLibraryAndItsRecordNamesIt)
{
    test::ApiTestServer server;
    const QByteArray png = "png bytes";
    server.route("GET", u"/f/lac"_s, [png](const test::LoggedRequest&) { return test::ScriptedResponse{200, {}, png}; });
    auto store = std::make_shared<CatalogueStore>(root.filePath(u"catalogue"_s));
    // The id generator is left empty: installing an image does not ask for a new id.
    CatalogueSources sources{store,
                             std::make_shared<ApiClient>(server.origin(), std::make_shared<SessionTokenStore>()),
                             std::make_shared<ProfileCatalogueInstaller>(
                                 CatalogueTargets{media, library->folder(), screens, announcements, scores, {}}),
                             [] { return false; }};
    CatalogueController controller(std::move(sources));
    Json object = json::parse(R"({"id":"lac","kind":"image","title":"Lac","mime":"image/png"})");
    object["sha256"] = QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().toStdString();
    object["download_url"] = json::utf8(server.origin() + u"/f/lac"_s);
    EXPECT_FALSE(test::await(controller.download(installItem(object))).startsWith(u"Téléchargement impossible"_s));
    ASSERT_EQ(media->state()->images.size(), 1);
    ASSERT_EQ(store->records().size(), 1);
    // The path in the record and the path in the library must be the same, as it is the link
    // between a catalogue item and its local copy.
    EXPECT_EQ(store->records()[0].local, QStringList{media->state()->images[0].path});
    EXPECT_TRUE(QDir(store->incoming()).entryList(QDir::Files).isEmpty());

    // A type no list shows and an address without a usable extension: refused, nothing left behind.
    object["id"] = "autre";
    object["mime"] = "image/x-inconnu";
    EXPECT_EQ(test::await(controller.download(installItem(object))), u"Téléchargement impossible : Format non pris en charge"_s);
    EXPECT_EQ(media->state()->images.size(), 1);
    EXPECT_EQ(store->records().size(), 1);
    EXPECT_TRUE(QDir(store->incoming()).entryList(QDir::Files).isEmpty());
}

TEST_F(CatalogueInstallTest, packagesOfTwoTemplatesGoIntoAFolderNamedByTheTitle)
{
    // Both templates carry the same folder name from the package, so the tests below can tell
    // whether it was kept or replaced by the item's title.
    SlideTemplate one;
    one.id = u"t1"_s;
    one.name = u"Un"_s;
    one.folder = u"Dossier du paquet"_s;
    SlideTemplate two = one;
    two.id = u"t2"_s;
    two.name = u"Deux"_s;
    const QString pair = incoming.filePath(u"pair.part"_s);
    ThemePackage::build(u"template"_s, u"Paire"_s, {one.toJson(), two.toJson()}, {}, pair);
    const QString single = incoming.filePath(u"single.part"_s);
    ThemePackage::build(u"announcement"_s, u"Seul"_s, {one.toJson()}, {}, single);
    const QString singleInFolder = incoming.filePath(u"single2.part"_s);
    // Built a second time because installing consumes the file, and each row below needs one of
    // its own.
    ThemePackage::build(u"announcement"_s, u"Seul"_s, {one.toJson()}, {}, singleInFolder);

    const QStringList local =
        install(installItem(json::parse(R"({"id":"p","kind":"template","title":"Fêtes"})")), pair);
    // The templates get new ids in the order of the package; t1 and t2 are not kept, so installing
    // cannot overwrite a template that has one of them.
    EXPECT_EQ(local, (QStringList{u"nouveau-1"_s, u"nouveau-2"_s}));
    EXPECT_FALSE(QFile::exists(pair));
    int found = 0;
    for (const SlideTemplate& t : screens->state().templates)
        if (local.contains(t.id)) {
            ++found;
            EXPECT_EQ(t.folder, u"Fêtes"_s);
        }
    EXPECT_EQ(found, 2);

    struct Row {
        const char* json;
        const QString& path;
        QString folder;
    };
    // A package of one keeps the folder written in it, unless the item says "folder":true, in
    // which case the title "Rentrée" becomes the folder.
    const Row rows[] = {
        {R"({"id":"s","kind":"announcement","title":"Rentrée"})", single, u"Dossier du paquet"_s},
        {R"({"id":"s","kind":"announcement","title":"Rentrée","folder":true})", singleInFolder, u"Rentrée"_s},
    };
    for (const Row& row : rows) {
        const QStringList ids = install(installItem(json::parse(row.json)), row.path);
        ASSERT_EQ(ids.size(), 1);
        const auto& items = announcements->state().items;
        const auto saved = std::find_if(items.begin(), items.end(), [&](const SlideTemplate& t) { return t.id == ids[0]; });
        ASSERT_NE(saved, items.end()) << row.json;
        EXPECT_EQ(saved->folder, row.folder) << row.json;
        // The title never replaces the name: the saved item is still called "Un".
        EXPECT_EQ(saved->name, u"Un"_s);
    }

    // A file that is no package ends in an error the caller can show, not in an empty result.
    const QString broken = downloaded("pas un zip");
    EXPECT_THROW(install(installItem(json::parse(R"({"id":"b","kind":"template","title":"X"})")), broken), SorelError);
}

TEST_F(CatalogueInstallTest, scoresTakeTheirSongLinkOnlyWhenBothPartsAreGiven)
{
    ScoreEntry entry;
    entry.id = u"source"_s;
    entry.doc = SolfaDoc::empty(u"Cantique <1> & 2"_s);
    const QByteArray file = musicXmlWith(entry);
    struct Row {
        const char* meta;
        QString songbook;
        QString guid;
    };
    // A songbook without a guid points at no song, so the first row leaves both fields empty. In
    // the second, both are given and the spaces around them are trimmed.
    const Row rows[] = {
        {R"({"songbook":"CEX","song_guid":""})", {}, {}},
        {R"({"songbook":" CEX ","song_guid":" g-1 "})", u"CEX"_s, u"g-1"_s},
        {R"({})", {}, {}},
    };
    for (const Row& row : rows) {
        Json object = json::parse(R"({"id":"s","kind":"score","title":"Cantique"})");
        object["meta"] = json::parse(QByteArray(row.meta));
        const QString path = downloaded(file);
        const QStringList local = install(installItem(object), path);
        ASSERT_EQ(local.size(), 1);
        EXPECT_FALSE(QFile::exists(path));
        // The rows add to the same controller, and the newest score stands first, so the front
        // entry is the one just installed.
        const std::shared_ptr<ScoreEntry> added = scores->state().entries.front();
        EXPECT_EQ(added->id, local[0]);
        // The title comes from the file and not from the item, and its "<" and "&" survive the
        // trip through XML.
        EXPECT_EQ(added->doc->title, u"Cantique <1> & 2"_s);
        EXPECT_EQ(added->doc->songbook, row.songbook) << row.meta;
        EXPECT_EQ(added->doc->songGuid, row.guid) << row.meta;
    }
}

TEST_F(CatalogueInstallTest, aScoreFromAnotherProgramIsImportedAndAnUnreadableOneAddsNothing)
{
    // Has no "lasorel-solfa" field, so it has to be read as ordinary MusicXML. It is the smallest
    // complete score: with one division per quarter, the single note of duration 4 fills the 4/4
    // measure.
    const QString foreign = downloaded(
        "<score-partwise version=\"4.0\"><work><work-title>Venu d'ailleurs</work-title></work><part-list>"
        "<score-part id=\"P1\"><part-name>S</part-name></score-part></part-list><part id=\"P1\"><measure "
        "number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "</attributes><note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note></measure>"
        "</part></score-partwise>");
    const Json item = json::parse(R"({"id":"s","kind":"score","title":"Cantique"})");
    const QStringList local = install(installItem(item), foreign);
    ASSERT_EQ(local.size(), 1);
    ASSERT_EQ(scores->state().entries.size(), 1u);
    EXPECT_EQ(scores->state().entries.front()->id, local[0]);
    EXPECT_EQ(scores->state().entries.front()->doc->title, u"Venu d'ailleurs"_s);

    // Three failures at different stages: sound XML with no music in it, text that is not XML, and
    // the program's own field with its JSON cut short.
    for (const char* text : {"<score-partwise><part-list/></score-partwise>", "pas du xml <",
                             "<score-partwise><identification><miscellaneous><miscellaneous-field "
                             "name=\"lasorel-solfa\">{</miscellaneous-field></miscellaneous></identification>"
                             "</score-partwise>"}) {
        EXPECT_THROW(install(installItem(item), downloaded(QByteArray(text))), SorelError) << text;
        // Still the one score imported above: a failed import must not leave a half-made entry
        // behind.
        EXPECT_EQ(scores->state().entries.size(), 1u) << text;
    }
}

} // namespace
} // namespace sorel
