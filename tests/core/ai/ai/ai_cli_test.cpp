// The command-line assistants, played by stand-in scripts that the test writes into a folder it puts alone on
// PATH (with a home folder of its own for the installers' places). Each stand-in records its arguments, standard
// input, environment and working folder, then behaves as the case asks: answers, errors, floods, hangs.
#include "core/services/ai/ai_cli.h"
#include "core/services/process/child_process.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace sorel {
namespace {

class AiCliTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        for (const char* folder : {"bin", "home", "tmp", "record"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        saved_ = {{"PATH", qgetenv("PATH")}, {"HOME", qgetenv("HOME")}, {"TMPDIR", qgetenv("TMPDIR")}};
        qputenv("PATH", path(u"bin"_s).toUtf8());
        qputenv("HOME", path(u"home"_s).toUtf8());
        qputenv("TMPDIR", path(u"tmp"_s).toUtf8());
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString recorded(const QString& name) const
    {
        return QString::fromUtf8(test::readFile(path(u"record/"_s + name)));
    }

    // A stand-in program at `relative` (under the test's root): it records how it was run, then runs `body`.
    QString standIn(const QString& relative, const QString& body)
    {
        const QString file = path(relative);
        const QString record = path(u"record"_s);
        const QString script = uR"(#!/bin/sh
rec='%1'
for a in "$@"; do printf '%s\n' "$a" >> "$rec/argv"; done
/bin/cat > "$rec/stdin"
/usr/bin/env > "$rec/env"
pwd > "$rec/cwd"
[ -f consignes.txt ] && /bin/cat consignes.txt > "$rec/consignes"
)"_s.arg(record) + body + u'\n';
        test::writeFile(file, script.toUtf8());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    QStringList argv() const
    {
        QStringList lines = recorded(u"argv"_s).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    bool ran() const { return QFileInfo::exists(path(u"record/argv"_s)) || QFileInfo::exists(path(u"record/env"_s)); }
    void forget()
    {
        QDir(path(u"record"_s)).removeRecursively();
        QDir().mkpath(path(u"record"_s));
    }
    bool noQuestionFolderLeft() const
    {
        return QDir(path(u"tmp"_s)).entryList({u"sorel_ia_*"_s}, QDir::Dirs | QDir::Hidden).isEmpty();
    }

    QString askFailure(const AiCli& cli, AiCliTool tool, const QString& model = {})
    {
        try {
            test::await(cli.ask(tool, model, u"demande"_s, u"consignes"_s));
        } catch (const AiCliException& error) {
            return error.message();
        }
        return u"(no failure)"_s;
    }

    QTemporaryDir root_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(AiCliTest, findsEachToolAtItsInstallersPlaceOrOnPath)
{
    const AiCli cli;
    EXPECT_FALSE(cli.locate(AiCliTool::claude));
    EXPECT_FALSE(cli.locate(AiCliTool::codex));
    test::writeFile(path(u"home/.local/bin/claude"_s), "not a program"); // not executable: not a tool
    EXPECT_FALSE(cli.locate(AiCliTool::claude));

    const QString installed = standIn(u"home/.local/bin/claude"_s, {});
    const QString onPath = standIn(u"bin/claude"_s, {});
    EXPECT_EQ(cli.locate(AiCliTool::claude), installed) << "the installer's place comes before PATH";
    QFile::remove(installed);
    EXPECT_EQ(cli.locate(AiCliTool::claude), onPath);

    const QString npm = standIn(u"home/.npm-global/bin/codex"_s, {});
    EXPECT_EQ(cli.locate(AiCliTool::codex), npm) << "found without PATH";
    const QString local = standIn(u"home/.local/bin/codex"_s, {});
    EXPECT_EQ(cli.locate(AiCliTool::codex), local);
    const QString codexOnPath = standIn(u"bin/codex"_s, {});
    EXPECT_EQ(cli.locate(AiCliTool::codex), codexOnPath);
    EXPECT_FALSE(ran()) << "locating runs nothing";
}

TEST_F(AiCliTest, statusTellsWhetherTheToolIsSignedIn)
{
    struct Case {
        const char* what;
        AiCliTool tool;
        QString body;
        bool signedIn;
        QString detail;
    };
    const Case cases[] = {
        {"a subscription", AiCliTool::claude, uR"(echo '{"loggedIn":true,"authMethod":"claude.ai"}')"_s, true,
         u"compte Claude"_s},
        {"an account token", AiCliTool::claude, uR"(echo '{"authMethod":"oauth_token"}')"_s, true,
         u"jeton du compte Claude"_s},
        {"a key helper", AiCliTool::claude, uR"(echo '{"authMethod":"api_key_helper"}')"_s, true, u"clé API"_s},
        {"another method", AiCliTool::claude, uR"(echo '{"authMethod":"bedrock"}')"_s, true, u"bedrock"_s},
        {"plain text, signed out", AiCliTool::claude, u"echo '  Not logged in  '; echo more; exit 1"_s, false,
         u"Not logged in"_s},
        {"codex signed in", AiCliTool::codex, u"echo 'Logged in using ChatGPT'; echo second"_s, true,
         u"Logged in using ChatGPT"_s},
        {"codex with no output", AiCliTool::codex, u"exit 0"_s, true, u""_s},
        {"codex killed", AiCliTool::codex, u"kill -SEGV $$"_s, false, u"Codex s'est arrêté brutalement."_s},
    };
    const AiCli cli;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        const QString program = standIn(u"bin/"_s + aiCliToolInfo(c.tool).command, c.body);
        const AiCliStatus status = test::await(cli.status(c.tool));
        EXPECT_EQ(status.path, program);
        EXPECT_EQ(status.signedIn, c.signedIn);
        EXPECT_EQ(status.detail, c.detail);
        EXPECT_EQ(argv(), aiCliToolInfo(c.tool).statusArguments);
        QFile::remove(program);
    }

    forget();
    EXPECT_EQ(test::await(cli.status(AiCliTool::claude)), AiCliStatus{});
    EXPECT_FALSE(ran());
}

TEST_F(AiCliTest, aStatusThatNeverEndsIsNotSignedInAfterItsLimit)
{
    standIn(u"bin/claude"_s, u"/bin/sleep 1000 & echo $! > \"$rec/child\"; wait"_s);
    const AiCli cli(AiCliLimits{.status = 1s});
    const AiCliStatus status = test::await(cli.status(AiCliTool::claude));
    EXPECT_FALSE(status.signedIn);
    EXPECT_EQ(status.detail, u"Claude Code n'a pas répondu à temps."_s);
    const pid_t child = recorded(u"child"_s).trimmed().toInt();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(test::processEventsUntil([child] { return ::kill(child, 0) != 0; }, 5000)) << "its child lives on";
}

TEST_F(AiCliTest, claudeIsAskedWithThePromptInAFileAndTheRequestOnItsInput)
{
    qputenv("ANTHROPIC_API_KEY", "sk-ant-1");
    qputenv("anthropic_auth_token", "sk-ant-2");
    qputenv("OPENAI_API_KEY", "sk-oa-1");
    qputenv("Codex_Api_Key", "sk-oa-2");
    qputenv("SOREL_TEST_KEPT", "kept");
    standIn(u"bin/claude"_s, uR"(echo '{"type":"result","result":"{\"elements\":[]}","is_error":false}')"_s);
    const AiCli cli;
    const QString answer = test::await(cli.ask(AiCliTool::claude, u"sonnet"_s, u"Une affiche « Noël »"_s,
                                               u"Tu dessines des modèles."_s));
    EXPECT_EQ(answer, uR"({"elements":[]})"_s);

    const QString folder = recorded(u"cwd"_s).trimmed();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(u"sorel_ia_"_s)) << qPrintable(folder);
    EXPECT_EQ(argv(), (QStringList{u"-p"_s, u"Reponds a la demande fournie en entree."_s, u"--output-format"_s,
                                   u"json"_s, u"--system-prompt-file"_s, folder + u"/consignes.txt"_s,
                                   u"--disallowedTools"_s, u"*"_s, u"--max-turns"_s, u"1"_s, u"--model"_s,
                                   u"sonnet"_s}));
    EXPECT_EQ(recorded(u"stdin"_s), u"Une affiche « Noël »"_s);
    EXPECT_EQ(recorded(u"consignes"_s), u"Tu dessines des modèles."_s);
    const QString env = recorded(u"env"_s);
    EXPECT_TRUE(env.contains(u"SOREL_TEST_KEPT=kept"_s));
    for (const char* secret : {"sk-ant-1", "sk-ant-2"})
        EXPECT_FALSE(env.contains(QString::fromLatin1(secret))) << secret;
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(noQuestionFolderLeft());

    // No model: no option for it.
    forget();
    test::await(cli.ask(AiCliTool::claude, u" "_s, u"x"_s, u"y"_s));
    EXPECT_FALSE(argv().contains(u"--model"_s));
    EXPECT_TRUE(env.contains(u"sk-oa-1"_s)) << "the other provider's key is not this tool's to drop";
    for (const char* name : {"ANTHROPIC_API_KEY", "anthropic_auth_token", "OPENAI_API_KEY", "Codex_Api_Key",
                             "SOREL_TEST_KEPT"})
        qunsetenv(name);
}

TEST_F(AiCliTest, claudesFailuresGiveTheirFrenchMessages)
{
    const QString thousand(1000, u'e');
    struct Case {
        const char* what;
        QString body;
        QString message;
    };
    const Case cases[] = {
        {"an error flagged", uR"(echo '{"result":"Modèle inconnu","is_error":true}')"_s,
         u"Claude Code a répondu par une erreur : Modèle inconnu"_s},
        {"a blank result", uR"(echo '{"result":"  ","is_error":false}')"_s,
         u"Claude Code a répondu par une erreur : sans détail"_s},
        {"errors listed, exit 1", uR"(echo '{"errors":["panne",{"code":5}]}'; echo 'détail' >&2; exit 1)"_s,
         uR"(Claude Code a répondu par une erreur : panne {"code":5} détail)"_s},
        {"signed out", u"echo 'Invalid API key · Please run /login' >&2; exit 1"_s,
         u"Claude Code n'est pas connecté à votre compte : Paramètres › Assistant IA › « Se connecter »."_s},
        {"not logged in", u"echo 'Error: not logged in' >&2; exit 1"_s,
         u"Claude Code n'est pas connecté à votre compte : Paramètres › Assistant IA › « Se connecter »."_s},
        {"a usage limit", u"echo 'Claude usage limit reached|1766000000'; exit 1"_s,
         u"Limite d'utilisation de votre abonnement atteinte pour le moment. Réessayez plus tard. (Claude usage "
         "limit reached|1766000000)"_s},
        {"a long error", u"echo '%1' >&2; exit 3"_s.arg(thousand),
         u"Claude Code a répondu par une erreur : "_s + thousand.left(400) + u"…"_s},
    };
    const AiCli cli;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standIn(u"bin/claude"_s, c.body);
        EXPECT_EQ(askFailure(cli, AiCliTool::claude), c.message);
        EXPECT_TRUE(noQuestionFolderLeft());
    }
    QFile::remove(path(u"bin/claude"_s));
    EXPECT_EQ(askFailure(cli, AiCliTool::claude),
              u"Claude Code n'est pas installé : installez-le (Paramètres › Assistant IA), puis connectez-vous."_s);
}

TEST_F(AiCliTest, floodsAndHangsAreKilledAndTheirFolderRemoved)
{
    struct Case {
        const char* what;
        QString body;
        QString message;
    };
    const Case cases[] = {
        {"100 MB on the output", u"/usr/bin/head -c 100000000 /dev/zero"_s,
         u"Claude Code a renvoyé une réponse trop longue."_s},
        {"a flood of errors", u"/usr/bin/head -c 20000000 /dev/zero >&2; echo '{\"result\":\"ok\"}'"_s,
         u"Claude Code a renvoyé une réponse trop longue."_s},
        {"never ends", u"/bin/sleep 1000 & echo $! > \"$rec/child\"; wait"_s,
         u"Claude Code n'a pas répondu à temps. Réessayez."_s},
    };
    const AiCli cli(AiCliLimits{.answer = 3s});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        standIn(u"bin/claude"_s, c.body);
        EXPECT_EQ(askFailure(cli, AiCliTool::claude), c.message);
        EXPECT_TRUE(noQuestionFolderLeft());
        if (const pid_t child = recorded(u"child"_s).trimmed().toInt(); child > 0) {
            EXPECT_TRUE(test::processEventsUntil([child] { return ::kill(child, 0) != 0; }, 5000))
                << "the program's own child lives on";
        }
    }
}

TEST_F(AiCliTest, codexAnswersInItsFile)
{
    const QString writeAnswer = uR"(out=''; prev=''
for a in "$@"; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
)"_s;
    qputenv("OPENAI_API_KEY", "sk-oa-1");
    qputenv("codex_api_key", "sk-oa-2");
    const AiCli cli;
    standIn(u"bin/codex"_s, writeAnswer + u"printf '  la réponse \\n' > \"$out\""_s);
    EXPECT_EQ(test::await(cli.ask(AiCliTool::codex, u"gpt-5"_s, u"la demande"_s, u"les consignes"_s)),
              u"la réponse"_s);
    const QString folder = recorded(u"cwd"_s).trimmed();
    EXPECT_EQ(argv(), (QStringList{u"exec"_s, u"--skip-git-repo-check"_s, u"--sandbox"_s, u"read-only"_s, u"-o"_s,
                                   folder + u"/reponse.txt"_s, u"-m"_s, u"gpt-5"_s, u"-"_s}));
    EXPECT_EQ(recorded(u"stdin"_s), u"les consignes\n\n---\n\nla demande"_s);
    EXPECT_TRUE(noQuestionFolderLeft());
    EXPECT_FALSE(recorded(u"env"_s).contains(u"sk-oa-"_s));
    qunsetenv("OPENAI_API_KEY");
    qunsetenv("codex_api_key");

