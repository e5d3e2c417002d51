/*
 * Copies the settings rows and two key-value entries from one profile's database into another
 * whose settings table is still empty. The job runs on the new connection and waits there for the
 * old one's answers, reading everything before it writes.
 */
#include "core/services/profiles/seed_profile.h"

namespace sorel {

QFuture<void> seedProfile(std::shared_ptr<SqliteConnection> previous, std::shared_ptr<SqliteConnection> next)
{
    // With a single connection the job would wait for the very worker it occupies.
    if (previous == next)
        return QtFuture::makeReadyFuture();
    // The previous database answers on its own worker while this job holds the new one's.
    return next->run([previous](SqliteDb& db) {
        if (!db.query(QStringLiteral(R"(SELECT 1 FROM "Parametre" LIMIT 1)")).rows.empty())
            return;
        const SqlResult settings = previous->query(QStringLiteral(R"(SELECT * FROM "Parametre")")).result();
        const SqlResult states =
            previous
                ->query(QStringLiteral(
                    R"(SELECT "key", "value" FROM "kv" WHERE "key" IN ('etat:installation', 'etat:interface'))"))
                .result();
        QStringList quoted, marks;
        for (const QString& column : settings.columns) {
            // Doubled quotes keep a column named `a"b` one identifier, `"a""b"`.
            quoted.append(u'"' + QString(column).replace(u'"', QStringLiteral("\"\"")) + u'"');
            marks.append(QStringLiteral("?"));
        }
        const QString insert =
            QStringLiteral(R"(INSERT INTO "Parametre" (%1) VALUES (%2))").arg(quoted.join(u','), marks.join(u','));
        // One transaction, because settings left behind by a failed copy would make the row check
        // above skip the next attempt.
        db.execScript(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const auto& row : settings.rows)
                db.exec(insert, row);
            for (const auto& row : states.rows)
                db.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "kv" ("key", "value") VALUES (?, ?))"), row);
            db.execScript(QStringLiteral("COMMIT"));
        } catch (...) {
            db.execScript(QStringLiteral("ROLLBACK"));
            throw;
        }
    });
}

} // namespace sorel
