/*
 * Checks how entryModeFor picks the start mode from a table of command lines: an installer
 * argument wins over a window argument, a window argument alone gives Output, and the remaining
 * cases give Main.
 */
#include "app/app/app_module.h"

#include <gtest/gtest.h>

using namespace sorel::app;

TEST(EntryMode, InstallerArgumentsThenWindowArgumentThenMain)
{
    const QString output = QStringLiteral(R"({"type":"projection","main":0})");
    // Installer arguments match exactly and at any position: "--install" counts after "--silent",
    // while another case, an added value or a slash does not.
    const struct {
        QStringList arguments;
        QString windowArgument;
        EntryMode mode;
    } cases[] = {
        {{QStringLiteral("--silent"), QStringLiteral("--install")}, {}, EntryMode::Installer},
        {{QStringLiteral("--uninstall")}, output, EntryMode::Installer},
        {{QStringLiteral("--Install"), QStringLiteral("--install=1"), QStringLiteral("/install")}, {}, EntryMode::Main},
        {{}, output, EntryMode::Output},
        {{QStringLiteral("culte.bas")}, {}, EntryMode::Main},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryModeFor(c.arguments, c.windowArgument), c.mode) << c.arguments.join(u' ').toStdString();
}
