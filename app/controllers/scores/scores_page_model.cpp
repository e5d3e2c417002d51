/*
 * Turns the shared score catalogue into one page of tiles, facet sections and pager texts, and
 * carries the user's actions back to the score, projection and agenda services. Until the list
 * memory has loaded, filters_ is null and the list functions give blank results or do nothing;
 * restoreFrom() then sets the remembered state. Each later change of query, sort, facet or view
 * goes through setFilters(), which replaces the filters whole and ends in goTo(0), where the
 * memory is written and the tiles refilled. Changes of the scores themselves arrive through the
 * controller's stateChanged and end in rebuild(), which keeps the page.
 */
#include "app/controllers/scores/scores_page_model.h"

#include "app/app/read_optional.h"
#include "core/app/delay_timer.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_actions.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/score_projection.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/error.h"
#include "core/models/scores/score_entry.h"
#include "core/models/search/fold_text.h"
#include "core/models/settings/app_settings.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_fonts.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"

#include <QDateTime>
#include <QFontDatabase>

#include <algorithm>

namespace sorel::app {

namespace {

constexpr int searchPause = 180;

struct FacetTexts {
    ScoreFacetKind kind;
    const char* title;
    const char* hint;
};

// The row's place here is the `kind` index the view passes back, and it also indexes sections_.
// That array has five places, so a sixth row needs a larger array.
constexpr FacetTexts facetTexts[] = {
    {ScoreFacetKind::language, "Langues", "Filtrer les langues"},
    {ScoreFacetKind::key, "Gammes", "Filtrer les gammes"},
    {ScoreFacetKind::time, "Mesures", "Filtrer les mesures"},
    {ScoreFacetKind::theme, "Thèmes", "Filtrer les thèmes"},
    {ScoreFacetKind::type, "Types de cantiques", "Filtrer les types"},
};

// The rows must follow the numeric values of ScoreSort: sortIndex() returns the enum cast to int,
// while setSort() takes the index as a row of this table.
constexpr std::pair<ScoreSort, const char*> sortLabels[] = {
    {ScoreSort::relevance, "Pertinence"},
    {ScoreSort::number, "Numéro"},
    {ScoreSort::title, "Titre"},
    {ScoreSort::date, "Date"},
};

QString trUtf8(const char* french, const TrArgs& args = {}) { return sorel::tr(QString::fromUtf8(french), args); }

QVariantMap menuEntry(const QString& label, const QString& action, const QString& glyph)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("action"), action}, {QStringLiteral("glyph"), glyph}};
}

// Static, because catalog() needs a list that outlives the call when there is no scores
// controller.
const ScoreList& noScores()
{
    static const ScoreList none;
    return none;
}

} // namespace

int ScoreTileList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a tile, and a tile has no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ScoreTileList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(entries_.size()))
        return {};
    const ScoreEntry& entry = *entries_[std::size_t(index.row())];
    const SolfaDoc& doc = *entry.doc;
    switch (role) {
    case IdRole:
        return entry.id;
    case NumberRole:
        return doc.number.trimmed();
    case TitleRole:
        return doc.title;
    case DetailsRole:
        return entry.summary();
    // Blank language and type are left out, so no separator stands alone: a blank type with the
    // themes "Noël" and "Paix" gives the language, then " · Noël · Paix". Language and type are
    // translated, the themes are shown as typed.
    case TagsRole: {
        QStringList tags;
        if (const QString language = doc.language.trimmed(); !language.isEmpty())
            tags.append(sorel::tr(language));
        if (const QString type = doc.hymnType.trimmed(); !type.isEmpty())
            tags.append(sorel::tr(type));
        tags.append(doc.themes);
        return tags.join(QStringLiteral(" · "));
    }
    case ModifiedRole:
        // The stored time is in microseconds and Qt wants milliseconds: 5 000 000 µs becomes 5 000
        // ms. The text is in local time.
        return QDateTime::fromMSecsSinceEpoch(entry.updated.microsSinceEpoch / 1000)
            .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case SongbookRole:
        return doc.songbook;
    case SongGuidRole:
        return doc.songGuid;
    case LinkedRole:
        return doc.hasSongLink();
    default:
        return {};
    }
}

