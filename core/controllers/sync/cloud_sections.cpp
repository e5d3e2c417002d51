/*
 * Settles each configuration section in turn by sending it, fetching it or leaving it alone. The
 * profile's export is tokenized and hashed once up front, and each hash is then weighed against
 * the last recorded mark and the version in the manifest. A section that must come from the
 * server, by comparison or because a save was refused, reaches one shared tail that applies it,
 * exports the profile again and records the new hash. Manifest, record and counts are reached
 * through the run's pointers, so their owner must outlive this coroutine.
 */
#include "core/controllers/sync/cloud_sections.h"

#include "core/app/off_main_thread.h"
#include "core/app/translations.h"
#include "core/controllers/settings/configuration_controller.h"
#include "core/json/json.h"
#include "core/models/api/api_records.h"
#include "core/models/sync/cloud_sync.h"
#include "core/services/api/api_client.h"
#include "core/session/cloud_sync_extension.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>

#include <vector>

namespace sorel {

namespace {

// The data and its hash come from the same tokens, so the hash recorded after a save describes
// exactly what was sent.
struct PreparedSection {
    Json data; // tokenized
    QString sha;
};

// A name outside the four tested falls through to "Bibles", so a further section needs a test of
// its own here.
const char* labelOf(const QString& name)
{
    if (name == QLatin1String("config"))
        return "Configuration";
    if (name == QLatin1String("agendas"))
        return "Agendas";
    if (name == QLatin1String("modeles"))
        return "Modèles";
    if (name == QLatin1String("annonces"))
        return "Annonces";
    return "Bibles";
}

} // namespace

QCoro::Task<void> syncSections(std::shared_ptr<ConfigurationController> configuration,
                               std::optional<QString> mediaRoot, CloudSyncRun run)
{
    auto exporting = configuration->sections();
    const Json exported = co_await exporting;
    // Tokens and hashes of every section on a worker of its own: the sections carry whole template lists.
    auto preparing = onOneShotThread([exported, mediaRoot]() {
        // Filled in the order of sectionNames, because the loop below pairs it with the names by
        // position alone. A section missing from the export counts as an empty object.
        std::vector<PreparedSection> prepared;
        for (const QString& name : ConfigurationController::sectionNames()) {
            const auto found = exported.find(json::utf8(name));
            Json tokens = tokenizeMedia(found != exported.end() ? *found : Json::object(), mediaRoot);
            QString sha = canonicalSha(tokens);
            prepared.push_back({std::move(tokens), std::move(sha)});
        }
        return prepared;
    });
    const std::vector<PreparedSection> prepared = co_await preparing;

    const auto progress = [step = run.step](const QString& label, double fraction) {
        if (step)
            step(label, fraction);
    };
    const QStringList& names = ConfigurationController::sectionNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const PreparedSection& local = prepared[std::size_t(i)];
        if (run.step)
            run.step(tr(QString::fromUtf8(labelOf(name))), std::nullopt);
        const std::optional<qint64> remote = run.manifest->sections.contains(name)
                                                 ? std::optional(run.manifest->sections.value(name).version)
                                                 : std::nullopt;
        const std::optional<SectionMark> mark = run.record->sections.contains(name)
                                                    ? std::optional(run.record->sections.value(name))
                                                    : std::nullopt;
        std::optional<CloudSection> toApply;
        if (!remote) {
            // The same hash and a recorded version mean this content was already exchanged, so it
            // is not sent again. Otherwise the save names no base version.
            if (mark && mark->sha == local.sha && mark->version)
                continue;
            auto saving = run.api->saveSection(name, local.data, std::nullopt, run.deviceName, QDateTime::currentDateTime());
            const QPair<CloudSection, bool> answer = co_await saving;
            if (answer.second) {
                run.record->sections[name] = SectionMark{answer.first.version, local.sha};
                ++run.counts->sent;
                continue;
            }
            toApply = answer.first;
        } else if (!mark || run.restore) {
            // Without a mark nothing tells which side changed, so the server's copy is taken, as
            // on a restore, even when the section here differs.
            auto fetching = run.api->section(name);
            toApply = co_await fetching;
        } else if (mark->sha == local.sha) {
            // Unchanged here: with version 4 recorded and 5 in the manifest the server's copy is
            // fetched; with 4 on both sides nothing is done.
            if (mark->version == remote)
                continue;
            auto fetching = run.api->section(name);
            toApply = co_await fetching;
        } else {
            // Changed here: the recorded version goes along as the base of the save, and a refusal
            // brings back the server's copy to apply instead.
            auto saving = run.api->saveSection(name, local.data, mark->version, run.deviceName, QDateTime::currentDateTime());
            const QPair<CloudSection, bool> answer = co_await saving;
            if (answer.second) {
                run.record->sections[name] = SectionMark{answer.first.version, local.sha};
                ++run.counts->sent;
                continue;
            }
            toApply = answer.first; // another computer saved it in between: its copy wins
        }

        auto applying = configuration->applySection(name, detokenizeMedia(toApply->data, mediaRoot), progress);
        co_await applying;
        auto again = configuration->sections();
        const Json fresh = co_await again;
        const auto found = fresh.find(json::utf8(name));
        const Json tokens = tokenizeMedia(found != fresh.end() ? *found : Json::object(), mediaRoot);
        run.record->sections[name] = SectionMark{toApply->version, canonicalSha(tokens)};
        ++run.counts->received;
    }
}

} // namespace sorel
