/*
 * Shapes the library list's state and the navigation's state into rows, chips and texts for the
 * sidebar's views, and forwards their choices. A change in either controller leads to `refresh`,
 * which rebuilds the prepared fields and then signals; the other texts are worked out when read.
 * Choices go to the core sidebar or the navigation controller and are not written into the
 * prepared fields, so the views see them only through the next refresh. If a required service is
 * absent at construction, the core sidebar is not created and no signal is connected.
 */
#include "app/controllers/library/library_sidebar_model.h"

#include "app/app/read_optional.h"
#include "app/services/library/speaker_portraits.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/library/library_sidebar.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/library/library_list.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"

#include <QPointer>

namespace sorel::app {

// The list is flat: a valid parent is one of its rows, and rows have no children.
int LibraryMessageList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(messages_.size());
}

QVariant LibraryMessageList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= messages_.size())
        return {};
    const MessageSummary& message = messages_[index.row()];
    switch (role) {
    case IdRole:
        return message.id;
    case TitleRole:
        return message.title;
    case DetailsRole:
        return messageDetails(message);
    case PlaceRole:
        return placeLabel(message.location);
    case SelectedRole:
        // Compares identifiers, not raw ids, because `open_` holds the result of
        // `messageIdentifier`. With nothing open, no row is selected.
        return !open_.isEmpty() && messageIdentifier(message.id) == open_;
    default:
        return {};
    }
}

// These names are what the QML delegates bind to, so changing one means changing the delegates.
QHash<int, QByteArray> LibraryMessageList::roleNames() const
{
    return {{IdRole, "messageId"}, {TitleRole, "title"}, {DetailsRole, "details"}, {PlaceRole, "place"},
            {SelectedRole, "selected"}};
}

// A reset makes views rebuild their rows, and `refresh` comes here even when only a filter panel
// opened, so an equal list is dropped. Lists are equal when ids and titles match in the same
// order. The sizes are compared first because this form of `std::equal` reads as many elements
// from the second list as the first one has.
void LibraryMessageList::setMessages(const QList<MessageSummary>& messages)
{
    const bool same = messages.size() == messages_.size()
                      && std::equal(messages.cbegin(), messages.cend(), messages_.cbegin(),
                                    [](const MessageSummary& a, const MessageSummary& b) {
                                        return a.id == b.id && a.title == b.title;
                                    });
    if (same)
        return;
    beginResetModel();
    messages_ = messages;
    endResetModel();
}

void LibraryMessageList::setOpen(const QString& identifier)
{
    if (identifier == open_)
        return;
    const QString before = open_;
    // Stored before the signals, since views answer `dataChanged` by reading `SelectedRole` again.
    // Moving from A to B in a list A, B, C signals rows 0 and 1 and leaves C alone.
    open_ = identifier;
    for (qsizetype row = 0; row < messages_.size(); ++row) {
        const QString mine = messageIdentifier(messages_[row].id);
        if (mine == before || mine == open_)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {SelectedRole});
    }
}

