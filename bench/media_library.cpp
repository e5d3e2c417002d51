// The media library as the media page feels it: building the controller's lists over 3,000 files of each kind
// (opening the page, and again after every removal), and one 1080p video thumbnail made by the media engine's
// silent player (after each imported video). Each is measured from the call to its published end, with the
// worst turn of the user-interface thread alongside.
#include "app/services/media/mpv_frame_grabber.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/media/media_library.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

constexpr int filesPerKind = 3000;

// A library of empty files, the videos with their (small) thumbnails, as a library of that size holds them.
void fillLibrary(const MediaLibrary& library)
{
    const std::pair<MediaKind, const char*> kinds[] = {
        {MediaKind::image, "jpg"}, {MediaKind::video, "mp4"}, {MediaKind::audio, "mp3"}};
    for (const auto& [kind, extension] : kinds) {
        const QDir folder(library.folderOf(kind));
        folder.mkpath(QStringLiteral(".miniatures"));
        for (int n = 0; n < filesPerKind; ++n) {
            const QString path = folder.filePath(QStringLiteral("fichier %1.%2").arg(n).arg(extension));
            QFile(path).open(QIODevice::WriteOnly);
            if (kind == MediaKind::video)
                QFile(videoThumbnailPath(path)).open(QIODevice::WriteOnly);
        }
    }
}

QCoro::Task<bool> built(MediaController& controller)
{
    co_await controller.build();
    co_return controller.state().has_value();
}

void BM_buildListsOf3000FilesPerKind(benchmark::State& state)
{
    QTemporaryDir root;
    auto library = std::make_shared<MediaLibrary>(root.path());
    fillLibrary(*library);
    SilentOutputs outputs;
    ProjectionController projection(ProjectionSettings{}, outputs, [] { return true; });
    MediaController controller(library, projection, nullptr);
    double longest = 0;
    for (auto _ : state) {
        if (!benchAwait(built(controller), &longest) || controller.state()->videos.size() != filesPerKind)
            state.SkipWithError("the lists are not complete");
        state.PauseTiming();
        // The thumbnail pass that follows each build runs outside the measured time.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["ui_block_ms"] = longest;
}
BENCHMARK(BM_buildListsOf3000FilesPerKind)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

void BM_thumbnailOf1080pVideo(benchmark::State& state)
{
    QTemporaryDir root;
    MediaLibrary library(root.path(), [] { return std::make_unique<app::MpvFrameGrabber>(); });
    QDir().mkpath(library.videosFolder());
    const QString clip = QDir(library.videosFolder()).filePath(QStringLiteral("culte.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc2=size=1920x1080:rate=25:duration=20", "-c:v", "libx264",
                                            "-preset", "veryfast", "-pix_fmt", "yuv420p", clip});
    if (!ffmpeg.waitForFinished(600'000) || ffmpeg.exitCode() != 0) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const MediaItem item{clip, MediaKind::video, {}};
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(item.thumbnail());
        state.ResumeTiming();
        if (!benchAwait(library.ensureThumbnail(item), &longest))
            state.SkipWithError("no thumbnail");
    }
    state.counters["ui_block_ms"] = longest;
}
BENCHMARK(BM_thumbnailOf1080pVideo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
