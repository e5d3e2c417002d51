/*
 * Runs a MediaController against real files in temporary folders, with a projection controller
 * whose outputs do nothing and a playlists controller on the same root. Playlists and media are
 * both built before each test body, so a file written into the library later stays unknown to the
 * state until a build or an operation lists its kind again. test::await runs a task to its end,
 * which lets the assertions after it read a settled state. Projection settings and playlists are
 * checked as well because removing a file reaches into both.
 */
#include "core/controllers/media/media_controller.h"
#include "core/controllers/media/media_playlists_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/io/atomic_file.h"
#include "core/services/media/media_library.h"
#include "core/services/media/playlist_store.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel {
namespace {

// Stands in for the real outputs, so that changes of projection state can be read from the
// controller without opening anything on screen.
class NoOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override {}
    void prepare() override {}
    void hideAll() override {}
};

QStringList namesOf(const QList<MediaItem>& items)
{
    QStringList names;
    for (const MediaItem& item : items)
        names << QFileInfo(item.path).fileName();
    return names;
}

class MediaControllerTest : public ::testing::Test {
protected:
    MediaControllerTest()
    {
        test::await(playlists->build());
        test::await(media.build());
    }
    QString outside(const QString& name) const { return sources.filePath(name); }
    // Writes straight into the library's folder and so goes round the controller: the file exists
    // on disk but is not in media.state() yet. The content is a single "x", since listing goes by
    // folder and extension.
    QString inLibrary(MediaKind kind, const QString& name)
    {
        const QString path = QDir(library->folderOf(kind)).filePath(name);
        test::writeFile(path, "x");
        return path;
    }
    // What the controller published, in order.
    void record()
    {
        // Each state is copied at the moment of the signal, so a later change does not alter what
        // was recorded. Call this after the builds whose publications should not be counted.
        QObject::connect(&media, &StateNotifierBase::stateChanged, [this] { published.push_back(*media.state()); });
    }

    // Declaration order matters from here down: the library and the playlist store take root's
    // path, and media takes the library, the projection and the playlists. Destruction runs the
    // other way round, so the folder outlives the objects that use it.
    QTemporaryDir root;
    QTemporaryDir sources;
    std::shared_ptr<MediaLibrary> library = std::make_shared<MediaLibrary>(root.path());
    NoOutputs outputs;
    ProjectionController projection{ProjectionSettings{}, outputs, [] { return true; }};
    std::shared_ptr<MediaPlaylistsController> playlists =
        std::make_shared<MediaPlaylistsController>(std::make_shared<PlaylistStore>(root.path()));
    MediaController media{library, projection, playlists};
    std::vector<MediaState> published;
};

