// One keystroke in the song editor, as the interface thread pays for it: the field's new text followed by the
// style list, parsed into blocks and compared with the song, the block's markup written into the book's map,
// and the songbook page rebuilt from the published state (song rows, play-order bar, slides). The song has 40
// blocks of 10 lines (400 lines); each keystroke types one letter into a lyric line of a block in the middle.
// Reported per keystroke: "median_ms", "p90_ms" and "max_ms" over 400 keystrokes; the case "/0" leaves the page
// out, to tell the editor's share from the page's.
// Run it by hand: build/bench/bench_song_editor
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/controllers/songbooks/song_editor.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/songbooks/songbook_page_model.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

QByteArray editorBenchBook(int blocks, int lines)
{
    Json verses = Json::array();
    for (int b = 1; b <= blocks; ++b) {
        QStringList text;
        for (int l = 1; l <= lines; ++l)
            text << QStringLiteral("Que ta <b>grâce</b> éclaire mon chemin, ligne %1 du bloc %2").arg(l).arg(b);
        Json verse = {{"ID", b}, {"Text", text.join(u'\n').toStdString()}};
        if (b % 4 == 2)
            verse["Tag"] = "Chorus";
        verses.push_back(std::move(verse));
    }
    Json song = {{"ID", 1}, {"Guid", "long"}, {"Text", "Long chant"}, {"Verses", std::move(verses)}};
    return VideoPsalm::encodeBytes(Json{{"Text", "Livre"}, {"Songs", Json::array({std::move(song)})}});
}

// Argument 1: the songbook page follows the book as in the application; 0: the editor and the controller alone.
void BM_Keystroke(benchmark::State& state)
{
    const bool withPage = state.range(0) == 1;
    QTemporaryDir dir;
    auto store = std::make_shared<SongbookStore>(dir.filePath(QStringLiteral("songbooks")));
    benchAwait(store->install(QStringLiteral("livre"), editorBenchBook(40, 10)));
    auto songbook = std::make_shared<SongbookController>(QStringLiteral("cantiques"), store, nullptr);
    // Named: the coroutine reads its capture from the closure while it runs.
    auto firstLoad = [songbook]() -> QCoro::Task<int> {
        co_await songbook->loaded();
        co_return 0;
    };
    benchAwait(firstLoad());
    std::unique_ptr<SongbookPageModel> page;
    std::unique_ptr<SongEditor> alone;
    SongEditor* editor = nullptr;
    if (withPage) {
        page = std::make_unique<SongbookPageModel>(songbook, nullptr);
        editor = page->songEditor();
    } else {
        alone = std::make_unique<SongEditor>(songbook, 0);
        editor = alone.get();
    }
    if (!editor) {
        state.SkipWithError("no editor");
        return;
    }
    editor->setPreview(false);
    const QString start = editor->textController()->text();
    // The end of the first lyric line of block 20.
    const int block = int(start.indexOf(QStringLiteral("ligne 1 du bloc 20")));
    const int at = int(start.indexOf(u'\n', block));

    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        QString text = editor->textController()->text();
        int caret = at;
        for (int key = 0; key < 400; ++key) {
            text.insert(caret, QChar(u'a' + key % 26));
            ++caret;
            QElapsedTimer timer;
            timer.start();
            editor->edit(text, caret, caret);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        editor->resetText();
        state.ResumeTiming();
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["p90_ms"] = benchP90(times);
    state.counters["max_ms"] = sorted.back();
}
BENCHMARK(BM_Keystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
