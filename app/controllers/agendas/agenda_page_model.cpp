/*
 * Serves the agenda page: turns the current agenda into the lists and maps the view shows, and
 * passes the view's edits, projections and openings on to the controllers. The agenda controller
 * owns the data; the page keeps only view state and the title and text being typed, which two
 * timers write back after a pause. Pending writes go to the agenda in editorId_, not to the
 * current one, so they must be flushed before the editor moves to another agenda. State changes
 * come back through stateMoved, which decides whether to restart the editor, reload it or leave
 * the typing alone. Projections and openings that have to read something first run as detached
 * coroutines, which copy what they need because the page may end before they do.
 */
#include "app/controllers/agendas/agenda_page_model.h"

#include "app/app/read_optional.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_actions.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/agendas/agenda_item_projection.h"
#include "core/controllers/agendas/agenda_origin_content.h"
#include "core/controllers/agendas/agenda_opening.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/agendas/agenda_song.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_projection.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/markup/song_text_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/error.h"
#include "core/models/agendas/agenda_editing.h"
#include "core/models/markup/markup.h"
#include "core/services/bibles/bible_repository.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/services/reader/content_repository.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/songbooks/songbook_store.h"

#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel::app {

namespace {

// French takes the singular for 0 as well as 1, so 0 gives "0 élément" and 2 gives "2 éléments".
QString countLabel(int count)
{
    return sorel::tr(count <= 1 ? QStringLiteral("{n} élément") : QStringLiteral("{n} éléments"),
                     {{QStringLiteral("n"), QString::number(count)}});
}

int historyCount(const Agenda& agenda)
{
    int total = 0;
    for (const AgendaItem& item : agenda.items)
        total += int(item.history.size());
    return total;
}

// Returns the untranslated label, which itemMenu translates. The last branch takes whatever origin
// is not named above it, so a new kind of origin would get the score's label until it has its own
// branch.
QString openLabel(const AgendaOrigin& origin)
{
    return std::visit(
        [](const auto& o) -> QString {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, VerseOrigin>)
                return QStringLiteral("Ouvrir le passage dans la Bible");
            else if constexpr (std::is_same_v<T, CitationOrigin>)
                return QStringLiteral("Ouvrir la citation");
            else if constexpr (std::is_same_v<T, SongOrigin>)
                return QStringLiteral("Ouvrir le chant");
            else
                return QStringLiteral("Ouvrir la partition");
        },
        origin);
}

} // namespace

