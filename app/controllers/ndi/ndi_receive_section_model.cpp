/*
 * Turns the reception settings, the discovered names and the last status read into the rows the
 * view draws. follow() opens the discovery and makes the first refresh(); each refresh() then
 * schedules the next one, until stop() halts the timer and closes the discovery. The controller's
 * state changes reach rebuild() directly, so a new choice shows without waiting for a poll.
 * rebuild() reads finderStarted_, names_ and lastStatus_, which must therefore be set before it is
 * called.
 */
#include "app/controllers/ndi/ndi_receive_section_model.h"

#include "core/app/translations.h"
#include "core/app/delay_timer.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/models/ndi/ndi_reception.h"
#include "core/services/ndi/ndi_runtime.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>
#include <vector>

namespace sorel::app {

namespace {

constexpr int pollMs = 1000;

// By their lower-case forms, each made once (a poll sorts every name of the network each second).
QStringList sortedNames(const QStringList& names)
{
    // Each name travels with its key: "beta" and "Alpha" get the keys "beta" and "alpha" and come
    // out as "Alpha", "beta". The sort is stable, so names that differ only in case keep the order
    // they came in.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        keyed.emplace_back(name.toLower(), name);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (auto& [key, name] : keyed)
        sorted.append(std::move(name));
    return sorted;
}

} // namespace

NdiReceiveSectionModel::NdiReceiveSectionModel(std::shared_ptr<NdiReceiveController> receive, NdiOwnSource ownSource,
    NdiSourceFinderFactory finder, StatusSource status, std::unique_ptr<DelayTimer> poll, QObject* parent)
    : QObject(parent)
    , receive_(std::move(receive))
    , ownSource_(std::move(ownSource))
    , finder_(std::move(finder))
    , status_(std::move(status))
    , poll_(poll ? std::move(poll) : std::make_unique<QtDelayTimer>())
{
    if (receive_) {
        // Read before connecting, so that a first notification about something else, such as the
        // source, is not taken for a flip of the switch.
        followedEnabled_ = receive_->state().settings.enabled;
        connect(receive_.get(), &StateNotifierBase::stateChanged, this, [this] {
            const bool on = receive_->state().settings.enabled;
            if (on != followedEnabled_) {
                followedEnabled_ = on;
                // While the section is hidden only the flag is updated; setShown(true) asks
                // enabled() itself and starts the discovery then.
                if (shown_)
                    follow(on);
            }
            rebuild();
        });
    }
    rebuild();
}

NdiReceiveSectionModel::~NdiReceiveSectionModel()
{
    // Stops the timer, whose callback holds `this`, and closes the discovery. It does not go
    // through follow(false), which would emit changed() during destruction.
    stop();
}

bool NdiReceiveSectionModel::enabled() const
{
    return receive_ && receive_->state().settings.enabled;
}

QString NdiReceiveSectionModel::runtimeMissingText() const
{
    return ndiRuntimeMissingText();
}

bool NdiReceiveSectionModel::clickHint() const
{
    return receive_ && !receive_->state().settings.source && !rows_.isEmpty();
}

void NdiReceiveSectionModel::setShown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    follow(shown && enabled());
}

void NdiReceiveSectionModel::setEnabled(bool on)
{
    if (receive_)
        receive_->setEnabled(on);
}

void NdiReceiveSectionModel::tap(const QString& name)
{
    if (!receive_ || (ownSource_ && ownSource_(name)))
        return;
    // With A stored, a tap on A clears the choice and a tap on B selects B.
    const bool selected = receive_->state().settings.source == name;
    receive_->select(selected ? std::nullopt : std::optional<QString>(name));
}

void NdiReceiveSectionModel::follow(bool on)
{
    if (!on) {
        stop();
        rebuild();
        return;
    }
    if (finderStarted_)
        return;
    finderStarted_ = true;
    // The runtime is looked for at each start: one installed meanwhile is found the next time.
    sources_ = finder_ ? finder_() : nullptr;
    // No factory and a factory that returns null count alike. The polls still run, with no names,
    // and go on reading the status.
    runtimeMissing_ = !sources_;
    names_.clear();
    // Needed before the poll: if that finds no name and no status, it matches what is held and
    // refresh() emits nothing, so the new following and runtimeMissing values would go untold.
    rebuild();
    refresh();
}

void NdiReceiveSectionModel::scheduleNext()
{
    poll_->start(pollMs, [this] { refresh(); });
}

void NdiReceiveSectionModel::refresh()
{
    if (!shown_ || !finderStarted_)
        return;
    const QStringList names = sources_ ? sortedNames(sources_->sources()) : QStringList();
    const std::optional<NdiReceiveStatus> status = status_ ? std::optional(status_()) : std::nullopt;
    // Scheduled before the comparison, otherwise the first unchanged poll would end the chain.
    scheduleNext();
    if (names == names_ && status == lastStatus_)
        return;
    names_ = names;
    lastStatus_ = status;
    rebuild();
}

void NdiReceiveSectionModel::stop()
{
    poll_->stop();
    finderStarted_ = false;
    // A status from this following must not colour the rows of the next one.
    lastStatus_.reset();
    if (sources_) {
        sources_->close();
        sources_.reset();
    }
}

void NdiReceiveSectionModel::rebuild()
{
    ++rebuilds_;
    rows_.clear();
    if (enabled()) {
        const std::optional<QString>& stored = receive_->state().settings.source;
        // stop() leaves names_ filled, so finderStarted_ decides whether they count.
        QStringList names = finderStarted_ ? names_ : QStringList();
        if (stored && !names.contains(*stored))
            names.append(*stored);
        const bool receiving = lastStatus_ && lastStatus_->state == NdiReceiveState::receiving;
        for (const QString& name : std::as_const(names)) {
            const bool selected = stored == name;
            const bool own = ownSource_ && ownSource_(name);
            const bool seen = names_.contains(name) && finderStarted_;
            QString detail;
            QString tone = QStringLiteral("muted");
            if (own) {
                detail = sorel::tr(QStringLiteral("Ce poste La Sorel (non sélectionnable : l'image tournerait en boucle)"));
            } else if (selected) {
                // Receiving outweighs a name missing from the discovery: chosen, unseen and
                // receiving gives the status label in "accent", while chosen, unseen and not
                // receiving gives the not-found text in "error".
                if (!seen && !receiving)
                    detail = sorel::tr(QStringLiteral("Introuvable sur le réseau"));
                else
                    detail = lastStatus_ ? ndiReceiveStatusLabel(*lastStatus_) : sorel::tr(QStringLiteral("Sélectionné"));
                if (receiving)
                    tone = QStringLiteral("accent");
                else if (!seen)
                    tone = QStringLiteral("error");
            }
            rows_.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("selected"), selected},
                {QStringLiteral("own"), own}, {QStringLiteral("enabled"), !own}, {QStringLiteral("detail"), detail},
                {QStringLiteral("tone"), tone}});
        }
    }
    emit changed();
}

} // namespace sorel::app

#include "moc_ndi_receive_section_model.cpp"
