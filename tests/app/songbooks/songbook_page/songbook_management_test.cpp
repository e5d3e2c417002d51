// The songbook management dialogs drawn from their QML over a real songbook controller and store, with the
// server's list and books from the scripted API server on 127.0.0.1: a server book that would replace the
// operator's own work asks first, and installs only once confirmed; one that would not installs at once.
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/songbooks/songbook_management.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/api/api_client.h"
#include "core/services/songbooks/songbook_store.h"

#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;
using test::ApiTestServer;
using test::ScriptedResponse;

namespace {

// The dialogs run here without the application: texts takes the place of app, and its tr returns
// the text as written with its {placeholders} filled in. With values {n: 3}, "{n} chants" becomes
// "3 chants"; with no values the text comes back unchanged. The manage property is filled from the
// object that SetUp passes to renderQml.
const QByteArray managementScene = R"(
import QtQuick
import LaSorel
Rectangle {
    id: root
    width: 900
    height: 640
    color: "#202020"
    property var manage
    QtObject {
        id: texts
        property int textRevision: 0
        function tr(text, revision, values) {
            let out = text
            for (const key in (values || {}))
                out = out.replace("{" + key + "}", values[key])
            return out
        }
    }
    SongbookManagementDialogs {
        objectName: "dialogs"
        anchors.fill: parent
        app: texts
        manage: root.manage
    }
}
)";

