// The update card and the strip's button over a real updater of an installed copy, a scripted server holding its
// release: what each status shows, the buttons that go with it, the confirmation, and pictures of the card
// available, downloading, ready and in error and of the button (saved under build/screenshots/app_update).
#include "app/controllers/support/app_update_model.h"
#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/support/app_updater.h"
#include "core/services/support/virtual_delayed_call.h"
#include "tests/app/support/app_update/update_card_host.h"
#include "tests/core/support/app_updates/bundle_archive.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace sorel;

// Drops the result of the download, so that the whole can be given to runDetached as a plain task.
// The updater must outlive it.
QCoro::Task<> downloadOf(AppUpdater* updater)
{
    QCoro::Task<std::optional<PendingUpdate>> downloading = updater->download();
    co_await std::move(downloading);
}


// Prepares the server in SetUp but leaves the updater to makeCard, so a test can first change the
// digest or write a state file under the data folder.
class UpdateCard : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        const QString file = root_.filePath("b.tar.gz");
        test::writeGzip(file, test::tarOf(test::honestBundle()));
        bundle_ = test::readFile(file);
        // The handler reads the members when a request arrives, not when the route is set. That is
        // why digest_ may be filled in further down, and why a test can still replace it before
        // the check.
        server_.route("GET", "/api/releases/latest/", [this](const test::LoggedRequest&) {
            Json note = Json::object();
            note["version"] = "1.7.2";
            note["download_url"] = json::utf8(server_.origin() + "/files/bundle/");
            note["download_sha256"] = json::utf8(digest_);
            note["download_size"] = bundle_.size();
            return test::ScriptedResponse::json(200, json::dump(note));
        });
        server_.route("GET", "/files/bundle/", [this](const test::LoggedRequest&) {
            // A held answer sends nothing, which keeps the updater in its downloading state for as
            // long as the test needs.
            return holdDownload_ ? test::ScriptedResponse::held()
                                 : test::ScriptedResponse{200, {}, bundle_, 0, false, false, false};
        });
        digest_ = QString::fromLatin1(QCryptographicHash::hash(bundle_, QCryptographicHash::Sha256).toHex());
    }

    // Builds the chain from the updater to the model, the host and the scene. Each stage gets a
    // raw pointer to the one before, so the order is fixed.
    void makeCard(bool installed = true)
    {
        AppUpdaterSetup setup;
        setup.dataFolder = root_.filePath("data");
        setup.runningVersion = "1.7.1";
        setup.installed = installed;
        setup.executablePath = root_.filePath("opt/LaSorel");
        setup.serverAddress = server_.origin();
        setup.timers = [this] { return std::make_unique<VirtualDelayedCall>(clock_); };
        // Counts the installs instead of starting one, so the confirmation can be tested without
        // replacing anything.
        setup.startInstall = [this](const PendingUpdate&, const QString&) { ++installs_; };
        updater_ = std::make_unique<AppUpdater>(setup);
        model_ = std::make_unique<app::AppUpdateModel>(
            updater_.get(), [this] { ++aboutOpened_; }, [this](const QString& url) { opened_.append(url); });
        host_ = std::make_unique<test::UpdateCardHost>(model_.get());
        scene_ = test::renderQml(test::updateCardScene, {680, 560}, {{"app", QVariant::fromValue<QObject*>(host_.get())}});
    }

    // Popups lie in the window's overlay, beside the scene.
    QQuickItem* item(const char* name) const { return test::findItem(scene_.view->contentItem(), QString::fromLatin1(name)); }
    // The item must exist, since its property is read without a check; shown() also accepts a name
    // that is absent.
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    bool shown(const char* name) const { return item(name) && item(name)->isVisible(); }

    void shoot(const QString& name)
    {
        // The condition is never true, so this simply runs the event loop for 100 ms and lets the
        // scene settle before the picture.
        test::processEventsUntil([] { return false; }, 100);
        const QString folder = QStringLiteral(SOREL_BINARY_DIR "/screenshots/app_update");
        QDir().mkpath(folder);
        EXPECT_TRUE(scene_.grab().save(folder + "/" + name + ".png"));
    }

    QTemporaryDir root_;
    test::ApiTestServer server_;
    QByteArray bundle_;
    QString digest_;
    bool holdDownload_ = false;
    VirtualClock clock_;
    // Declared in the order of dependence: destruction runs backwards, so the scene goes before
    // the host, the host before the model, and the model before the updater they point to.
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<app::AppUpdateModel> model_;
    std::unique_ptr<test::UpdateCardHost> host_;
    test::RenderedScene scene_;
    int installs_ = 0;
    int aboutOpened_ = 0;
    QStringList opened_;
};

