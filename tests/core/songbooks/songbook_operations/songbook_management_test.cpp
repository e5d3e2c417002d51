// What the songbook management controls show and ask, over a real controller and store and a fixed server list:
// the rows of the category and those below it, the banner, and which actions ask before replacing or deleting.
#include "core/controllers/songbooks/songbook_management.h"
#include "core/models/library/category_tree.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/api/api_client.h"
#include "core/services/api/token_store.h"
#include "core/services/songbooks/songbook_store.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Makes an entry of the server list. The count of 12 and the version come back in the row's
// subtitle. Digest and download address stay unset, because no test of this fixture downloads a
// book.
RemoteLibraryFile listedBook(const QString& code, const QString& category, qint64 version)
{
    RemoteLibraryFile file;
    file.code = code;
    file.category = category;
    file.name = code.toUpper();
    file.version = version;
    file.count = 12;
    return file;
}

// A category without a parent is a root; start() uses this to place "jeunes" below "cantiques" and
// "autres" beside it.
ContentCategory songCategory(const QString& code, std::optional<QString> parent)
{
    ContentCategory category;
    category.code = code;
    category.name = code;
    category.kind = CategoryKind::cantiques;
    category.parent = std::move(parent);
    return category;
}

// Holds a store in a temporary directory, and the controller and management object that start()
// builds over it. Books are installed straight into the store before start(), so that the new
// controller finds them while loading.
class SongbookManagementTest : public testing::Test {
protected:
    // An empty version stands for a book that never came from the server. The store gets the
    // book's bytes without passing through the controller, so a test can set up any mix of origin
    // and local edits.
    void install(const QString& code, bool modified, std::optional<int> version, const QString& category = u"cantiques"_s)
    {
        SongbookStore::InstallOptions options;
        options.category = category;
        options.localModified = modified;
        options.serverVersion = version;
        options.name = code;
        const Json book = {{"Text", code.toStdString()}, {"Songs", Json::array()}};
        test::await(store_->install(code, VideoPsalm::encodeBytes(book), options));
    }

    // Can be called again within a test to begin with a fresh controller over the same store. The
    // returned reference is good until manage_ is replaced, thus until the next call.
    SongbookManagement& start(QList<RemoteLibraryFile> files)
    {
        songbook_ = std::make_shared<SongbookController>(u"cantiques"_s, store_, nullptr);
        test::await(songbook_->loaded());
        const CategoryTree tree({songCategory(u"cantiques"_s, std::nullopt), songCategory(u"jeunes"_s, u"cantiques"_s),
                                 songCategory(u"autres"_s, std::nullopt)});
        // Both callables hold copies, because files and tree end with this call while the
        // management object may ask for the lists again later.
        manage_ = std::make_unique<SongbookManagement>(
            songbook_, store_, [files]() -> QCoro::Task<QList<RemoteLibraryFile>> { co_return files; },
            [tree]() -> QCoro::Task<CategoryTree> { co_return tree; });
        manage_->fetch();
        // Rows are read only after this wait, since the list arrives through a coroutine.
        test::await(manage_->fetched());
        return *manage_;
    }

    // The directory is declared first because the store's path comes from it. Members are
    // destroyed in reverse order, so the files go last.
    QTemporaryDir dir_;
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.filePath(u"songbooks"_s));
    std::shared_ptr<SongbookController> songbook_;
    std::unique_ptr<SongbookManagement> manage_;
};

} // namespace

TEST_F(SongbookManagementTest, RowsBelongToTheCategoryAndItsSubcategories)
{
    install(u"a-commun"_s, false, 1);
    install(u"b-ailleurs"_s, false, 1, u"autres"_s);
    // The open category is "cantiques": its own book and that of its child "jeunes" give rows,
    // while "autres" gives none, even though its book is both listed and installed. An installed
    // code is offered as "Réinstaller", a new one as "Installer".
    SongbookManagement& m = start({listedBook(u"a-commun"_s, u"cantiques"_s, 2), listedBook(u"j"_s, u"jeunes"_s, 1),
                                   listedBook(u"b-ailleurs"_s, u"autres"_s, 1)});
    QStringList shown;
    for (const QVariant& row : m.serverRows())
        shown << row.toMap().value(u"code"_s).toString() + u' ' + row.toMap().value(u"installLabel"_s).toString();
    EXPECT_EQ(shown, (QStringList{u"a-commun Réinstaller"_s, u"j Installer"_s}));
    // The version shown is the listed 2, not the installed 1.
    EXPECT_EQ(m.serverRows()[0].toMap().value(u"subtitle"_s), u"12 cantiques · v2"_s);
}

