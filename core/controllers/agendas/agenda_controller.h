// Owns the agendas of the opened profile and the agenda settings, publishes them as an `AgendaState`, saves every
// change through the agenda store and keeps the agenda content on the outputs in step with its agenda.
#pragma once

#include "core/app/providers.h"
#include "core/models/agendas/agenda.h"
#include "core/models/agendas/agenda_settings.h"
#include "core/models/projection/projected_content.h"

#include <QDateTime>
#include <QFuture>

#include <functional>
#include <optional>

namespace sorel {

class AgendaStore;
class ProjectionController;

class AgendaController : public StateNotifier<AgendaState> {
public:
    using Clock = std::function<QDateTime()>;
    // Runs a re-formatting job away from this thread and gives its result; the thread pool by default.
    using ReformatWorker = std::function<QFuture<QList<Agenda>>(std::function<QList<Agenda>()> job)>;

    // Without a store the agendas live in memory only; without projection nothing on the outputs is followed or
    // recorded. While projection is live, each newly shown passage or quotation is recorded (when the settings
    // say so) into the default agenda of its kind.
    AgendaController(AgendaStore* store, ProjectionController* projection, Clock clock = {},
                     QObject* parent = nullptr);

    // Adds the origin's text to the agenda, merged into the last item when it continues the same chapter or
    // message; `projected` also records the projection, once per passage and agenda.
    void add(const QString& id, const AgendaOrigin& origin, bool projected = false);
    Agenda create(const QString& title, AgendaKind kind, bool isDefault);
    void remove(const QString& id);
    void select(const QString& id);
    void setDefault(const QString& id, bool value);
    void setKind(const QString& id, AgendaKind kind);
    void setDate(const QString& id, const QDateTime& date);
    void rename(const QString& id, const QString& title);
    // Replaces the items by the editor's texts. Unchanged texts keep their item wherever they moved; a changed
    // text between them takes the origin and history of the item it replaces and is marked edited.
    void setBlocks(const QString& id, const QStringList& texts);
    void setTextBlocks(const QString& id, const QList<AgendaBlock>& blocks);
    void setSuiteFormat(const QString& id, const QString& format);
    void setCardSize(const QString& id, int card, int size);
    void moveItem(const QString& id, int from, int to);
    void removeItem(const QString& id, int index);
    void setItems(const QString& id, const QList<AgendaItem>& items);
    void noteProjected(const QString& id, int index);
    // The default agenda of the origin's kind (versets or citations), created when missing and `create` is set.
    std::optional<Agenda> defaultFor(const AgendaOrigin& origin, bool create = false);
    // Returns the title of the agenda the origin went to; empty for songs and scores.
    QString addToDefault(const AgendaOrigin& origin);
    // A projected passage or quotation, into the existing default agenda of its kind.
    void record(const AgendaOrigin& origin);
    // The settings are published at once. New formats also re-format every item that has an origin and was not
    // edited, in all agendas: on a worker, one run at a time, the newest formats winning; the items' new texts are
    // published and saved with the settings when the run ends, unless the agendas changed meanwhile, which runs it
    // again on them. Other settings are saved at once.
    void setSettings(const AgendaSettings& settings);
    // Whether items are being re-formatted for new formats.
    bool reformatting() const { return reformatFor_.has_value(); }
    // Re-formats now, on this thread, what is still waiting (the profile closes).
    void finishReformat();
    void setReformatWorker(ReformatWorker worker) { reformatWorker_ = std::move(worker); }
    void importAgenda(const Agenda& agenda);
    void replaceAll(const QList<Agenda>& agendas, const AgendaSettings& settings);

    // The merge of an added origin into the last item's origin; none when they do not continue each other.
    static std::optional<AgendaOrigin> merge(const AgendaOrigin& last, const AgendaOrigin& added);

private:
    void update(const QString& id, const std::function<Agenda(const Agenda&)>& change);
    void set(AgendaState next);
    void followProjection(const QList<Agenda>& previous, const QList<Agenda>& current);
    void startReformat();
    void reformatDone(QList<Agenda> reformatted, quint64 revision, const AgendaSettings& settings);
    void recordShown();
    QString newId() const;

    AgendaStore* store_;
    ProjectionController* projection_;
    Clock clock_;
    // The content of the last layer shown while live, as last seen; none while not live.
    std::optional<ProjectedContent> lastShown_;
    // Counts the changes of the agenda list, so that a re-formatting run knows whether it worked on the newest.
    quint64 agendasRevision_ = 0;
    // The formats the items are being re-formatted for; none when nothing waits.
    std::optional<AgendaSettings> reformatFor_;
    bool reformatRunning_ = false;
    ReformatWorker reformatWorker_;
};

// Every item with an origin and not edited, written again with the settings' formats; agendas left unchanged
// share their items with `agendas`.
QList<Agenda> reformattedAgendas(const QList<Agenda>& agendas, const AgendaSettings& settings, const QDate& today);

// The agenda controller of the opened profile, on the profile's agenda store; rebuilt with the profile scope.
const Provider<AgendaController>& agendaControllerProvider();

} // namespace sorel
