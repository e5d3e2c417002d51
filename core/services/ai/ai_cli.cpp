/*
 * Runs the assistants' command-line programs as child processes and turns what they print into a
 * sign-in status, an answer text or a French error message. A call first locates the program, then
 * a plain helper builds the whole ChildRun (arguments, environment, limits, input), runChild is
 * awaited, and another helper reads the ChildResult. What differs between the two tools sits in
 * aiCliToolInfo, in prepare, which gives each its own arguments, and in answerOf, because Claude
 * Code answers as JSON on standard output and Codex in a file. The limits given at construction
 * are the sole state, so calls do not depend on each other.
 */
#include "core/services/ai/ai_cli.h"

#include "core/json/json.h"
#include "core/services/process/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace sorel {
namespace {

using namespace std::chrono_literals;

QString label(AiCliTool tool)
{
    return aiCliToolInfo(tool).label;
}

// Status check, sign-in and question all take their environment from here, so the three see the
// same credentials. If one of them kept a key variable, the status could report an access that the
// question does not use.
QProcessEnvironment environmentOf(AiCliTool tool)
{
    return environmentWithout(aiCliToolInfo(tool).keyVariables);
}

// A French message for a tool's error output.
QString explain(AiCliTool tool, const QString& error)
{
    const QString lower = error.toLower();
    // Sign-in words are tested before the limit words, so an error holding both, such as "usage
    // limit, please log in", gives the sign-in message. The search is on the lower-case copy; the
    // messages below quote the original text.
    for (const char* word : {"login", "log in", "not logged", "auth"})
        if (lower.contains(QLatin1String(word)))
            return label(tool)
                   + QStringLiteral(" n'est pas connecté à votre compte : Paramètres › Assistant IA › « Se connecter ».");
    for (const char* word : {"limit", "quota", "usage"})
        if (lower.contains(QLatin1String(word)))
            return QStringLiteral("Limite d'utilisation de votre abonnement atteinte pour le moment. Réessayez plus "
                                  "tard. (%1)")
                .arg(boundedText(error));
    // An empty error still gives a full sentence. A text of exactly 400 characters is shown whole;
    // one of 401 is cut to 400 and gets an ellipsis.
    const QString shown = error.isEmpty()       ? QStringLiteral("sans détail")
                          : error.size() > 400 ? error.left(400) + QChar(0x2026)
                                               : error;
    return label(tool) + QStringLiteral(" a répondu par une erreur : ") + shown;
}

// Parses with exceptions turned off, so malformed text comes back as a discarded value instead of
// a throw. Valid JSON that is not an object, such as a list or a number, also gives none, so
// callers may use find on the result without a check.
std::optional<Json> jsonObject(const QString& text)
{
    Json value = Json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// Claude Code's JSON answer: its "result" when it is a text and no error is flagged, else the error explained.
QString claudeResult(const QString& output, const QString& error, int exitCode)
{
    // Three signs must agree before the text counts as an answer: exit code 0, no is_error set to
    // true, and a result that is not blank. An is_error that is not a boolean counts as not set.
    const std::optional<Json> answer = jsonObject(output);
    if (answer) {
        const auto result = answer->find("result");
        const auto flagged = answer->find("is_error");
        const bool isError = flagged != answer->end() && flagged->is_boolean() && flagged->get<bool>();
        if (result != answer->end() && result->is_string() && exitCode == 0 && !isError) {
            const QString text = QString::fromStdString(result->get<std::string>());
            if (!text.trimmed().isEmpty())
                return text;
        }
    }
    // From here on the run has failed, and every text that may say why is collected: the result,
    // the entries of errors, or the raw output when it was not a JSON object, and last the
    // standard error.
    QStringList parts;
    if (answer) {
        const auto result = answer->find("result");
        if (result != answer->end() && result->is_string())
            parts << QString::fromStdString(result->get<std::string>());
        const auto errors = answer->find("errors");
        if (errors != answer->end() && errors->is_array())
            for (const Json& entry : *errors)
                parts << (entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                            : QString::fromStdString(entry.dump()));
    } else {
        parts << output;
    }
    parts << error;
    // Blank parts are left out so that the joined text is truly empty when nothing was said;
    // explain then writes "sans détail". This happens, for example, with exit code 0, an empty
    // result and no standard error.
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    throw AiCliException(explain(AiCliTool::claude, kept.join(u' ')));
}

// How Claude Code says it is signed in.
QString claudeSignIn(const QString& method)
{
    if (method == QLatin1String("claude.ai"))
        return QStringLiteral("compte Claude");
    if (method == QLatin1String("oauth_token"))
        return QStringLiteral("jeton du compte Claude");
    if (method == QLatin1String("api_key") || method == QLatin1String("api_key_helper"))
        return QStringLiteral("clé API");
    // A method this list does not know is shown as the tool wrote it.
    return method;
}

// The detail is for display and does not decide whether the tool is signed in. A JSON status
// without a method gives an empty detail; output that is not a JSON object, and whatever Codex
// prints, is reduced to its first line.
QString statusDetail(AiCliTool tool, const QString& output)
{
    const QString trimmed = output.trimmed();
    if (tool == AiCliTool::claude) {
        if (const std::optional<Json> status = jsonObject(trimmed)) {
            const auto method = status->find("authMethod");
            if (method == status->end() || method->is_null())
                return QString();
            return claudeSignIn(method->is_string() ? QString::fromStdString(method->get<std::string>())
                                                    : QString::fromStdString(method->dump()));
        }
    }
    return boundedText(trimmed.section(u'\n', 0, 0).trimmed());
}

// Each terminal has its own option for "run the rest of the line", so program and option must stay
// paired.
struct Terminal {
    const char* program;
    const char* runOption; // what comes before the command to run
};

// Linux has no one console program: the first of these found on PATH opens the sign-in.
constexpr Terminal terminals[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"}, {"xfce4-terminal", "-x"},
    {"xterm", "-e"},
};


// What follows builds every text and list outside the coroutines: GCC 12 destroys some temporaries there twice.

QString notAnsweredText(AiCliTool tool)
{
    return label(tool) + QStringLiteral(" n'a pas répondu à temps.");
}

QString tooLongText(AiCliTool tool)
{
    return label(tool) + QStringLiteral(" a renvoyé une réponse trop longue.");
}

// Uses the status time limit, 20 seconds by default, and not the answer's 360, so a stuck tool
// does not hold up the check for minutes.
ChildRun statusRun(AiCliTool tool, const QString& program, const AiCliLimits& limits)
{
    ChildRun run;
    run.program = program;
    run.arguments = aiCliToolInfo(tool).statusArguments;
    run.environment = environmentOf(tool);
    run.timeout = limits.status;
    run.outputLimit = limits.output;
    run.errorLimit = limits.error;
    return run;
}

// Only a normal exit touches signedIn; the other endings leave the false it starts with and fill
// in the detail alone.
void readStatus(AiCliTool tool, const ChildResult& result, AiCliStatus& status)
{
    switch (result.end) {
    case ChildResult::End::timedOut:
        status.detail = notAnsweredText(tool);
        break;
    case ChildResult::End::tooLong:
        status.detail = tooLongText(tool);
        break;
    case ChildResult::End::crashed:
        status.detail = label(tool) + QStringLiteral(" s'est arrêté brutalement.");
        break;
    case ChildResult::End::exited:
        status.signedIn = result.exitCode == 0;
        status.detail = statusDetail(tool, QString::fromUtf8(result.output));
        break;
    }
}

// Starts the sign-in in the first terminal found; throws when there is nothing to start it with.
void startLogin(AiCliTool tool, const std::optional<QString>& path)
{
    if (!path)
        throw AiCliException(label(tool) + QStringLiteral(" n'est pas installé sur cet ordinateur."));
    const QStringList login = aiCliToolInfo(tool).loginArguments;
    for (const Terminal& terminal : terminals) {
        // findExecutable gives an empty string for a program that is not on PATH, and the loop
        // then goes on to the next terminal.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(terminal.program));
        if (program.isEmpty())
            continue;
        QProcess process;
        process.setProgram(program);
        // Gives for instance konsole -e /home/me/.local/bin/claude auth login. Each piece is an
        // argument of its own, so a space in the path needs no quoting, and the full path works
        // even when the terminal's PATH lacks the tool.
        process.setArguments(QStringList{QString::fromLatin1(terminal.runOption), *path} + login);
        process.setProcessEnvironment(environmentOf(tool));
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The first terminal found is also the last one tried: if it does not start, the error is
        // reported and the rest of the table is not visited.
        if (!process.startDetached())
            throw AiCliException(boundedText(QStringLiteral("Impossible d'ouvrir le terminal « %1 ».").arg(program)));
        return;
    }
    throw AiCliException(QStringLiteral("Aucun terminal trouvé : lancez « %1 » dans un terminal.")
                             .arg(QStringList{*path, login.join(u' ')}.join(u' ')));
}

// One question: its folder (removed with it), the run and where Codex writes its answer.
struct Question {
    // The folder is deleted when this pointer goes, so the Question has to outlive both the run,
    // which works inside it, and the reading of answerFile.
    std::unique_ptr<QTemporaryDir> folder;
    QString answerFile;
    ChildRun run;
};

// Builds all that one question needs. The model name and the program's path are checked first, so
// a refused request leaves no folder behind; a throw further down removes the folder with the
// local Question.
Question prepare(AiCliTool tool, const std::optional<QString>& path, const QString& model, const QString& input,
                 const QString& systemPrompt, const AiCliLimits& limits)
{
    if (!isValidAiModelName(model))
        throw AiCliException(QString::fromUtf8(invalidAiModelNameText));
    if (!path)
        throw AiCliException(label(tool)
                             + QStringLiteral(" n'est pas installé : installez-le (Paramètres › Assistant IA), puis "
                                              "connectez-vous."));
    Question question;
    question.folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("sorel_ia_XXXXXX")));
    if (!question.folder->isValid())
        throw AiCliException(boundedText(
            QStringLiteral("Dossier temporaire impossible à créer : %1").arg(question.folder->errorString())));
    question.answerFile = question.folder->filePath(QStringLiteral("reponse.txt"));