// The services are optional: a controller that cannot be read stays null, and the methods test for
// it before use. Where current() has returned an agenda, agendas_ is known to be set, which is why
// many methods below test only the agenda.
AgendaPageModel::AgendaPageModel(ProviderScope* scope, Router* router, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , router_(router)
    , agendas_(readOptional(scope, agendaControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , projectionMode_(readOptional(scope, projectionModeProvider()))
    , screens_(readOptional(scope, screensControllerProvider()))
    , scores_(readOptional(scope, scoresControllerProvider()))
    , text_(std::make_unique<SongTextController>())
{
    // Each keystroke restarts the single-shot timer, so the write happens once, after titleDelayMs
    // without typing. The text timer works in the same way.
    titleTimer_.setSingleShot(true);
    titleTimer_.setInterval(titleDelayMs);
    connect(&titleTimer_, &QTimer::timeout, this, &AgendaPageModel::applyTitle);
    textTimer_.setSingleShot(true);
    textTimer_.setInterval(textDelayMs);
    connect(&textTimer_, &QTimer::timeout, this, &AgendaPageModel::applyText);
    connect(text_.get(), &SongTextController::changed, this, &AgendaPageModel::editorTextChanged);
    // Only the agenda state can make the editor stale, so it goes through stateMoved. The other
    // controllers affect nothing but what is displayed and just raise changed.
    if (agendas_)
        connect(agendas_.get(), &StateNotifierBase::stateChanged, this, &AgendaPageModel::stateMoved);
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &AgendaPageModel::changed);
    if (projectionMode_)
        connect(projectionMode_.get(), &StateNotifierBase::stateChanged, this, &AgendaPageModel::changed);
    if (screens_)
        connect(screens_.get(), &ScreensController::stateChanged, this, &AgendaPageModel::changed);
    // An agenda that is already current would raise no state change, so its editor is started
    // here.
    if (const Agenda* agenda = current())
        startEditor(*agenda);
}

// What was typed within the last delay is written now, since the timers end with the page.
AgendaPageModel::~AgendaPageModel()
{
    flushPending();
}

// The pointer leads into the controller's state. Do not keep it across a write or a co_await; read
// it again or copy what is needed first.
const Agenda* AgendaPageModel::current() const
{
    return agendas_ ? agendas_->state().current() : nullptr;
}

// Writes what the timers still hold back. Each timer is stopped before its write, so a state
// change raised by that write finds nothing of it left to flush a second time.
void AgendaPageModel::flushPending()
{
    if (titleTimer_.isActive()) {
        titleTimer_.stop();
        applyTitle();
    }
    if (textTimer_.isActive()) {
        textTimer_.stop();
        applyText();
    }
}

// Points the editor at this agenda and puts the view state back to its starting values, so that
// nothing from the previous agenda, such as open cards or a page number, carries over. Whatever
// was pending must be flushed before this call, because editorId_ and titleText_ are overwritten
// here.
void AgendaPageModel::startEditor(const Agenda& agenda)
{
    editorId_ = agenda.id;
    titleText_ = agenda.title;
    preview_ = true;
    history_ = false;
    page_ = 0;
    pageSize_ = 10;
    cardWidth_ = 300;
    logicalNames_ = false;
    openCards_.clear();
    currentSlide_ = 0;
    loadText(agenda);
    emit titleTextChanged();
}

// Fills the editor from the agenda and remembers the joined markup in lastText_, against which
// stateMoved later measures outside changes.
void AgendaPageModel::loadText(const Agenda& agenda)
{
    lastText_ = agendaJoinedText(agenda);
    text_->setMarkup(lastText_);
    // The caret goes to the end of the plain text. Its length is taken after the parsing, since
    // the markup in lastText_ can be longer than the text it yields.
    const int end = int(text_->text().size());
    text_->select(end, end);
    emit textLoaded();
}

// Follows the agenda state. A different current agenda ends the running editor and starts another.
// With the same agenda, the text and the title are taken over only when the user is not busy with
// them.
void AgendaPageModel::stateMoved()
{
    const Agenda* agenda = current();
    const QString id = agenda ? agenda->id : QString();
    if (id != editorId_) {
        // The editor of the previous agenda ends: what it had pending goes to that agenda.
        flushPending();
        // Flushing writes to the controller, which may replace the state, so the pointer read
        // above is not used again.
        agenda = current();
        if (agenda)
            startEditor(*agenda);
        else
            editorId_.clear();
    } else if (agenda) {
        // Reloading moves the caret to the end, so it must not happen while the field has the
        // focus or an edit is waiting to be written. The comparison with lastText_ also skips
        // state changes that leave the text as it was, such as a new date or another history
        // entry.
        if (!textFocused_ && !textTimer_.isActive() && agendaJoinedText(*agenda) != lastText_)
            loadText(*agenda);
        // The title follows the same rule: a focused field or a waiting edit wins over the
        // agenda's title.
        if (!titleFocused_ && !titleTimer_.isActive() && titleText_ != agenda->title) {
            titleText_ = agenda->title;
            emit titleTextChanged();
        }
    }
    emit changed();
}

bool AgendaPageModel::hasAgendas() const
{
    return agendas_ && !agendas_->state().agendas.isEmpty();
}

// Groups the agendas by kind in the order of agendaKinds. The agendas of one kind keep the order
// they have in the state, and a kind without any agenda gets no group.
QVariantList AgendaPageModel::sidebar() const
{
    QVariantList groups;
    if (!agendas_)
        return groups;
    const AgendaState& state = agendas_->state();
    const Agenda* selected = state.current();
    for (const AgendaKind kind : agendaKinds) {
        QVariantList rows;
        for (const Agenda& agenda : state.agendas) {
            if (agenda.kind != kind)
                continue;
            QStringList subtitle{agendaDateLabel(agenda.date.date()), countLabel(int(agenda.items.size()))};
            if (agenda.isDefault)
                subtitle << sorel::tr(QStringLiteral("par défaut"));
            rows << QVariantMap{{QStringLiteral("id"), agenda.id},
                                {QStringLiteral("title"), agenda.title},
                                {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
                                {QStringLiteral("isDefault"), agenda.isDefault},
                                {QStringLiteral("current"), selected && selected->id == agenda.id}};
        }
        if (!rows.isEmpty())
            groups << QVariantMap{{QStringLiteral("kind"), agendaKindName(kind)},
                                  {QStringLiteral("label"), sorel::tr(agendaKindLabel(kind))},
                                  {QStringLiteral("rows"), rows}};
    }
    return groups;
}

// An empty map stands for no current agenda. The history button is offered for card kinds even
// without entries, and for the other kinds once at least one item has been projected.
QVariantMap AgendaPageModel::agenda() const
{
    const Agenda* a = current();
    if (!a)
        return {};
    const int items = int(a->items.size());
    const int entries = historyCount(*a);
    const QDate date = a->date.date();
    const bool songList = a->kind == AgendaKind::chorale || a->kind == AgendaKind::ensemble;
    return {{QStringLiteral("id"), a->id},
            {QStringLiteral("kind"), agendaKindName(a->kind)},
            {QStringLiteral("kindLabel"), sorel::tr(agendaKindLabel(a->kind))},
            {QStringLiteral("date"), agendaDateLabel(date)},
            {QStringLiteral("year"), date.year()},
            {QStringLiteral("month"), date.month()},
            {QStringLiteral("day"), date.day()},
            {QStringLiteral("isDefault"), a->isDefault},
            {QStringLiteral("cardKind"), isCardKind(a->kind)},
            {QStringLiteral("songList"), songList},
            {QStringLiteral("columns"), agendaColumnTitles(a->kind)},
            {QStringLiteral("itemCount"), items},
            {QStringLiteral("countLabel"), items > 0 ? countLabel(items) : QString()},
            {QStringLiteral("historyCount"), entries},
            {QStringLiteral("historyButton"), isCardKind(a->kind) || entries > 0}};
}

// This getter and the three after it read false when their controller is absent.
bool AgendaPageModel::projectionMode() const
{
    return projectionMode_ && projectionMode_->state();
}

bool AgendaPageModel::live() const
{
    return projection_ && projection_->state().live;
}

bool AgendaPageModel::frozen() const
{
    return projection_ && projection_->state().frozen;
}

bool AgendaPageModel::textHidden() const
{
    return projection_ && projection_->state().textHidden;
}

void AgendaPageModel::toggleProjection()
{
    if (projection_)
        projection_->toggle();
}

void AgendaPageModel::toggleFreeze()
{
    if (projection_)
        projection_->toggleFreeze();
}

void AgendaPageModel::toggleTextHidden()
{
    if (projection_)
        projection_->toggleTextHidden();
}

// The key of what the agenda layer is showing, empty when it shows nothing. rows and cards check
// that it is not empty before comparing, so an empty key cannot mark a slide as on screen.
QString AgendaPageModel::onScreenKey() const
{
    if (!projection_)
        return {};
    const std::optional<ProjectedContent> shown = projection_->state().contentOf(ProjectionLayer::agenda);
    return shown ? shown->key : QString();
}

// The table of the list kinds, limited to the page being shown; card kinds give an empty list here
// and are served by cards. The index in each row is the item's position in the whole agenda, not
// on the page, so the view can hand it straight back to the item methods.
QVariantList AgendaPageModel::rows() const
{
    QVariantList rows;
    const Agenda* a = current();
    if (!a || isCardKind(a->kind))
        return rows;
    const AgendaPageRange range = agendaPageRange(int(a->items.size()), pageSize_, page_);
    const QString shown = onScreenKey();
    for (int i = range.first; i < range.end; ++i) {
        const AgendaItem& item = a->items[i];
        // At most one of these two pointers is set. Both are null for an item without origin and
        // for one that comes from a verse or a quotation, which then keeps its stripped text as
        // title and its position as subtitle.
        const auto* song = item.origin ? std::get_if<SongOrigin>(&*item.origin) : nullptr;
        const auto* score = item.origin ? std::get_if<ScoreOrigin>(&*item.origin) : nullptr;
        QString title = stripMarkup(item.text);
        QString subtitle = sorel::tr(QStringLiteral("Élément {n}"), {{QStringLiteral("n"), QString::number(i + 1)}});
        if (song) {
            if (!song->title.isEmpty())
                title = song->title;
            QStringList parts;
            if (!song->songbookName.isEmpty())
                parts << song->songbookName;
            parts << QStringLiteral("N° ") + QString::number(song->number);
            subtitle = parts.join(QStringLiteral(" · "));
        } else if (score) {
            // The title comes from agendaScoreTitle whether or not the score is still found; a
            // score that is gone is told apart by its subtitle.
            title = agendaScoreTitle(scores_.get(), *score);
            subtitle = agendaScoreOf(scores_.get(), *score) ? QString()
                                                             : sorel::tr(QStringLiteral("Partition retirée du répertoire"));
        }
        // The history holds one entry per projection, so its size is the count: three entries read
        // "3×" and none reads a dash. The last time is read only when the count is not zero,
        // because last() must not be called on an empty list.
        const int projected = int(item.history.size());
        rows << QVariantMap{
            {QStringLiteral("index"), i},
            {QStringLiteral("number"), song && song->number > 0 ? QString::number(song->number) : QString::number(i + 1)},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("songbook"), song ? song->songbookName : QString()},
            {QStringLiteral("projectedCount"), projected},
            {QStringLiteral("projected"), projected == 0 ? QStringLiteral("—") : QString::number(projected) + u'×'},
            {QStringLiteral("lastTime"), projected == 0 ? QString() : item.history.last().time()},
            {QStringLiteral("isScore"), score != nullptr},
            {QStringLiteral("hasOrigin"), item.origin.has_value()},
            {QStringLiteral("onScreen"), !shown.isEmpty() && shown == agendaKey(*a, i)},
            {QStringLiteral("current"), currentSlide_ == i}};
    }
    return rows;
}

// Reports the page that agendaPageRange settles on rather than page_, which is only what was asked
// for. The range's first is counted from 0 and its end is exclusive, so first 10 and end 20 of 34
// items read "11–20 sur 34".
QVariantMap AgendaPageModel::pager() const
{
    const Agenda* a = current();
    const int items = a ? int(a->items.size()) : 0;
    const AgendaPageRange range = agendaPageRange(items, pageSize_, page_);
    QVariantList numbers;
    for (const int p : agendaPageNumbers(range.page, range.pages))
        numbers << p;
    return {{QStringLiteral("page"), range.page},
            {QStringLiteral("pages"), range.pages},
            {QStringLiteral("first"), range.first},
            {QStringLiteral("end"), range.end},
            {QStringLiteral("pageSize"), pageSize_},
            {QStringLiteral("numbers"), numbers},
            {QStringLiteral("range"), sorel::tr(QStringLiteral("{de}–{a} sur {n}"),
                                                 {{QStringLiteral("de"), QString::number(range.first + 1)},
                                                  {QStringLiteral("a"), QString::number(range.end)},
                                                  {QStringLiteral("n"), QString::number(items)}})}};
}

// The cards of the card kinds; the list kinds give an empty list and are served by rows. A card
// covers the items from its start up to but not including its end.
QVariantList AgendaPageModel::cards() const
{
    QVariantList cards;
    const Agenda* a = current();
    if (!a || !isCardKind(a->kind))
        return cards;
    const QList<AgendaCard> all = a->cards();
    const QString shown = onScreenKey();
    const int items = int(a->items.size());
    const ProjectionSettings settings = projection_ ? projection_->state().settings : ProjectionSettings{};
    // Has to come before the calls to scene in the loop, which draw with the template set here.
    // Without a screens controller there is no template, and the scenes are null.
    cardScenes_.keepFor(*a, screens_ ? screens_->state().primaryTemplate(agendaKindName(a->kind)) : std::nullopt,
                        settings);
    for (int c = 0; c < all.size(); ++c) {
        const AgendaCard& card = all[c];
        const std::optional<ProjectedContent> content = agendaContent(*a, c);
        QVariantList lines;
        for (int i = card.start; i < card.end; ++i)
            lines << QVariantMap{{QStringLiteral("index"), i},
                                 {QStringLiteral("text"), stripMarkup(a->items[i].text)},
                                 {QStringLiteral("hasOrigin"), a->items[i].origin.has_value()}};
        QVariantList fields;
        // The fields a template can use, under their full names such as "agendas." + kind + "." +
        // field. Empty ones are left out, the references have their own entry in the card, and
        // line breaks are flattened to fit one line.
        if (content)
            for (auto it = content->fields.cbegin(); it != content->fields.cend(); ++it)
                if (!it.value().isEmpty() && it.key() != u"references")
                    fields << QVariantMap{
                        {QStringLiteral("name"), QStringLiteral("agendas.") + agendaKindName(a->kind) + u'.' + it.key()},
                        {QStringLiteral("value"), QString(it.value()).replace(u'\n', QStringLiteral(" · "))}};
        // A card can grow from its start to the agenda's last item: with 10 items, a card starting
        // at item 4 can hold 6. applyCardCount applies the same limit.
        const int max = items - card.start;
        cards << QVariantMap{
            {QStringLiteral("index"), c},
            {QStringLiteral("label"), QStringLiteral("Carte %1 / %2").arg(c + 1).arg(all.size())},
            {QStringLiteral("suite"), a->suiteOf(c)},
            {QStringLiteral("references"), content ? content->fields.value(QStringLiteral("references")) : QString()},
            {QStringLiteral("count"), card.end - card.start},
            {QStringLiteral("max"), max},
            {QStringLiteral("countNote"),
             sorel::tr(max < 2 ? QStringLiteral("sur {n} référence") : QStringLiteral("sur {n} références"),
                       {{QStringLiteral("n"), QString::number(max)}})},
            {QStringLiteral("open"), openCards_.contains(c)},
            {QStringLiteral("onScreen"), !shown.isEmpty() && shown == agendaKey(*a, c)},
            {QStringLiteral("current"), currentSlide_ == c},
            {QStringLiteral("fields"), fields},
            {QStringLiteral("scene"), cardScenes_.scene(*a, c, settings)},
            {QStringLiteral("items"), lines}};
    }
    return cards;
}

// Flattens the histories of the items into one list in order of time. openEntry receives a row's
// index from this list and rebuilds the same order, so the collecting and the sorting must stay
// alike in both.
QVariantList AgendaPageModel::historyRows() const
{
    QVariantList rows;
    const Agenda* a = current();
    if (!a || !agendas_)
        return rows;
    struct Row {
        AgendaEntry entry;
        int item;
        int order;
    };
    std::vector<Row> entries;
    for (int i = 0; i < a->items.size(); ++i)
        for (const AgendaEntry& e : a->items[i].history)
            entries.push_back({e, i, int(entries.size())});
    // The microsecond separates entries whose time is otherwise equal. Being stable, the sort
    // leaves full ties in item order, which keeps the row indices the same from one call to the
    // next.
    std::stable_sort(entries.begin(), entries.end(), [](const Row& x, const Row& y) {
        return std::pair(x.entry.at, x.entry.microsecond) < std::pair(y.entry.at, y.entry.microsecond);
    });
    const AgendaSettings& settings = agendas_->state().settings;
    for (const Row& row : entries) {
        // An entry made on the agenda's own day shows the time alone; one from another day gets
        // its date in front.
        const bool sameDay = agendaDateKey(row.entry.at.date()) == agendaDateKey(a->date.date());
        rows << QVariantMap{
            {QStringLiteral("time"),
             sameDay ? row.entry.time() : agendaDateLabel(row.entry.at.date()) + u' ' + row.entry.time()},
            {QStringLiteral("text"), settings.format(row.entry.origin, a->date.date())}};
    }
    return rows;
}

QVariantList AgendaPageModel::blocks() const
{
    QVariantList rows;
    const Agenda* a = current();
    if (!a)
        return rows;
    for (const AgendaBlock& block : a->blocks)
        rows << QVariantMap{{QStringLiteral("name"), block.name},
                            {QStringLiteral("text"), block.text},
                            {QStringLiteral("field"), QStringLiteral("agendas.") + agendaKindName(a->kind) + u'.'
                                                          + agendaFieldName(block.name)}};
    return rows;
}

QString AgendaPageModel::suiteFormat() const
{
    const Agenda* a = current();
    return a ? a->suiteFormat : QString();
}

QString AgendaPageModel::blocksTitle() const
{
    const Agenda* a = current();
    if (!a)
        return {};
    QString title = sorel::tr(QStringLiteral("Blocs de texte ({n})"), {{QStringLiteral("n"), QString::number(a->blocks.size())}});
    // Card indices start at 0, so suiteOf(1) is the title the second card would bear. It serves as
    // a sample of the format even when the agenda has a single card.
    if (isCardKind(a->kind))
        title += QStringLiteral(" · ")
                 + sorel::tr(QStringLiteral("titre des suites : « {suite} »"), {{QStringLiteral("suite"), a->suiteOf(1)}});
    return title;
}

QObject* AgendaPageModel::textController() const
{
    return text_.get();
}

// The plain text without markup; the styles are kept beside it in the controller and joined to it
// again by applyText.
QString AgendaPageModel::editorText() const
{
    return text_->text();
}

QString AgendaPageModel::createAgenda(const QString& title, const QString& kind, bool isDefault)
{
    return agendas_ ? createChosenAgenda(*agendas_, title, kind, isDefault) : QString();
}

void AgendaPageModel::select(const QString& id)
{
    if (agendas_)
        agendas_->select(id);
}

// The new title is visible at once, while the agenda is renamed only after the typing pauses. An
// unchanged text returns early, so setting the same title again does not schedule a write.
void AgendaPageModel::setTitle(const QString& text)
{
    if (text == titleText_)
        return;
    titleText_ = text;
    titleTimer_.start();
    emit titleTextChanged();
}

// Writes to editorId_ because, when this runs from stateMoved, the current agenda is already
// another one. The id is empty when no agenda is being edited, and then nothing is written.
void AgendaPageModel::applyTitle()
{
    if (agendas_ && !editorId_.isEmpty())
        agendas_->rename(editorId_, titleText_);
}

// Changes the day and keeps the time of day the agenda had. A date that does not exist, such as 30
// February, is ignored.
void AgendaPageModel::setDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    const Agenda* a = current();
    if (!agendas_ || !a || !date.isValid())
        return;
    agendas_->setDate(a->id, QDateTime(date, a->date.time()));
}

void AgendaPageModel::setKind(const QString& kind)
{
    if (const Agenda* a = current())
        agendas_->setKind(a->id, parseAgendaKind(kind));
}

void AgendaPageModel::setDefault(bool value)
{
    if (const Agenda* a = current())
        agendas_->setDefault(a->id, value);
}

// The timers must be stopped before the removal. Otherwise the state change that follows would
// reach stateMoved with writes still pending, and it would flush them to the id just removed.
void AgendaPageModel::deleteCurrent()
{
    const Agenda* a = current();
    if (!a)
        return;
    // Nothing pending of the deleted agenda may come back to it.
    titleTimer_.stop();
    textTimer_.stop();
    agendas_->remove(a->id);
}

void AgendaPageModel::showView(bool preview)
{
    const Agenda* a = current();
    if (!a)
        return;
    // Coming from the preview or the history, the editor starts from the agenda's text. When it is
    // already showing, it is left alone and keeps its caret.
    if (!preview && (preview_ || history_))
        loadText(*a);
    // The preview is drawn from the agenda and not from the editor, so the waiting text is written
    // before the view changes.
    if (preview && textTimer_.isActive()) {
        textTimer_.stop();
        applyText();
    }
    preview_ = preview;
    history_ = false;
    emit changed();
}

// preview_ is left untouched, so closing the history returns to the view that was open before it.
void AgendaPageModel::toggleHistory()
{
    history_ = !history_;
    emit changed();
}

// Only the lower bound is enforced here. The number goes through agendaPageRange each time the
// rows or the pager are read.
void AgendaPageModel::setPage(int page)
{
    page_ = std::max(0, page);
    emit changed();
}

void AgendaPageModel::setPageSize(int size)
{
    // The size must stay above zero because project divides by it; anything else falls back to 10.
    // The first page is shown again, since the old page number has no meaning with another size.
    pageSize_ = size > 0 ? size : 10;
    page_ = 0;
    emit changed();
}

// Positions outside the list are ignored. runItemAction counts on this: moving the first item up
// asks for position -1, and moving the last one down asks for the position after the end.
void AgendaPageModel::moveItem(int from, int to)
{
    const Agenda* a = current();
    if (!a || from == to || from < 0 || to < 0 || from >= a->items.size() || to >= a->items.size())
        return;
    agendas_->moveItem(a->id, from, to);
}

void AgendaPageModel::removeItem(int index)
{
    if (const Agenda* a = current())
        agendas_->removeItem(a->id, index);
}

// Finds the slide that shows an item. In a list kind each item is its own slide; in a card kind it
// is the card that holds the item. With cards covering items 0 to 2 and 3 to 4, item 4 gives card
// 1. An index that no card holds gives 0.
int AgendaPageModel::slideOfItem(int index) const
{
    const Agenda* a = current();
    if (!a || !isCardKind(a->kind))
        return index;
    const QList<AgendaCard> all = a->cards();
    for (int c = 0; c < all.size(); ++c)
        if (index >= all[c].start && index < all[c].end)
            return c;
    return 0;
}

// The action names are those runItemAction compares with, so a new entry needs its branch there
// too. The divider carries neither label nor action.
QVariantList AgendaPageModel::itemMenu(int index) const
{
    QVariantList entries;
    const Agenda* a = current();
    if (!a || index < 0 || index >= a->items.size())
        return entries;
    const AgendaItem& item = a->items[index];
    const auto entry = [](const QString& label, const QString& action, bool enabled = true) {
        return QVariantMap{{QStringLiteral("label"), sorel::tr(label)},
                           {QStringLiteral("action"), action},
                           {QStringLiteral("enabled"), enabled}};
    };
    if (projectionMode())
        entries << entry(QStringLiteral("Projeter"), QStringLiteral("project"));
    if (item.origin)
        entries << entry(openLabel(*item.origin), QStringLiteral("open"));
    entries << entry(QStringLiteral("Copier"), QStringLiteral("copy"))
            << entry(QStringLiteral("Monter"), QStringLiteral("up"), index > 0)
            << entry(QStringLiteral("Descendre"), QStringLiteral("down"), index < a->items.size() - 1)
            << QVariantMap{{QStringLiteral("divider"), true}}
            << entry(QStringLiteral("Retirer de l'agenda"), QStringLiteral("remove"));
    return entries;
}

// Checks the index and the origin again, because the agenda may have changed while the menu was
// open. An unknown action does nothing.
void AgendaPageModel::runItemAction(int index, const QString& action)
{
    const Agenda* a = current();
    if (!a || index < 0 || index >= a->items.size())
        return;
    if (action == u"project")
        project(slideOfItem(index), false, true);
    else if (action == u"open" && a->items[index].origin)
        runDetached(openOrigin(*a->items[index].origin));
    else if (action == u"copy")
        QGuiApplication::clipboard()->setText(stripMarkup(a->items[index].text));
    else if (action == u"up")
        moveItem(index, index - 1);
    else if (action == u"down")
        moveItem(index, index + 1);
    else if (action == u"remove")
        removeItem(index);
}

void AgendaPageModel::setCardWidth(int width)
{
    cardWidth_ = std::clamp(width, 180, 560);
    emit changed();
}

void AgendaPageModel::setLogicalNames(bool on)
{
    logicalNames_ = on;
    emit changed();
}

void AgendaPageModel::toggleCard(int card)
{
    // remove tells whether the card was in the set; if it was not, the card was closed and is
    // opened.
    if (!openCards_.remove(card))
        openCards_.insert(card);
    emit changed();
}

// Takes the typed size of a card and returns the text its field should then show. For a card of 2
// items with room for 6, "9" is cut to 6 and returns "6", while "0" or "abc" changes nothing and
// returns "2". Without such a card the typed text comes back as it was.
QString AgendaPageModel::applyCardCount(int card, const QString& typed)
{
    const Agenda* a = current();
    if (!a)
        return typed;
    const QList<AgendaCard> all = a->cards();
    if (card < 0 || card >= all.size())
        return typed;
    const int count = all[card].end - all[card].start;
    const int max = int(a->items.size()) - all[card].start;
    bool ok = false;
    const int wanted = typed.trimmed().toInt(&ok);
    if (!ok || wanted <= 0 || wanted == count)
        return QString::number(count);
    const int size = std::min(wanted, max);
    agendas_->setCardSize(a->id, card, size);
    return QString::number(size);
}

// The common path to the projection for slides made from the agenda's own content. A negative
// slide means the list of the whole agenda, any other is brought into the range of existing
// slides. The empty agenda is turned away first, since std::clamp needs an upper bound that is not
// below 0.
void AgendaPageModel::project(int slide, bool display, bool start)
{
    const Agenda* a = current();
    if (!a || a->items.isEmpty() || !projection_)
        return;
    const int slides = agendaSlides(*a);
    const int target = slide < 0 ? agendaListPosition : std::clamp(slide, 0, slides - 1);
    currentSlide_ = target;
    // Turns the table to the page holding the slide: with 10 rows a page, slide 23 is on page 2,
    // counted from 0. Cards are not paged.
    if (target >= 0 && !isCardKind(a->kind))
        page_ = target / pageSize_;
    const std::optional<ProjectedContent> content = agendaContent(*a, target);
    emit changed();
    if (!content)
        return;
    // start takes precedence over display, and with neither of them the content is only staged.
    if (start)
        projection_->present(*content);
    else if (display)
        projection_->show(*content);
    else
        projection_->stage(*content);
    // The view is asked to reveal a slide that was shown or presented. The list position has no
    // row or card to reveal, and a staged slide leaves the view where it is.
    if ((display || start) && target >= 0)
        emit revealSlide(target);
}

// Stops at slide 0, which is also where it goes from the list.
void AgendaPageModel::previous()
{
    project(currentSlide_ > 0 ? currentSlide_ - 1 : 0, true);
}

// From the list it goes to the first slide. No upper check is needed here, because project brings
// the number back into range: with 5 slides, 5 becomes 4 and the last slide is shown again.
void AgendaPageModel::next()
{
    project(currentSlide_ < 0 ? 0 : currentSlide_ + 1, true);
}

void AgendaPageModel::projectList()
{
    project(agendaListPosition, false, true);
}

void AgendaPageModel::editorShown()
{
    project(0);
}

void AgendaPageModel::projectItem(int index)
{
    runDetached(projectItemTask(index));
}

// Projects what an item comes from: a score directly, a song through presentSong, a verse or a
// quotation through the reader. An item without origin is projected from the agenda itself. The
// history is noted by projectScoreItem for scores; the other origins hand the agenda controller,
// id and index to projectAgendaItem.
QCoro::Task<void> AgendaPageModel::projectItemTask(int index)
{
    const Agenda* a = current();
    if (!a || !projection_ || index < 0 || index >= a->items.size())
        co_return;
    // A copy, because the state that holds the item can change before the coroutine has finished.
    const std::optional<AgendaOrigin> origin = a->items[index].origin;
    if (const auto* score = origin ? std::get_if<ScoreOrigin>(&*origin) : nullptr) {
        projectScoreItem(index, *score);
        co_return;
    }
    if (!origin || std::holds_alternative<ScoreOrigin>(*origin)) {
        project(index, false, true);
        co_return;
    }
    // Held for the whole call, which may outlive this page.
    std::shared_ptr<ProjectionController> projection = projection_;
    std::shared_ptr<AgendaController> agendas = agendas_;
    const QString id = a->id;
    // The page can be destroyed while the projection is under way, so the presenter checks this
    // guarded pointer and reports false when the page is gone.
    QPointer<AgendaPageModel> self(this);
    AgendaSongPresenter presenter = [self](SongOrigin song) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        const bool presented = co_await self->presentSong(std::move(song));
        co_return presented;
    };
    std::shared_ptr<BibleRepository> bibles = readOptional(scope_.data(), bibleRepositoryProvider());
    std::shared_ptr<ContentRepository> content = readOptional(scope_.data(), contentRepositoryProvider());
    const ProjectionSettings settings = projection->state().settings;
    // Captures only shared pointers and a copy of the settings, nothing of the page, so a reading
    // can finish after the page has ended. Songs are not read here and would give no content.
    AgendaOriginReader reader = [bibles, content, settings](AgendaOrigin origin) -> QCoro::Task<std::optional<ProjectedContent>> {
        if (const auto* verse = std::get_if<VerseOrigin>(&origin)) {
            auto reading = agendaPassageContent(bibles, *verse, settings);
            co_return co_await reading;
        }
        if (const auto* quotation = std::get_if<CitationOrigin>(&origin)) {
            auto reading = agendaQuotationContent(content, *quotation);
            co_return co_await reading;
        }
        co_return std::nullopt;
    };
    // The presenter and the reader are coroutine lambdas whose captures live in the closures. As
    // locals of this coroutine they stay alive until the call has completed, so they must not be
    // replaced by temporaries that end earlier.
    co_await projectAgendaItem(projection, agendas, id, index, presenter, reader);
}