QHash<int, QByteArray> ScoreTileList::roleNames() const
{
    return {{IdRole, "scoreId"},     {NumberRole, "number"},     {TitleRole, "title"},
            {DetailsRole, "details"}, {TagsRole, "tags"},         {ModifiedRole, "modified"},
            {SongbookRole, "songbook"}, {SongGuidRole, "songGuid"}, {LinkedRole, "linked"}};
}

void ScoreTileList::setEntries(std::vector<std::shared_ptr<ScoreEntry>> entries)
{
    // Rows are refilled in place, so that a new page or new results rebuild no tile that is on screen.
    const int now = int(entries.size());
    const int before = int(entries_.size());
    // Surplus rows go first, the common ones are overwritten, then missing ones are added. From 5
    // rows to 3, rows 3 to 4 are removed and 0 to 2 refilled; from 3 to 5, rows 0 to 2 are
    // refilled and 3 to 4 inserted. Each change of the row count must stay between its begin and
    // end calls, or attached views lose track of the rows.
    if (now < before) {
        beginRemoveRows({}, now, before - 1);
        entries_.resize(std::size_t(now));
        endRemoveRows();
    }
    const int common = std::min(now, before);
    int firstChanged = -1;
    int lastChanged = -1;
    for (int i = 0; i < common; ++i) {
        // An entry changed in place (trashed, edited) shows its new state too.
        entries_[std::size_t(i)] = entries[std::size_t(i)];
        // Every common row counts as changed, even when it holds the same pointer. With no common
        // row the range stays at -1 and no signal is sent.
        firstChanged = firstChanged < 0 ? i : firstChanged;
        lastChanged = i;
    }
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged), index(lastChanged));
    if (now > before) {
        beginInsertRows({}, before, now - 1);
        entries_.insert(entries_.end(), entries.begin() + before, entries.end());
        endInsertRows();
    }
}

// The model accepts a null in any of these: the constructor replaces a missing memory, and the
// other services are tested before use.
ScoresPageModel::Services ScoresPageModel::servicesOf(ProviderScope* scope, Router* router)
{
    Services services;
    services.scores = readOptional(scope, scoresControllerProvider());
    services.memory = readOptional(scope, scoreListMemoryProvider());
    services.projection = readOptional(scope, projectionControllerProvider());
    services.agenda = readOptional(scope, agendaControllerProvider());
    services.agendaShown = readOptional(scope, moduleShownProvider(AppModule::agenda));
    services.router = router;
    return services;
}

