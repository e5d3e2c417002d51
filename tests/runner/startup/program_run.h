// The real program started on a data folder of the test's own, and what its journal says.
#pragma once

#include "tests/support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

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

    // Ends the program as a session logout does (SIGTERM): it quits normally with exit code 0.
    static void stop(QProcess& process)
    {
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitCode(), 0);
    }

    QTemporaryDir data_;
};

} // namespace sorel::test
