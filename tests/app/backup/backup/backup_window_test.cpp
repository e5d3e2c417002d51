// The backups in the real main window: the settings page after the automatic export,
// the "Tout importer ?" question and its answers, and a corrupt `.bas` given to the program.
#include "app/app/la_sorel_app.h"
#include "app/controllers/backup/backup_settings_page_model.h"
#include "core/app/router.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/backup/backup_controller.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/json/json.h"
#include "core/session/shell_providers.h"
#include "core/session/sync_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

// Gives the main window a signed-in account and a scripted server for its documents and its
// synchronisation. The routes hold no state between requests, so a test can wait for the automatic
// work of the app without preparing further answers.
class BackupWindow : public test::MainWindowTest {
protected:
    // The routes and serverAddress_ are set before the base SetUp runs, so that whatever it starts
    // finds the server ready to answer.
    void SetUp() override
    {
        // A signed-in account, so that no account gate covers the settings; the documents are encoded as the
        // server's codec would be asked, one answer a document.
        server_.route("GET", u"/api/auth/me/"_s, [](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})");
        });
        server_.route("POST", u"/api/bas/encode/"_s, [](const test::LoggedRequest& request) {
            Json answer = Json::array();
            // Answers keep the order of the files in the request: two files give two base64
            // strings, each holding the "SOREL.BAS/1" line followed by that file's JSON.
            for (const Json& file : json::parse(request.body)["files"])
                answer.push_back(QByteArray("SOREL.BAS/1\n" + json::dump(file)).toBase64().toStdString());
            return test::ScriptedResponse::json(200, json::dump(Json{{"files", answer}}));
        });
        // Whatever document it gets, this route refuses it; the detail text is what the corrupt
        // document test expects to read in its message.
        server_.route("POST", u"/api/bas/decode/"_s, [](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(400, R"({"detail":"Ce document .bas est illisible."})");
        });
        // The sign-in's restore of the account from an empty cloud copy, so that no interrupted restore shows.
        server_.route("GET", u"/api/sync/manifest/"_s, [](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})");
        });
        server_.route("POST", u"/api/sync/devices/"_s, [](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(201, "{}");
        });
        server_.route("POST", u"/api/sync/push/"_s, [](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(200, R"({"accepted":1})");
        });
        // An empty page with has_more false gives the client nothing to apply and no further page
        // to ask for.
        server_.route("GET", u"/api/sync/pull/"_s, [](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(200, R"({"entries":[],"cursor":0,"has_more":false})");
        });
        // The lambda copies the pointer, not the text. It stays valid after the loop because it
        // points to a string literal.
        for (const char* section : {"config", "agendas", "modeles", "annonces", "bibles", "listes"})
            server_.route("PUT", u"/api/sync/sections/%1/"_s.arg(QLatin1String(section)), [section](const test::LoggedRequest&) {
                // The section name is spliced into the answer, so a request for config gets an
                // object whose name is "config".
                return test::ScriptedResponse::json(
                    200, QByteArray(R"({"name":")") + section + R"(","version":1,"data":{},"device_name":"Poste"})");
            });
        serverAddress_ = server_.origin();
        MainWindowTest::SetUp();
    }
    // Gives false for an item that does not exist yet as well as for a hidden one, so it can be
    // polled while a page is loading. Qt Quick counts an item under a hidden parent as hidden.
    bool shown(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // A missing item reads as an empty string, which lets the polls below run before the page is
    // built.
    QString text(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // Asks for a redraw and waits until a frame has been presented, so that a picture taken next
    // shows the current state. The spy is set up before the update so that the signal cannot be
    // missed.
    void waitForFrame()
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
    }

    test::ApiTestServer server_;
};