// Builds a book's file in memory. Guids join the name and the song's number, so
// managementBook("intact", 3) holds intact1, intact2 and intact3, and books of different names
// share no Guid. A count of 0 gives an empty song list.
QByteArray managementBook(const QString& name, int songs)
{
    Json list = Json::array();
    for (int i = 1; i <= songs; ++i)
        list.push_back(Json{{"ID", i}, {"Guid", (name + QString::number(i)).toStdString()}, {"Text", "Chant"},
                            {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Paroles"}}})}});
    return VideoPsalm::encodeBytes(Json{{"Text", name.toStdString()}, {"Songs", std::move(list)}});
}

class SongbookManagementDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // api_ was built on this same token store, so the session is in place before the
        // controller or the dialogs can ask the server for anything.
        test::await(tokens_->save(u"jeton"_s, u"renouvellement"_s));
        // Both books start at server version 1 and differ in localModified, the flag that decides
        // whether a reinstall asks first. The list below offers version 2 of each.
        installHere(u"modifie"_s, u"Mes chants"_s, true);
        installHere(u"intact"_s, u"Chants communs"_s, false);
        Json listed = Json::array();
        // The order of this list sets the rows of the dialog: "modifie" is serverSongbookInstall:0
        // and "intact" is serverSongbookInstall:1. The tests click by these numbers.
        for (const QString& code : {u"modifie"_s, u"intact"_s}) {
            const QByteArray bytes = managementBook(code, 3);
            const QString path = u"/fichiers/"_s + code + u".json"_s;
            // The handler runs long after this turn of the loop, so it keeps its own copy of the
            // bytes.
            server_.route("GET", path, [bytes](const auto&) { return ScriptedResponse{200, {}, bytes}; });
            // The checksum and size are computed from the very bytes the route serves, so that the
            // download agrees with its entry in the list.
            listed.push_back(Json{{"code", code.toStdString()}, {"category", "cantiques"},
                                  {"name", code == u"modifie" ? "Mes chants" : "Chants communs"}, {"version", 2},
                                  {"sha256", SongbookStore::sha256Of(bytes).toStdString()}, {"size_bytes", bytes.size()},
                                  {"song_count", 3}, {"download_url", (server_.origin() + path).toStdString()}});
        }
        const QByteArray answer = QByteArray::fromStdString(listed.dump());
        server_.route("GET", u"/api/library/songbooks/"_s,
                      [answer](const auto&) { return ScriptedResponse::json(200, answer); });

        controller_ = std::make_shared<SongbookController>(u"cantiques"_s, store_, nullptr);
        controller_->setApiClient(api_);
        // The installed books must be loaded before the management object and the dialogs are
        // built on this controller.
        test::await(controller_->loaded());
        manage_ = std::make_unique<SongbookManagement>(controller_, store_, [api = api_] { return api->songbooks(); });
        scene_ = test::renderQml(managementScene, QSize(900, 640),
                                 {{u"manage"_s, QVariant::fromValue<QObject*>(manage_.get())}});
    }
    // The members are destroyed after TearDown, so the flush ends while the store and its
    // temporary folder still exist.
    void TearDown() override { test::await(controller_->flush()); }

    void installHere(const QString& code, const QString& name, bool modified)
    {
        SongbookStore::InstallOptions options;
        options.name = name;
        options.serverVersion = 1;
        options.localModified = modified;
        test::await(store_->install(code, managementBook(name, 1), options));
    }

    QQuickItem* item(const QString& name) const { return test::findItem(scene_.view->contentItem(), name); }
    // An item that is missing, hidden or still fading in counts as not shown: at opacity 0.5 the
    // answer is false. Waiting on this keeps a click from landing on a dialog that is still
    // appearing.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->opacity() > 0.99;
    }
    // Waits for a frame, so that what changed is laid out and drawn, then clicks the middle of the item.
    void click(const QString& name)
    {
        // The spy is connected before the update is asked for, so the frame that follows is
        // counted.
        QSignalSpy frames(scene_.view.get(), &QQuickWindow::frameSwapped);
        scene_.view->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        // The middle is worked out in the item's own coordinates, then mapped to the window's: for
        // an item of 100 by 40 it is (50, 20) before mapping.
        QTest::mouseClick(scene_.view.get(), Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void openServerBooks()
    {
        QMetaObject::invokeMethod(item(u"dialogs"_s), "showServerBooks");
        // Row 1 is the last of the two books, and its button must be visible before a test goes on
        // to click.
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"serverSongbookInstall:1"_s); }));
    }
    // Saves a picture when SOREL_SHOTS names a folder and otherwise returns at once. It asserts
    // nothing, so the tests' results do not depend on it.
    void shoot(const char* name)
    {
        const QString folder = qEnvironmentVariable("SOREL_SHOTS");
        if (folder.isEmpty())
            return;
        QSignalSpy frames(scene_.view.get(), &QQuickWindow::frameSwapped);
        scene_.view->update();
        test::processEventsUntil([&] { return frames.count() > 0; });
        QDir().mkpath(folder);
        scene_.view->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }
    // Reads the store's record, not what the dialogs display. The book must be installed, since
    // the result of meta is dereferenced directly.
    std::optional<int> versionOf(const QString& code) const { return test::await(store_->meta(code))->serverVersion; }
    // Counts the requests the server received for the book's file: 0 means that no download has
    // begun.
    qsizetype downloadsOf(const QString& code) const
    {
        return server_.requestsTo(u"/fichiers/"_s + code + u".json"_s).size();
    }

    // The order of these members matters: store_ is built from dir_, and api_ from server_ and
    // tokens_. Destruction runs in reverse, so the scene goes before the manage_ object its
    // dialogs use.
    QTemporaryDir dir_;
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.filePath(u"songbooks"_s));
    ApiTestServer server_;
    std::shared_ptr<SessionTokenStore> tokens_ = std::make_shared<SessionTokenStore>();
    std::shared_ptr<ApiClient> api_ = std::make_shared<ApiClient>(server_.origin(), tokens_);
    std::shared_ptr<SongbookController> controller_;
    std::unique_ptr<SongbookManagement> manage_;
    test::RenderedScene scene_;
};

} // namespace

