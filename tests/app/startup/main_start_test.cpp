#include "app/app/main_application.h"

#include "core/app/open_file_queue.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/session/profile_host.h"
#include "tests/support/immutable_folder.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QMoveEvent>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Tells when the window has been told of its move, as the bounds watcher is.
class MoveSeen : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move)
            last = static_cast<QMoveEvent*>(event)->pos();
        return false;
    }
    QPoint last;
};

// One start of the main window on a data folder of its own, as the runner's engine would run it.
class MainStart : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        // The profile's server address is all the data folder holds before the first start.
        test::giveServerAddress(data_.path(), closedPort_.origin());
    }
    // The runner's order: the window goes first, then the engine with the application.
    void TearDown() override
    {
        delete window_;
        delete application_;
        qunsetenv("LASOREL_DATA");
    }

    void start()
    {
        application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
        window_ = application_->start();
        ASSERT_TRUE(window_);
    }

    QString file(const char* name) const { return data_.filePath(QString::fromUtf8(name)); }
    QQuickItem* item(const char* name) const { return window_->findChild<QQuickItem*>(name); }

    QTemporaryDir data_;
    test::ClosedPort closedPort_;
    QQmlEngine engine_;
    OpenFileQueue queue_;
    MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

} // namespace

TEST_F(MainStart, AFreshDataFolderIsCreatedAndTheWindowRevealedAfterTwelveSteps)
{
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    EXPECT_EQ(application_->startup()->progress()->done(), 12);
    EXPECT_FALSE(application_->startup()->failed());
    for (const char* created : {"data/content.db", "data/user.db", "profils.json"})
        EXPECT_TRUE(QFile::exists(file(created))) << created;
    const Json registry = json::parse(test::readFile(file("profils.json")));
    EXPECT_EQ(registry, json::parse(R"({"active":"","guest":"","accounts":{}})"));
    EXPECT_GT(window_->width(), 560);
    // The splash goes with the reveal: hidden, it would still be drawn again at every size the window takes.
    EXPECT_TRUE(test::processEventsUntil([&] { return item("percentText") == nullptr; }));
}

TEST_F(MainStart, TheSplashIsDrawnBeforeTheStepsBeginAndShowsItsLogoAndVersionUntilTheReveal)
{
    start();
    // Frames are counted on the render thread; steps are seen beginning on this one.
    std::atomic<int> frames{0};
    QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [&] { ++frames; }, Qt::DirectConnection);
    int framesWhenStepsBegan = -1;
    QObject::connect(application_->startup()->progress(), &StartupProgress::changed, window_, [&] {
        if (framesWhenStepsBegan < 0)
            framesWhenStepsBegan = frames;
    });
    // Each time round, the splash as the window draws it. (The X server's own picture is no witness here: the
    // other test programs open their windows on the same display, over this one.)
    int screenshots = 0;
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            if (application_->isRevealed())
                return true;
            if (frames == 0 || !window_->isVisible())
                return false;
            const QImage shot = window_->grabWindow().convertToFormat(QImage::Format_RGB32);
            if (application_->isRevealed())
                return true;
            ++screenshots;
            const QRgb logo = shot.pixel(36, 66);
            EXPECT_TRUE(qRed(logo) < 100 && qGreen(logo) > 110 && qBlue(logo) > 110)
                << "logo missing on screenshot " << screenshots << ": " << std::hex << logo;
            // Light text over the dark splash: the name, then the version in its muted colour.
            auto lightShare = [&](const QRect& area) {
                int light = 0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        light += qGray(shot.pixel(x, y)) > 110 ? 1 : 0;
                return double(light) / (area.width() * area.height());
            };
            EXPECT_GT(lightShare(QRect(100, 46, 100, 22)), 0.08) << "name missing on screenshot " << screenshots;
            EXPECT_GT(lightShare(QRect(100, 72, 86, 14)), 0.05) << "version missing on screenshot " << screenshots;
            return false;
        },
        30000));
    EXPECT_GT(framesWhenStepsBegan, 0);
    EXPECT_GT(screenshots, 0);
}