ScoresPageModel::ScoresPageModel(Services services, std::unique_ptr<DelayTimer> typing, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , typing_(typing ? std::move(typing) : std::make_unique<QtDelayTimer>())
{
    // The rest of the class uses the memory without a null test, so a private one stands in when
    // none is given.
    if (!services_.memory)
        services_.memory = std::make_shared<ScoreListMemory>(nullptr);
    if (services_.scores)
        scoresWatch_ = connect(services_.scores.get(), &StateNotifierBase::stateChanged, this, [this] {
            // Changes before loading are ignored, since restoreFrom() reads the current scores and
            // rebuilds anyway.
            if (loaded())
                rebuild();
        });
    // The memory is shared and may call back after this model is gone. The weak pointer locks only
    // while alive_ exists, so nothing else may keep a lasting shared copy of it.
    services_.memory->whenLoaded([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            restoreFrom();
    });
}

ScoresPageModel::~ScoresPageModel()
{
    *alive_ = false;
    // The pending search callback uses this model, so it must not fire during or after
    // destruction.
    typing_->stop();
}

void ScoresPageModel::retranslate()
{
    // This signal renews the sort labels; the rebuild renews the count, the facet texts and the
    // translated tags. The tags change although the entries are the same, because setEntries()
    // reports every row it keeps.
    emit textsChanged();
    if (loaded())
        rebuild();
}

void ScoresPageModel::setTypingTimer(std::unique_ptr<DelayTimer> typing)
{
    // A search still waiting on the old timer is dropped. The new timer must not be null: unlike
    // the constructor, this function puts no default in its place.
    typing_->stop();
    typing_ = std::move(typing);
}

// Before loading this would pass null filters, so the callers in this class first check loaded()
// or trash(), and restoreFrom() sets filters_ before its first call.
const ScoreCatalog& ScoresPageModel::catalog() const
{
    return ScoreCatalogCache::shared().catalog(services_.scores ? services_.scores->state() : noScores(), filters_);
}

const ScoreFilters& ScoresPageModel::filters() const
{
    static const ScoreFilters none;
    return filters_ ? *filters_ : none;
}

void ScoresPageModel::restoreFrom()
{
    ScoreListMemory& memory = *services_.memory;
    // Must come first: catalog() filters with it, and the remembered place is looked up in those
    // filtered entries. It also makes loaded() true.
    filters_ = std::make_shared<const ScoreFilters>(memory.filters);
    searchText_ = filters_->query;
    const ScoreListRestore restore = restoreScoreList(memory, catalog().entries);
    pageSize_ = restore.pageSize;
    selectedId_ = restore.selectedId;
    page_ = restore.page;
    // Not applied here, since the list's height is not known yet; initialOffset() turns it into an
    // offset when the view asks.
    pendingScroll_ = restore.scroll;
    revealId_ = restore.revealId;
    emit searchTextChanged();
    emit selectedChanged();
    rebuild();
}

// Leaves page_ and the scroll place alone, so an edited or added score does not send the user back
// to the first page.
void ScoresPageModel::rebuild()
{
    showPage();
    emit changed();
    refreshFacets();
}

void ScoresPageModel::showPage()
{
    tiles_.setEntries(loaded() ? catalog().page(page_, pageSize_) : std::vector<std::shared_ptr<ScoreEntry>>{});
    emit pageChanged();
}

void ScoresPageModel::setFilters(ScoreFilters next)
{
    if (!loaded())
        return;
    // Copied here before `next` is moved from on the next line. It is only written out by the
    // persist() call in goTo().
    services_.memory->filters = next;
    filters_ = std::make_shared<const ScoreFilters>(std::move(next));
    emit changed();
    refreshFacets();
    // Other filters give another list, so the old page number means nothing in it.
    goTo(0);
}

void ScoresPageModel::goTo(int page)
{
    if (!loaded())
        return;
    // Only the lower end is limited here: -1 becomes 0. The upper end depends on a catalogue that
    // can shrink later, so page() limits it on each read.
    page_ = std::max(page, 0);
    // The remembered scroll place belonged to the page being left and must not be applied to the
    // new one.
    pendingScroll_.reset();
    ScoreListMemory& memory = *services_.memory;
    memory.page = page_;
    memory.pageSize = pageSize_;
    memory.offset = 0;
    memory.persist();
    showPage();
    // Before the view has asked for its first offset there is no scrolled list to send to the top.
    if (scrollMade_)
        emit scrollToTop();
}

QString ScoresPageModel::body() const
{
    if (!loaded())
        return QStringLiteral("blank");
    const ScoreCatalog& current = catalog();
    // `total` is the view's pool before the search and facets, `entries` what they leave. With a
    // total of 12 and no entries the body is "noResult"; with a total of 0 it is "empty".
    if (current.total == 0)
        return QStringLiteral("empty");
    return current.entries.empty() ? QStringLiteral("noResult") : QStringLiteral("list");
}

bool ScoresPageModel::canEmptyTrash() const
{
    // trash() is false until loaded, which keeps catalog() from being called without filters. The
    // total is used, so a search that hides every trashed score does not turn this off.
    return trash() && catalog().total > 0;
}

QString ScoresPageModel::countText() const
{
    return loaded() ? scoreCountText(int(catalog().entries.size()), page_, pageSize_) : QString();
}

int ScoresPageModel::pageCount() const
{
    return loaded() ? scorePageCount(int(catalog().entries.size()), pageSize_) : 0;
}

int ScoresPageModel::page() const
{
    // page_ can be past the end after scores were removed: 4 with 2 pages left gives 1. With no
    // page at all the upper bound is max(0, 1) - 1 = 0, so the clamp range stays valid.
    return std::clamp(page_, 0, std::max(pageCount(), 1) - 1);
}

QVariantList ScoresPageModel::pagerEntries() const
{
    QVariantList entries;
    const int current = page();
    // An empty optional is a gap between page numbers: it becomes page -1 with the label "…".
    // Pages count from 0 and labels from 1, so page 0 reads "1".
    for (const std::optional<int>& shown : pageWindow(current, pageCount())) {
        entries.append(QVariantMap{{QStringLiteral("page"), shown.value_or(-1)},
                                   {QStringLiteral("label"), shown ? QString::number(*shown + 1) : QStringLiteral("…")},
                                   {QStringLiteral("current"), shown && *shown == current},
                                   {QStringLiteral("gap"), !shown}});
    }
    return entries;
}

QStringList ScoresPageModel::sorts() const
{
    QStringList labels;
    for (const auto& [sort, label] : sortLabels)
        labels.append(trUtf8(label));
    return labels;
}

int ScoresPageModel::sortIndex() const
{
    return int(filters().sort);
}

QVariantMap ScoresPageModel::facetSection(int kind) const
{
    // The empty map also covers the time before loading, when facetSections_ has no rows.
    return kind >= 0 && kind < int(facetSections_.size()) ? facetSections_.at(kind).toMap() : QVariantMap();
}

void ScoresPageModel::refreshFacets()
{
    // The sections are replaced before the signal, because the view answers it by reading
    // facetSection() again.
    facetSections_ = buildFacetSections();
    ++facetRevision_;
    emit facetsChanged();
}

QVariantList ScoresPageModel::buildFacetSections() const
{
    QVariantList sections;
    if (!loaded())
        return sections;
    const ScoreCatalog& current = catalog();
    for (std::size_t k = 0; k < std::size(facetTexts); ++k) {
        const ScoreFacetKind kind = facetTexts[k].kind;
        const auto found = current.facets.find(kind);
        // A kind the catalogue has no values for still gets its section, marked "none", so the
        // section indexes never shift.
        const std::vector<ScoreFacetValue> values = found != current.facets.end() ? found->second
                                                                                   : std::vector<ScoreFacetValue>{};
        const QStringList selected = filters_->of(kind);
        const SectionState& state = sections_[k];
        const FacetSectionRows rows = facetSectionRows(values, selected, state.folded, state.expanded);
        QVariantList shown;
        for (const ScoreFacetValue& value : rows.shown)
            shown.append(QVariantMap{{QStringLiteral("value"), value.value},
                                     {QStringLiteral("label"), sorel::tr(value.label)},
                                     {QStringLiteral("count"), value.count},
                                     {QStringLiteral("ticked"), selected.contains(value.value)}});
        sections.append(QVariantMap{
            {QStringLiteral("kind"), int(k)},
            {QStringLiteral("title"), trUtf8(facetTexts[k].title)},
            {QStringLiteral("hint"), trUtf8(facetTexts[k].hint) + QStringLiteral("…")},
            {QStringLiteral("filterText"), state.filterText},
            {QStringLiteral("none"), values.empty()},
            {QStringLiteral("noMatch"), !values.empty() && rows.visible == 0},
            {QStringLiteral("rows"), shown},
            {QStringLiteral("toggle"), rows.toggle},
            {QStringLiteral("toggleText"),
             state.expanded ? trUtf8("– voir moins")
                            : trUtf8("+ voir plus ({n})", {{QStringLiteral("n"), rows.more}})}});
    }
    return sections;
}

QString ScoresPageModel::detailsFamily() const
{
    return solfaScreenFamily(QStringLiteral("Consolas"), [](const QString& name) { return QFontDatabase::hasFamily(name); });
}

// Searches only the tiles of the page shown, so the row is -1 when the score to reveal is on
// another page or gone.
int ScoresPageModel::revealRow() const
{
    if (!revealId_)
        return -1;
    const auto& shown = tiles_.entries();
    const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& entry) { return entry->id == *revealId_; });
    return at != shown.end() ? int(at - shown.begin()) : -1;
}