// The caller has checked that the projection exists and that the index is in range. When the score
// is missing, a message is raised and the method ends before the slide, the projection or the
// history is touched.
void AgendaPageModel::projectScoreItem(int index, const ScoreOrigin& origin)
{
    const std::shared_ptr<ScoreEntry> entry = agendaScoreOf(scores_.get(), origin);
    if (!entry) {
        emit snack(missingScoreMessage(origin));
        return;
    }
    // Copied before anything is signalled or projected, so that the projection is noted on the
    // agenda it started from even if the current one changes meanwhile.
    const QString id = editorId_;
    currentSlide_ = index;
    emit changed();
    projectScoreEntry(*projection_, *entry, QDateTime::currentMSecsSinceEpoch());
    agendas_->noteProjected(id, index);
}

// Presents the song of an item and returns whether that was done; without a songbook store or a
// projection it returns false at once.
QCoro::Task<bool> AgendaPageModel::presentSong(SongOrigin origin)
{
    AgendaSongSources sources;
    sources.store = readOptional(scope_.data(), songbookStoreProvider());
    if (!sources.store || !projection_)
        co_return false;
    // The lookup captures the guarded scope instead of the page, because it may be called after
    // the await has begun and the page has gone.
    QPointer<ProviderScope> scope = scope_;
    sources.controllerOf = [scope](const QString& category) -> std::shared_ptr<SongbookController> {
        return readOptional(scope.data(), songbookControllerProvider(category));
    };
    // The operator stays on the agenda: the songbook page follows the song without being shown.
    sources.projection = projection_;
    const bool presented = co_await presentAgendaSong(std::move(sources), std::move(origin));
    co_return presented;
}

