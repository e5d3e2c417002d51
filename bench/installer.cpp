// Installing a 300 MB bundle of 2,000 files as a user does it: a first installation into a new folder (copy,
// manifest, installation record, desktop entry, file type, desktop shortcut), from the call to its end, with the
// longest turn of the user-interface thread alongside ("ui_block_ms": the window must never stall).
#include "app/installer/install_registry.h"
#include "app/installer/installer_service.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;
using namespace sorel::app;

constexpr int bundleFiles = 2000;
constexpr qint64 bundleBytes = 300LL * 1024 * 1024;

// Files of uneven sizes in nested folders, as a program's libraries, plugins and assets are.
void writeBundle(const QString& folder)
{
    QRandomGenerator random(65);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (char& byte : block)
        byte = char(random.bounded(256));
    qint64 left = bundleBytes;
    for (int n = 0; n < bundleFiles; ++n) {
        const QString relative = n == 0 ? QStringLiteral("LaSorel")
                                        : QStringLiteral("lib/module%1/part%2/fichier%3.so").arg(n % 12).arg(n % 7).arg(n);
        const qint64 size = n == bundleFiles - 1 ? left : std::min<qint64>(left, random.bounded(2 * bundleBytes / bundleFiles));
        left -= size;
        const QString path = QDir(folder).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
}

QCoro::Task<bool> installed(InstallerService& service, QString bundle, QString target)
{
    co_await service.install(true, {}, bundle, true, target);
    co_return true;
}

void BM_install300MbOf2000Files(benchmark::State& state)
{
    QTemporaryDir root;
    const QString bundle = root.filePath(QStringLiteral("bundle"));
    writeBundle(bundle);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = root.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DESKTOP_DIR"), home + QStringLiteral("/Bureau"));
    const UserFolders folders = UserFolders::from(environment);
    auto registry = std::make_shared<InstallRegistry>(folders.installationRecord(), folders);
    InstallerService service(registry, environment, QCoreApplication::applicationPid(), bundle);
    const QString target = home + QStringLiteral("/.local/opt/La Sorel");
    double longest = 0;
    for (auto _ : state) {
        benchAwait(installed(service, bundle, target), &longest);
        state.PauseTiming();
        QDir(home).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["ui_block_ms"] = longest;
}
BENCHMARK(BM_install300MbOf2000Files)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
