// The set-up's contents step in the real main window, against a scripted server that publishes French (with one
// Bible and nothing else to install) and Swahili: the profile's language comes ticked with its Bible, an unticked
// Bible is left on the server, the download ends with "Contenus installés." until a box changes, and a server
// that stops answering gives the offline form with "Réessayer". While a cloud sync runs, the footer holds its buttons.
#include "app/app/la_sorel_app.h"
#include "app/controllers/setup/setup_wizard_model.h"
#include "core/app/router.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/session/shell_providers.h"
#include "core/session/sync_providers.h"
#include "tests/support/api_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

class ContentsStepWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        server_.route("GET", QStringLiteral("/api/auth/me/"), [](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})");
        });
        server_.route("GET", QStringLiteral("/api/catalog/languages/"), [this](const LoggedRequest&) {
            return answering_ ? ScriptedResponse::json(200, R"([{"code":"fr","name":"Français","bibles":1},{"code":"sw","name":"Kiswahili"}])")
                              : ScriptedResponse::json(503, R"({"detail":"Indisponible."})");
        });
        const QByteArray file = server_.origin().toUtf8() + "/files/nothing/";
        server_.route("GET", QStringLiteral("/api/library/bibles/"), [file](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"([{"code":"lsg","category":"bibles","name":"Louis Segond","language":"Français",)"
                                               R"("language_code":"fr","version":1,"sha256":"00","size_bytes":1,"verse_count":100,"download_url":")"
                                                   + file + R"("}])");
        });
        for (const char* path : {"/api/library/songbooks/", "/api/catalog/packages/"})
            server_.route("GET", QString::fromLatin1(path), [](const LoggedRequest&) { return ScriptedResponse::json(200, "[]"); });
        serverAddress_ = server_.origin();
        MainWindowTest::SetUp();
    }

    app::SetupWizardModel* wizard() const
    {
        QQuickItem* root = item(QStringLiteral("setupWizard"));
        return root ? qobject_cast<app::SetupWizardModel*>(root->property("model").value<QObject*>()) : nullptr;
    }
    bool enabled(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isEnabled();
    }
    QVariantMap contents() const { return wizard()->contents(); }
    // The set-up pages other than `current` still drawn (fading out).
    int otherPagesShown(QQuickItem* root, const QString& current) const
    {
        int count = 0;
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName().startsWith(QStringLiteral("setupPage_")) && child->objectName() != current
                && child->isVisible() && child->opacity() > 0)
                ++count;
            count += otherPagesShown(child, current);
        }
        return count;
    }

    ApiTestServer server_;
    bool answering_ = true;
};

TEST_F(ContentsStepWindow, theProfileLanguageComesTickedAndTheDownloadSaysWhenItIsDone)
{
    ASSERT_TRUE(processEventsUntil([&] { return wizard() != nullptr; }, 30000));
    // On to the contents step, as "Continuer" goes (the account is signed in on this server), each page once it
    // has come in.
    ASSERT_TRUE(processEventsUntil([&] {
        if (wizard()->step() == QStringLiteral("contents"))
            return true;
        QQuickItem* page = item(QStringLiteral("setupPage_") + wizard()->pageKey());
        if (page && page->opacity() == 1.0 && otherPagesShown(window_->contentItem(), page->objectName()) == 0)
            wizard()->next();
        return false;
    }, 60000)) << wizard()->step().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("contentsFile_lsg")) != nullptr; }, 30000))
        << contents().value(QStringLiteral("form")).toString().toStdString();
    EXPECT_TRUE(item(QStringLiteral("contentsLanguage_fr"))->property("checked").toBool());
    EXPECT_FALSE(item(QStringLiteral("contentsLanguage_sw"))->property("checked").toBool());
    EXPECT_TRUE(item(QStringLiteral("contentsFile_lsg"))->property("checked").toBool());
    EXPECT_TRUE(enabled(QStringLiteral("contentsDownload")));
    // Once the page has come in: the previous one has faded out.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* page = item(QStringLiteral("setupPage_contents0"));
        return page && page->opacity() == 1.0 && otherPagesShown(window_->contentItem(), page->objectName()) == 0;
    }, 30000));
    shoot(window_, "setup-contents-step.png");

    // The Bible unticked, the download brings nothing and says the contents are installed.
    wizard()->toggleFile(QStringLiteral("lsg"));
    ASSERT_TRUE(processEventsUntil([&] { return !item(QStringLiteral("contentsFile_lsg"))->property("checked").toBool(); }));
    wizard()->installContents();
    ASSERT_TRUE(processEventsUntil([&] { return contents().value(QStringLiteral("installed")).toBool(); }, 30000))
        << contents().value(QStringLiteral("message")).toString().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("contentsDownload"))->property("text").toString().endsWith(QStringLiteral("Contenus installés.")); }));
    EXPECT_FALSE(enabled(QStringLiteral("contentsDownload")));
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/files/nothing/")).size(), 0) << "the unticked Bible stays on the server";
    wizard()->toggleLanguage(QStringLiteral("sw"));
    ASSERT_TRUE(processEventsUntil([&] { return enabled(QStringLiteral("contentsDownload")); })) << "a changed box allows another download";

    // A server that stops answering: the offline form, and "Réessayer" asks again.
    answering_ = false;
    wizard()->loadContents();
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("contentsRetry")) && item(QStringLiteral("contentsRetry"))->isVisible(); }, 30000));
    EXPECT_FALSE(enabled(QStringLiteral("contentsDownload")));
    answering_ = true;
    click(QStringLiteral("contentsRetry"));
    ASSERT_TRUE(processEventsUntil([&] { return contents().value(QStringLiteral("form")).toString() == QStringLiteral("list"); }, 30000));
}

TEST_F(ContentsStepWindow, whileASyncRunsTheFootersButtonsWait)
{
    QList<int> held;
    server_.route("GET", QStringLiteral("/api/sync/manifest/"), [&](const LoggedRequest& request) {
        held << request.order;
        return ScriptedResponse::held();
    });
    ASSERT_TRUE(processEventsUntil([&] { return wizard() != nullptr && item(QStringLiteral("continueButton")) != nullptr; }, 30000));
    std::shared_ptr<CloudSyncController> sync = scope()->read(cloudSyncControllerProvider());
    sync->synchronize(true);
    ASSERT_TRUE(processEventsUntil([&] { return !held.isEmpty() && sync->state().busy; }, 30000));
    const QString step = wizard()->step();
    EXPECT_FALSE(wizard()->footer().value(QStringLiteral("continueEnabled")).toBool());
    EXPECT_TRUE(processEventsUntil([&] { return !enabled(QStringLiteral("continueButton")); }));
    wizard()->next();
    EXPECT_EQ(wizard()->step(), step) << "no move while the account is being restored";

    // The run ends (here on the missing section routes): the buttons come back.
    server_.route("GET", QStringLiteral("/api/sync/manifest/"), [](const LoggedRequest&) {
        return ScriptedResponse::json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})");
    });
    for (const int order : held)
        server_.answerHeld(order, ScriptedResponse::json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})"));
    ASSERT_TRUE(processEventsUntil([&] { return !sync->state().busy; }, 30000));
    EXPECT_TRUE(wizard()->footer().value(QStringLiteral("continueEnabled")).toBool());
    EXPECT_TRUE(processEventsUntil([&] { return enabled(QStringLiteral("continueButton")); }));
}

} // namespace
} // namespace sorel::test