namespace {

std::optional<QString> given(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A speaker without an image gets an empty portrait, which leaves the view the initials. `refresh`
// compares these maps to detect a change, so a key added here also counts in that comparison.
QVariantMap speakerRow(const Speaker& speaker, bool selected)
{
    return {{QStringLiteral("name"), speaker.name},
            {QStringLiteral("initials"), speaker.initials()},
            {QStringLiteral("portrait"),
             speaker.image ? SpeakerPortraits::instance().source(speaker.name, *speaker.image) : QString()},
            {QStringLiteral("selected"), selected}};
}

} // namespace

LibrarySidebarModel::LibrarySidebarModel(ProviderScope* scope, Router* router, std::optional<QString> messageId,
                                         std::unique_ptr<DelayTimer> typing, QObject* parent)
    : QObject(parent)
    , library_(readOptional(scope, libraryControllerProvider()))
    , nav_(readOptional(scope, libraryNavProvider()))
    , settings_(readOptional(scope, settingsControllerProvider()))
{
    LibrarySidebarSources sources;
    sources.library = library_;
    sources.nav = nav_;
    sources.repository = readOptional(scope, contentRepositoryProvider());
    sources.settings = settings_;
    sources.readingLanguage = readOptional(scope, readingLanguageProvider());
    sources.store = readOptional(scope, optionalReadingStateProvider()).get();
    QPointer<Router> to(router);
    sources.go = [to](const QString& location) {
        if (to)
            to->go(location);
    };
    // Past this point the pointers used by `refresh` are known to be set. On an early return
    // `sidebar_` stays null, which is what the forwarding methods below test.
    if (!library_ || !nav_ || !sources.repository || !sources.readingLanguage)
        return;
    const std::optional<QString> open = messageId && !messageId->isEmpty() ? messageId : std::nullopt;
    sidebar_ = std::make_unique<LibrarySidebar>(std::move(sources), open, std::move(typing));
    // The core sidebar takes the id as given, the list its identifier; `setMessage` keeps the same
    // split.
    messages_.setOpen(open ? messageIdentifier(*open) : QString());
    connect(sidebar_.get(), &LibrarySidebar::fieldTextChanged, this, &LibrarySidebarModel::fieldTextChanged);
    connect(sidebar_.get(), &LibrarySidebar::restoreOffset, this, &LibrarySidebarModel::restoreOffset);
    // The connection is kept because the library controller can be replaced while the model lives;
    // the navigation controller's is not, as `nav_` stays the same.
    libraryWatch_ = connect(library_.get(), &LibraryController::stateChanged, this, &LibrarySidebarModel::refresh);
    connect(nav_.get(), &LibraryNavController::stateChanged, this, &LibrarySidebarModel::refresh);
    // A content change disposes the list's controller: its new one lists the changed content.
    const QString name = libraryControllerProvider().name();
    QPointer<ProviderScope> guarded(scope);
    // The signal carries the name of the provider that went, so others are ignored. Reading the
    // provider again yields the controller to use from now on; if there is none, the former one is
    // kept with its connection.
    connect(scope, &ProviderScope::invalidated, this, [this, guarded, name](const QString& gone) {
        if (gone != name || !guarded)
            return;
        std::shared_ptr<LibraryController> library = readOptional(guarded.data(), libraryControllerProvider());
        if (!library)
            return;
        // The former controller may live on in other hands, and its signals must no longer trigger
        // `refresh` here.
        disconnect(libraryWatch_);
        library_ = std::move(library);
        libraryWatch_ = connect(library_.get(), &LibraryController::stateChanged, this, &LibrarySidebarModel::refresh);
        // The core sidebar holds its own reference and has to be moved to the same controller, or
        // it would act on the former list.
        sidebar_->setLibrary(library_);
        // The new controller may already have its state and send no signal for it, so it is read
        // once now.
        refresh();
    });
    refresh();
}

LibrarySidebarModel::~LibrarySidebarModel() = default;

bool LibrarySidebarModel::hasState() const
{
    return library_ && library_->state().library.has_value();
}

bool LibrarySidebarModel::loading() const
{
    return library_ && library_->state().status == LibraryLoad::Status::loading;
}

// The text is given only in the failed status, so a message left in the state during another
// status is not shown.
QString LibrarySidebarModel::error() const
{
    return library_ && library_->state().status == LibraryLoad::Status::failed ? library_->state().error : QString();
}

// Needs `library_` and `nav_` set: it is reached only from the constructor, past its early return,
// and from the connections made there. Without a library state the tabs and speakers come out
// empty, while the message list is left as it was.
void LibrarySidebarModel::refresh()
{
    const LibraryState* state = library_->state().library ? &*library_->state().library : nullptr;
    const LibraryNav& nav = nav_->state();

    tabs_.clear();
    QVariantList speakers;
    QVariantMap chosenRow;
    if (state) {
        for (const ContentCategory& tab : state->tabs)
            tabs_ << QVariantMap{{QStringLiteral("code"), tab.code},
                                 {QStringLiteral("name"), tab.name},
                                 {QStringLiteral("selected"), state->category && state->category->code == tab.code}};
        for (const Speaker& speaker : state->speakers) {
            // The chosen speaker is recognised by name; the same row serves the list and
            // `speaker_`, so both always show the same portrait and initials.
            const bool chosen = state->speaker && state->speaker->name == speaker.name;
            const QVariantMap row = speakerRow(speaker, chosen);
            speakers << row;
            if (chosen)
                chosenRow = row;
        }
        messages_.setMessages(state->messages);
    }
    // Speakers have their own signal, sent only for a real difference, so a change of sort or
    // filter does not make the views rebuild them.
    if (speakers != speakers_ || chosenRow != speaker_) {
        speakers_ = std::move(speakers);
        speaker_ = std::move(chosenRow);
        Q_EMIT speakersChanged();
    }

    // Accepts a null state, so the filter buttons are built even before the library is loaded.
    const FilterPanel panel = sorel::filterPanel(state, nav);
    filterButtons_.clear();
    for (const FilterButton& button : panel.buttons)
        filterButtons_ << QVariantMap{{QStringLiteral("name"), libraryFilterName(button.filter)},
                                      {QStringLiteral("label"), button.label},
                                      {QStringLiteral("highlighted"), button.highlighted}};
    filterPanel_.clear();
    // With no panel open the map stays empty, and `chooseFilterValue` then finds no chip to
    // accept.
    if (panel.open) {
        QVariantList chips;
        for (const FilterChip& chip : panel.chips)
            chips << QVariantMap{{QStringLiteral("text"), chip.text},
                                 {QStringLiteral("selected"), chip.selected},
                                 {QStringLiteral("enabled"), chip.enabled}};
        filterPanel_ = {{QStringLiteral("name"), libraryFilterName(*panel.open)},
                        {QStringLiteral("label"), panel.openLabel},
                        {QStringLiteral("hasValue"), panel.openHasValue},
                        {QStringLiteral("compact"), *panel.open == LibraryFilter::title},
                        {QStringLiteral("chips"), chips}};
    }
    // Sent last, once all fields are rebuilt, so that a view reading several of them gets one
    // consistent state.
    Q_EMIT changed();
}

QString LibrarySidebarModel::sortLabel() const
{
    if (!nav_)
        return {};
    // The label is put in lower case because it ends a sentence: a label "Titre" would read "Trié
    // par titre".
    return sorel::tr(QStringLiteral("Trié par {ordre}"), {{QStringLiteral("ordre"), librarySortLabel(nav_->state().sort).toLower()}});
}

QVariantList LibrarySidebarModel::sorts() const
{
    QVariantList rows;
    for (const LibrarySort sort : {LibrarySort::title, LibrarySort::date, LibrarySort::place})
        rows << QVariantMap{{QStringLiteral("name"), librarySortName(sort)},
                            {QStringLiteral("label"), librarySortLabel(sort)},
                            {QStringLiteral("current"), nav_ && nav_->state().sort == sort}};
    return rows;
}

// The first number is what the filters let through, the second the whole category: 12 messages
// kept out of 340 give "12 sur 340". Nothing is shown while the category's content is not
// installed.
QString LibrarySidebarModel::countText() const
{
    const LibraryState* state = library_ && library_->state().library ? &*library_->state().library : nullptr;
    if (!state || !state->installed)
        return {};
    return sorel::tr(QStringLiteral("{n} sur {total}"),
              {{QStringLiteral("n"), int(state->messages.size())}, {QStringLiteral("total"), int(state->allMessages.size())}});
}

// The strings are the names the views test, so they must change together. An empty string means
// there is no library state yet, which is distinct from a loaded library without a category.
QString LibrarySidebarModel::listCase() const
{
    const LibraryState* state = library_ && library_->state().library ? &*library_->state().library : nullptr;
    if (!state)
        return {};
    switch (libraryListCase(state->category.has_value(), state->installed, !state->allMessages.isEmpty(),
                            !state->messages.isEmpty())) {
    case LibraryListCase::noCategory:
        return QStringLiteral("noCategory");
    case LibraryListCase::notInstalled:
        return QStringLiteral("notInstalled");
    case LibraryListCase::nothingHere:
        return QStringLiteral("nothingHere");
    case LibraryListCase::noResult:
        return QStringLiteral("noResult");
    case LibraryListCase::rows:
        break;
    }
    return QStringLiteral("rows");
}

QString LibrarySidebarModel::notInstalledText() const
{
    const QString language = settings_ ? settings_->state().language : QStringLiteral("fr");
    return sorel::tr(QStringLiteral("Aucun contenu en {langue} dans cette catégorie pour le moment. Les nouveautés seront "
                             "proposées par les mises à jour."),
              {{QStringLiteral("langue"), AppLanguages::nameOf(language)}});
}

// An empty map stands for no chosen speaker, and the tooltip then invites a choice.
QString LibrarySidebarModel::speakerTooltip() const
{
    return speaker_.isEmpty() ? sorel::tr(QStringLiteral("Choisir l'orateur")) : speaker_.value(QStringLiteral("name")).toString();
}

QString LibrarySidebarModel::fieldText() const
{
    return sidebar_ ? sidebar_->fieldText() : QString();
}

void LibrarySidebarModel::setMessage(const QString& messageId)
{
    if (!sidebar_)
        return;
    sidebar_->setDoc(given(messageId));
    messages_.setOpen(messageId.isEmpty() ? QString() : messageIdentifier(messageId));
}

void LibrarySidebarModel::typed(const QString& text)
{
    if (sidebar_)
        sidebar_->typed(text);
}

void LibrarySidebarModel::clearSearch()
{
    if (sidebar_)
        sidebar_->clearSearch();
}

void LibrarySidebarModel::clearFilters()
{
    if (sidebar_)
        sidebar_->clearFilters();
}

void LibrarySidebarModel::chooseTab(const QString& code)
{
    if (sidebar_)
        sidebar_->chooseTab(code);
}

void LibrarySidebarModel::chooseSpeaker(const QString& name)
{
    if (sidebar_)
        sidebar_->chooseSpeaker(name);
}

// A name that matches no filter is ignored; a known one goes to the navigation controller, whose
// change comes back through `refresh`.
void LibrarySidebarModel::toggleFilter(const QString& name)
{
    if (const std::optional<LibraryFilter> filter = libraryFilterFromName(name); filter && nav_)
        nav_->toggleFilterPanel(*filter);
}

void LibrarySidebarModel::chooseFilterValue(const QString& value)
{
    if (!nav_ || !nav_->state().openFilter)
        return;
    // The value is checked against the chips of the last `refresh`, the ones on screen. It must
    // equal the text of an enabled chip: a greyed "B" or a text without a chip changes nothing.
    const QVariantList chips = filterPanel_.value(QStringLiteral("chips")).toList();
    const bool active = std::any_of(chips.cbegin(), chips.cend(), [&](const QVariant& chip) {
        const QVariantMap row = chip.toMap();
        return row.value(QStringLiteral("text")).toString() == value && row.value(QStringLiteral("enabled")).toBool();
    });
    if (active)
        nav_->setFilter(*nav_->state().openFilter, value);
}

void LibrarySidebarModel::clearOpenFilter()
{
    // No value means the filter is removed; which filter that is depends on the panel open at this
    // moment.
    if (nav_ && nav_->state().openFilter)
        nav_->setFilter(*nav_->state().openFilter, std::nullopt);
}

void LibrarySidebarModel::setSort(const QString& name)
{
    if (const std::optional<LibrarySort> sort = librarySortFromName(name); sort && nav_)
        nav_->setSort(*sort);
}

// The row is an index into the list as it stands now, so a click on a row that has since gone is
// dropped by the range test.
void LibrarySidebarModel::openMessage(int row)
{
    if (!sidebar_ || row < 0 || row >= messages_.messages().size())
        return;
    QCoro::Task<void> opening = sidebar_->open(messages_.messages()[row]);
    runDetached(std::move(opening));
}

void LibrarySidebarModel::setListOffset(qreal offset)
{
    // A negative offset means there is no position to remember: -1 is passed as none, while 0 is a
    // real position, the top of the list.
    if (sidebar_)
        sidebar_->setListOffset(offset < 0 ? std::nullopt : std::optional<double>(offset));
}

} // namespace sorel::app

#include "moc_library_sidebar_model.cpp"