void ScoresPageModel::typed(const QString& text)
{
    if (text != searchText_) {
        searchText_ = text;
        emit searchTextChanged();
    }
    typing_->start(searchPause, [this] {
        // Compared when the timer fires, not at each keystroke: with the query "noel", typing
        // "noela" and going back to "noel" within the pause starts no search and keeps the page.
        if (loaded() && searchText_ != filters_->query) {
            ScoreFilters next = *filters_;
            next.query = searchText_;
            setFilters(std::move(next));
        }
    });
}

void ScoresPageModel::clearSearch()
{
    // Otherwise a waiting keystroke would still fire; clearing takes effect at once, without the
    // pause.
    typing_->stop();
    if (!searchText_.isEmpty()) {
        searchText_.clear();
        emit searchTextChanged();
    }
    // Tested apart from the text, which may be ahead of the query: "ab" typed but not yet applied
    // is cleared without resetting the page.
    if (loaded() && !filters_->query.isEmpty()) {
        ScoreFilters next = *filters_;
        next.query.clear();
        setFilters(std::move(next));
    }
}

void ScoresPageModel::clearSearchAndFilters()
{
    typing_->stop();
    if (!searchText_.isEmpty()) {
        searchText_.clear();
        emit searchTextChanged();
    }
    if (!loaded())
        return;
    ScoreFilters next = filters_->cleared();
    // cleared() removes the ticked values but keeps the query, as clearFacets() relies on, so the
    // query is emptied separately.
    next.query.clear();
    setFilters(std::move(next));
}

