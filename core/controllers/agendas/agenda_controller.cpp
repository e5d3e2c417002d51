#include "core/controllers/agendas/agenda_controller.h"

#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/agendas/agenda_store.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace sorel {

namespace {

AgendaState firstAgendaState(const AgendaStore* store)
{
    AgendaState state;
    if (store) {
        state.agendas = store->loaded().agendas;
        state.settings = store->loaded().settings;
    }
    return state;
}

QList<int> appendMissing(QList<int> numbers, const QList<int>& added)
{
    for (const int n : added)
        if (!numbers.contains(n))
            numbers.append(n);
    return numbers;
}

// Pairs of (old index, new index) of equal texts, a longest common subsequence, in order.
std::vector<std::pair<int, int>> unchangedTexts(const QList<AgendaItem>& items, const QStringList& texts)
{
    const int m = int(items.size());
    const int n = int(texts.size());
    std::vector<std::vector<int>> longest(m + 1, std::vector<int>(n + 1, 0));
    for (int i = m - 1; i >= 0; --i)
        for (int j = n - 1; j >= 0; --j)
            longest[i][j] = items[i].text == texts[j] ? longest[i + 1][j + 1] + 1
                                                      : std::max(longest[i + 1][j], longest[i][j + 1]);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0, j = 0; i < m && j < n;) {
        if (items[i].text == texts[j]) {
            pairs.emplace_back(i, j);
            ++i;
            ++j;
        } else if (longest[i + 1][j] >= longest[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

std::optional<ProjectedContent> shownLive(const ProjectionState& state)
{
    return state.live ? state.content() : std::nullopt;
}

// Contents are values: one that equals the last one seen in everything it carries is the same content again.
bool sameShown(const std::optional<ProjectedContent>& a, const std::optional<ProjectedContent>& b)
{
    return sameContent(a, b) && (!a || (a->layer == b->layer && a->fields == b->fields && a->origin == b->origin));
}

} // namespace

AgendaController::AgendaController(AgendaStore* store, ProjectionController* projection, Clock clock,
                                   QObject* parent)
    : StateNotifier<AgendaState>(firstAgendaState(store), parent)
    , store_(store)
    , projection_(projection)
    , clock_(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{
    if (!projection_)
        return;
    // What is on screen when the controller starts is not recorded; only what is shown afterwards.
    lastShown_ = shownLive(projection_->state());
    connect(projection_, &StateNotifierBase::stateChanged, this, &AgendaController::recordShown);
}

void AgendaController::recordShown()
{
    std::optional<ProjectedContent> shown = shownLive(projection_->state());
    if (sameShown(shown, lastShown_))
        return;
    lastShown_ = std::move(shown);
    if (lastShown_ && lastShown_->origin && state().settings.recordProjection)
        record(*lastShown_->origin);
}

QString AgendaController::newId() const
{
    // Ids are the creation time; two agendas made within one tick still get their own.
    qint64 micros = clock_().toMSecsSinceEpoch() * 1000;
    QString id = QString::number(micros, 36);
    while (state().find(id))
        id = QString::number(++micros, 36);
    return id;
}

std::optional<AgendaOrigin> AgendaController::merge(const AgendaOrigin& last, const AgendaOrigin& added)
{
    const QString key = originGroupKey(last);
    if (key.isEmpty() || key != originGroupKey(added))
        return std::nullopt;
    if (const auto* verse = std::get_if<VerseOrigin>(&last))
        return verse->withVerses(appendMissing(verse->verses, std::get<VerseOrigin>(added).verses));
    const auto& citation = std::get<CitationOrigin>(last);
    return withParagraphs(citation, appendMissing(citation.paragraphs, std::get<CitationOrigin>(added).paragraphs));
}

void AgendaController::add(const QString& id, const AgendaOrigin& origin, bool projected)
{
    const Agenda* agenda = state().find(id);
    if (!agenda)
        return;
    QList<AgendaItem> items = agenda->items;
    std::optional<AgendaOrigin> merged;
    if (!items.isEmpty() && !items.back().edited && items.back().origin)
        merged = merge(*items.back().origin, origin);
    const QDateTime now = clock_();
    const AgendaEntry entry{origin, now, 0};
    QList<AgendaEntry> newHistory;
    if (projected) {
        const QString key = entry.key();
        const bool seen = std::any_of(items.begin(), items.end(), [&](const AgendaItem& item) {
            return std::any_of(item.history.begin(), item.history.end(),
                               [&](const AgendaEntry& e) { return e.key() == key; });
        });
        if (!seen)
            newHistory.append(entry);
    }
    const AgendaSettings& settings = state().settings;
    if (merged) {
        const AgendaItem& last = items.back();
        items.back() = last.withText(settings.format(*merged, now.date()))
                           .withOrigin(merged)
                           .withHistory(last.history + newHistory);
    } else {
        items.append(AgendaItem{settings.format(origin, now.date()), origin, false, newHistory});
    }
    setItems(id, items);
}

Agenda AgendaController::create(const QString& title, AgendaKind kind, bool isDefault)
{
    Agenda agenda;
    agenda.id = newId();
    agenda.title = title.trimmed().isEmpty() ? agendaKindLabel(kind) : title.trimmed();
    agenda.date = clock_();
    agenda.kind = kind;
    agenda.isDefault = isDefault && isCardKind(kind);
    QList<Agenda> agendas{agenda};
    for (const Agenda& other : state().agendas)
        agendas.append(agenda.isDefault && other.kind == kind ? other.withDefault(false) : other);
    set(state().withAgendas(agendas).withSelected(agenda.id));
    return agenda;
}

void AgendaController::remove(const QString& id)
{
    if (!state().find(id))
        return;
    QList<Agenda> agendas = state().agendas;
    agendas.removeIf([&](const Agenda& agenda) { return agenda.id == id; });
    const std::optional<QString> selected = state().selected == id ? std::nullopt : state().selected;
    set(state().withAgendas(agendas).withSelected(selected));
}

void AgendaController::select(const QString& id)
{
    setState(state().withSelected(id));
}

void AgendaController::setDefault(const QString& id, bool value)
{
    const Agenda* target = state().find(id);
    if (!target)
        return;
    const Agenda changed = target->withDefault(value);
    QList<Agenda> agendas;
    for (const Agenda& agenda : state().agendas) {
        if (agenda.id == id)
            agendas.append(changed);
        else if (changed.isDefault && agenda.kind == changed.kind && agenda.isDefault)
            agendas.append(agenda.withDefault(false));
        else
            agendas.append(agenda);
    }
    set(state().withAgendas(agendas));
}

void AgendaController::setKind(const QString& id, AgendaKind kind)
{
    update(id, [&](const Agenda& a) { return a.withKind(kind).withDefault(false); });
}

void AgendaController::setDate(const QString& id, const QDateTime& date)
{
    update(id, [&](const Agenda& a) { return a.withDate(date); });
}

void AgendaController::rename(const QString& id, const QString& title)
{
    update(id, [&](const Agenda& a) { return a.withTitle(title); });
}

void AgendaController::setBlocks(const QString& id, const QStringList& texts)
{
    const Agenda* agenda = state().find(id);
    if (!agenda)
        return;
    const QList<AgendaItem>& old = agenda->items;
    std::vector<std::pair<int, int>> anchors = unchangedTexts(old, texts);
    // A sentinel past both ends closes the last stretch.
    anchors.emplace_back(int(old.size()), int(texts.size()));
    QList<AgendaItem> items;
    int oldStart = 0;
    int newStart = 0;
    for (const auto& [oldAnchor, newAnchor] : anchors) {
        // Between two unchanged texts the changed ones replace the old items in their order.
        for (int j = newStart; j < newAnchor; ++j) {
            const int replaced = oldStart + (j - newStart);
            if (replaced < oldAnchor)
                items.append(old[replaced].withText(texts[j]).withEdited(true));
            else
                items.append(AgendaItem{texts[j], std::nullopt, true, {}});
        }
        if (oldAnchor < old.size())
            items.append(old[oldAnchor]);
        oldStart = oldAnchor + 1;
        newStart = newAnchor + 1;
    }
    setItems(id, items);
}

void AgendaController::setTextBlocks(const QString& id, const QList<AgendaBlock>& blocks)
{
    update(id, [&](const Agenda& a) { return a.withBlocks(blocks); });
}

void AgendaController::setSuiteFormat(const QString& id, const QString& format)
{
    update(id, [&](const Agenda& a) { return a.withSuiteFormat(format); });
}

void AgendaController::setCardSize(const QString& id, int card, int size)
{
    const Agenda* agenda = state().find(id);
    if (!agenda)
        return;
    const QList<AgendaCard> cards = agenda->cards();
    if (card < 0 || card >= cards.size())
        return;
    const int start = cards[card].start;
    const int n = int(agenda->items.size());
    QList<int> sizes;
    for (int c = 0; c < card; ++c)
        sizes.append(cards[c].end - cards[c].start);
    if (size < n - start) {
        sizes.append(std::max(size, 1));
        sizes.append(agenda->cardSizes.mid(card + 1));
    }
    update(id, [&](const Agenda& a) { return a.withCardSizes(sizes); });
}

void AgendaController::moveItem(const QString& id, int from, int to)
{
    const Agenda* agenda = state().find(id);
    if (!agenda || from < 0 || from >= agenda->items.size())
        return;
    QList<AgendaItem> items = agenda->items;
    const AgendaItem moved = items.takeAt(from);
    items.insert(std::clamp(to, 0, int(items.size())), moved);
    setItems(id, items);
}

void AgendaController::removeItem(const QString& id, int index)
{
    const Agenda* agenda = state().find(id);
    if (!agenda || index < 0 || index >= agenda->items.size())
        return;
    QList<AgendaItem> items = agenda->items;
    items.removeAt(index);
    setItems(id, items);
}

void AgendaController::setItems(const QString& id, const QList<AgendaItem>& items)
{
    update(id, [&](const Agenda& a) { return a.withItems(items); });
}

void AgendaController::noteProjected(const QString& id, int index)
{
    const Agenda* agenda = state().find(id);
    if (!agenda || index < 0 || index >= agenda->items.size() || !agenda->items[index].origin)
        return;
    QList<AgendaItem> items = agenda->items;
    const AgendaItem& item = items[index];
    items[index] = item.withHistory(item.history + QList<AgendaEntry>{{*item.origin, clock_(), 0}});
    setItems(id, items);
}

std::optional<Agenda> AgendaController::defaultFor(const AgendaOrigin& origin, bool create)
{
    AgendaKind kind;
    if (std::holds_alternative<VerseOrigin>(origin))
        kind = AgendaKind::versets;
    else if (std::holds_alternative<CitationOrigin>(origin))
        kind = AgendaKind::citations;
    else
        return std::nullopt;
    if (const Agenda* agenda = state().defaultOf(kind))
        return *agenda;
    if (!create)
        return std::nullopt;
    return this->create(agendaKindLabel(kind), kind, true);
}

QString AgendaController::addToDefault(const AgendaOrigin& origin)
{
    const std::optional<Agenda> agenda = defaultFor(origin, true);
    if (!agenda)
        return {};
    add(agenda->id, origin);
    return agenda->title;
}

void AgendaController::record(const AgendaOrigin& origin)
{
    if (const std::optional<Agenda> agenda = defaultFor(origin))
        add(agenda->id, origin, true);
}

QList<Agenda> reformattedAgendas(const QList<Agenda>& agendas, const AgendaSettings& settings, const QDate& today)
{
    QList<Agenda> out;
    out.reserve(agendas.size());
    for (const Agenda& agenda : agendas) {
        QList<AgendaItem> items = agenda.items;
        bool changed = false;
        for (qsizetype i = 0; i < agenda.items.size(); ++i) {
            const AgendaItem& item = agenda.items[i];
            if (!item.origin || item.edited)
                continue;
            QString text = settings.format(*item.origin, today);
            if (text != item.text) {
                items[i].text = std::move(text);
                changed = true;
            }
        }
        out.append(changed ? agenda.withItems(std::move(items)) : agenda);
    }
    return out;
}

void AgendaController::setSettings(const AgendaSettings& settings)
{
    const AgendaSettings& before = state().settings;
    const bool newFormats = settings.verseFormat != before.verseFormat || settings.citationFormat != before.citationFormat
                            || settings.songFormat != before.songFormat;
    if (!newFormats) {
        set(state().withSettings(settings));
        return;
    }
    // Published now, saved with the items' new texts: the file is written once per change, not twice.
    setState(state().withSettings(settings));
    reformatFor_ = settings;
    if (!reformatRunning_)
        startReformat();
}

void AgendaController::startReformat()
{
    reformatRunning_ = true;
    const quint64 revision = agendasRevision_;
    const AgendaSettings settings = *reformatFor_;
    const QDate today = clock_().date();
    // The records are values shared by reference count: the worker reads its own copy of the list.
    std::function<QList<Agenda>()> job = [agendas = state().agendas, settings, today] {
        return reformattedAgendas(agendas, settings, today);
    };
    QFuture<QList<Agenda>> running = reformatWorker_ ? reformatWorker_(std::move(job)) : QtConcurrent::run(std::move(job));
    running.then(this, [this, revision, settings](QList<Agenda> reformatted) {
        reformatDone(std::move(reformatted), revision, settings);
    });
}

void AgendaController::reformatDone(QList<Agenda> reformatted, quint64 revision, const AgendaSettings& settings)
{
    reformatRunning_ = false;
    if (!reformatFor_)
        return;
    if (revision != agendasRevision_ || !(settings == *reformatFor_)) {
        // Newer formats, or agendas changed while the run read them: the run goes again on what is there now.
        startReformat();
        return;
    }
    reformatFor_.reset();
    // The agendas replaced are let go on a worker: freeing thousands of items is no work for this thread.
    QList<Agenda> replaced = state().agendas;
    set(state().withAgendas(std::move(reformatted)));
    static_cast<void>(QtConcurrent::run([replaced = std::move(replaced)]() mutable { replaced.clear(); }));
}

void AgendaController::finishReformat()
{
    if (!reformatFor_)
        return;
    const AgendaSettings settings = *reformatFor_;
    reformatFor_.reset();
    set(state().withAgendas(reformattedAgendas(state().agendas, settings, clock_().date())));
}

void AgendaController::importAgenda(const Agenda& agenda)
{
    QList<Agenda> agendas = state().agendas;
    const auto same = std::find_if(agendas.begin(), agendas.end(), [&](const Agenda& a) { return a.id == agenda.id; });
    if (same != agendas.end())
        *same = agenda;
    else
        agendas.prepend(agenda);
    set(state().withAgendas(agendas));
}

void AgendaController::replaceAll(const QList<Agenda>& agendas, const AgendaSettings& settings)
{
    // The agendas given keep their texts: a re-formatting still waiting is dropped.
    reformatFor_.reset();
    AgendaState next = state().withAgendas(agendas).withSettings(settings);
    if (next.selected && !next.find(*next.selected))
        next.selected.reset();
    set(std::move(next));
}

void AgendaController::update(const QString& id, const std::function<Agenda(const Agenda&)>& change)
{
    if (!state().find(id))
        return;
    QList<Agenda> agendas = state().agendas;
    for (Agenda& agenda : agendas)
        if (agenda.id == id)
            agenda = change(agenda);
    set(state().withAgendas(agendas));
}

void AgendaController::set(AgendaState next)
{
    const QList<Agenda> previous = state().agendas;
    if (!next.agendas.isSharedWith(previous))
        ++agendasRevision_;
    setState(next);
    if (store_)
        store_->save(next.agendas, next.settings);
    followProjection(previous, next.agendas);
}

void AgendaController::followProjection(const QList<Agenda>& previous, const QList<Agenda>& current)
{
    if (!projection_)
        return;
    const ProjectionState& shown = projection_->state();
    QStringList keys;
    if (const std::optional<ProjectedContent> onLayer = shown.contentOf(ProjectionLayer::agenda))
        keys << onLayer->key;
    if (shown.staged && shown.staged->layer == ProjectionLayer::agenda)
        keys << shown.staged->key;
    if (keys.isEmpty())
        return;
    for (const Agenda& agenda : current) {
        // An agenda equal to one of the previous list was not touched by this change.
        if (previous.contains(agenda))
            continue;
        for (const QString& key : keys) {
            const std::optional<int> position = agendaPositionOf(agenda, key);
            if (!position)
                continue;
            const std::optional<ProjectedContent> content = agendaContent(agenda, *position);
            if (content && content->key == key)
                projection_->replaceShown(*content);
        }
    }
}

const Provider<AgendaController>& agendaControllerProvider()
{
    static const Provider<AgendaController> provider(
        QStringLiteral("agendaController"),
        [](Ref& ref) {
            std::shared_ptr<AgendaStore> store = ref.read(agendaStoreProvider());
            std::shared_ptr<ProjectionController> projection;
            try {
                projection = ref.read(projectionControllerProvider());
            } catch (const ProviderError&) {
                // Without projection (a scope without outputs) nothing on screen is followed.
            }
            auto controller = std::make_shared<AgendaController>(store.get(), projection.get());
            ref.onDispose([store, controller] {
                controller->finishReformat();
                if (store)
                    store->flush();
            });
            return std::shared_ptr<AgendaController>(controller.get(),
                                                     [controller, store, projection](AgendaController*) {});
        },
        {agendaStoreProvider(), projectionControllerProvider()});
    return provider;
}

} // namespace sorel