void AgendaPageModel::openItem(int index)
{
    const Agenda* a = current();
    if (!a || index < 0 || index >= a->items.size())
        return;
    if (a->items[index].origin)
        runDetached(openOrigin(*a->items[index].origin));
    else
        project(index, false, true);
}

// The index is that of a row of historyRows, so the entries are gathered and sorted here exactly
// as there. A change in one of the two would open the wrong entry.
void AgendaPageModel::openEntry(int index)
{
    const Agenda* a = current();
    if (!a)
        return;
    QList<AgendaEntry> entries;
    for (const AgendaItem& item : a->items)
        entries << item.history;
    std::stable_sort(entries.begin(), entries.end(), [](const AgendaEntry& x, const AgendaEntry& y) {
        return std::pair(x.at, x.microsecond) < std::pair(y.at, y.microsecond);
    });
    if (index >= 0 && index < entries.size())
        runDetached(openOrigin(entries[index].origin));
}

// Takes its origin by value because it runs detached: the item or history entry it came from may
// be gone when the coroutine resumes. The pointers below lead into this copy. A score needs no
// reading and is followed without waiting.
QCoro::Task<void> AgendaPageModel::openOrigin(AgendaOrigin origin)
{
    if (const auto* verse = std::get_if<VerseOrigin>(&origin)) {
        co_await openPassage(*verse);
    } else if (const auto* song = std::get_if<SongOrigin>(&origin)) {
        co_await openSong(*song);
    } else if (const auto* quotation = std::get_if<CitationOrigin>(&origin)) {
        co_await openQuotation(*quotation);
    } else if (const auto* score = std::get_if<ScoreOrigin>(&origin)) {
        follow(scoreOpening(scores_.get(), *score));
    }
}