TEST_F(SongbookManagementTest, OnlyTheOperatorsOwnWorkIsConfirmedBeforeItIsReplacedOrDeleted)
{
    struct Case {
        const char* name;
        bool modified;
        std::optional<int> version;
        bool asks;
    };
    // A question is due when the book was modified here or has no server version, since the server
    // could not give that content back.
    const Case cases[] = {
        {"from the server, unmodified", false, 1, false},
        {"from the server, modified here", true, 1, true},
        {"never from the server", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same code is installed over the previous round's book, and start() then opens it in
        // a new controller.
        install(u"livre"_s, c.modified, c.version);
        SongbookManagement& m = start({listedBook(u"livre"_s, u"cantiques"_s, 2)});
        // An empty map means that the action goes ahead without a question; index 0 is the only
        // row.
        EXPECT_EQ(!m.installConfirmation(0).isEmpty(), c.asks);
        EXPECT_EQ(!m.restoreConfirmation(0).isEmpty(), c.asks);
        EXPECT_EQ(!m.removeConfirmation().isEmpty(), c.asks);
        if (c.asks)
            EXPECT_EQ(m.installConfirmation(0).value(u"confirm"_s), u"Remplacer"_s);
    }
}

TEST_F(SongbookManagementTest, ImportAsksWhereTheSongsGoOnlyBesideAnOpenBook)
{
    SongbookManagement& none = start({});
    // Without an open book there is no choice of target, even for a song file.
    EXPECT_FALSE(none.importAsksTarget({u"/tmp/a.xml"_s}));
    install(u"livre"_s, false, std::nullopt);
    SongbookManagement& m = start({});
    // .json and .vpc files, in any letter case, are whole books and need no target. One song file
    // among them, such as b.xml, is enough to bring the question.
    EXPECT_FALSE(m.importAsksTarget({u"/tmp/a.json"_s, u"/tmp/b.JSON"_s, u"/tmp/c.vpc"_s}));
    EXPECT_TRUE(m.importAsksTarget({u"/tmp/a.json"_s, u"/tmp/b.xml"_s}));
    // The name comes from a file URL: %20 is decoded to a space and the extension is dropped.
    EXPECT_EQ(m.importName({u"file:///tmp/Mes%20chants.cho"_s}), u"Mes chants"_s);
    // A failed list shows its error and leaves no row.
    manage_ = std::make_unique<SongbookManagement>(
        songbook_, store_, []() -> QCoro::Task<QList<RemoteLibraryFile>> {
            // The co_return after the throw makes this lambda a coroutine. The exception is then
            // kept in the task and reaches whoever awaits it, instead of leaving the call itself.
            throw SorelError(u"Serveur injoignable"_s);
            co_return QList<RemoteLibraryFile>();
        });
    manage_->fetch();
    test::await(manage_->fetched());
    EXPECT_EQ(manage_->serverStatus(), u"failed"_s);
    EXPECT_EQ(manage_->serverError(), u"Serveur injoignable"_s);
    EXPECT_TRUE(manage_->serverRows().isEmpty());
}

TEST_F(SongbookManagementTest, AnUploadAsksForTheServerListAgainSoTheNewCopyShows)
{
    test::ApiTestServer server;
    auto tokens = std::make_shared<SessionTokenStore>();
    test::await(tokens->save(u"jeton"_s, u"renouvellement"_s));
    server.route("PUT", u"/api/library/songbooks/livre/mine/"_s, [](const auto&) {
        return test::ScriptedResponse::json(200, R"({"sha256":"ab","updated_at":"2024-05-01T14:03:09Z","download_url":"/m"})");
    });
    install(u"livre"_s, true, 1);
    songbook_ = std::make_shared<SongbookController>(u"cantiques"_s, store_, nullptr);
    songbook_->setApiClient(std::make_shared<ApiClient>(server.origin(), tokens));
    test::await(songbook_->loaded());
    int asked = 0;
    manage_ = std::make_unique<SongbookManagement>(songbook_, store_, [&asked]() -> QCoro::Task<QList<RemoteLibraryFile>> {
        RemoteLibraryFile file = listedBook(u"livre"_s, u"cantiques"_s, 1);
        // The first answer has no copy and later ones do, so hasCopy can turn true only through a
        // second request.
        if (++asked > 1)
            file.myCopy = RemoteUserCopy{u"ab"_s, QDateTime::currentDateTimeUtc(), u"/m"_s};
        co_return QList<RemoteLibraryFile>{file};
    });
    manage_->fetch();
    test::await(manage_->fetched());
    // The upload acts on the open book, so the test stops here if none was opened.
    ASSERT_TRUE(manage_->hasOpenBook());
    EXPECT_FALSE(manage_->serverRows()[0].toMap().value(u"hasCopy"_s).toBool());

    bool uploaded = false;
    QObject::connect(manage_.get(), &SongbookManagement::uploaded, [&uploaded] { uploaded = true; });
    manage_->uploadMine();
    // Waits for the signal first and then for the list request that the upload sets off. With the
    // one from fetch() above, that makes two.
    ASSERT_TRUE(test::processEventsUntil([&] { return uploaded; }));
    test::await(manage_->fetched());
    EXPECT_EQ(server.requestsTo(u"/api/library/songbooks/livre/mine/"_s).size(), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(manage_->serverRows()[0].toMap().value(u"hasCopy"_s).toBool());
}