    struct Case {
        const char* what;
        QString body;
        QString message;
    };
    const Case cases[] = {
        {"an empty answer", writeAnswer + u": > \"$out\""_s, u"Codex a renvoyé une réponse vide."_s},
        {"no answer file", u"exit 0"_s, u"Codex a répondu par une erreur : sans détail"_s},
        {"an error exit", writeAnswer + u"echo ok > \"$out\"; echo 'quota exceeded' >&2; exit 1"_s,
         u"Limite d'utilisation de votre abonnement atteinte pour le moment. Réessayez plus tard. (quota exceeded)"_s},
        {"an error on the output only", u"echo 'panne du service'; exit 2"_s,
         u"Codex a répondu par une erreur : panne du service"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standIn(u"bin/codex"_s, c.body);
        EXPECT_EQ(askFailure(cli, AiCliTool::codex), c.message);
        EXPECT_TRUE(noQuestionFolderLeft());
    }
}

TEST_F(AiCliTest, aModelNameThatWouldBeAnOptionIsRefusedBeforeAnythingStarts)
{
    standIn(u"bin/claude"_s, uR"(echo '{"result":"ok"}')"_s);
    standIn(u"bin/codex"_s, u"exit 0"_s);
    const AiCli cli;
    for (AiCliTool tool : {AiCliTool::claude, AiCliTool::codex})
        for (const QString& model : {u"x; rm -rf ~"_s, u"--help"_s, u"-c"_s})
            EXPECT_EQ(askFailure(cli, tool, model), u"Nom de modèle invalide"_s) << qPrintable(model);
    EXPECT_FALSE(ran());
    EXPECT_TRUE(noQuestionFolderLeft());
}

TEST_F(AiCliTest, theSignInOpensInTheFirstTerminalFound)
{
    const AiCli cli;
    try {
        test::await(cli.openLogin(AiCliTool::codex));
        ADD_FAILURE() << "no codex, yet a sign-in";
    } catch (const AiCliException& error) {
        EXPECT_EQ(error.message(), u"Codex n'est pas installé sur cet ordinateur."_s);
    }
    const QString claude = standIn(u"home/.local/bin/claude"_s, {});
    try {
        test::await(cli.openLogin(AiCliTool::claude));
        ADD_FAILURE() << "no terminal, yet a sign-in";
    } catch (const AiCliException& error) {
        EXPECT_EQ(error.message(), u"Aucun terminal trouvé : lancez « %1 auth login » dans un terminal."_s.arg(claude));
    }
    EXPECT_FALSE(ran());

    qputenv("OPENAI_API_KEY", "sk-oa-3");
    standIn(u"bin/xterm"_s, {});
    test::await(cli.openLogin(AiCliTool::claude));
    ASSERT_TRUE(test::processEventsUntil([&] { return QFileInfo::exists(path(u"record/env"_s)); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return argv().size() == 4; }));
    EXPECT_EQ(argv(), (QStringList{u"-e"_s, claude, u"auth"_s, u"login"_s}));
    qunsetenv("OPENAI_API_KEY");
}

} // namespace
} // namespace sorel
