/*
 * Checks how template thumbnails are named, stored and renewed. A file name joins a safe form of
 * the template's id to a digest of its content, its stamps and a key, so a change to any of them
 * leads to another name and the old picture is no longer found. Saving under a new name also
 * removes that template's earlier picture and leaves its neighbours alone. The stamps come from
 * the modification times of the pictures a template shows, which ties the name to files outside
 * the template. Folders are temporary, and each save is waited for before the disk is examined.
 */
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/templates/template_thumbnails.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Templates built here differ only in their id until a test changes them.
SlideTemplate withId(const QString& id)
{
    SlideTemplate t;
    t.id = id;
    t.elements.emplace_back(QStringLiteral("fond"), ElementType::rect, QRectF(0, 0, 1920, 1080));
    return t;
}

// Sorted by name, so a list compared with it must be sorted too. Folders are left out.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

void save(const ThumbnailFolder& folder, const SlideTemplate& t, const QByteArray& png)
{
    // Saving finishes in the background; without the wait the folder could be listed before the
    // file is written or the old one removed.
    folder.save(t.id, thumbnailFileName(t, {}, std::nullopt), png).waitForFinished();
}

} // namespace

TEST(TemplateThumbnails, NameIsTheSafeIdAndTheDigestOfTheFingerprint)
{
    const SlideTemplate t = withId(QStringLiteral("chant-1"));
    // The parts are joined by bars and the stamps by commas. Any change to this layout changes the
    // digests, so pictures already on disk would no longer be found under their names.
    const QByteArray fingerprint = "1|" + json::dump(t.toJson()) + "|12,0|fr";
    EXPECT_EQ(thumbnailFingerprint(t, {QStringLiteral("12"), QStringLiteral("0")}, QStringLiteral("fr")), fingerprint);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(fingerprint, QCryptographicHash::Sha1).toHex().left(16));
    EXPECT_EQ(thumbnailFileName(t, {QStringLiteral("12"), QStringLiteral("0")}, QStringLiteral("fr")),
        QStringLiteral("chant-1-") + digest + QStringLiteral(".png"));
    // The key and the stamps are part of the name.
    EXPECT_NE(thumbnailFileName(t, {}, QStringLiteral("fr")), thumbnailFileName(t, {}, QStringLiteral("en")));
    EXPECT_NE(thumbnailFileName(t, {}, std::nullopt), thumbnailFileName(t, {QStringLiteral("5")}, std::nullopt));

    // Ids that are no safe file names become "id" and a digest of the id.
    for (const char* id : {"../x", "/etc/passwd", "..", "a/b", ""}) {
        const QString part = thumbnailIdPart(QString::fromUtf8(id));
        EXPECT_TRUE(part.startsWith(QLatin1String("id"))) << id;
        EXPECT_FALSE(part.contains(u'/') || part.contains(QLatin1String(".."))) << id;
    }
    // Different unsafe ids must keep different names, or two templates would share one picture
    // file.
    EXPECT_NE(thumbnailIdPart(QStringLiteral("../x")), thumbnailIdPart(QStringLiteral("../y")));
}

TEST(TemplateThumbnails, SavingAnEditReplacesTheOldPictureOfThatTemplateOnly)
{
    QTemporaryDir root;
    const QString dir = root.filePath(QStringLiteral("miniatures_modeles"));
    const ThumbnailFolder folder(dir);
    const SlideTemplate first = withId(QStringLiteral("a"));
    // This id starts with "a-", just as the file names of template a do, so removing old pictures
    // by that prefix alone would delete the neighbour's as well.
    const SlideTemplate neighbour = withId(QStringLiteral("a-b"));
    save(folder, first, "premier");
    save(folder, neighbour, "voisin");
    ASSERT_EQ(filesIn(dir).size(), 2);

    SlideTemplate edited = first;
    // The id stays and only the content changes, which is enough for a new digest and so a new
    // file name.
    edited.elements[0].fill = 0xFF112233;
    save(folder, edited, "modifié");
    const QString editedName = thumbnailFileName(edited, {}, std::nullopt);
    QStringList expected{thumbnailFileName(neighbour, {}, std::nullopt), editedName};
    expected.sort();
    EXPECT_EQ(filesIn(dir), expected);
    EXPECT_EQ(folder.read(editedName), QByteArray("modifié"));
    // Reading a name that is no longer there gives empty bytes.
    EXPECT_TRUE(folder.read(thumbnailFileName(first, {}, std::nullopt)).isEmpty());

    // An id that tries to leave the folder stays inside it.
    save(folder, withId(QStringLiteral("../x")), "dehors");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList());
    // The neighbour, the edited template and the one with the unsafe id.
    EXPECT_EQ(filesIn(dir).size(), 3);
}

TEST(TemplateThumbnails, StampsFollowPicturesAndVideoThumbnails)
{
    QTemporaryDir root;
    const QString image = root.filePath(QStringLiteral("photo.png"));
    const QString video = root.filePath(QStringLiteral("clip.mp4"));
    test::writeFile(image, "png");
    // The clip itself is never written: a video's stamp comes from the picture in .miniatures
    // beside it, named after the whole file name plus .jpg.
    test::writeFile(root.filePath(QStringLiteral(".miniatures/clip.mp4.jpg")), "jpg");
    SlideTemplate t = withId(QStringLiteral("t"));
    auto add = [&](ElementType type, const QString& path, bool hidden = false) {
        TemplateElement e(QStringLiteral("e%1").arg(t.elements.size()), type, QRectF(0, 0, 10, 10));
        e.imagePath = path;
        e.hidden = hidden;
        t.elements.push_back(e);
    };
    add(ElementType::image, image);
    add(ElementType::video, video);
    add(ElementType::image, QStringLiteral("asset:fonds/aube.jpg"));
    add(ElementType::image, root.filePath(QStringLiteral("absent.png")));
    add(ElementType::image, image, true);
    // Three stamps for five added elements: the asset: path and the hidden image give none, while
    // the absent file keeps its place with a 0. The order is that of the elements.
    const QStringList stamps = thumbnailStamps(t);
    ASSERT_EQ(stamps.size(), 3);
    EXPECT_EQ(stamps[0], QString::number(QFileInfo(image).lastModified().toMSecsSinceEpoch()));
    EXPECT_EQ(stamps[1],
        QString::number(QFileInfo(root.filePath(QStringLiteral(".miniatures/clip.mp4.jpg"))).lastModified().toMSecsSinceEpoch()));
    EXPECT_EQ(stamps[2], QStringLiteral("0"));
}
