// 300 agendas of 40 items each: what one keystroke costs the interface thread (the editor's texts aligned with the
// items, or a format typed in the settings, whose re-formatting of every item runs on a worker), the work of
// that worker, the encoding of the file the save writes, and the decoding of that file at start.
#include "bench/bench_support.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/services/agendas/agenda_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

StoredAgendas generatedAgendas()
{
    return StoredAgendas{benchAgendas(), AgendaSettings()};
}

// A controller saving through a real store, as in a profile.
class Fixture {
public:
    Fixture()
        : store(folder.filePath(QStringLiteral("agendas")))
        , controller(&store, nullptr)
    {
        const StoredAgendas stored = generatedAgendas();
        controller.replaceAll(stored.agendas, stored.settings);
        settle();
    }
    // Lets the re-formatting and the write started by a change finish, outside the measured time: what the
    // interface thread does to start them is measured, the formatting, the encoding and the write run on workers.
    void settle()
    {
        QCoreApplication::processEvents();
        while (controller.reformatting() || store.writing())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    QTemporaryDir folder;
    AgendaStore store;
    AgendaController controller;
};

// One keystroke in the agenda editor: the texts aligned with the items, the state published, the save started.
void BM_editorKeystrokeAndSave(benchmark::State& state)
{
    Fixture f;
    const Agenda agenda = f.controller.state().agendas[150];
    QStringList texts;
    for (const AgendaItem& item : agenda.items)
        texts << item.text;
    int n = 0;
    for (auto _ : state) {
        texts[20] += QString::number(++n % 10);
        f.controller.setBlocks(agenda.id, texts);
        QCoreApplication::processEvents();
        state.PauseTiming();
        f.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_editorKeystrokeAndSave)->Unit(benchmark::kMillisecond)->Iterations(20);

// One keystroke in a format of the settings: the settings published, the save and the re-formatting started.
void BM_formatKeystrokeAndSave(benchmark::State& state)
{
    Fixture f;
    int n = 0;
    for (auto _ : state) {
        const QString format = QStringLiteral("{livre} {chapitre}:{versets} ({version})") + QString(++n % 2, u'.');
        f.controller.setSettings(f.controller.state().settings.withVerseFormat(format));
        QCoreApplication::processEvents();
        state.PauseTiming();
        f.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_formatKeystrokeAndSave)->Unit(benchmark::kMillisecond)->Iterations(20);

// The re-formatting of every item for a new format, which a keystroke in the settings hands to a worker.
void BM_reformatOnWorker(benchmark::State& state)
{
    const StoredAgendas stored = generatedAgendas();
    const QDate today(2025, 3, 2);
    int n = 0;
    for (auto _ : state) {
        const AgendaSettings settings = stored.settings.withVerseFormat(
            QStringLiteral("{livre} {chapitre}:{versets} ({version})") + QString(++n % 2, u'.'));
        benchmark::DoNotOptimize(reformattedAgendas(stored.agendas, settings, today));
    }
}
BENCHMARK(BM_reformatOnWorker)->Unit(benchmark::kMillisecond);

// The encoding of the whole file, which a save runs on a worker.
void BM_encodeOnWorker(benchmark::State& state)
{
    const StoredAgendas stored = generatedAgendas();
    for (auto _ : state)
        benchmark::DoNotOptimize(AgendaStore::encode(stored));
}
BENCHMARK(BM_encodeOnWorker)->Unit(benchmark::kMillisecond);

void BM_decodeAtStart(benchmark::State& state)
{
    const QByteArray text = AgendaStore::encode(generatedAgendas());
    for (auto _ : state)
        benchmark::DoNotOptimize(AgendaStore::decode(text));
    state.counters["MiB"] = double(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_decodeAtStart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
