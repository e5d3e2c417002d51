// What's new and the support start-up: which note is loaded (server, built-in list, time limit), when the dialog
// is due, and the order in which the start-up brings up the crash dialog and what's new, on virtual time.
#include "core/services/support/support_startup.h"
#include "core/services/support/whats_new.h"

#include "core/services/api/api_client.h"
#include "core/services/support/journal.h"
#include "core/services/support/virtual_delayed_call.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Each character of `orders` becomes one highlight and serves twice, as the end of the title and
// as the unquoted order number: "312" gives T3, T1, T2 with orders 3, 1, 2. Only digits therefore
// give valid JSON; an empty string gives an empty highlights array.
QByteArray noteJson(const char* version, const char* orders)
{
    QByteArray highlights;
    for (const char* o = orders; *o; ++o)
        highlights += (highlights.isEmpty() ? "" : ",") + QByteArray(R"({"title":"T)") + *o + R"(","text":"","order":)" + *o + "}";
    return QByteArray(R"({"version":")") + version + R"(","title":"Titre","summary":"","highlights":[)" + highlights
           + "]}";
}

// A missing note and a note without highlights both come out as an empty list, so callers check
// the optional itself first.
QStringList titles(const std::optional<ReleaseNote>& note)
{
    QStringList out;
    if (note)
        for (const ReleaseHighlight& h : note->highlights)
            out << h.title;
    return out;
}

class WhatsNewTest : public testing::Test {
protected:
    // The factory hands ownership of the call to the code under test and keeps only a raw pointer
    // in last_. That pointer follows the latest call made and is valid only while its owner keeps
    // the call.
    DelayedCallFactory timers()
    {
        return [this] {
            auto call = std::make_unique<VirtualDelayedCall>(clock_);
            last_ = call.get();
            return call;
        };
    }
    std::unique_ptr<ApiClient> clientOf(const QString& origin)
    {
        return std::make_unique<ApiClient>(origin, std::make_shared<SessionTokenStore>());
    }

    // Time stands still until a test sets `now`; the test then has to poll the call itself for a
    // delay to run out.
    VirtualClock clock_;
    VirtualDelayedCall* last_ = nullptr;
    test::ApiTestServer server_;
};

TEST_F(WhatsNewTest, noteOfTheServerOrTheBuiltInList)
{
    // `builtIn` chooses the check made at the end of the loop: when it is true, `expected` is not
    // looked at and only the number of highlights counts.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QStringList expected; // the highlights' titles; the built-in note has three of its own
        bool builtIn;
    };
    // The first row sends the orders 3, 1, 2 and expects T1, T2, T3, so load() has to sort. In the
    // other rows the server's answer can't be used, for its version, its lack of highlights or its
    // status, and the built-in note must take its place.
    const QList<Case> cases{
        {"running version, ordered 3, 1, 2", 200, noteJson("1.7.1", "312"), {u"T1"_s, u"T2"_s, u"T3"_s}, false},
        {"newer version than the one running", 200, noteJson("1.8.0", "1"), {}, true},
        {"running version without highlight", 200, noteJson("1.7.1", ""), {}, true},
        {"no note", 404, R"({"detail":"Aucune version."})", {}, true},
        {"server error", 500, "{}", {}, true},
    };
    for (const Case& c : cases) {
        // A server for each case keeps routes apart. It is destroyed at the end of the pass,
        // before the `c` its handler refers to goes out of use.
        test::ApiTestServer server;
        server.route("GET", u"/api/releases/latest/"_s, [&c](const test::LoggedRequest&) {
            return test::ScriptedResponse::json(c.status, c.body);
        });
        auto client = clientOf(server.origin());
        const std::optional<ReleaseNote> note = test::await(WhatsNew::load(client.get(), u"fr"_s, u"1.7.1"_s, timers()));
        ASSERT_TRUE(note) << c.name;
        // Holds for both sources: had the 1.8.0 note been let through, its version would show up
        // here.
        EXPECT_EQ(note->version, u"1.7.1"_s) << c.name;
        if (c.builtIn)
            EXPECT_EQ(note->highlights.size(), 3) << c.name;
        else
            EXPECT_EQ(titles(note), c.expected) << c.name;
    }
    // No client: the built-in list alone; a version it lacks gives nothing.
    EXPECT_EQ(test::await(WhatsNew::load(nullptr, u"fr"_s, u"1.7.1"_s, timers()))->title, u"Nouveautés de La Sorel 1.7"_s);
    EXPECT_FALSE(test::await(WhatsNew::load(nullptr, u"fr"_s, u"0.1.0"_s, timers())));
}

// The server takes the request but holds back its answer, so only the time limit can end the load.
// The limit runs on the virtual clock, which spares the test five real seconds.
TEST_F(WhatsNewTest, silentServerGivesTheBuiltInNoteAfterFiveSeconds)
{
    server_.route("GET", u"/api/releases/latest/"_s, [](const test::LoggedRequest&) { return test::ScriptedResponse::held(); });
    auto client = clientOf(server_.origin());
    bool done = false;
    std::optional<ReleaseNote> note;
    // The coroutine reads its captures through this closure after each suspension, so the closure
    // needs a name that outlives the task; a temporary one would leave them dangling.
    auto body = [&]() -> QCoro::Task<> {
        note = co_await WhatsNew::load(client.get(), u"fr"_s, u"1.7.1"_s, timers());
        done = true;
    };
    QCoro::Task<> running = body();
    // Moving the clock is meaningful only once the request has reached the server; before that,
    // the load might not yet be waiting on the held answer.
    ASSERT_TRUE(test::processEventsUntil([&] { return !server_.requestsTo(u"/api/releases/latest/"_s).isEmpty(); }));
    ASSERT_TRUE(last_);
    clock_.now = 4999;
    last_->poll();
    // Gives a load that ended too early the chance to set `done` before the check, one millisecond
    // short of the limit.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock_.now = 5000;
    last_->poll();
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, u"Nouveautés de La Sorel 1.7"_s);
}

