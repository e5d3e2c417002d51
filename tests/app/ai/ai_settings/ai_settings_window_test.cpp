// The section "Assistant IA" in the real main window on a keyring of the test's own: the local assistant (a
// stand-in on PATH) found and signed in, a key saved with its message only once it is in the keyring, and what the
// section says when the keyring stops answering or cannot be read at all.
#include "app/app/la_sorel_app.h"
#include "core/app/router.h"
#include "core/services/ai/ai_settings_store.h"
#include "core/services/api/token_store.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/secret_service.h"
#include "tests/support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

class AiSettingsWindow : public MainWindowTest {
protected:
    // The program starts only in the process of the test's own bus or without a bus: there its keyring is the
    // test's from the start, so nothing wakes the desktop's keyring, whose prompt nobody would answer.
    void SetUp() override
    {
        if (!onOwnBus() && !withoutSessionBus())
            return;
        if (onOwnBus())
            keyringStarted_ = startSecretService(keyring_.path());
        started_ = true;
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (!savedPath_.isEmpty())
            qputenv("PATH", savedPath_);
        if (started_)
            MainWindowTest::TearDown();
    }

    // A stand-in `claude` first on PATH whose status says it is signed in with a subscription.
    void installClaude()
    {
        const QString program = tools_.filePath(u"claude"_s);
        writeFile(program, "#!/bin/sh\necho '{\"authMethod\":\"claude.ai\"}'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", tools_.path().toUtf8() + ':' + savedPath_);
    }
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    QQuickItem* inCard(const QString& name) const
    {
        return findItem(item(u"aiProviderCard"_s), name);
    }
    // The title (0) or the second line (1) of a step of the account panel.
    QString stepText(const QString& step, int which) const
    {
        QQuickItem* piece = findItem(inCard(step), which == 0 ? u"stepTitle"_s : u"stepLine"_s);
        return piece ? piece->property("text").toString() : QString();
    }
    void press(QQuickItem* button)
    {
        ASSERT_TRUE(button);
        QMetaObject::invokeMethod(button, "clicked");
    }
    void openSection()
    {
        router()->go(u"/parametres?page=ia"_s);
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiSettingsSection"_s); }));
    }

    QTemporaryDir keyring_;
    QTemporaryDir tools_;
    QByteArray savedPath_;
    bool started_ = false;
    bool keyringStarted_ = false;
};

