// The real program started on a data folder of the test's own, and what its journal says.
#pragma once

#include "core/json/json.h"
#include "tests/support/test_support.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace sorel::test {

class ProgramRun : public testing::Test {
protected:
    std::unique_ptr<QProcess> start()
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LASOREL_DATA"), data_.path());
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(QStringLiteral(SOREL_BINARY_DIR "/bin/LaSorel"));
        process->start();
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    QByteArray journal() const { return readFile(data_.filePath(QStringLiteral("journal/sorel.log"))); }

    // Waits until the journal holds `text` at least `count` times.
    bool journalSays(const QByteArray& text, int count = 1, int timeoutMs = 30000)
    {
        return processEventsUntil([&] { return journal().count(text) >= count; }, timeoutMs);
    }

    // How long the end of a run may take: the kernel frees a killed program's memory before its parent sees it
    // end, and on a loaded virtual machine that alone has taken several seconds.
    static constexpr int kEndTimeoutMs = 30000;

    // Ends the program as a session logout (SIGTERM), Ctrl+C or a closing terminal does: it quits normally with
    // exit code 0.
    static void stop(QProcess& process, int signal = SIGTERM)
    {
        ::kill(process.processId(), signal);
        ASSERT_TRUE(process.waitForFinished(kEndTimeoutMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Every file of the data folder is whole: no temporary left, every JSON file parses.
    void expectConsistentFiles() const
    {
        QDirIterator files(data_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            EXPECT_FALSE(path.endsWith(QLatin1String(".tmp"))) << path.toStdString();
            if (path.endsWith(QLatin1String(".json"))) {
                EXPECT_NO_THROW(json::parse(readFile(path))) << path.toStdString();
            }
        }
    }

    QTemporaryDir data_;
};

} // namespace sorel::test