void ScoresPageModel::setTrash(bool trash)
{
    // Asking for the view already shown must not go through setFilters(), which would return to
    // the first page.
    if (!loaded() || trash == filters_->trash)
        return;
    ScoreFilters next = *filters_;
    next.trash = trash;
    setFilters(std::move(next));
}

void ScoresPageModel::setSort(int index)
{
    if (!loaded() || index < 0 || index >= int(std::size(sortLabels)) || index == sortIndex())
        return;
    ScoreFilters next = *filters_;
    next.sort = sortLabels[index].first;
    setFilters(std::move(next));
}

void ScoresPageModel::toggleFacet(int kind, const QString& value)
{
    if (loaded() && kind >= 0 && kind < int(std::size(facetTexts)))
        setFilters(filters_->toggled(facetTexts[kind].kind, value));
}

void ScoresPageModel::clearFacets()
{
    if (loaded())
        setFilters(filters_->cleared());
}

// Narrows the rows listed inside one section only. The score filters and the memory are untouched,
// so the tiles and the page stay.
void ScoresPageModel::setFacetFilter(int kind, const QString& text)
{
    if (kind < 0 || kind >= int(sections_.size()) || sections_[std::size_t(kind)].filterText == text)
        return;
    SectionState& state = sections_[std::size_t(kind)];
    state.filterText = text;
    // Kept folded beside the typed text, so that the sections can be rebuilt without folding it
    // again.
    state.folded = foldText(text);
    refreshFacets();
}

void ScoresPageModel::toggleFacetExpanded(int kind)
{
    if (kind < 0 || kind >= int(sections_.size()))
        return;
    sections_[std::size_t(kind)].expanded = !sections_[std::size_t(kind)].expanded;
    refreshFacets();
}

void ScoresPageModel::setPageSize(int size)
{
    // Only the sizes in scorePageSizes are taken; any other value, or the present size, changes
    // nothing.
    const bool offered = std::find(std::begin(scorePageSizes), std::end(scorePageSizes), size) != std::end(scorePageSizes);
    if (!offered || size == pageSize_)
        return;
    const int old = pageSize_;
    pageSize_ = size;
    goTo(pageAfterSizeChange(page(), old, size));
}