TEST_F(UpdateCard, FollowsTheUpdaterFromAvailableToReadyAndConfirmsBeforeInstalling)
{
    makeCard();
    EXPECT_FALSE(shown("appVersionRow"));
    EXPECT_EQ(text("appUpdateStatusText"), "Recherche automatique toutes les quelques heures.");
    EXPECT_FALSE(shown("button"));
    // A hidden button must also give up its width, or it would leave a gap in the strip.
    EXPECT_EQ(item("button")->width(), 0);

    // With automatic updates on, a found version would be downloaded straight away and the
    // available state could not be observed.
    test::await(updater_->setAuto(false));
    test::await(updater_->check(true));
    EXPECT_EQ(text("appUpdateStatusText"), "Nouvelle version disponible : 1.7.2");
    EXPECT_EQ(text("appUpdateVersionLine"), "Version 1.7.1");
    EXPECT_TRUE(text("appUpdateLastCheck").startsWith("Dernière vérification : "));
    EXPECT_EQ(text("appUpdatePrimary"), "Mettre à jour");
    EXPECT_TRUE(shown("button"));
    EXPECT_EQ(text("appUpdateButtonLabel"), "Mettre à jour");
    EXPECT_EQ(model_->buttonTooltip(), "Nouvelle version disponible : 1.7.2");
    EXPECT_TRUE(shown("appUpdateAutoRow"));
    EXPECT_EQ(item("appUpdateAutoRow")->property("subtitle").toString(), "Une pastille signale les nouvelles versions ; vous choisissez quand mettre à jour.");
    shoot("carte-disponible");

    // Downloading: the percentage, "Annuler", and no second check.
    holdDownload_ = true;
    // Detached because the answer is held: awaiting the download here would block until someone
    // cancelled it.
    runDetached(downloadOf(updater_.get()));
    ASSERT_TRUE(test::processEventsUntil([&] { return updater_->status() == AppUpdateStatus::downloading; }));
    EXPECT_TRUE(shown("appUpdateCancel"));
    EXPECT_TRUE(shown("appUpdateProgress"));
    EXPECT_FALSE(item("appUpdateCheck")->isEnabled());
    EXPECT_FALSE(shown("appUpdatePrimary"));
    // No byte of the bundle has arrived, so both the card and the button stay at 0 %.
    EXPECT_EQ(text("appUpdateStatusText"), "Téléchargement de la version 1.7.2… 0 %");
    EXPECT_EQ(text("appUpdateButtonLabel"), "0 %");
    shoot("carte-telechargement");
    shoot("bouton-telechargement");
    model_->cancelDownload();
    // Cancelling goes back to the available version rather than to an error, so the download can
    // be started again.
    ASSERT_TRUE(test::processEventsUntil([&] { return updater_->status() == AppUpdateStatus::available; }));

    // The hold must be lifted first: switching automatic updates on downloads the version already
    // found, and the await returns once it is ready.
    holdDownload_ = false;
    test::await(updater_->setAuto(true));
    ASSERT_EQ(updater_->status(), AppUpdateStatus::ready);
    EXPECT_EQ(text("appUpdateStatusText"), "La version 1.7.2 est prête : elle sera installée au prochain lancement.");
    EXPECT_EQ(text("appUpdatePrimary"), "Redémarrer et mettre à jour");
    EXPECT_EQ(model_->buttonTooltip(), "Version 1.7.2 prête : installée au prochain lancement");
    shoot("carte-prete");

    // "Plus tard" does nothing; "Mettre à jour" installs.
    QSignalSpy asked(model_.get(), &app::AppUpdateModel::confirmationRequested);
    // Once the update is ready, the main action only asks for confirmation; the install waits for
    // the dialog's own button.
    model_->primary();
    ASSERT_EQ(asked.count(), 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown("appUpdateLater"); }));
    EXPECT_EQ(model_->confirmTitle(), "Mettre à jour La Sorel ?");
    shoot("confirmation");
    QMetaObject::invokeMethod(item("appUpdateLater"), "clicked");
    // Gives an unwanted install 50 ms to show up before the count is checked.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(installs_, 0);
    model_->primary();
    ASSERT_TRUE(test::processEventsUntil([&] { return shown("appUpdateConfirm"); }));
    // Emits the button's signal by name, which spares the test from aiming a mouse click at a
    // popup.
    QMetaObject::invokeMethod(item("appUpdateConfirm"), "clicked");
    ASSERT_TRUE(test::processEventsUntil([&] { return installs_ == 1; }));

    model_->buttonTapped();
    EXPECT_EQ(aboutOpened_, 1);
    model_->releaseNotes();
    EXPECT_EQ(opened_, QStringList{"https://lasorel.org/nouveautes"});
}