// A location takes precedence over a message: when both are set, the message is not shown.
void AgendaPageModel::follow(const AgendaOpening& opening)
{
    if (!opening.location.isEmpty()) {
        if (router_)
            router_->go(opening.location);
    } else if (!opening.message.isEmpty()) {
        emit snack(opening.message);
    }
}

// Without a content repository the message stays null, and quotationOpening decides what to do
// with a missing message, as it does for one that was not found.
QCoro::Task<void> AgendaPageModel::openQuotation(CitationOrigin origin)
{
    const std::shared_ptr<ContentRepository> content = readOptional(scope_.data(), contentRepositoryProvider());
    QPointer<AgendaPageModel> self(this);
    std::shared_ptr<const Message> message;
    if (content) {
        QFuture<std::shared_ptr<const Message>> reading = content->getMessage(origin.messageId);
        co_await reading;
        message = reading.result();
    }
    // The page may have ended during the reading, and follow uses its router and signals.
    if (!self)
        co_return;
    follow(quotationOpening(message.get(), origin));
}

QCoro::Task<void> AgendaPageModel::openPassage(VerseOrigin origin)
{
    const std::shared_ptr<BibleRepository> bibles = readOptional(scope_.data(), bibleRepositoryProvider());
    if (!bibles)
        co_return;
    QPointer<AgendaPageModel> self(this);
    const QList<BibleInfo> installed = co_await bibles->installed();
    const auto found = std::find_if(installed.begin(), installed.end(),
                                    [&](const BibleInfo& info) { return info.code == origin.bible; });
    if (!self)
        co_return;
    // The Bible is looked up by its code, while the message names it by the version stored in the
    // origin, since nothing installed can supply a name any more.
    if (found == installed.end()) {
        emit snack(sorel::tr(QStringLiteral("La Bible « {version} » n'est plus installée."),
                             {{QStringLiteral("version"), origin.version}}));
        co_return;
    }
    // The Bible controller of the category is held until it has opened the passage, while the pages change.
    const std::shared_ptr<BibleController> bible = readOptional(scope_.data(), bibleControllerProvider()(found->category));
    if (!bible)
        co_return;
    // From here on only locals and the parameter are read, so the awaits below need no further
    // check that the page still exists. Code added after them must not use members without one.
    if (router_)
        router_->go(Routes::category(found->category));
    co_await bible->settled();
    // Opens at the first verse of the passage, or at verse 1 when the origin names none.
    const int verse = origin.verses.isEmpty() ? 1 : origin.verses.front();
    co_await bible->openAt(origin.bible, origin.book, origin.chapter, verse);
}

