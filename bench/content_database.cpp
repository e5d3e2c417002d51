// Opening a content database of a full library, and one full-text query on it.
//
// The database (1,500 messages of 1,500 sentences with their full-text rows by default; SOREL_BENCH_MESSAGES and
// SOREL_BENCH_SENTENCES change that) is built once into the temporary folder and reused by later runs.
#include "bench/content_fixture.h"
#include "bench/core_main.h"
#include "core/services/database/app_databases.h"
#include "core/services/database/sqlite_connection.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace sorel;

namespace {

QString libraryFolder()
{
    return bench::libraryFolder(bench::setting("SOREL_BENCH_MESSAGES", 1500), bench::setting("SOREL_BENCH_SENTENCES", 1500));
}

void BM_OpenContentDatabase(benchmark::State& state)
{
    const QString folder = libraryFolder();
    for (auto _ : state) {
        auto connection = AppDatabases::openContent(folder).result();
        benchmark::DoNotOptimize(connection.get());
    }
}
BENCHMARK(BM_OpenContentDatabase)->Unit(benchmark::kMillisecond);

void BM_FullTextQuery(benchmark::State& state)
{
    auto connection = AppDatabases::openContent(libraryFolder()).result();
    const QString sql = QStringLiteral(R"(SELECT "IDContenu", "NumContenu", snippet("Recherche_Contenu", 0, '[', ']', '…', 12)
        FROM "Recherche_Contenu" WHERE "Recherche_Contenu" MATCH ? ORDER BY rank LIMIT 50)");
    for (auto _ : state) {
        const SqlResult rows = connection->run([sql](SqliteDb& db) {
            return db.query(sql, {QStringLiteral("ramito AND luvesa")});
        }).result();
        benchmark::DoNotOptimize(rows.rows.size());
    }
}
BENCHMARK(BM_FullTextQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