TEST_F(UpdateCard, ShowsTheErrorAndOffersTheSiteWhenTheReleaseIsNotInstallable)
{
    // One hex digit short of the 64 of a SHA-256, so the release cannot be verified. The change
    // precedes the check, when the route reads it.
    digest_ = digest_.left(63);
    makeCard(false);
    test::await(updater_->check(true));
    EXPECT_EQ(text("appUpdatePrimary"), "Télécharger depuis le site");
    EXPECT_TRUE(shown("appUpdateDevelopmentNote"));
    EXPECT_FALSE(shown("appUpdateAutoRow"));
    // Here the main action opens the download address at once, with no confirmation.
    model_->primary();
    EXPECT_EQ(opened_, QStringList{server_.origin() + "/files/bundle/"});

    // A failed manual check: the warning and the updater's text.
    const test::ClosedPort unreachable;
    // Nothing listens at this address, so the manual check fails. The error takes the place of the
    // version found before, and the strip's button disappears with it.
    updater_->setServerAddress(unreachable.origin());
    test::await(updater_->check(true));
    EXPECT_EQ(text("appUpdateStatusText"), "Serveur injoignable. Vérifiez la connexion à Internet.");
    EXPECT_EQ(model_->statusIcon(), "warning");
    EXPECT_FALSE(shown("button"));
    shoot("carte-erreur");
}

TEST_F(UpdateCard, NotesTheVersionThatFailedToInstallWhileItIsStillNewer)
{
    QDir().mkpath(root_.filePath("data/mise_a_jour"));
    // Must be on disk before makeCard creates the updater. Automatic updates are on in it, so it
    // is the failed version alone that holds back the download.
    test::writeFile(root_.filePath("data/mise_a_jour/etat.json"), R"({"auto":true,"failed":"1.7.2"})");
    makeCard();
    test::await(updater_->check(true));
    EXPECT_EQ(updater_->status(), AppUpdateStatus::available) << "a failed version is not downloaded by itself";
    EXPECT_EQ(text("appUpdateFailureNote"),
              "La version 1.7.2 n'a pas pu s'installer au dernier lancement. Réessayez, ou téléchargez-la depuis le site.");
    shoot("carte-echec-installation");
}

TEST(UpdateCardWithoutUpdater, ShowsThePlainRowAndNoButton)
{
    app::AppUpdateModel model(nullptr, {});
    test::UpdateCardHost host(&model);
    // The scene receives a raw pointer to the host; being declared last, it is destroyed before
    // the host and the model.
    auto scene = test::renderQml(test::updateCardScene, {680, 300}, {{"app", QVariant::fromValue<QObject*>(&host)}});
    QQuickItem* row = test::findItem(scene.root(), "appVersionRow");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->property("title").toString(), "La Sorel 1.7.1");
    EXPECT_EQ(row->property("subtitle").toString(), "Lire, écouter, méditer");
    EXPECT_FALSE(test::findItem(scene.root(), "button")->isVisible());
}

} // namespace