    ChildRun& run = question.run;
    run.program = *path;
    run.environment = environmentOf(tool);
    // The child starts in the new, empty folder, so relative paths it uses do not lead into the
    // application's own directory.
    run.workingDirectory = question.folder->path();
    run.timeout = limits.answer;
    run.outputLimit = limits.output;
    run.errorLimit = limits.error;
    if (tool == AiCliTool::claude) {
        const QString instructions = question.folder->filePath(QStringLiteral("consignes.txt"));
        QFile file(instructions);
        // write may only fill the buffer, so flush is what brings out an error such as a full
        // disk. It has to happen before the child starts and reads the file.
        if (!file.open(QIODevice::WriteOnly) || file.write(systemPrompt.toUtf8()) < 0 || !file.flush())
            throw AiCliException(boundedText(
                QStringLiteral("Consignes impossibles à écrire : %1").arg(file.errorString())));
        file.close();
        // The -p text is a fixed sentence; the real request goes through standard input and the
        // system prompt through the file, which keeps both off the command line. With every tool
        // disallowed and one turn at most, the run can only answer.
        run.arguments = {QStringLiteral("-p"), QStringLiteral("Reponds a la demande fournie en entree."),
                         QStringLiteral("--output-format"), QStringLiteral("json"),
                         QStringLiteral("--system-prompt-file"), instructions,
                         QStringLiteral("--disallowedTools"), QStringLiteral("*"),
                         QStringLiteral("--max-turns"), QStringLiteral("1")};
        // An empty model adds no option at all, which leaves the choice to the tool.
        if (!model.isEmpty())
            run.arguments << QStringLiteral("--model") << model;
        run.input = input.toUtf8();
    } else {
        // The temporary folder is not a Git repository, which Codex would otherwise refuse to work
        // in. The -o option makes it write its last message to answerFile, where answerOf looks
        // for it.
        run.arguments = {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("--sandbox"),
                         QStringLiteral("read-only"), QStringLiteral("-o"), question.answerFile};
        if (!model.isEmpty())
            run.arguments << QStringLiteral("-m") << model;
        // The lone dash makes Codex read its prompt from standard input.
        run.arguments << QStringLiteral("-");
        // The instructions have no channel of their own here, so they go in front of the question,
        // set off by a ruled line.
        run.input = (systemPrompt + QStringLiteral("\n\n---\n\n") + input).toUtf8();
    }
    return question;
}

