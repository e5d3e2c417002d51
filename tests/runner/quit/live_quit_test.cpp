// The real program on a desktop of its own (a window manager on a virtual display), on a profile left on the
// songbook page with a song open: projection goes live from the phone's remote with a clip as background, the
// remote's "next" projects the song, then the program is quit through its confirmation or by SIGTERM.
// It must end with code 0 within 2 s of its last write, logging each bounded wait of the quit sequence, and the
// main window keeps the keyboard while live, also while the output fills a second monitor.
#include "core/json/json.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/database/app_databases.h"
#include "core/services/database/sqlite_connection.h"
#include "core/services/songbooks/songbook_store.h"
#include "tests/support/desktop.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using sorel::test::Desktop;
using sorel::test::processEventsUntil;
using sorel::test::readFile;
using sorel::test::writeFile;

constexpr char kCode[] = "482913";

// One song of two blocks.
QByteArray songbook()
{
    const sorel::Json verses = sorel::Json::array({sorel::Json{{"ID", 1}, {"Text", "Éternel, tu es bon\nTa grâce dure à toujours"}},
                                                   sorel::Json{{"ID", 2}, {"Text", "Ta fidélité\nDemeure à jamais"}}});
    const sorel::Json songs = sorel::Json::array(
        {sorel::Json{{"ID", 1}, {"Guid", "eternel"}, {"Text", "Éternel, tu es bon"}, {"Verses", verses}}});
    return sorel::VideoPsalm::encodeBytes(sorel::Json{{"Text", "Chants de fête"}, {"Songs", songs}});
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class LiveQuit : public testing::Test {
protected:
    virtual int monitors() const { return 1; }

    void SetUp() override
    {
        QStringList missing = Desktop::missingTools();
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            missing.append(QStringLiteral("ffmpeg"));
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(desktop_.start(monitors()));
        // A clip of a few seconds, looped by the background.
        clip_ = data_.filePath(QStringLiteral("fond.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("testsrc=size=320x180:rate=25:duration=3"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip_});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        port_ = freePort();
        sorel::test::giveServerAddress(data_.path(), closedPort_.origin());
        writeFile(data_.filePath(QStringLiteral("projection/reseau.json")),
                  sorel::json::dump(sorel::Json{{"enabled", true}, {"port", port_}, {"code", kCode}}));
        writeFile(data_.filePath(QStringLiteral("projection/projection.json")),
                  sorel::json::dump(sorel::Json{
                      {"background", "video"}, {"bgVideo", clip_.toStdString()}, {"showReturnWindow", false}}));
        restoreOntoTheSong();
    }

    // The profile as a previous run left it: set up, on the songbook page, its one book open at its one song.
    void restoreOntoTheSong()
    {
        sorel::SongbookStore books(data_.filePath(QStringLiteral("songbooks")));
        sorel::test::await(books.install(QStringLiteral("fete"), songbook(), {}));
        QFuture<std::shared_ptr<sorel::SqliteConnection>> opening =
            sorel::AppDatabases::openUser(data_.filePath(QStringLiteral("data")));
        opening.waitForFinished();
        const std::shared_ptr<sorel::SqliteConnection> user = opening.result();
        ASSERT_TRUE(user);
        QFuture<int> writing = user->exec(QStringLiteral(
            R"(INSERT OR REPLACE INTO kv (key, value) VALUES ('etat:installation', '{"done":true}'),
                 ('etat:interface', '{"location":"/categorie/cantiques"}'),
                 ('etat:cantiques:cantiques', '{"code":"fete","song":0}'))"));
        writing.waitForFinished();
    }

    void startLive()
    {
        auto environment = desktop_.environment();
        environment.insert(QStringLiteral("LASOREL_DATA"), data_.path());
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(SOREL_BINARY_DIR "/bin/LaSorel"));
        ASSERT_TRUE(program_.waitForStarted(10000));
        ASSERT_TRUE(journalSays("Démarrage terminé", 60000));
        ASSERT_TRUE(processEventsUntil([&] { return !desktop_.windowsNamed(QStringLiteral("^La Sorel$")).isEmpty(); },
                                       30000));
        // The phone's "live" command: projection starts. Its "next" prepares a slide of the open song (asked
        // again each second until the page has shown the song) and "show" puts it on the outputs.
        ASSERT_TRUE(processEventsUntil([&] { return command("live"); }, 30000)) << "remote control never answered";
        const auto song = [](const QByteArray& text) {
            return text.contains("Éternel, tu es bon") || text.contains("Ta fidélité");
        };
        QElapsedTimer asked;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                if (song(projected("current")))
                    return true;
                if (!asked.isValid() || asked.elapsed() > 1000) {
                    command(song(projected("staged")) ? "show" : "next");
                    asked.start();
                }
                return false;
            },
            30000))
            << "the song never reached the output: " << lastState_.toStdString();
    }

    // The text of the remote's state's "current" (on the outputs) or "staged" (prepared) content.
    QByteArray projected(const char* which)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/etat").arg(port_)));
        request.setRawHeader("x-sorel-code", kCode);
        std::unique_ptr<QNetworkReply> reply(network_.get(request));
        if (!processEventsUntil([&] { return reply->isFinished(); }, 5000) || reply->error() != QNetworkReply::NoError)
            return {};
        lastState_ = reply->readAll();
        try {
            const sorel::Json state = sorel::json::parse(lastState_);
            const auto content = state.find(which);
            if (content == state.end() || !content->is_object() || !content->contains("text"))
                return {};
            return QByteArray::fromStdString((*content)["text"].get<std::string>());
        } catch (const std::exception&) {
            return {};
        }
    }

    bool command(const char* action)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/commande").arg(port_)));
        request.setRawHeader("x-sorel-code", kCode);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(
            network_.post(request, QByteArray(R"({"action":")") + action + QByteArray(R"("})")));
        if (!processEventsUntil([&] { return reply->isFinished(); }, 5000))
            return false;
        return reply->error() == QNetworkReply::NoError;
    }

    QByteArray journal() const { return readFile(data_.filePath(QStringLiteral("journal/sorel.log"))); }
    bool journalSays(const QByteArray& text, int timeoutMs = 30000)
    {
        return processEventsUntil([&] { return journal().contains(text); }, timeoutMs);
    }

    // The newest modification time of any file of the data folder: the program's last write.
    QDateTime lastWrite() const
    {
        QDateTime last;
        QDirIterator files(data_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QDateTime modified = QFileInfo(files.next()).lastModified();
            if (!last.isValid() || modified > last)
                last = modified;
        }
        return last;
    }

    // Waits for the end, then checks the exit code, the time since the last write and the journal's steps.
    void expectPromptEnd()
    {
        ASSERT_TRUE(program_.waitForFinished(30000)) << "the program did not end";
        const QDateTime ended = QDateTime::currentDateTime();
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(program_.exitCode(), 0);
        EXPECT_LT(lastWrite().msecsTo(ended), 2000) << "ended too long after its last write";
        const QByteArray said = journal();
        for (const char* step : {"Fermeture : relâchement du bouton de confirmation (au plus 1000 ms)",
                                 "Fermeture : masquage des fenêtres de sortie (au plus 800 ms)",
                                 "Fermeture : écriture des données en attente (au plus 1000 ms)",
                                 "Fermeture : fenêtre principale fermée"})
            EXPECT_TRUE(said.contains(step)) << step;
    }

    Desktop desktop_;
    QTemporaryDir data_;
    sorel::test::ClosedPort closedPort_;
    QString clip_;
    quint16 port_ = 0;
    QProcess program_;
    QNetworkAccessManager network_;
    QByteArray lastState_;
};