TEST_F(MediaControllerTest, ImportReportsWhatWasAddedAndWhatWasNot)
{
    // An hour old, so that the import is the newest whatever the clock's grain.
    QFile older(inLibrary(MediaKind::image, "ancienne.png"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    older.close();
    test::await(media.build());
    test::writeFile(outside("fond.jpg"), "i");
    test::writeFile(outside("chant.mp3"), "a");
    test::writeFile(outside("notes.txt"), "t");
    record();
    // The refused file stands between two good ones, which shows that a failure does not stop the
    // files after it.
    test::await(media.importFiles({outside("fond.jpg"), outside("notes.txt"), outside("chant.mp3")}));
    // One publication when the import starts and one when it ends, however many files it holds.
    // Both lists are therefore refreshed in the same final state.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[0].busy);
    EXPECT_FALSE(published[0].message.has_value());
    const MediaState& done = published[1];
    EXPECT_FALSE(done.busy);
    // The builds leave the revision at 0 and the whole import counts for one step, not one for
    // each file.
    EXPECT_EQ(done.revision, 1);
    EXPECT_EQ(done.message, QStringLiteral("2 fichiers ajoutés à la médiathèque. Non ajouté : notes.txt (Format "
                                           "non pris en charge : .txt)."));
    EXPECT_EQ(namesOf(done.images).first(), QStringLiteral("fond.jpg"));
    EXPECT_EQ(namesOf(done.images).size(), 2);
    EXPECT_EQ(namesOf(done.audios), QStringList{"chant.mp3"});
}

TEST_F(MediaControllerTest, ReportsOfFailedAndEmptyImports)
{
    // Nothing added and nothing refused gives an empty text, not a sentence about zero files.
    EXPECT_EQ(MediaController::importReport(0, {}), QString());
    EXPECT_EQ(MediaController::importReport(3, {}), QStringLiteral("3 fichiers ajoutés à la médiathèque."));
    test::writeFile(outside("a.txt"), "t");
    test::await(media.importFiles({outside("a.txt"), outside("absent.png")}));
    // Only the start is compared, because the end of the read error is not fixed by this test. The
    // two failures share a single "Non ajouté" and are separated by a comma.
    EXPECT_TRUE(media.state()->message->startsWith(
        QStringLiteral("Non ajouté : a.txt (Format non pris en charge : .txt), absent.png (Impossible de lire")))
        << media.state()->message->toStdString();
    // The revision moves even though no file was added, and moves again for the empty import
    // below: 0, 1, 2.
    EXPECT_EQ(media.state()->revision, 1);
    test::await(media.importFiles({}));
    // The message is optional, and an absent one would not equal QString(). The empty import must
    // therefore publish a message that is present but empty, replacing the earlier failure text.
    EXPECT_EQ(media.state()->message, QString());
    EXPECT_EQ(media.state()->revision, 2);
}

TEST_F(MediaControllerTest, AnAdoptedDownloadRefreshesOnlyItsKind)
{
    // Written after the fixture's build, so the state does not know it. If the adoption listed
    // images again, a.png would appear and the isEmpty check below would fail.
    inLibrary(MediaKind::image, "a.png");
    test::writeFile(outside("dl.part"), "a");
    const MediaState before = *media.state();
    const MediaItem item = test::await(media.adoptDownloaded(outside("dl.part"), MediaKind::audio, "Hymne : 1", "mp3"));
    EXPECT_EQ(QFileInfo(item.path).fileName(), QStringLiteral("Hymne _ 1.mp3"));
    EXPECT_EQ(namesOf(media.state()->audios), QStringList{"Hymne _ 1.mp3"});
    EXPECT_TRUE(media.state()->images.isEmpty());
    EXPECT_EQ(media.state()->revision, before.revision + 1);
}

TEST_F(MediaControllerTest, RemovingTheBackgroundFileSwitchesToTheColour)
{
    const QString image = inLibrary(MediaKind::image, "fond.png");
    const QString video = inLibrary(MediaKind::video, "boucle.mp4");
    test::await(media.build());
    media.useAsBackground(MediaItem{image, MediaKind::image, {}});
    EXPECT_EQ(projection.state().settings.background, ProjectionBackground::image);
    EXPECT_TRUE(projection.state().live);
    media.useAsBackground(MediaItem{video, MediaKind::video, {}});
    EXPECT_EQ(projection.state().settings.background, ProjectionBackground::video);
    // The image and video paths are separate settings: choosing a video leaves the image path as
    // it was.
    EXPECT_EQ(projection.state().settings.bgImage, image);

    // The image is still named in the settings while the video is shown: it gives way to the colour too.
    test::await(media.remove(MediaItem{image, MediaKind::image, {}}));
    EXPECT_EQ(projection.state().settings.background, ProjectionBackground::color);
    // Removal changes the kind of background and leaves both stored paths alone, so bgImage still
    // names a file that is gone.
    EXPECT_EQ(projection.state().settings.bgImage, image);
    EXPECT_EQ(projection.state().settings.bgVideo, video);
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_TRUE(media.state()->images.isEmpty());
    // Neither the builds nor the removal count as a revision, unlike imports and adoptions.
    EXPECT_EQ(media.state()->revision, 0);

    media.useAsBackground(MediaItem{video, MediaKind::video, {}});
    media.useColorBackground();
    EXPECT_EQ(projection.state().settings.background, ProjectionBackground::color);
    EXPECT_EQ(projection.state().settings.bgVideo, video);
}

TEST_F(MediaControllerTest, ARemovedAudioFileLeavesEveryPlaylist)
{
    const QString song = inLibrary(MediaKind::audio, "chant.mp3");
    const QString other = inLibrary(MediaKind::audio, "autre.mp3");
    test::await(media.build());
    playlists->create("Un", {song, other});
    playlists->create("Deux", {song});
    test::await(media.remove(MediaItem{song, MediaKind::audio, {}}));
    // "Un" held both songs and keeps the other one. "Deux" held only the removed song and stays in
    // the list as an empty playlist, so at(1) remains valid.
    EXPECT_EQ(playlists->state()->at(0).paths, QStringList{other});
    EXPECT_EQ(playlists->state()->at(1).paths, QStringList());
    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_EQ(namesOf(media.state()->audios), QStringList{"autre.mp3"});
}

TEST_F(MediaControllerTest, AFileThatCannotBeDeletedStopsTheRemoval)
{
    const QString image = inLibrary(MediaKind::image, "fond.png");
    test::await(media.build());
    // On Unix, deleting a file needs write permission on its folder, not on the file itself.
    // Taking that away makes the removal fail while the image can still be listed.
    ASSERT_TRUE(QFile::setPermissions(library->imagesFolder(), QFile::ReadOwner | QFile::ExeOwner));
    // Tries the deletion directly first. Where it succeeds, as it does for root, the image is
    // already gone and the rest of the test would prove nothing.
    if (QFile(image).remove())
        GTEST_SKIP() << "the folder's permissions do not hold here (root)";
    EXPECT_THROW(test::await(media.remove(MediaItem{image, MediaKind::image, {}})), FileWriteError);
    // Write permission is given back so that QTemporaryDir can empty the folder at the end. The
    // check above is an EXPECT, so this line is reached even when it fails.
    QFile::setPermissions(library->imagesFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(namesOf(media.state()->images), QStringList{"fond.png"});
}

} // namespace
} // namespace sorel
