// The providers' own command-line assistants (Claude Code for `claude`, Codex for `openai`), run as children for
// the account access: found on this computer, asked whether they are signed in, signed in from a terminal, and
// asked one question with a system prompt.
//
// They always run by argument list with an environment that lacks the providers' key variables, so a key set for
// the desktop user never reaches them; the request goes on their standard input, never on their command line.
// Each question has a temporary folder of its own, removed on every path. `AiCli` keeps no state.
#pragma once

#include "core/error.h"
#include "core/models/ai/ai_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace sorel {

enum class AiCliTool { claude, codex };

struct AiCliToolInfo {
    QString label;   // "Claude Code"
    QString command; // "claude"
    QString page;    // the product or documentation page
    QString install; // the installation command, only ever copied for the user
    QStringList statusArguments;
    QStringList loginArguments;
    QStringList keyVariables; // upper-case names removed from the child's environment
};

const AiCliToolInfo& aiCliToolInfo(AiCliTool tool);
AiCliTool aiCliToolOf(AiProvider provider);

struct AiCliStatus {
    std::optional<QString> path; // none: not installed
    bool signedIn = false;       // the status command ended with exit code 0
    QString detail;              // how it is signed in, or the error that stopped the check; empty when not installed

    friend bool operator==(const AiCliStatus&, const AiCliStatus&) = default;
};

// A French message shown to the user as it stands.
class AiCliException : public ErrorOf<AiCliException> {
    using ErrorOf::ErrorOf;
};

struct AiCliLimits {
    std::chrono::milliseconds status{20'000};
    std::chrono::milliseconds answer{360'000};
    qsizetype output = 16 * 1024 * 1024;
    qsizetype error = 1024 * 1024;
};

class AiCli {
public:
    explicit AiCli(AiCliLimits limits = {});

    // The program's path: its installer's usual place first (a program started from the desktop often lacks the
    // shell's PATH), then the PATH.
    std::optional<QString> locate(AiCliTool tool) const;
    // Never fails: every error gives a status that is not signed in, with the error as its detail.
    QCoro::Task<AiCliStatus> status(AiCliTool tool) const;
    // Starts the tool's sign-in in the first terminal emulator found and returns without waiting for it. Fails
    // with `AiCliException` when the tool or a terminal is missing.
    QCoro::Task<void> openLogin(AiCliTool tool) const;
    // The answer text. Fails with `AiCliException` (with the French message to show), or with `ChildStartError`
    // when the program cannot be started at all. A model `isValidAiModelName` refuses fails before anything starts.
    QCoro::Task<QString> ask(AiCliTool tool, QString model, QString input, QString systemPrompt) const;

private:
    AiCliLimits limits_;
};

} // namespace sorel