TEST_F(WhatsNewTest, unreachableServerAndUnreadableList)
{
    // The probe listens on a port picked by the system and closes it on leaving the block, which
    // yields a port number where nothing listens.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    auto client = clientOf(u"http://127.0.0.1:%1"_s.arg(closedPort));
    EXPECT_EQ(test::await(WhatsNew::load(client.get(), u"fr"_s, u"1.7.1"_s, timers()))->highlights.size(), 3);

    QTemporaryDir dir;
    const QString list = dir.filePath(u"releases.json"_s);
    // JSON cut off in the middle: the list can't be parsed, and that gives no note, just as a
    // missing file does.
    test::writeFile(list, "[{\"version\": ");
    EXPECT_FALSE(WhatsNew::builtIn(u"1.7.1"_s, list));
    EXPECT_FALSE(WhatsNew::builtIn(u"1.7.1"_s, dir.filePath(u"missing.json"_s)));
    test::writeFile(list, "[" + noteJson("1.7.0", "1") + "," + noteJson("1.7.1", "") + "]");
    // The entry is chosen by version, the second of the two here, and is returned even without
    // highlights. load() is stricter with the server's note, which it passes over when it has
    // none.
    EXPECT_TRUE(WhatsNew::builtIn(u"1.7.1"_s, list)->highlights.isEmpty());
}