QCoro::Task<void> AgendaPageModel::openSong(SongOrigin origin)
{
    const std::shared_ptr<SongbookStore> store = readOptional(scope_.data(), songbookStoreProvider());
    if (!store)
        co_return;
    QPointer<AgendaPageModel> self(this);
    std::optional<SongbookMeta> meta;
    // A songbook that cannot be read is logged and then treated like one that is not installed:
    // meta stays empty and the message below is shown.
    try {
        meta = co_await store->meta(origin.songbook);
    } catch (const SorelError& error) {
        qWarning().noquote() << "Recueil du chant de l'agenda illisible :" << error.message();
    }
    if (!self)
        co_return;
    if (!meta) {
        emit snack(sorel::tr(QStringLiteral("Le recueil « {nom} » n'est plus installé."),
                             {{QStringLiteral("nom"), origin.songbookName}}));
        co_return;
    }
    const std::shared_ptr<SongbookController> songbook = readOptional(scope_.data(), songbookControllerProvider(meta->category));
    if (!songbook)
        co_return;
    // As in openPassage, nothing of the page is read after this step, and the local shared pointer
    // keeps the songbook controller alive until the song is open.
    if (router_)
        router_->go(Routes::category(meta->category));
    co_await songbook->openSongNumber(origin.songbook, origin.number);
}

