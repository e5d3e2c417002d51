// The remote and stage pages in a real browser engine (QtWebEngine, under Xvfb) against the host on the loopback
// address: the sign-in overlay, the code kept in the page's storage, the errors a phone sees, texts from data
// shown as text, and the buttons' commands.
#include "core/network/remote_host.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The browser engine shares OpenGL contexts with the application: it must be asked before the application
// object exists, which the test's main function makes.
const bool sharedContexts = [] {
    // The initialiser of a constant at namespace scope runs before main here, which is early
    // enough for the attribute. The returned true has no use beyond giving the constant a value.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace

namespace sorel::test {
namespace {

// The host's code and the one typed by the tests come from this constant, so they cannot drift
// apart.
const QString code = QStringLiteral("250913");

// A page that keeps what the engine writes to its console, where a blocked resource is reported.
class ConsolePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // Grows for as long as the page lives, across loads. A test that looks at one page's messages
    // clears it first.
    QStringList messages;

protected:
    // Keeps the text alone; level, line and source are dropped.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        messages.append(message);
    }
};

// Gives each test a fresh host, browser profile and page. Browser scripts, page loads and socket
// messages all answer later, so every wait goes through processEventsUntil, which keeps events
// flowing; a plain sleep would hold them up.
class RemotePagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        RemoteHostOptions options;
        // Port 0 lets the system choose a free one, so parallel runs do not collide. The real
        // number is read back with host->port().
        options.port = 0;
        options.code = code;
        // The name holds characters that HTML treats specially, so a page that inserted it
        // unescaped would show something else.
        options.name = QStringLiteral("Chapelle <Nord> & Sud");
        options.listenAddress = QHostAddress::LocalHost;
        options.mdns = {};
        // Time is read from a member, so a test can jump ahead without waiting.
        options.clock = [this] { return now; };
        // Keeps what the host passes on, in order of arrival, for commands() to filter.
        options.send = [this](const Json& message) { sent.push_back(message); };
        host = std::make_unique<RemoteHost>(options);
        host->start();
        profile = std::make_unique<QWebEngineProfile>(); // off the record: its storage lives with it
        page = std::make_unique<ConsolePage>(profile.get());
    }
    void TearDown() override
    {
        // The page goes before its profile, because Qt requires a profile to outlive the pages
        // made with it. The host goes last, after its client.
        page.reset();
        profile.reset();
        host.reset();
    }

    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void open(const QString& path)
    {
        bool loaded = false;
        // The flag takes the load's own result, so a page that fails to load leaves it false and
        // the wait ends in a failure.
        const auto connection = QObject::connect(page.get(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page->load(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(host->port()).arg(path)));
        ASSERT_TRUE(processEventsUntil([&] { return loaded; }, 20000));
        QObject::disconnect(connection);
    }

    // Makes an asynchronous script call look synchronous. The result is the value of the script's
    // last expression, which is why scripts run for their effect end in "true".
    QVariant run(const QString& script)
    {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(processEventsUntil([&] { return done; }, 10000)) << script.toStdString();
        return result;
    }

    // Waits until the script's value is true.
    bool until(const QString& script) { return processEventsUntil([&] { return run(script).toBool(); }, 10000); }

    // Submits the form as a user would: requestSubmit fires the submit event, which submit() does
    // not. It returns before the host has answered, so callers wait for the overlay or the error
    // text. The typed code is pasted between single quotes and must contain none.
    void signIn(const QString& typed)
    {
        run(QStringLiteral("document.getElementById('code').value = '%1';"
                           "document.getElementById('signin').requestSubmit(); true")
                .arg(typed));
    }

    // Leaves out messages of other types, so a test can count and index the buttons' commands
    // alone. A message without a type reads as an empty string and is skipped.
    std::vector<Json> commands() const
    {
        std::vector<Json> found;
        for (const Json& message : sent)
            if (message.value("type", "") == "command")
                found.push_back(message);
        return found;
    }

    // Milliseconds, starting at 0 for each test and moved only by the tests.
    qint64 now = 0;
    // Declared before the host, as is the clock value, since the host's callbacks use both.
    std::vector<Json> sent;
    std::unique_ptr<RemoteHost> host;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<ConsolePage> page;
};