TEST_F(MainStart, AMoveAndAProfileFileWaitingToBeWrittenReachTheDiskWhenTheProgramEnds)
{
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    const QPoint target = window_->position() + QPoint(37, 23);
    MoveSeen moves;
    window_->installEventFilter(&moves);
    window_->setPosition(target);
    ASSERT_TRUE(test::processEventsUntil([&] { return moves.last == target; }, 5000));
    window_->removeEventFilter(&moves);
    // A controller of the profile that writes its file back when the profile's scope closes.
    const QString closing = file("projection/modeles.json");
    static const Provider<int> writesBack(
        QStringLiteral("writesBack"),
        [closing](Ref& ref) {
            ref.watch(databasesProvider());
            ref.onDispose([closing] { FileWriteChain::write(closing, "[]"); });
            return std::make_shared<int>(0);
        },
        {databasesProvider()});
    ASSERT_TRUE(application_->profileHost());
    application_->profileHost()->scope()->read(writesBack);

    delete window_;
    window_ = nullptr;
    delete application_;
    application_ = nullptr;
    EXPECT_TRUE(FileWriteChain::pending(closing).isFinished());
    EXPECT_EQ(test::readFile(closing), QByteArray("[]"));
    const Json bounds = json::parse(test::readFile(file("fenetre.json")));
    EXPECT_EQ(bounds.value("x", -1.0), target.x());
    EXPECT_EQ(bounds.value("y", -1.0), target.y());
}

TEST_F(MainStart, AGarbageUserDatabaseStopsAtTheDatabasesAndRetryResumesThere)
{
    test::writeFile(file("data/user.db"), QByteArray(4096, '\x5a'));
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->startup()->failed(); }, 30000));
    StartupHost* startup = application_->startup();
    EXPECT_EQ(startup->label(), QStringLiteral("Ouverture des bases de données…"));
    // The file as the user finds it in the data folder, the cause in French, SQLite's own text after it.
    EXPECT_TRUE(startup->error().startsWith(QStringLiteral(
        "La base de données « data/user.db » ne peut pas être ouverte : le fichier n'est pas une base de données")))
        << startup->error().toStdString();
    EXPECT_TRUE(startup->error().endsWith(QStringLiteral("(SQLite : file is not a database).")))
        << startup->error().toStdString();
    EXPECT_EQ(startup->progress()->done(), 4);
    EXPECT_FALSE(application_->isLoaded());
    ASSERT_TRUE(item("quitButton") && item("retryButton"));
    EXPECT_TRUE(item("quitButton")->isVisible());
    EXPECT_TRUE(item("retryButton")->isVisible());
    EXPECT_TRUE(item("errorText")->property("text").toString().contains(startup->error()));

    // The garbage removed, the profile's server is given to the new user database the retry will open.
    ASSERT_TRUE(QFile::remove(file("data/user.db")));
    test::giveServerAddress(data_.path(), closedPort_.origin());
    // What a retry must not read again: a registry now naming another profile, and new window bounds.
    test::writeFile(file("profils.json"), R"({"active":"profils/autre","guest":null,"accounts":{}})");
    test::writeFile(file("fenetre.json"), R"({"x":10,"y":10,"w":700,"h":500,"max":false})");
    QMetaObject::invokeMethod(item("retryButton"), "clicked");
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    EXPECT_EQ(startup->progress()->done(), 12);
    EXPECT_TRUE(QFile::exists(file("data/user.db")));
    EXPECT_FALSE(QDir(file("profils/autre")).exists());
    EXPECT_NE(window_->size(), QSize(700, 500));
}

TEST_F(MainStart, AFailedSwitchShowsTheApplicationAgainWithTheError)
{
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    ProfileHost* host = application_->profileHost();
    ASSERT_TRUE(host);
    // The first account takes the default folder, so the guest needs one of its own, where a file now stands.
    EXPECT_FALSE(test::await(host->openAccount(ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 1),
                                               QStringLiteral("paul@example.org"), QStringLiteral("Paul"))));
    test::writeFile(file("profils"), "pas un dossier");

    bool failed = false;
    bool sawProgress = false;
    // The closure outlives its coroutine: the body reads its captures after the first suspension.
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await host->openGuest(false);
        } catch (const SorelError&) {
            failed = true;
        }
    };
    QCoro::Task<void> switching = body();
    ASSERT_TRUE(test::processEventsUntil([&] {
        sawProgress = sawProgress || (item("switchingPage") && item("switchingPage")->isVisible());
        return failed;
    }, 30000));
    EXPECT_TRUE(sawProgress);
    ASSERT_TRUE(item("switchError"));
    EXPECT_TRUE(test::processEventsUntil([&] { return item("switchError")->isVisible(); }, 5000));
    EXPECT_FALSE(item("switchingPage")->isVisible());
    EXPECT_EQ(item("switchErrorText")->property("text").toString(), host->error());
    EXPECT_EQ(host->scopeKey(), QStringLiteral("#1"));
}



