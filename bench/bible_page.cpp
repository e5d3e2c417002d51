// What the operator waits for on the Bible page of the real main window, on a profile whose Bible holds Psalm 119
// (176 verses, every other one citing a passage) with 2,000 highlights over it:
// - openPsalm119: from asking for the chapter (coming from Psalm 118) to the first frame that shows its verses
//   with their highlights: the chapter read, its annotations loaded, the rows laid out and drawn;
// - scrollPsalm119: one frame of the chapter scrolling by 30 px, from the change to the frame on screen.
// Each repetition is one opening or one frame; the aggregates give the median and p90.
// Run it by hand on a virtual display, in the GUI thread's render loop:
//   QSG_RENDER_LOOP=basic QT_QPA_UPDATE_IDLE_TIME=0 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
//   QT_QUICK_CONTROLS_STYLE=Basic xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_bible_page
// (one command line).
#include "app/app/la_sorel_app.h"
#include "app/controllers/bibles/bible_page_model.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/models/bibles/bible_json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/sqlite_connection.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
using bench::findNamed;
using bench::waitFor;

constexpr int kPsalmVerses = 176;
constexpr int kHighlights = 2000;

// Psalms (150 chapters, the 119th of 176 verses) and John, whose verses the psalm's cite.
QByteArray benchBible()
{
    Json books = Json::array();
    for (const int book : {19, 43}) {
        Json chapters = Json::array();
        const int count = book == 19 ? 150 : 21;
        for (int c = 1; c <= count; ++c) {
            Json verses = Json::array();
            const int shown = book == 19 && c == 119 ? kPsalmVerses : 12;
            for (int v = 1; v <= shown; ++v) {
                QString text = QStringLiteral("Heureux ceux qui sont intègres dans leur voie, qui marchent selon la "
                                              "loi de l'Éternel, et qui gardent ses préceptes de tout leur cœur %1.")
                                   .arg(v);
                if (v % 2 == 0)
                    text += QStringLiteral(" Voir Jean %1:%2 et cf. v. %3.").arg(1 + v % 21).arg(1 + v % 12).arg(1 + v % 9);
                verses.push_back(Json{{"Text", text.toStdString()}});
            }
            chapters.push_back(Json{{"Verses", verses}});
        }
        books.push_back(Json{{"ID", book}, {"Abbreviation", bibleBookRow(book).abbreviation},
                             {"Text", bibleBookRow(book).frenchName}, {"Chapters", chapters}});
    }
    return bible_json::encode(Json{{"Abbreviation", "LSG"}, {"Language", "fr"}, {"Text", "Bible d'essai"},
                                   {"Testaments", Json::array({Json{{"Books", books}}})}});
}

// The main window on a new data folder, its profile holding the Bible and the highlights, the Bible page shown.
class BiblePageWindow : public bench::MainWindowBench {
public:
    bool open()
    {
        if (!data_.isValid())
            return failed("no data folder");
        if (!startMainWindow())
            return false;
        ProviderScope* scope = application_->profileHost()->scope();
        const auto content = application_->profileHost()->session()->databases().content();
        content->run([](SqliteDb& db) {
                   db.execScript(QStringLiteral(R"(INSERT OR IGNORE INTO "Categorie" ("NomCategorie", "Code",
                       "TypeContenu", "Ordre") VALUES ('Bibles', 'bibles', 'bibles', 1))"));
               })
            .waitForFinished();
        auto bibles = scope->read(bibleRepositoryProvider());
        benchAwait(bibles->importBytes(benchBible(), QStringLiteral("lsg"), QStringLiteral("bibles")));
        if (!addHighlights(scope))
            return failed("the highlights were not written");
        scope->invalidate(categoriesProvider().name());
        if (!waitFor([&] { return application_->shell()->categoryKind(QStringLiteral("bibles")) == u"bibles"; }, 20000))
            return failed("the Bible category did not appear");
        application_->shell()->router()->go(QStringLiteral("/categorie/bibles"));
        if (!waitFor([&] { return page() && findNamed(window_->contentItem(), QStringLiteral("bibleReading")); }, 20000))
            return failed("the Bible page was not shown");
        page_ = page();
        list_ = findNamed(window_->contentItem(), QStringLiteral("bibleReading"))->property("list").value<QQuickItem*>();
        return showChapter(118) || failed("Psalm 118 was not shown");
    }