TEST_F(RemotePagesTest, APhoneSignsInOnceAndSeesTextsFromDataAsText)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("/")));
    // The overlay comes first, with the name shown literally.
    EXPECT_TRUE(run(QStringLiteral("!document.getElementById('overlay').hidden")).toBool());
    EXPECT_EQ(run(QStringLiteral("document.title")).toString(), QStringLiteral("Chapelle <Nord> & Sud – Télécommande"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('name').textContent")).toString(),
              QStringLiteral("Chapelle <Nord> & Sud"));

    // The form needs an open connection to send the code, so signing in waits for it.
    ASSERT_TRUE(until(QStringLiteral("socket.readyState === WebSocket.OPEN")));
    signIn(QStringLiteral("000000"));
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('error').textContent === 'Code incorrect.'")));
    // A refused code shows the error and leaves the overlay in place for another try.
    EXPECT_FALSE(run(QStringLiteral("document.getElementById('overlay').hidden")).toBool());

    signIn(code);
    ASSERT_TRUE(until(QStringLiteral("document.getElementById('overlay').hidden")));
    EXPECT_EQ(run(QStringLiteral("localStorage.getItem('sorel-code')")).toString(), code);
    // The host's "{}" before any snapshot changes nothing.
    EXPECT_EQ(run(QStringLiteral("document.getElementById('live').textContent")).toString(), QStringLiteral("ARRÊTÉE"));

    // The title, the text and the look's name carry markup. Inserted as HTML, the image would fail
    // to load and its handler would set window.pwned.
    host->setState(Json{{"live", true},
                        {"current", {{"title", "<b>Titre</b> & co"}, {"text", "<img src=x onerror=\"window.pwned=1\">"}}},
                        {"staged", nullptr},
                        {"looks", Json::array({{{"id", "l1"}, {"name", "<i>Sobre</i>"}}})},
                        {"activeLook", "l1"},
                        {"layers", Json::array({{{"id", "bible"}, {"name", "Bible"}, {"on", true}},
                                                {{"id", "fond"}, {"name", "Fond"}, {"on", false}}})}});
    // This text is the sign that the new state has been applied, so the checks after it read the
    // page without waiting.
    ASSERT_TRUE(until(QStringLiteral("document.getElementById('live').textContent === 'EN DIRECT'")));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('current-text').textContent")).toString(),
              QStringLiteral("<img src=x onerror=\"window.pwned=1\">"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('current-title').textContent")).toString(),
              QStringLiteral("À l'écran · <b>Titre</b> & co"));
    // No element was created from the data, which would be the case if any of the three strings
    // had been parsed.
    EXPECT_EQ(run(QStringLiteral("document.querySelectorAll('img, b, i').length")).toInt(), 0);
    EXPECT_FALSE(run(QStringLiteral("window.pwned === 1")).toBool());
    EXPECT_EQ(run(QStringLiteral("document.getElementById('staged-text').textContent")).toString(), QStringLiteral("—"));
    // Joins each button's label with its state. The layer that is on gets a cross and can be
    // clicked; the one that is off is disabled.
    EXPECT_EQ(run(QStringLiteral("[...document.querySelectorAll('#layers button')].map(b => b.textContent + (b.disabled ? ':off' : ':on')).join('|')"))
                  .toString(),
              QStringLiteral("✕ Bible:on|Fond:off"));
    EXPECT_EQ(run(QStringLiteral("document.querySelector('#looks button').textContent")).toString(), QStringLiteral("<i>Sobre</i>"));
    EXPECT_TRUE(run(QStringLiteral("document.getElementById('dot').classList.contains('on')")).toBool());

    // The buttons and keys send their commands.
    run(QStringLiteral("document.getElementById('next').click(); document.querySelector('#layers button').click();"
                       "document.getElementById('remove-message').click();"
                       "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowLeft'})); true"));
    // Three clicks and one key press give four commands, and the order of the vector is the order
    // they were made in.
    ASSERT_TRUE(processEventsUntil([&] { return commands().size() == 4; }));
    EXPECT_EQ(commands()[0], (Json{{"type", "command"}, {"action", "next"}}));
    EXPECT_EQ(commands()[1], (Json{{"type", "command"}, {"action", "clear"}, {"value", "bible"}}));
    // Removing the message is sent as a message with an empty value, not as an action of its own.
    EXPECT_EQ(commands()[2], (Json{{"type", "command"}, {"action", "stageMessage"}, {"value", ""}}));
    EXPECT_EQ(commands()[3], (Json{{"type", "command"}, {"action", "previous"}}));

    // A reload signs in again without asking.
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("/")));
    // Read at once after the load: the code kept in localStorage survives because the profile is
    // the same.
    EXPECT_TRUE(run(QStringLiteral("document.getElementById('overlay').hidden")).toBool());
    // No new state was set after the reload, so the host must have given the current one to the
    // new connection.
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('live').textContent === 'EN DIRECT'")));
}