// `row` counts within the page shown, not the whole list; outside it the result is null.
std::shared_ptr<ScoreEntry> ScoresPageModel::entryAt(int row) const
{
    const auto& shown = tiles_.entries();
    return row >= 0 && row < int(shown.size()) ? shown[std::size_t(row)] : nullptr;
}

void ScoresPageModel::select(int row, bool laidOut, double top, double extent, double offset)
{
    const std::shared_ptr<ScoreEntry> entry = entryAt(row);
    if (!entry)
        return;
    if (selectedId_ != entry->id) {
        selectedId_ = entry->id;
        emit selectedChanged();
    }
    ScoreListMemory& memory = *services_.memory;
    memory.id = entry->id;
    // The place in the whole filtered list, from 0: row 7 of page 2 with 50 tiles a page is 2 × 50
    // + 7 = 107.
    memory.index = page() * pageSize_ + row;
    memory.page = page();
    memory.pageSize = pageSize_;
    if (laidOut) {
        memory.top = top;
        memory.extent = extent;
        memory.offset = offset;
    }
    memory.persist();
}

// Looks among all the controller's scores, not just the page shown. A non-null result also proves
// that services_.scores is set, which is why duplicate(), moveToTrash(), restore() and
// deleteForever() use it without a test of their own.
std::shared_ptr<ScoreEntry> ScoresPageModel::entryOf(const QString& id) const
{
    return services_.scores ? services_.scores->byId(id) : nullptr;
}

void ScoresPageModel::open(const QString& id)
{
    if (entryOf(id) && services_.router)
        services_.router->go(Routes::scoreEditor(id));
}

double ScoresPageModel::initialOffset(double height)
{
    // While a remembered place is pending, each call works it out again for the new height. Once a
    // scroll or a page change has dropped it, the current offset is returned, so a resize does not
    // throw the list back.
    if (scrollMade_ && !pendingScroll_)
        return services_.memory->offset;
    scrollMade_ = true;
    const double offset = initialScrollOffset(pendingScroll_, height);
    services_.memory->offset = offset;
    return offset;
}

void ScoresPageModel::scrolled(double offset)
{
    // Positions reported before the first initialOffset() call would overwrite the remembered
    // place. Later ones are only kept in memory; scrollEnded() writes them.
    if (scrollMade_)
        services_.memory->offset = offset;
}

void ScoresPageModel::scrollEnded()
{
    pendingScroll_.reset();
    services_.memory->persist();
}

void ScoresPageModel::revealed()
{
    if (revealId_) {
        revealId_.reset();
        // revealRow has pageChanged as its notify signal, so this is what makes the view read -1.
        emit pageChanged();
    }
}

QVariantList ScoresPageModel::menuEntries(const QString& id) const
{
    QVariantList entries;
    if (!entryOf(id) || trash())
        return entries;
    entries << menuEntry(trUtf8("Ouvrir"), QStringLiteral("open"), QStringLiteral("musicNotes"));
    entries << menuEntry(trUtf8("Projeter"), QStringLiteral("project"), QStringLiteral("monitorPlay"));
    // The agenda entries need both the module shown and its controller; without them the menu
    // keeps a single divider.
    if (services_.agendaShown && services_.agendaShown->state() && services_.agenda) {
        entries << menuEntry(QString(), QStringLiteral("divider"), QString());
        // Scores go to the choir agendas only.
        for (const AgendaMenuTarget& target : addToAgendaTargets(services_.agenda->state(), offeredForScores))
            entries << menuEntry(addToAgendaLabel(target), QStringLiteral("agenda:") + target.id,
                                 QStringLiteral("calendar"));
        entries << menuEntry(trUtf8("Ajouter à un nouvel agenda…"), QStringLiteral("newAgenda"), QStringLiteral("plus"));
    }
    entries << menuEntry(QString(), QStringLiteral("divider"), QString());
    entries << menuEntry(trUtf8("Dupliquer"), QStringLiteral("duplicate"), QStringLiteral("copy"));
    entries << menuEntry(trUtf8("Mettre à la corbeille"), QStringLiteral("trash"), QStringLiteral("trash"));
    return entries;
}