TEST_F(MainStart, AReadOnlyDataFolderStopsOnTheSplashNamingTheFolder)
{
    // A data folder of an earlier run: the registry, the window bounds and both databases' folder.
    test::writeFile(file("profils.json"), R"({"active":"","guest":"","accounts":{}})");
    test::writeFile(file("fenetre.json"), R"({"x":10,"y":10,"w":700,"h":500,"max":false})");
    ASSERT_TRUE(QDir().mkpath(file("data")));
    std::optional<test::ImmutableFolder> immutable;
    if (::geteuid() == 0) {
        immutable.emplace(data_.path());
        if (!immutable->isSet())
            GTEST_SKIP() << "running as root, where permissions do not stop writes, on a file system or in a "
                            "container that refuses the immutable flag: no way to make the data folder read-only";
    } else {
        ASSERT_TRUE(QFile::setPermissions(data_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->startup()->failed(); }, 30000));
    StartupHost* startup = application_->startup();
    EXPECT_EQ(startup->label(), QStringLiteral("Dossier des données…"));
    EXPECT_TRUE(startup->error().contains(QStringLiteral("Le dossier des données « %1 » n'est pas accessible en "
                                                         "écriture").arg(QDir::toNativeSeparators(data_.path()))))
        << startup->error().toStdString();
    EXPECT_TRUE(item("quitButton")->isVisible());
    EXPECT_TRUE(item("retryButton")->isVisible());
    EXPECT_TRUE(item("errorText")->property("text").toString().contains(startup->error()));
    EXPECT_FALSE(application_->isLoaded());

    // Once writable again, "Réessayer" goes on.
    immutable.reset();
    QFile::setPermissions(data_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QMetaObject::invokeMethod(item("retryButton"), "clicked");
    EXPECT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
}

TEST_F(MainStart, AMovedWindowOpensWhereItWasAtTheNextStart)
{
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    const QPoint first = window_->position();
    const QPoint target = first + QPoint(-first.x() / 2 + 41, -first.y() / 2 + 27);
    ASSERT_NE(target, first);
    MoveSeen moves;
    window_->installEventFilter(&moves);
    window_->setPosition(target);
    ASSERT_TRUE(test::processEventsUntil([&] { return moves.last == target; }, 5000));
    window_->removeEventFilter(&moves);
    // The delayed write, as after a drag, before the program ends.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Until the first write the file is not there.
        const auto text = test::readFile(file("fenetre.json"));
        if (text.isEmpty())
            return false;
        const Json bounds = json::parse(text);
        return bounds.is_object() && bounds.value("x", -1.0) == target.x() && bounds.value("y", -1.0) == target.y();
    }, 5000)) << test::readFile(file("fenetre.json")).toStdString();
    const QSize size = window_->size();
    delete window_;
    window_ = nullptr;
    delete application_;
    application_ = nullptr;

    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    EXPECT_EQ(window_->position(), target);
    EXPECT_EQ(window_->size(), size);
    // And the file still holds that place once the window has been shown there.
    const Json bounds = json::parse(test::readFile(file("fenetre.json")));
    EXPECT_EQ(bounds.value("x", -1.0), target.x());
    EXPECT_EQ(bounds.value("y", -1.0), target.y());
}

TEST_F(MainStart, TheTemporariesOfASaveKilledMidwayAreGoneAfterTheNextStartAndTheFilesStay)
{
    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    delete window_;
    window_ = nullptr;
    delete application_;
    application_ = nullptr;

    // A writer killed during its saves: its process id names no process any more.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString killed = QString::number(child);
    // Every folder the program writes in, and files of its stores there (sub-folders included).
    const char* const written[] = {
        "fenetre.json", "profils.json", "songbooks/fete.json", "songbooks/fete.meta.json", "bibles/lsg.json",
        "bibles/.index/lsg.db", "projection/ecrans.json", "projection/navigateur.json", "medias/listes.json",
        "medias/Images/.miniatures/a.jpg", "agendas/agendas.json", "partitions/p1.json",
        "catalogue/telechargements.json", "catalogue/catalogue/images.json", "catalogue/apercus/a.jpg",
        "Sorel/Configuration/ecrans.bas", "Sorel/Configuration/Looks/look.bas",
        // "sortie_audio" and "journal" belong to services of the process, opened once per run: see their own tests.
    };
    QStringList stale;
    for (const char* name : written)
        stale << QString::fromUtf8(name) + u'.' + killed + u".tmp"_s;
    for (const QString& name : stale)
        test::writeFile(data_.filePath(name), "{\"coupé");
    test::writeFile(data_.filePath(u"songbooks/fete.json"_s), "{}");
    // A sibling of a save still running in another program on the same data folder.
    const QString live = u"agendas/agendas.json.1.tmp"_s;
    test::writeFile(data_.filePath(live), "{\"en cours");
    const QByteArray registry = test::readFile(file("profils.json"));

    start();
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(data_.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(data_.filePath(live)));
    EXPECT_EQ(test::readFile(data_.filePath(u"songbooks/fete.json"_s)), QByteArray("{}"));
    EXPECT_EQ(test::readFile(file("profils.json")), registry);
}
