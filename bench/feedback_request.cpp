// A problem report made ready to send: the screenshot of a 1920 x 1080 page encoded as JPEG, then the request
// built with the journal's last MiB and the system description. Reported: the time of one such request (its
// median and worst over the repetitions) and the longest turn of the event loop meanwhile, which must stay under
// 50 ms so that the window does not stall.
#include "app/controllers/support/feedback_dialog_model.h"
#include "app/services/support/system_info.h"
#include "bench/bench_support.h"
#include "core/json/json.h"
#include "core/models/support/feedback.h"
#include "core/services/support/journal.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

QImage pagePicture()
{
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(24, 26, 30));
    painter.setPen(Qt::white);
    for (int y = 40; y < 1080; y += 36)
        painter.drawText(40, y, QStringLiteral("Et Dieu dit : Que la lumière soit ! Et la lumière fut. %1").arg(y));
    return image;
}

QCoro::Task<FeedbackRequest> buildReport(AppLog& journal, QImage picture)
{
    FeedbackDraft draft = FeedbackDraft::create(FeedbackKind::issue, FeedbackRequestType::technicalIssue);
    draft.email = QStringLiteral("anne@example.org");
    draft.subject = QStringLiteral("Projection figée");
    draft.description = QStringLiteral("La projection reste figée après un changement de cantique.");
    draft.attachments << DraftAttachment::journal([&journal](qint64 limit) -> QCoro::Task<QString> {
        const QFuture<QString> read = journal.read(limit);
        co_return co_await read;
    });
    draft.attachments << DraftAttachment::systemInfo([] { return app::SystemInfo::collect(); });
    const QByteArray jpeg = co_await app::encodeScreenshot(std::move(picture));
    draft.attachments << DraftAttachment::screenshot(jpeg);
    co_return co_await draft.build(app::SystemInfo::osVersion(), app::SystemInfo::collect(), QStringLiteral("1.7.1"),
                                   QStringLiteral("linux"));
}

void FeedbackRequestWithJournalAndScreenshot(benchmark::State& state)
{
    // A journal just under its rotation size, written as the journal writes its lines.
    QTemporaryDir dir;
    QByteArray lines;
    const QString line = QStringLiteral("Cantique projeté : 245 — Quel ami fidèle et tendre (couplet 2)");
    const QDateTime when = QDateTime::currentDateTime();
    while (lines.size() < AppLog::maximumSize - 200)
        lines += AppLog::formatLine(when, 0, QStringLiteral("INFO"), line).toUtf8();
    QFile file(dir.filePath(QStringLiteral("sorel.log")));
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size()) {
        state.SkipWithError("journal not written");
        return;
    }
    file.close();
    AppLog journal;
    journal.open(dir.path());
    const QImage picture = pagePicture();
    std::vector<double> times;
    double longestTurn = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const FeedbackRequest request = benchAwait(buildReport(journal, picture), &longestTurn, true);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(request.attachments.size());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["longest_turn_ms"] = longestTurn;
}
BENCHMARK(FeedbackRequestWithJournalAndScreenshot)->Iterations(20)->Unit(benchmark::kMillisecond);

// The part of the request that runs on the UI thread in one piece (it reads the screens).
void SystemDescription(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(json::dump(app::SystemInfo::collect()).size());
}
BENCHMARK(SystemDescription)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