TEST_F(LiveQuit, TheMainWindowKeepsTheKeyboardAndQuitterEndsTheProcess)
{
    startLive();
    EXPECT_EQ(desktop_.activeWindowName(), QStringLiteral("La Sorel"));
    // Alt+F4 is the window manager's close: the confirmation comes, Enter confirms it.
    desktop_.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    // The dialog is up once the key has reached the program; Enter is pressed again every 300 ms until the
    // sequence has begun.
    QElapsedTimer asking;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            if (!asking.isValid() || asking.elapsed() > 300) {
                desktop_.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                asking.start();
            }
            return journal().contains("Fermeture : relâchement");
        }))
        << "the confirmation never confirmed";
    expectPromptEnd();
}

// The same desktop with a second monitor at its right, where the audience output goes.
class LiveQuitOnTwoMonitors : public LiveQuit {
protected:
    int monitors() const override { return 2; }
};

TEST_F(LiveQuitOnTwoMonitors, TheOutputFillsTheSecondMonitorAndTheMainWindowKeepsTheKeyboard)
{
    startLive();
    QStringList outputs;
    ASSERT_TRUE(processEventsUntil([&] { return !(outputs = desktop_.windowsNamed(QStringLiteral("sortie"))).isEmpty(); },
                                   30000))
        << "no output window";
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(desktop_.xdotool({QStringLiteral("getwindowname"), outputs.front()}),
              QStringLiteral("La Sorel – sortie « Écran 1 »"));
    // xdotool says "Position: X,Y (screen: 0)" and "Geometry: WxH" on lines of their own.
    const QString geometry = desktop_.xdotool({QStringLiteral("getwindowgeometry"), outputs.front()});
    EXPECT_TRUE(geometry.contains(QStringLiteral("Position: 1920,0 ")) && geometry.contains(QStringLiteral("Geometry: 1920x1080")))
        << geometry.toStdString();
    EXPECT_EQ(desktop_.activeWindowName(), QStringLiteral("La Sorel"));
    // The quit sequence's timing is the other tests'; this one only ends the program cleanly.
    ::kill(pid_t(program_.processId()), SIGTERM);
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(LiveQuit, SigtermRunsTheSameSequence)
{
    startLive();
    ::kill(pid_t(program_.processId()), SIGTERM);
    expectPromptEnd();
}

} // namespace