TEST_F(AiSettingsWindow, theAssistantIsFoundAndAKeyIsSavedOnlyOnceItIsStored)
{
    if (ranOnOwnBus())
        return;
    if (!keyringStarted_)
        GTEST_SKIP() << "no Secret Service can run here";
    openSection();
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiProviderCard"_s); }));
    EXPECT_EQ(text(u"aiCardLabel"_s), u"Claude (Anthropic)"_s);
    // Not installed: the command to copy, then nothing to sign in to.
    ASSERT_TRUE(processEventsUntil([&] { return text(u"aiChip"_s) == u"À connecter"_s && shown(u"aiChip"_s); }));
    EXPECT_TRUE(inCard(u"aiCopyInstall"_s)->isVisible());
    EXPECT_FALSE(inCard(u"aiSignIn"_s)->isVisible());
    EXPECT_EQ(stepText(u"aiInstallStep"_s, 1), u"Dans un terminal : curl -fsSL https://claude.ai/install.sh | bash"_s);
    shoot(window_, "ai-settings-not-installed.png");

    installClaude();
    press(inCard(u"aiCheck"_s));
    ASSERT_TRUE(processEventsUntil([&] { return text(u"aiChip"_s) == u"Prêt"_s && shown(u"aiChip"_s); }));
    EXPECT_EQ(stepText(u"aiInstallStep"_s, 0), u"Claude Code est installé"_s);
    EXPECT_EQ(stepText(u"aiInstallStep"_s, 1), tools_.filePath(u"claude"_s));
    EXPECT_EQ(stepText(u"aiSignInStep"_s, 0), u"Connecté"_s);
    EXPECT_EQ(stepText(u"aiSignInStep"_s, 1), u"Connexion : compte Claude"_s);
    shoot(window_, "ai-settings-signed-in.png");

    press(inCard(u"segment:apiKey"_s));
    ASSERT_TRUE(processEventsUntil([&] { return inCard(u"aiKeyField"_s)->isVisible(); }));
    EXPECT_EQ(text(u"aiChip"_s), u"Clé manquante"_s);
    EXPECT_FALSE(inCard(u"aiClearKey"_s)->isVisible());

    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    AiSettings stored; // what the keyring holds when the message comes
    const QMetaObject::Connection reading = QObject::connect(app(), &app::LaSorelApp::snack, app(), [&stored] {
        stored = await(AiSettingsStore(QString::fromLatin1(keyringService)).load());
    });
    QQuickItem* key = inCard(u"aiKeyField"_s);
    key->setProperty("text", u"  sk-ant-essai "_s);
    inCard(u"aiModelField"_s)->setProperty("text", u"--help"_s);
    press(inCard(u"aiSave"_s));
    ASSERT_TRUE(processEventsUntil([&] { return text(u"aiModelError"_s) == u"Nom de modèle invalide"_s; }));
    EXPECT_EQ(snacks.count(), 0);
    inCard(u"aiModelField"_s)->setProperty("text", u"sonnet"_s);
    press(inCard(u"aiSave"_s));
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 1; }));
    EXPECT_EQ(snacks[0][0].toString(), u"Réglages de Claude (Anthropic) enregistrés"_s);
    EXPECT_EQ(stored.keyOf(AiProvider::claude), u"sk-ant-essai"_s);
    EXPECT_EQ(stored.modelOf(AiProvider::claude), u"sonnet"_s);
    EXPECT_EQ(stored.accessOf(AiProvider::claude), AiAccess::apiKey);
    EXPECT_EQ(text(u"aiChip"_s), u"Prêt"_s);
    EXPECT_TRUE(inCard(u"aiClearKey"_s)->isVisible());
    shoot(window_, "ai-settings-api-key.png");

    // The keyring stops: its name now answers every call with an error.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const uint daemon = bus->servicePid(u"org.freedesktop.secrets"_s).value();
    ASSERT_GT(daemon, 0u);
    ::kill(static_cast<pid_t>(daemon), SIGTERM);
    ASSERT_TRUE(processEventsUntil([&] { return !bus->isServiceRegistered(u"org.freedesktop.secrets"_s).value(); }));
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(u"org.freedesktop.secrets"_s));
    QObject::disconnect(reading);
    key->setProperty("text", u"sk-ant-perdue"_s);
    QMetaObject::invokeMethod(key, "accepted");
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 2; }, 60'000));
    EXPECT_TRUE(snacks[1][0].toString().startsWith(u"Réglages non enregistrés : "_s)) << qPrintable(snacks[1][0].toString());
    EXPECT_FALSE(snacks[1][0].toString().contains(u"sk-ant"_s));
    EXPECT_EQ(key->property("text").toString(), u"sk-ant-perdue"_s) << "the typed key stays in its field";

    // Another default provider: a new card of its own, and the failed write of the choice said too.
    press(findItem(item(u"aiProviderChoice"_s), u"segment:openai"_s));
    ASSERT_TRUE(processEventsUntil([&] { return text(u"aiCardLabel"_s) == u"ChatGPT (OpenAI)"_s; }));
    ASSERT_TRUE(processEventsUntil([&] { return text(u"aiChip"_s) == u"À connecter"_s && shown(u"aiChip"_s); }));
    EXPECT_EQ(stepText(u"aiInstallStep"_s, 1), u"Dans un terminal : npm install -g @openai/codex"_s);
    ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 3; }, 60'000));
    EXPECT_TRUE(snacks[2][0].toString().startsWith(u"Réglages non enregistrés : "_s));
}

TEST_F(AiSettingsWindow, anUnreadableKeyringOffersOnlyARetry)
{
    if (ranWithoutSessionBus())
        return;
    openSection();
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiSettingsError"_s); }, 60'000));
    EXPECT_TRUE(text(u"aiSettingsError"_s).startsWith(u"Réglages illisibles : "_s)) << qPrintable(text(u"aiSettingsError"_s));
    EXPECT_TRUE(shown(u"aiSettingsRetry"_s));
    EXPECT_FALSE(shown(u"aiProviderCard"_s));
    EXPECT_FALSE(shown(u"aiProviderChoice"_s));
    press(item(u"aiSettingsRetry"_s));
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"aiSettingsError"_s); }, 60'000));
    EXPECT_FALSE(shown(u"aiProviderCard"_s));
}

} // namespace
} // namespace sorel::test