    app::BiblePageModel* page() const
    {
        QQuickItem* view = findNamed(window_->contentItem(), QStringLiteral("bibleView"));
        return view ? qobject_cast<app::BiblePageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    QQuickItem* list() const { return list_; }

    // Psalm `chapter`, waited for until its rows are drawn with their highlights; the time to that frame.
    std::optional<Clock::duration> openChapter(int chapter)
    {
        const Clock::time_point from = Clock::now();
        if (chapter == page_->chapter() && page_->book() == 19)
            return std::nullopt;
        page_->selectChapter(chapter);
        int seen = -1;
        const bool drawn = waitFor([&] {
            if (seen < 0 && shows(chapter))
                seen = syncs_;
            return seen >= 0 && swaps_ > seen;
        }, 20000);
        if (!drawn)
            return std::nullopt;
        return lastSwap_.load() - from;
    }
    bool showChapter(int chapter)
    {
        if (page_->book() != 19) {
            page_->selectBook(19);
            if (!waitFor([&] { return page_->book() == 19; }, 20000))
                return false;
        }
        return page_->chapter() == chapter || openChapter(chapter).has_value();
    }

    // The main window's next frame after `change`.
    std::optional<Clock::duration> frameAfter(const std::function<void()>& change)
    {
        return MainWindowBench::frameAfter(window_, change);
    }

private:
    bool addHighlights(ProviderScope* scope)
    {
        auto repository = scope->read(annotationRepositoryProvider());
        repository->ensureDefaults().waitForFinished();
        const auto categories = repository->categories().result();
        if (categories.empty())
            return false;
        const QString chapter = bibleChapterId(QStringLiteral("lsg"), 19, 119);
        std::vector<std::vector<SqlValue>> rows;
        for (int i = 0; i < kHighlights; ++i) {
            const int first = 1 + (i * 13) % (kPsalmVerses - 6);
            rows.push_back({QStringLiteral("h%1").arg(i), chapter, sentenceIdsText({first, first + 1, first + 2}),
                            categories[size_t(i) % categories.size()].guid,
                            QStringLiteral("2026-01-01T00:00:00.000Z")});
        }
        application_->profileHost()->session()->databases().user()->run([rows = std::move(rows)](SqliteDb& db) {
            db.execScript(QStringLiteral("BEGIN"));
            db.execBatch(QStringLiteral(R"(INSERT INTO "LigneSurligne_des_contenus" ("GUID", "IDMessage",
                "NumPhrases", "GUIDCategorie_Surligne", "Date_Surligne") VALUES (?, ?, ?, ?, ?))"),
                         rows);
            db.execScript(QStringLiteral("COMMIT"));
        }).waitForFinished();
        return true;
    }
    // Looked for in the model and the list only: walking the window's items would weigh on what is measured.
    bool shows(int chapter) const
    {
        app::BiblePageModel* model = page_;
        if (!model || model->book() != 19 || model->chapter() != chapter || !list_)
            return false;
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(list_, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        if (!first || first->objectName() != u"verse:1")
            return false;
        // Psalm 119 is highlighted all through; the other psalms are not.
        return chapter != 119 || !model->verses().value(1).toMap().value(QStringLiteral("highlight")).toString().isEmpty();
    }

    app::BiblePageModel* page_ = nullptr;
    QQuickItem* list_ = nullptr;
};

bench::SharedWindow<BiblePageWindow> current;

void openPsalm119(benchmark::State& state)
{
    BiblePageWindow* window = current.get();
    if (!window) {
        state.SkipWithError("the Bible page did not come up");
        return;
    }
    for (auto _ : state) {
        if (!window->showChapter(118)) {
            state.SkipWithError("Psalm 118 was not shown");
            break;
        }
        const auto took = window->openChapter(119);
        if (!took) {
            state.SkipWithError("Psalm 119 was not drawn within 20 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

void scrollPsalm119(benchmark::State& state)
{
    BiblePageWindow* window = current.get();
    if (!window || !window->showChapter(119)) {
        state.SkipWithError("Psalm 119 did not come up");
        return;
    }
    QQuickItem* list = window->list();
    for (auto _ : state) {
        const auto took = window->frameAfter([&] {
            const qreal top = list->property("originY").toReal();
            const qreal end = top + list->property("contentHeight").toReal() - list->height();
            const qreal next = list->property("contentY").toReal() + 30;
            list->setProperty("contentY", next < end ? next : top);
        });
        if (!took) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
}

BENCHMARK(openPsalm119)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("p90", benchP90)->ReportAggregatesOnly(true);
BENCHMARK(scrollPsalm119)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p90", benchP90)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = [] { current.release(); }});
}