// The pages' icon is inline: their policy must let it through, or every phone logs an error and shows none.
TEST_F(RemotePagesTest, BothPagesShowTheirIconUnderTheirOwnPolicy)
{
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/scene")}) {
        // Emptied for each path, so a policy message is blamed on the page that caused it.
        page->messages.clear();
        ASSERT_NO_FATAL_FAILURE(open(path));
        // The icon can arrive after loadFinished, so it is polled for.
        EXPECT_TRUE(processEventsUntil([&] { return !page->icon().isNull(); }, 10000)) << path.toStdString();
        // The connection is also subject to the page's policy, and waiting for it gives a refusal
        // time to reach the console.
        EXPECT_TRUE(until(QStringLiteral("socket.readyState === WebSocket.OPEN")));
        for (const QString& message : page->messages)
            EXPECT_FALSE(message.contains(QStringLiteral("Content Security Policy"))) << message.toStdString();
    }
}

// Follows one message from its arrival to its removal, along with the current and next texts.
TEST_F(RemotePagesTest, TheStagePageShowsTheMessageAndTheTexts)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("/scene")));
    EXPECT_EQ(run(QStringLiteral("document.title")).toString(), QStringLiteral("Chapelle <Nord> & Sud – Scène"));
    ASSERT_TRUE(until(QStringLiteral("socket.readyState === WebSocket.OPEN")));
    signIn(code);
    ASSERT_TRUE(until(QStringLiteral("document.getElementById('overlay').hidden")));
    host->setState(Json{{"current", {{"title", "Jean 3"}, {"text", "Car Dieu a tant aimé\nle monde"}}},
                        {"staged", {{"title", nullptr}, {"text", "Suite"}}},
                        {"stageMessage", "Encore 5 minutes"},
                        {"countdownTarget", nullptr}});
    ASSERT_TRUE(until(QStringLiteral("document.getElementById('banner').textContent === 'Encore 5 minutes'")));
    EXPECT_FALSE(run(QStringLiteral("document.getElementById('banner').hidden")).toBool());
    EXPECT_EQ(run(QStringLiteral("document.getElementById('current-label').textContent")).toString(),
              QStringLiteral("À l'écran · Jean 3"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('current').textContent")).toString(),
              QStringLiteral("Car Dieu a tant aimé\nle monde"));
    // The staged item has a null title, so the label is the bare word, without the separator and
    // title that the current one shows.
    EXPECT_EQ(run(QStringLiteral("document.getElementById('staged-label').textContent")).toString(), QStringLiteral("Suivant"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('countdown').textContent")).toString(), QString());
    // A null message hides the banner again instead of leaving an empty one.
    host->setState(Json{{"stageMessage", nullptr}});
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('banner').hidden")));
}

TEST_F(RemotePagesTest, RepeatedWrongCodesTellThePhoneToWait)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("/")));
    ASSERT_TRUE(until(QStringLiteral("socket.readyState === WebSocket.OPEN")));
    // Four wrong codes, "10" to "13", are each answered as plainly incorrect; the fifth, "99",
    // brings the request to wait.
    for (int attempt = 0; attempt < 4; ++attempt) {
        signIn(QStringLiteral("1%1").arg(attempt));
        ASSERT_TRUE(until(QStringLiteral("document.getElementById('error').textContent === 'Code incorrect.'")));
        // Cleared after each answer, or the next wait would be met by the text of the previous
        // attempt.
        run(QStringLiteral("document.getElementById('error').textContent = ''; true"));
    }
    signIn(QStringLiteral("99"));
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('error').textContent === \"Trop d'essais : patientez une minute.\"")));
    signIn(code);
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('error').textContent === \"Trop d'essais : patientez une minute.\"")));
    EXPECT_FALSE(run(QStringLiteral("document.getElementById('overlay').hidden")).toBool());
    // Moves the host's clock just past one minute, the delay the page announces. The same code is
    // then accepted without the test having to wait.
    now += 60'001;
    signIn(code);
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('overlay').hidden")));
}

} // namespace
} // namespace sorel::test