TEST(WhatsNewDueTest, dueAfterAnUpdateOnly)
{
    struct Case {
        bool firstRun;
        std::optional<QString> seen;
        bool due;
    };
    // A first run is never due, whatever was seen. Otherwise anything but the running version is
    // due, including no stored version at all.
    const Case cases[] = {
        {true, std::nullopt, false}, {true, u"1.6.0"_s, false}, {false, std::nullopt, true},
        {false, u"1.6.0"_s, true},  {false, u"1.7.1"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhatsNew::shouldShow(c.firstRun, c.seen, u"1.7.1"_s), c.due) << c.firstRun << c.seen.value_or(u"-"_s).toStdString();
}

// A dialog the test closes by hand.
struct OpenDialog {
    // Started on construction, so that finish() completes the future on which the crash hook
    // waits.
    QPromise<void> closed;
    OpenDialog() { closed.start(); }
};

// Runs a SupportStartup against a SupportCenter in a temporary folder. The hooks stand in for the
// dialogs and write what would be shown to events_, so a test reads both the content and the order
// from that list.
class SupportStartupTest : public testing::Test {
protected:
    SupportStartupTest()
    {
        // Fixed answers for the date, the boot time and the running instances keep the session's
        // start independent of the machine that runs the test.
        SessionSources sources;
        sources.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 0)); };
        sources.bootTime = [] { return std::optional<QDateTime>(); };
        sources.isRunningInstance = [](qint64) { return false; };
        sources.ownPid = 1;
        center_ = std::make_unique<SupportCenter>(dir_.filePath(u"journal"_s), log_, sources, u"1.7.1"_s);
        center_->begin();
    }

    // A start-up whose release note is `note`; `ran` is the process's what's-new flag.
    std::unique_ptr<SupportStartup> startup(bool firstRun, std::optional<ReleaseNote> note, bool* ran = nullptr)
    {
        SupportStartup::Hooks hooks;
        hooks.canShow = [] { return true; };
        hooks.showCrash = [this](CrashInfo crash) -> QCoro::Task<void> {
            events_ << u"crash: "_s + crash.summary;
            crashDialog_ = std::make_shared<OpenDialog>();
            // The local copy lives in the coroutine's frame and keeps the promise alive during the
            // wait, even if a later crash replaces crashDialog_.
            auto dialog = crashDialog_;
            co_await dialog->closed.future();
        };
        // Returns without waiting, as if the user closed what's new immediately; only the crash
        // dialog stays open.
        hooks.showWhatsNew = [this](ReleaseNote shown) -> QCoro::Task<void> {
            events_ << u"what's new (%1 highlights)"_s.arg(shown.highlights.size());
            co_return;
        };
        // The note is captured by value because the hook is called after startup() has returned,
        // when its parameter is gone.
        hooks.loadNote = [note]() -> QCoro::Task<std::optional<ReleaseNote>> { co_return note; };
        auto made = std::make_unique<SupportStartup>(center_.get(), firstRun, u"1.7.1"_s, std::move(hooks),
                                                     [this] {
                                                         auto call = std::make_unique<VirtualDelayedCall>(clock_);
                                                         call_ = call.get();
                                                         return call;
                                                     },
                                                     ran ? ran : &whatsNewRan_);
        // Starting here means the delay is already running when the caller gets the object, so
        // call_ can be used right away.
        made->start();
        return made;
    }
    // Moves virtual time by `ms` from the start-up's start and runs its call when due.
    void after(qint64 ms)
    {
        // due() less the 1500 ms delay is the moment of the start, so `ms` counts from there even
        // when the clock has moved on: a start at 1500 is due at 3000, and after(1500) sets the
        // clock to 3000.
        clock_.now = call_->due() - 1500 + ms;
        call_->poll();
    }
    // The condition is never true, so the event loop runs until the limit. Used before checking
    // that something did not happen.
    void settle() { test::processEventsUntil([] { return false; }, 100); }
    std::optional<QString> seen() { return test::await(center_->prefs()).whatsNewSeen; }
    void setSeen(const QString& version)
    {
        test::await(center_->savePrefs(test::await(center_->prefs()).withWhatsNewSeen(version)));
    }
    static ReleaseNote noteOf(int highlights)
    {
        ReleaseNote note{u"1.7.1"_s, u"Titre"_s, {}, {}, {}, {}, {}};
        for (int i = 0; i < highlights; ++i)
            note.highlights << ReleaseHighlight{u"T%1"_s.arg(i), {}, {}, i};
        return note;
    }

    QTemporaryDir dir_;
    VirtualClock clock_;
    AppLog log_{[this] { return std::make_unique<VirtualDelayedCall>(clock_); }};
    // Declared after the folder, the clock and the log, hence destroyed before them.
    std::unique_ptr<SupportCenter> center_;
    VirtualDelayedCall* call_ = nullptr;
    bool whatsNewRan_ = false;
    QStringList events_;
    std::shared_ptr<OpenDialog> crashDialog_;
};