// The answer of a finished run, or the failure it means.
QString answerOf(AiCliTool tool, const ChildResult& result, const QString& answerFile, qsizetype limit)
{
    if (result.end == ChildResult::End::timedOut)
        throw AiCliException(label(tool) + QStringLiteral(" n'a pas répondu à temps. Réessayez."));
    if (result.end == ChildResult::End::tooLong)
        throw AiCliException(tooLongText(tool));
    // A crashed child gets -1 whatever exit code its result carries, so it cannot pass for a
    // success in the tests below.
    const int exitCode = result.end == ChildResult::End::exited ? result.exitCode : -1;
    const QString output = QString::fromUtf8(result.output).trimmed();
    const QString error = QString::fromUtf8(result.error).trimmed();
    if (tool == AiCliTool::claude)
        return claudeResult(output, error, exitCode);

    QFile answer(answerFile);
    // Exit code 0 without an answer file is a failure too and falls through to the explanation at
    // the end.
    if (exitCode == 0 && answer.exists()) {
        if (!answer.open(QIODevice::ReadOnly))
            throw AiCliException(explain(tool, answer.errorString()));
        // Asks for one byte more than allowed: getting limit + 1 bytes proves the file is too long
        // without loading the rest of it.
        const QByteArray bytes = answer.read(limit + 1);
        if (bytes.size() > limit)
            throw AiCliException(tooLongText(tool));
        const QString text = QString::fromUtf8(bytes).trimmed();
        if (text.isEmpty())
            throw AiCliException(label(tool) + QStringLiteral(" a renvoyé une réponse vide."));
        return text;
    }
    // Standard error is preferred; the normal output stands in when it is empty.
    throw AiCliException(explain(tool, error.isEmpty() ? output : error));
}

} // namespace