// Follows the page from its opening to the end of the automatic work, then puts the import
// question twice. The export and the account's synchronisation are awaited first, so neither is
// still changing the page when the picture is taken.
TEST_F(BackupWindow, ThePageAfterTheAutomaticExportAndTheImportQuestion)
{
    std::shared_ptr<BackupController> backup = scope()->read(backupControllerProvider());
    ASSERT_TRUE(backup);
    router()->go(Routes::settingsPage(u"sauvegarde"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"backupStatus"_s); }));
    // The card is titled by its name; the folder comes under it.
    EXPECT_EQ(text(u"backupCardTitle"_s), u"Sauvegarde automatique"_s);
    EXPECT_EQ(text(u"backupFolder"_s), QDir(data_.path()).filePath(u"Sorel"_s));
    // Compares the top of the folder with the bottom of the title in scene coordinates, with one
    // pixel of tolerance: a title ending at 120 needs the folder to start beyond 119.
    EXPECT_GT(item(u"backupFolder"_s)->mapToScene(QPointF(0, 0)).y(),
              item(u"backupCardTitle"_s)->mapToScene(QPointF(0, item(u"backupCardTitle"_s)->height())).y() - 1);
    EXPECT_TRUE(item(u"openBackupFolder"_s)->isEnabled());
    EXPECT_FALSE(shown(u"allowInWindows"_s));

    // The shell keeps the controller from its start: the first export runs by itself, 3 s after it.
    ASSERT_TRUE(test::processEventsUntil([&] { return backup->state().lastExport.has_value(); }, 60'000))
        << backup->state().erreur.value_or(QString()).toStdString();
    // The controller's state can change before the label bound to it, so the text has its own
    // wait.
    ASSERT_TRUE(test::processEventsUntil([&] { return text(u"backupStatus"_s).startsWith(u"Exporté automatiquement à "_s); }))
        << text(u"backupStatus"_s).toStdString() << " at " << router()->location().toStdString();
    EXPECT_TRUE(text(u"backupStatus"_s).endsWith(u" fichiers"_s));
    EXPECT_TRUE(QFile::exists(QDir(data_.path()).filePath(u"Sorel/config_gen.bas"_s)));
    // The account's restore has ended without a banner over the page.
    std::shared_ptr<CloudSyncController> sync = scope()->read(cloudSyncControllerProvider());
    // A recorded synchronisation is not enough, as another may be running: the wait also needs the
    // controller to be idle.
    ASSERT_TRUE(test::processEventsUntil([&] { return sync->state().lastSync.has_value() && !sync->state().busy; }, 60'000))
        << sync->state().erreur.value_or(QString()).toStdString();
    // The streamed part is evaluated only when the expectation fails, that is when erreur holds a
    // value, so the dereference is valid there.
    EXPECT_FALSE(sync->state().erreur) << sync->state().erreur->toStdString();
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"cloudSyncBanner"_s); }));
    waitForFrame();
    shoot(window_, "sauvegarde-exportee.png");

    auto* confirmation = qobject_cast<app::ImportAllConfirmation*>(app()->importConfirmationObject());
    ASSERT_TRUE(confirmation);
    // Refusing comes first, then accepting: the second round also shows that the same confirmation
    // object can be asked again after an answer.
    for (const bool yes : {false, true}) {
        std::optional<bool> answer;
        // The question suspends until a button is pressed, so it runs detached while the test goes
        // on to click. The lambda takes its pointers as parameters because a coroutine keeps its
        // parameters, whereas captures would die with the temporary lambda.
        runDetached([](app::ImportAllConfirmation* asked, std::optional<bool>* out) -> QCoro::Task<> {
            QCoro::Task<bool> asking = asked->confirmImportAll();
            *out = co_await std::move(asking);
        }(confirmation, &answer));
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"importAllConfirm"_s); }));
        if (yes) {
            waitForFrame();
            shoot(window_, "tout-importer.png");
        }
        click(yes ? u"importAllConfirm"_s : u"importAllCancel"_s);
        // The answer arrives through the resumed coroutine, so it is awaited before being read. An
        // empty optional means that nobody has answered, which differs from a refusal.
        ASSERT_TRUE(test::processEventsUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, yes);
        EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"importAllDialog"_s); }));
    }
}

// Hands over an unreadable document through the queue of opened files and expects a single message
// and unchanged agendas.
TEST_F(BackupWindow, ACorruptDocumentGivenToTheProgramGivesOneMessageNamingIt)
{
    router()->go(u"/"_s);
    const QString corrupt = data_.filePath(u"abîmé.bas"_s);
    // The first line is the one the encoded documents carry; what follows is plain text.
    test::writeFile(corrupt, "SOREL.BAS/1\npas compressé");
    AgendaController& agendas = *scope()->read(agendaControllerProvider());
    const qsizetype before = agendas.state().agendas.size();
    // Both spies exist before the file is queued, so no signal of its handling escapes them.
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    QSignalSpy handled(app(), &app::LaSorelApp::openedFileHandled);
    queue_.add(corrupt);
    ASSERT_TRUE(test::processEventsUntil([&] { return handled.count() == 1; }, 30'000));
    // Checked without waiting: the message must already have been given when the file is reported
    // as handled.
    ASSERT_EQ(snacks.count(), 1);
    // The message joins the file's name, without its folder, to the detail sent by the decode
    // route.
    EXPECT_EQ(snacks[0][0].toString(), u"abîmé.bas : Ce document .bas est illisible."_s);
    EXPECT_EQ(agendas.state().agendas.size(), before);
    EXPECT_TRUE(test::processEventsUntil([&] { return shown(u"snackBar"_s); }));
    waitForFrame();
    shoot(window_, "sauvegarde-document-abime.png");
}

// The page of a profile without a backup folder, drawn alone over the page's own model: it says so, and only the
// imports stay available.
TEST(BackupPage, WithoutAFolderSaysSoAndKeepsOnlyTheImports)
{
    // An empty path stands for a profile without a backup folder. The model is declared before the
    // scene, so it outlives the page that refers to it.
    app::BackupSettingsPageModel model(std::make_shared<BackupController>(QString(), BackupSources{}), {});
    const test::RenderedScene scene = test::renderQml(
        "import QtQuick\nimport LaSorel\nimport LaSorel.Ui\n"
        "Rectangle {\n"
        "    color: Theme.surface\n"
        "    BackupSettingsPage {\n"
        "        objectName: 'page'; x: 24; y: 24; width: parent.width - 48\n"
        "        app: ({ textRevision: 0, tr: function(text) { return text },\n"
        "                openPage: function(name) { return pageModel } })\n"
        "    }\n"
        "}",
        QSize(900, 300), {}, [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(u"pageModel"_s, &model); });
    ASSERT_TRUE(scene.root());
    QQuickItem* root = scene.root();
    const auto named = [&](const char* name) { return test::findItem(root, QString::fromLatin1(name)); };
    ASSERT_TRUE(named("backupFolder"));
    EXPECT_EQ(named("backupFolder")->property("text").toString(), u"Sauvegarde désactivée"_s);
    EXPECT_FALSE(named("openBackupFolder")->isEnabled());
    EXPECT_FALSE(named("exportNow")->isEnabled());
    EXPECT_TRUE(named("importBackupFiles")->isEnabled());
    EXPECT_TRUE(named("importBackupIndex")->isEnabled());
    QSignalSpy frames(scene.view.get(), &QQuickWindow::frameSwapped);
    scene.view->update();
    ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
    // The picture is saved only when the SOREL_SHOTS variable names a folder; the checks above do
    // not depend on it.
    if (const QString folder = qEnvironmentVariable("SOREL_SHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        scene.grab().save(QDir(folder).filePath(u"sauvegarde-desactivee.png"_s));
    }
}

} // namespace
} // namespace sorel