// Receives the whole text of the field after an edit and replaces only the part that changed,
// instead of loading everything anew. From "abcd" to "abXcd" the common start is 2 and the common
// end stops at 2 in the old text and 3 in the new one, so "X" is inserted at 2.
void AgendaPageModel::editText(const QString& text, int caret)
{
    // The edit is the stretch between the common start and the common end of the old and the new text.
    const QString old = text_->text();
    int start = 0;
    const int shortest = int(std::min(old.size(), text.size()));
    while (start < shortest && old.at(start) == text.at(start))
        ++start;
    int oldEnd = int(old.size());
    int newEnd = int(text.size());
    // Neither end may move back past start, otherwise repeated characters would be counted twice.
    // From "aa" to "aaa" the start already covers both old characters, and one "a" is inserted at
    // 2.
    while (oldEnd > start && newEnd > start && old.at(oldEnd - 1) == text.at(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    // Nothing differs, so neither the caret nor the timer is touched.
    if (start == oldEnd && start == newEnd)
        return;
    text_->select(start, oldEnd);
    text_->replaceSelection(text.mid(start, newEnd - start));
    // The caret is a position in the new text, so it can be set only after the replacement.
    text_->select(caret, caret);
    textTimer_.start();
}

// A change of style leaves the characters as they are, which editText would take for no edit, so
// the write is scheduled here.
void AgendaPageModel::textStyled()
{
    textTimer_.start();
}

void AgendaPageModel::selectText(int start, int end)
{
    text_->select(start, end);
}

// While the focus is set, stateMoved does not reload the text. Losing the focus reloads nothing by
// itself; an outside change is taken over at the next state change.
void AgendaPageModel::setTextFocused(bool focused)
{
    textFocused_ = focused;
}

void AgendaPageModel::setTitleFocused(bool focused)
{
    titleFocused_ = focused;
}

// Cuts the styled text into items and writes them to the agenda being edited. Despite its name,
// setBlocks receives these items; the named text blocks go through setTextBlocks.
void AgendaPageModel::applyText()
{
    if (!agendas_ || editorId_.isEmpty())
        return;
    const QStringList items = agendaTextItems(StyledText{text_->text(), text_->styles()});
    // Set before the write, so that when the resulting state change reaches stateMoved, the text
    // just written is already the one it compares with.
    lastText_ = items.join(QStringLiteral("\n\n"));
    agendas_->setBlocks(editorId_, items);
}

void AgendaPageModel::addBlock()
{
    const Agenda* a = current();
    if (!a)
        return;
    // The blocks are changed in a copy and handed back as a whole list; the agenda in the state is
    // not altered directly. saveBlock and removeBlock work in the same way.
    QList<AgendaBlock> blocks = a->blocks;
    blocks << AgendaBlock{nextAgendaBlockName(blocks), QString()};
    agendas_->setTextBlocks(a->id, blocks);
}

void AgendaPageModel::saveBlock(int index, const QString& name, const QString& text)
{
    const Agenda* a = current();
    if (!a || index < 0 || index >= a->blocks.size())
        return;
    QList<AgendaBlock> blocks = a->blocks;
    const QString trimmed = name.trimmed();
    // A blank name keeps the old one, so a block cannot lose its name, from which its field name
    // is made. The text is stored as typed, without trimming.
    const AgendaBlock changed{trimmed.isEmpty() ? blocks[index].name : trimmed, text};
    if (changed == blocks[index])
        return;
    blocks[index] = changed;
    agendas_->setTextBlocks(a->id, blocks);
}

void AgendaPageModel::removeBlock(int index)
{
    const Agenda* a = current();
    if (!a || index < 0 || index >= a->blocks.size())
        return;
    QList<AgendaBlock> blocks = a->blocks;
    blocks.removeAt(index);
    agendas_->setTextBlocks(a->id, blocks);
}

void AgendaPageModel::setSuiteFormat(const QString& format)
{
    // Writes only a format that differs, so leaving the field unchanged raises no state change.
    if (const Agenda* a = current(); a && a->suiteFormat != format)
        agendas_->setSuiteFormat(a->id, format);
}

} // namespace sorel::app

#include "moc_agenda_page_model.cpp"