TEST_F(SupportStartupTest, firstRunShowsNothingAndStoresTheVersion)
{
    // The note has highlights, so it is the first run alone that keeps the dialog away.
    auto running = startup(true, noteOf(3));
    EXPECT_EQ(call_->due(), 1500);
    after(1500);
    ASSERT_TRUE(test::processEventsUntil([&] { return seen().has_value(); }));
    EXPECT_EQ(seen(), u"1.7.1"_s);
    settle();
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(SupportStartupTest, afterAnUpdateWhatsNewOnceThenNothing)
{
    setSeen(u"1.7.0"_s);
    auto first = startup(false, noteOf(3));
    after(1499);
    settle();
    EXPECT_TRUE(events_.isEmpty());
    after(1500);
    ASSERT_TRUE(test::processEventsUntil([&] { return !events_.isEmpty(); }));
    EXPECT_EQ(events_, QStringList{u"what's new (3 highlights)"_s});
    EXPECT_EQ(seen(), u"1.7.1"_s);

    // A root rebuilt in the same process does not show it again; nor does the next start (a new process).
    first.reset();
    bool nextProcess = false;
    // The first pass shares the flag already given to the first start-up. The second has a fresh
    // flag, so there the stored 1.7.1 has to prevent the dialog.
    for (bool* ran : {&whatsNewRan_, &nextProcess}) {
        auto again = startup(false, noteOf(3), ran);
        after(1500);
        settle();
        EXPECT_EQ(events_.size(), 1);
    }
    // The flag is set even when there was nothing to show.
    EXPECT_TRUE(nextProcess);
}

TEST_F(SupportStartupTest, missingNoteOrHighlightsMarksNothingAsSeen)
{
    setSeen(u"1.7.0"_s);
    for (const std::optional<ReleaseNote>& note : {std::optional<ReleaseNote>(), std::optional<ReleaseNote>(noteOf(0))}) {
        bool ran = false;
        auto running = startup(false, note, &ran);
        after(1500);
        // The flag tells that the what's new step was reached. The settling after it leaves time
        // for an unwanted write, since the stored version must stay 1.7.0 for a later start to try
        // again.
        ASSERT_TRUE(test::processEventsUntil([&] { return ran; }));
        settle();
        EXPECT_TRUE(events_.isEmpty());
        EXPECT_EQ(seen(), u"1.7.0"_s);
    }
}

TEST_F(SupportStartupTest, crashComesBeforeWhatsNew)
{
    setSeen(u"1.7.0"_s);
    center_->reportUncaught(u"Boum"_s, u"pile"_s);
    // The crash is published asynchronously; waiting for it here makes sure it exists before the
    // start-up does.
    ASSERT_TRUE(test::processEventsUntil([&] { return center_->crash().has_value(); }));
    auto running = startup(false, noteOf(2));
    // A crash waiting at the start is shown 1.5 s later, not before.
    settle();
    EXPECT_TRUE(events_.isEmpty());
    after(1500);
    ASSERT_TRUE(test::processEventsUntil([&] { return !events_.isEmpty(); }));
    EXPECT_EQ(events_, QStringList{u"crash: Boum"_s});
    // Showing the crash also takes it out of the center, so it is not offered twice.
    EXPECT_FALSE(center_->crash());
    EXPECT_TRUE(running->crashDialogOpen());
    // With the crash dialog still open, what's new must hold back however long the loop runs.
    settle();
    EXPECT_EQ(events_.size(), 1);
    crashDialog_->closed.finish();
    ASSERT_TRUE(test::processEventsUntil([&] { return events_.size() == 2; }));
    EXPECT_EQ(events_[1], u"what's new (2 highlights)"_s);
    EXPECT_FALSE(running->crashDialogOpen());
}

TEST_F(SupportStartupTest, crashPublishedAfterTheStartIsShownAtOnce)
{
    // The running version counts as seen, so a crash is all that can reach events_.
    setSeen(u"1.7.1"_s);
    auto running = startup(false, std::nullopt);
    center_->reportUncaught(u"Plus tard"_s, u"pile"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !events_.isEmpty(); }));
    EXPECT_EQ(events_, QStringList{u"crash: Plus tard"_s});
    // The clock never moved: the crash did not wait for the 1500 ms delay.
    EXPECT_EQ(clock_.now, 0);
}

} // namespace