void ScoresPageModel::runMenu(const QString& id, const QString& action)
{
    const std::shared_ptr<ScoreEntry> entry = entryOf(id);
    if (!entry)
        return;
    // The action names are those made by menuEntries(). "divider" and "newAgenda" match no branch
    // and do nothing here; a new agenda is made by addToNewAgenda().
    if (action == u"open") {
        open(id);
    } else if (action == u"project") {
        if (services_.projection)
            projectScoreEntry(*services_.projection, *entry, QDateTime::currentMSecsSinceEpoch());
    } else if (action.startsWith(u"agenda:")) {
        // "agenda:" is 7 characters long, so "agenda:42" gives the id "42". Changing the prefix
        // means changing this number too.
        addToAgenda(*entry, action.mid(7));
    } else if (action == u"duplicate") {
        duplicate(id);
    } else if (action == u"trash") {
        moveToTrash(id);
    }
}

void ScoresPageModel::addToAgenda(const ScoreEntry& entry, const QString& agendaId)
{
    if (!services_.agenda)
        return;
    const Agenda* target = services_.agenda->state().find(agendaId);
    if (!target)
        return;
    // Copied before add(), because `target` points into the controller's state, which the call may
    // replace.
    const QString agendaTitle = target->title;
    services_.agenda->add(agendaId, ScoreOrigin{entry.id, entry.doc->title, {}});
    emit snack(trUtf8("« {titre} » ajouté à « {agenda} ».",
                      {{QStringLiteral("titre"), entry.doc->title}, {QStringLiteral("agenda"), agendaTitle}}));
}

QString ScoresPageModel::addToNewAgenda(const QString& id, const QString& title)
{
    const std::shared_ptr<ScoreEntry> entry = entryOf(id);
    if (!entry || !services_.agenda)
        return {};
    const QString created = createChosenAgenda(*services_.agenda, title, QStringLiteral("chorale"), false);
    // Shares the path of an existing agenda, so the same message is shown. An empty id is returned
    // when the score is unknown or there is no agenda controller.
    addToAgenda(*entry, created);
    return created;
}

void ScoresPageModel::duplicate(const QString& id)
{
    if (const std::shared_ptr<ScoreEntry> entry = entryOf(id))
        services_.scores->duplicate(*entry);
}

void ScoresPageModel::moveToTrash(const QString& id)
{
    const std::shared_ptr<ScoreEntry> entry = entryOf(id);
    if (!entry)
        return;
    const QString title = entry->doc->title;
    // The tiles are not touched here: they follow through the stateChanged watch set in the
    // constructor.
    services_.scores->trash(entry);
    emit snack(trUtf8("« {titre} » mis à la corbeille.", {{QStringLiteral("titre"), title}}));
}

void ScoresPageModel::restore(const QString& id)
{
    if (const std::shared_ptr<ScoreEntry> entry = entryOf(id))
        services_.scores->trash(entry, false);
}

void ScoresPageModel::deleteForever(const QString& id)
{
    // The call returns without waiting for the deletion to end; removing() reports a failure.
    if (entryOf(id))
        runDetached(removing(services_.scores->deleteForever(id)));
}

void ScoresPageModel::emptyTrash()
{
    // No score is looked up here, so the controller itself has to be tested.
    if (services_.scores)
        runDetached(removing(services_.scores->emptyTrash()));
}

QCoro::Task<void> ScoresPageModel::removing(QCoro::Task<void> deletion)
{
    // Held by the coroutine itself, since the model's own members cannot be read once it is
    // destroyed during the wait. After the wait, this pointer must be checked before anything of
    // the model is used.
    const std::weak_ptr<bool> alive = alive_;
    try {
        co_await std::move(deletion);
    } catch (const SorelError& error) {
        // The score stays in the trash; the page says why, if it is still shown.
        if (alive.lock())
            emit snack(trUtf8("Partition non supprimée : {erreur}",
                              {{QStringLiteral("erreur"), boundedText(error.message())}}));
    }
}

} // namespace sorel::app

#include "moc_scores_page_model.cpp"
