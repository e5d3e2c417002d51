// Helpers shared by the benchmarks: awaiting a task on the event loop while timing its turns, the process's memory,
// and a p90 statistic.
#pragma once

#include "core/models/agendas/agenda_settings.h"
#include "core/services/projection/output_sync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include <time.h>

namespace sorel {

// Runs the event loop until the task is done; the longest single turn of the loop goes to `longestTurnMs`.
// `asleep` lets the loop wait for its next event instead of turning at once, so the thread takes no processor
// time from a worker being measured.
template <typename T>
inline T benchAwait(QCoro::Task<T>&& task, double* longestTurnMs = nullptr, bool asleep = false)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    // The closure is named: a coroutine reads its captures from it while it runs.
    auto body = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> waiting = body();
    QElapsedTimer turn;
    while (!done) {
        turn.start();
        QCoreApplication::processEvents(asleep ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        if (longestTurnMs)
            *longestTurnMs = std::max(*longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

// Outputs that take every state and show nothing: the main window's side measured alone.
class SilentOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override {}
    void prepare() override {}
    void hideAll() override {}
};

// 300 agendas of 40 passages each, every item formatted as the default settings write it and projected once.
inline QList<Agenda> benchAgendas()
{
    QList<Agenda> agendas;
    const QDateTime when(QDate(2025, 3, 2), QTime(10, 0));
    for (int a = 0; a < 300; ++a) {
        Agenda agenda;
        agenda.id = QStringLiteral("agenda%1").arg(a);
        agenda.title = QStringLiteral("Culte du dimanche %1").arg(a);
        agenda.date = when;
        agenda.kind = AgendaKind::versets;
        for (int i = 0; i < 40; ++i) {
            VerseOrigin origin;
            origin.bible = QStringLiteral("lsg");
            origin.version = QStringLiteral("Louis Segond 1910");
            origin.abbreviation = QStringLiteral("LSG");
            origin.book = 1 + i % 66;
            origin.bookName = QStringLiteral("Livre %1").arg(origin.book);
            origin.chapter = 1 + a % 50;
            origin.verses = {1 + i, 2 + i, 3 + i, 10 + i};
            origin.details = {{QStringLiteral("livre_abrege"), QStringLiteral("Lv")},
                              {QStringLiteral("testament"), QStringLiteral("Nouveau Testament")}};
            AgendaItem item;
            item.origin = origin;
            item.text = AgendaSettings().format(origin, when.date());
            item.history = {AgendaEntry{origin, when, 0}};
            agenda.items.append(item);
        }
        agendas.append(agenda);
    }
    return agendas;
}

// The resident memory of the process now, in megabytes.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// A size line in kB of a file of /proc ("Rss:" of /proc/<pid>/smaps_rollup), in megabytes.
inline double procFieldMb(const QString& path, const char* field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

// A size line of /proc/self/status ("VmRSS:" now, "VmHWM:" its peak since the last reset), in megabytes.
inline double statusMb(const char* field)
{
    return procFieldMb(QStringLiteral("/proc/self/status"), field);
}

// Starts a new peak ("VmHWM:") at the present resident size.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline double benchMedian(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

inline double benchP90(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(double(sorted.size() - 1) * 0.9)];
}

inline double benchP95(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(double(sorted.size() - 1) * 0.95)];
}

// The processor time the calling thread has used, in milliseconds: a turn's own work, which a loaded machine's
// scheduler does not lengthen.
inline double benchThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The worst of the repetitions, for a "max" statistic.
inline double benchMax(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// A whole Bible's shape: the chapters of each of the 66 books, 31,102 verses in all, and the words of its texts.
inline constexpr int benchChapterCounts[66] = {
    50, 40, 27, 36, 34, 24, 21, 4, 31, 24, 22, 25, 29, 36, 10, 13, 10, 42, 150, 31, 12, 8, 66, 52, 5, 48, 12, 14,
    3, 9, 1, 4, 7, 3, 3, 3, 2, 14, 4, 28, 16, 24, 21, 28, 16, 16, 13, 6, 6, 4, 4, 5, 3, 6, 4, 3, 1, 13, 5, 5, 3,
    5, 1, 1, 1, 22};
inline constexpr int benchVerseTotal = 31102;

inline const char* const benchWords[] = {"et", "la", "parole", "dit", "lumière", "peuple", "maison", "terre",
    "cœur", "père", "fils", "roi", "ville", "jour", "main", "chemin", "eau", "feu", "vérité", "grâce", "paix",
    "gloire", "esprit", "élus", "frères", "montagne", "désert"};

} // namespace sorel
