// How far the reader's sentence highlight is behind the sound. A message of 30 sentences at uneven times plays
// through the program's own message player (libmpv, on a PulseAudio server of the benchmark's own whose output
// is a null sink). Each time the player's current sentence changes, the position that the sound has reached at
// the output (libmpv's "audio-pts", the decoded position less what the output still holds) is read at once:
// the lag is how far that position is past the moment the sentence should light (its start, moved by the
// player's synchronisation offset). The highlight drawn on screen comes one frame later still. Aim: within 50 ms.
// Run it by hand: build/bench/bench_reader_highlight (pulseaudio must be installed).
#include "app/services/media/mpv_audio_engine.h"
#include "app/services/media/mpv_player.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "bench/wait_for.h"
#include "core/controllers/audio/player_controller.h"
#include "core/services/audio/audio_engine.h"
#include "tests/support/private_pulse.h"
#include "tests/support/tone_wav.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace sorel;

namespace {

constexpr int kSentences = 30;
// The offset the player applies when no settings are given (see PlayerSources).
constexpr std::int64_t kSyncOffsetMs = -250;

// Sentence starts 300 to 550 ms apart, so they fall at every phase of the player's own reports.
QList<std::int64_t> sentenceStarts()
{
    QList<std::int64_t> starts;
    std::int64_t at = 0;
    for (int k = 0; k < kSentences; ++k) {
        starts.append(at);
        at += 300 + (k * 97) % 250;
    }
    return starts;
}

std::shared_ptr<const Message> timedMessage(const QString& audio, const QList<std::int64_t>& starts)
{
    MessageSummary summary;
    summary.id = QStringLiteral("fr-lag");
    summary.dateCode = QStringLiteral("63-0317M");
    summary.title = QStringLiteral("Minutage");
    summary.durationMs = starts.back() + 1500;
    summary.packageAudio = audio;
    QList<Sentence> sentences;
    for (qsizetype i = 0; i < starts.size(); ++i)
        sentences.append(Sentence{1 + i, 1, starts[i], QStringLiteral("Phrase %1.").arg(i)});
    return std::make_shared<const Message>(std::move(summary), sentences);
}

// `benchAwait` takes a task with a result.
QCoro::Task<bool> ended(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void highlightLag(benchmark::State& state)
{
    test::PrivatePulse pulse({QStringLiteral("module-null-sink sink_name=salle")});
    if (!pulse.ready()) {
        state.SkipWithError(qPrintable(pulse.why()));
        return;
    }
    QTemporaryDir dir;
    const QList<std::int64_t> starts = sentenceStarts();
    const QString audio = dir.filePath(QStringLiteral("message.wav"));
    QFile file(audio);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(test::toneWav(440, double(starts.back() + 1500) / 1000, 48000, 2)) <= 0) {
        state.SkipWithError("the message's audio could not be written");
        return;
    }
    file.close();
    const std::shared_ptr<const Message> message = timedMessage(audio, starts);
    std::shared_ptr<app::MpvPlayer> player;
    auto engines = std::make_shared<AudioEngineFactory>([&player]() -> std::shared_ptr<AudioEngine> {
        player = app::makeMpvPlayer(app::MpvPlayerKind::audio);
        return player ? std::make_shared<app::MpvAudioEngine>(player) : nullptr;
    });
    std::vector<double> lags;
    for (auto _ : state) {
        PlayerController controller(PlayerSources{engines, nullptr, nullptr, nullptr, nullptr, {}});
        std::optional<std::int64_t> shown;
        QObject::connect(&controller, &StateNotifierBase::stateChanged, [&] {
            const std::optional<std::int64_t> current = controller.state().currentSentenceId;
            if (current == shown || !controller.state().playing || !player)
                return;
            shown = current;
            // The first sentence lights as playing starts, from the stored position rather than the sound.
            if (!current || *current <= 1)
                return;
            const double speakerMs = player->doubleProperty(QStringLiteral("audio-pts"), -1) * 1000;
            if (speakerMs >= 0)
                lags.push_back(speakerMs - double(starts[*current - 1] + kSyncOffsetMs));
        });
        benchAwait(ended(controller.open(message, true)));
        if (!bench::waitFor([&] { return shown == kSentences; }, 60000)) {
            state.SkipWithError("the message did not play to its last sentence");
            return;
        }
        if (player)
            state.SetLabel(("output " + player->property(QStringLiteral("current-ao"))).toStdString());
        benchAwait(ended(controller.close()));
    }
    if (lags.empty())
        return;
    state.counters["lag_median_ms"] = percentile(lags, 0.5);
    state.counters["lag_p90_ms"] = percentile(lags, 0.9);
    state.counters["lag_worst_ms"] = *std::max_element(lags.begin(), lags.end());
    state.counters["lag_least_ms"] = *std::min_element(lags.begin(), lags.end());
    state.counters["sentences"] = double(lags.size());
}

BENCHMARK(highlightLag)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(argc, argv);
}
