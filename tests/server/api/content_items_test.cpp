// The online content catalogue of the server as the program reads it: pages of a kind, files checked against their
// digest, previews, the download notice of a signed-in user, and items added from the command line.
#include "tests/server/api/server_fixture.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/server_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using ContentItemsTest = ServerFixture;

// The exact counts below hold because the catalogue contains only what this test adds, so an item
// of the same kind added earlier would break them.
TEST_F(ContentItemsTest, itemsArePagedByKindAndTheirFilesAndPreviewsServed)
{
    // Forty-five images are five more than one page holds, which forces a second request. Only
    // number 3 gets a preview; the others pass an empty array, which the server takes as having
    // none.
    for (int i = 0; i < 45; ++i) {
        Json description = Json::object();
        description["kind"] = "image";
        description["title"] = json::utf8(u"Photo %1"_s.arg(i));
        description["mime"] = "image/png";
        server->addContentItem(description, "octets " + QByteArray::number(i), i == 3 ? "aperçu" : QByteArray());
    }
    // A colour is described by its value alone, so its file is empty. The explicit id lets the end
    // of the test add it again, and its kind keeps it out of the 45 images.
    server->addContentItem(json::parse(R"({"id":"bleu","kind":"color","title":"Bleu","color":"#1E90FF"})"), {});
    ServerUser anonymous = user();
    // The second argument is the number of items to skip, not a page number: 0 gives photos 0 to
    // 39 and 40 gives photos 40 to 44, while the count stays that of the whole kind.
    const ContentItemsPage first = await(anonymous.client->contentItems(ContentKind::image, 0));
    EXPECT_EQ(first.count, 45);
    ASSERT_EQ(first.items.size(), 40);
    EXPECT_EQ(first.items[0].title, u"Photo 0"_s);
    const ContentItemsPage rest = await(anonymous.client->contentItems(ContentKind::image, 40));
    ASSERT_EQ(rest.items.size(), 5);
    EXPECT_EQ(rest.items[4].title, u"Photo 44"_s);

    // This is a reference into `first`, which must live as long as the item is used. Index 3 is
    // the image that was given a preview.
    const RemoteContentItem& item = first.items[3];
    // Both addresses are optional and are dereferenced below, so the test stops here if either is
    // missing.
    ASSERT_TRUE(item.downloadUrl && item.thumbnailUrl);
    EXPECT_FALSE(first.items[2].thumbnailUrl.has_value());
    EXPECT_EQ(item.mime, u"image/png"_s);
    // "octets " is seven bytes and the digit 3 is one more.
    EXPECT_EQ(item.sizeBytes, 8);
    const QString path = folder.filePath(u"a.part"_s);
    EXPECT_EQ(await(anonymous.client->downloadVerified(*item.downloadUrl, path)), item.sha256);
    EXPECT_EQ(await(anonymous.client->downloadBytes(*item.thumbnailUrl)), QByteArray("aperçu"));

    const ContentItemsPage colours = await(anonymous.client->contentItems(ContentKind::color, 0));
    ASSERT_EQ(colours.items.size(), 1);
    // The six digits 1E90FF carry no opacity; the item reads them as fully opaque, hence the
    // leading FF.
    EXPECT_EQ(colours.items[0].argb(), 0xFF1E90FFu);
    EXPECT_FALSE(colours.items[0].downloadUrl.has_value());

    // Only a signed-in user tells of a download, and only of an item that exists.
    EXPECT_EQ(failureOf(anonymous.client->markContentDownloaded(item.id, item.sha256)).status(), 401);
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    await(anne.client->markContentDownloaded(item.id, item.sha256));
    EXPECT_EQ(failureOf(anne.client->markContentDownloaded(u"absent"_s, item.sha256)).status(), 404);

    // The same id again is a new version with a new digest.
    Json again = json::parse(R"({"id":"bleu","kind":"color","title":"Bleu","color":"#0000FF"})");
    // The list keeps one colour after this call: the known id replaces the entry instead of adding
    // a second one.
    server->addContentItem(again, {});
    const ContentItemsPage changed = await(anonymous.client->contentItems(ContentKind::color, 0));
    ASSERT_EQ(changed.items.size(), 1);
    EXPECT_EQ(changed.items[0].version, 2);
    EXPECT_EQ(changed.items[0].argb(), 0xFF0000FFu);
}

// Each description has one reason to be refused: an id that climbs out of its folder, a kind that
// does not exist, a colour that is not hexadecimal, and an image without a file.
TEST_F(ContentItemsTest, unsafeIdsAndUnknownKindsAreRefused)
{
    EXPECT_THROW(server->addContentItem(json::parse(R"({"id":"../x","kind":"image"})"), "x"), SorelError);
    EXPECT_THROW(server->addContentItem(json::parse(R"({"kind":"lampe"})"), "x"), SorelError);
    EXPECT_THROW(server->addContentItem(json::parse(R"({"kind":"color","color":"bleu"})"), {}), SorelError);
    EXPECT_THROW(server->addContentItem(json::parse(R"({"kind":"image"})"), {}), SorelError);
    ServerUser anonymous = user();
    EXPECT_EQ(failureOf(anonymous.client->contentItems(ContentKind::image, -1)).status(), 400);
    // An empty list shows that the refused images left no entry behind.
    EXPECT_TRUE(await(anonymous.client->contentItems(ContentKind::image, 0)).items.isEmpty());
}

TEST(ContentCommand, aGradientAndAPictureAddedFromTheCommandLineAreServed)
{
    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    const QString picture = QDir(folder.path()).filePath(u"Lac gelé.png"_s);
    writeFile(picture, "png");
    // The same picture serves as file and as preview. The title is left empty, so it comes from
    // the file name without its suffix: "Lac gelé.png" gives "Lac gelé".
    const QString pictureId = addCatalogueContent(data, {picture, u"image"_s, {}, picture});
    EXPECT_FALSE(pictureId.isEmpty());
    EXPECT_FALSE(addCatalogueContent(data, {u"#112233,#445566"_s, u"color"_s, u"Nuit"_s}).isEmpty());
    // A missing kind ends with 2 and an unknown one with 1. The single image found later shows
    // that neither call added anything.
    EXPECT_EQ(runServerCommand(data, {u"add"_s, u"content"_s, picture}).exitCode, 2);
    EXPECT_EQ(runServerCommand(data, {u"add"_s, u"content"_s, picture, u"--kind"_s, u"lampe"_s}).exitCode, 1);

    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    const ContentItemsPage images = await(client.contentItems(ContentKind::image, 0));
    ASSERT_EQ(images.items.size(), 1);
    EXPECT_EQ(images.items[0].id, pictureId);
    EXPECT_EQ(images.items[0].title, u"Lac gelé"_s);
    EXPECT_EQ(images.items[0].extension(), u"png"_s);
    EXPECT_EQ(await(client.downloadBytes(*images.items[0].thumbnailUrl)), QByteArray("png"));
    const ContentItemsPage colours = await(client.contentItems(ContentKind::color, 0));
    ASSERT_EQ(colours.items.size(), 1);
    EXPECT_EQ(colours.items[0].title, u"Nuit"_s);
    EXPECT_EQ(colours.items[0].gradient(), (QList<json::Argb>{0xFF112233u, 0xFF445566u}));

    // The running server has read its lists: one added meanwhile by the command is served all the same.
    EXPECT_FALSE(addCatalogueContent(data, {u"#778899"_s, u"color"_s, u"Gris"_s}).isEmpty());
    const ContentItemsPage more = await(client.contentItems(ContentKind::color, 0));
    ASSERT_EQ(more.items.size(), 2);
    // Items come in the order they were added, so the new colour follows the gradient.
    EXPECT_EQ(more.items[1].title, u"Gris"_s);
}

} // namespace
} // namespace sorel::test