TEST_F(SongbookManagementDialogs, ReinstallingAModifiedBookAsksFirstAndAnUnmodifiedOneDoesNot)
{
    openServerBooks();
    shoot("songbook-server-books.png");

    // The book modified here: the question comes, and "Annuler" leaves the book as it is.
    click(u"serverSongbookInstall:0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"confirmAccept"_s); }));
    shoot("songbook-replace-confirmation.png");
    // Checked while the question is still open: the download must wait for the answer, not merely
    // the replacement.
    EXPECT_EQ(downloadsOf(u"modifie"_s), 0);
    click(u"confirmCancel"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"confirmAccept"_s); }));
    EXPECT_EQ(downloadsOf(u"modifie"_s), 0);
    EXPECT_EQ(versionOf(u"modifie"_s), std::optional<int>(1));

    // The unmodified book installs at once, without a question.
    openServerBooks();
    click(u"serverSongbookInstall:1"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return controller_->state().message == std::optional<QString>(u"Chants communs v2 installé."_s);
    }));
    EXPECT_FALSE(shown(u"confirmAccept"_s));
    EXPECT_EQ(versionOf(u"intact"_s), std::optional<int>(2));

    // Confirmed, the modified book is replaced by the server's.
    openServerBooks();
    click(u"serverSongbookInstall:0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"confirmAccept"_s); }));
    click(u"confirmAccept"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return controller_->state().message == std::optional<QString>(u"Mes chants v2 installé."_s);
    }));
    EXPECT_EQ(versionOf(u"modifie"_s), std::optional<int>(2));
    // The book now holds the server's content, so its record no longer marks it as modified here.
    EXPECT_FALSE(test::await(store_->meta(u"modifie"_s))->localModified);
}

TEST_F(SongbookManagementDialogs, NewBookAndImportDialogs)
{
    QMetaObject::invokeMethod(item(u"dialogs"_s), "newSongbook");
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"newSongbookCreate"_s); }));
    shoot("songbook-new-book.png");
    // A name of spaces creates nothing: "Créer" stays disabled, and the dialog is left with "Annuler".
    click(u"newSongbookName"_s);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(scene_.view.get(), Qt::Key_Space);
    EXPECT_FALSE(item(u"newSongbookCreate"_s)->isEnabled());
    click(u"newSongbookCancel"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"newSongbookCreate"_s); }));
    // These are the two books from SetUp.
    EXPECT_EQ(controller_->state().installed.size(), 2u);

    // Songs and a whole book: where the songs go is asked; an emptied name gives "Recueil importé".
    const QString song = dir_.filePath(u"Louanges.cho"_s);
    test::writeFile(song, "{title: Grâce}\n\nGrâce infinie\n");
    // b.json is never written: its address serves the importAsksTarget checks alone, and the
    // import below takes just the song.
    const QVariantList files{QUrl::fromLocalFile(song).toString(), QUrl::fromLocalFile(dir_.filePath(u"b.json"_s)).toString()};
    ASSERT_TRUE(manage_->importAsksTarget(files));
    // A whole book on its own needs no target, so nothing is asked. The song in the list above is
    // what calls for the question.
    EXPECT_FALSE(manage_->importAsksTarget({files[1]}));
    // A QML function with untyped parameters takes them as QVariant, hence the list wrapped in
    // one.
    QMetaObject::invokeMethod(item(u"dialogs"_s), "importFiles", Q_ARG(QVariant, QVariant(QVariantList{files[0]})));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"importIntoNew"_s); }));
    // The suggested name comes from the file name, Louanges.cho, and not from the title "Grâce"
    // inside it.
    EXPECT_EQ(item(u"importNewName"_s)->property("text").toString(), u"Louanges"_s);
    shoot("songbook-import-target.png");
    item(u"importNewName"_s)->setProperty("text", QString());
    click(u"importIntoNew"_s);
    // The new book's name alone is not enough: the wait also needs busy to be false, so that the
    // message is read after the import has ended. The meta test comes first because no book may be
    // open yet.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return controller_->state().meta && controller_->state().meta->name == u"Recueil importé"_s && !controller_->state().busy;
    }));
    EXPECT_EQ(controller_->state().message, std::optional<QString>(u"1 chant importé dans « Recueil importé »."_s));
}