// Both entries are built on first use and live until the program ends, so callers may keep the
// reference. The values are matched to the fields by position: page and install are both texts,
// and swapping them would still compile.
const AiCliToolInfo& aiCliToolInfo(AiCliTool tool)
{
    static const AiCliToolInfo claude{
        QStringLiteral("Claude Code"),
        QStringLiteral("claude"),
        QStringLiteral("https://www.anthropic.com/claude-code"),
        QStringLiteral("curl -fsSL https://claude.ai/install.sh | bash"),
        {QStringLiteral("auth"), QStringLiteral("status")},
        {QStringLiteral("auth"), QStringLiteral("login")},
        {QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("ANTHROPIC_AUTH_TOKEN")},
    };
    static const AiCliToolInfo codex{
        QStringLiteral("Codex"),
        QStringLiteral("codex"),
        QStringLiteral("https://developers.openai.com/codex/cli"),
        QStringLiteral("npm install -g @openai/codex"),
        {QStringLiteral("login"), QStringLiteral("status")},
        {QStringLiteral("login")},
        {QStringLiteral("OPENAI_API_KEY"), QStringLiteral("CODEX_API_KEY")},
    };
    return tool == AiCliTool::codex ? codex : claude;
}

AiCliTool aiCliToolOf(AiProvider provider)
{
    return provider == AiProvider::openai ? AiCliTool::codex : AiCliTool::claude;
}

AiCli::AiCli(AiCliLimits limits)
    : limits_(limits)
{
}

// The two tools are searched in a different order: for Claude Code the installer's place wins over
// PATH, while the two Codex places are tried only after PATH found nothing.
std::optional<QString> AiCli::locate(AiCliTool tool) const
{
    const QString command = aiCliToolInfo(tool).command;
    const QDir home = QDir::home();
    // Its installer's place, which a desktop session's PATH often lacks.
    if (tool == AiCliTool::claude && isProgramFile(home.filePath(QStringLiteral(".local/bin/claude"))))
        return home.filePath(QStringLiteral(".local/bin/claude"));
    const QString onPath = QStandardPaths::findExecutable(command);
    if (!onPath.isEmpty())
        return onPath;
    if (tool == AiCliTool::codex)
        for (const QString& place : {home.filePath(QStringLiteral(".local/bin/codex")),
                                     home.filePath(QStringLiteral(".npm-global/bin/codex"))})
            if (isProgramFile(place))
                return place;
    return std::nullopt;
}

QCoro::Task<AiCliStatus> AiCli::status(AiCliTool tool) const
{
    AiCliStatus status;
    status.path = locate(tool);
    // Without a program the default status is returned: no path, not signed in, empty detail. In
    // the failures below the path stays set, which tells "installed but failing" from "not
    // installed".
    if (!status.path)
        co_return status;
    ChildRun run = statusRun(tool, *status.path, limits_);
    try {
        const ChildResult result = co_await runChild(std::move(run));
        readStatus(tool, result, status);
    } catch (const SorelError& error) {
        status.detail = error.message();
    }
    co_return status;
}

// Nothing is awaited, but co_return makes this a coroutine, so a missing tool or terminal is
// thrown where the task is awaited and not at the call.
QCoro::Task<void> AiCli::openLogin(AiCliTool tool) const
{
    const std::optional<QString> path = locate(tool);
    startLogin(tool, path);
    co_return;
}

QCoro::Task<QString> AiCli::ask(AiCliTool tool, QString model, QString input, QString systemPrompt) const
{
    const std::optional<QString> path = locate(tool);
    Question question = prepare(tool, path, model.trimmed(), input, systemPrompt, limits_);
    // Only the run is moved out. The rest of the Question stays in the coroutine while the child
    // works, which keeps its folder alive until answerOf has read the file.
    const ChildResult result = co_await runChild(std::move(question.run));
    // The question's folder goes with it, whatever the outcome.
    const QString answer = answerOf(tool, result, question.answerFile, limits_.output);
    co_return answer;
}

} // namespace sorel
