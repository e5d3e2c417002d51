/*
 * Turns the navigation, the category tree and the speaker list into one published library state.
 * Source signals lead to `update`, which checks the sources, settles on a speaker and a tab, and
 * starts `list`, a coroutine that fetches and sorts the messages; `narrow` then filters that
 * result and publishes it. `started_` holds what the current listing was for, so a change of words
 * alone skips the database. `generation_` lets a coroutine that resumes late see that it was
 * overtaken.
 */
#include "core/controllers/library/library_controller.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/library/category_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/services/library/library_list.h"
#include "core/services/reader/content_repository.h"
#include "core/services/settings/settings_controller.h"

#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

QList<LibraryFilter> LibraryState::filters() const
{
    return offeredFilters(category ? &*category : nullptr);
}

// What a listing was started for: the same again only needs the words and filters applied anew.
struct LibraryController::Query {
    // A copy of `inputs_`: one number stands for tree, speakers and language, so none of them is
    // compared by value.
    std::uint64_t inputs = 0;
    // The navigation's own choice, not the speaker it resolves to: none and an unknown name count
    // as different queries even when both end at the first speaker.
    std::optional<QString> speaker;
    std::optional<QString> category;
    LibrarySort sort = LibrarySort::title;
    bool operator==(const Query&) const = default;
};

LibraryController::LibraryController(LibrarySources sources, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
{
    // Noted before the connection, so that the first settings change is compared with the language
    // the initial listing uses.
    languageSeen_ = language();
    // Goes straight to `update` without raising `inputs_`; that is how a change of words is
    // recognised as the same query.
    connect(sources_.nav.get(), &LibraryNavController::stateChanged, this, &LibraryController::update);
    connect(sources_.categories.get(), &CategoryController::stateChanged, this, &LibraryController::inputsChanged);
    connect(sources_.speakers.get(), &SpeakerController::stateChanged, this, &LibraryController::inputsChanged);
    if (sources_.settings)
        connect(sources_.settings.get(), &SettingsController::changed, this, [this] {
            // Only the content language changes the list.
            if (language() != languageSeen_) {
                languageSeen_ = language();
                inputsChanged();
            }
        });
    // The sources may have loaded already and would then send no further signal.
    update();
}

LibraryController::~LibraryController() = default;

QString LibraryController::language() const
{
    return sources_.settings ? sources_.settings->state().language : QStringLiteral("fr");
}

// Raising the counter makes the next query differ from `started_` even when speaker, category and
// order are the same. The count also survives an `update` that returns early because a source is
// still loading.
void LibraryController::inputsChanged()
{
    ++inputs_;
    update();
}

void LibraryController::update()
{
    const CategoriesState& categories = sources_.categories->state();
    const SpeakersState& speakers = sources_.speakers->state();
    // Dropping `started_` makes the same choice list again once the sources recover. The last
    // library is kept beside the error.
    const auto fail = [this](const QString& error) {
        ++generation_; // a listing still running must not publish over the failure
        started_.reset();
        listing_ = false;
        publish({LibraryLoad::Status::failed, state_.library, error});
    };
    if (categories.status == CategoriesState::Status::failed)
        return fail(categories.error);
    if (speakers.status == SpeakersState::Status::failed)
        return fail(speakers.error);
    // A missing tree counts as loading too, since the tabs below are built from it.
    if (categories.status == CategoriesState::Status::loading || speakers.status == SpeakersState::Status::loading
        || !categories.tree) {
        // Published on the transition only, so repeated source signals during a load emit nothing
        // more.
        if (state_.status != LibraryLoad::Status::loading)
            publish({LibraryLoad::Status::loading, state_.library, {}});
        return;
    }

    const LibraryNav& nav = sources_.nav->state();
    const Query query{inputs_, nav.speaker, nav.category, nav.sort};
    if (started_ && *started_ == query) {
        // A listing still running applies the words and filters current when it ends.
        if (!listing_)
            narrow();
        return;
    }
    started_ = std::make_unique<Query>(query);
    const std::uint64_t generation = ++generation_;

    LibraryState base;
    base.speakers = orderedSpeakers(speakers.speakers);
    // An empty `nav.speaker` equals no name, so no choice and an unknown name both end at the
    // first speaker: with A, B and C listed, B gives B, and X gives A. The navigation itself is
    // not corrected.
    const auto named = std::find_if(base.speakers.cbegin(), base.speakers.cend(),
                                    [&](const Speaker& speaker) { return nav.speaker == speaker.name; });
    if (named != base.speakers.cend())
        base.speaker = *named;
    else if (!base.speakers.isEmpty())
        base.speaker = base.speakers.front();
    base.tabs = speakerTabs(*categories.tree, base.speaker ? &*base.speaker : nullptr);
    // The category may come from the previous speaker, since `selectSpeaker` keeps it when none is
    // given; if this speaker has no such tab, the first one is taken.
    const auto chosen = std::find_if(base.tabs.cbegin(), base.tabs.cend(),
                                     [&](const ContentCategory& tab) { return nav.category == tab.code; });
    if (chosen != base.tabs.cend())
        base.category = *chosen;
    else if (!base.tabs.empty())
        base.category = base.tabs.front();
    // Without a tab there is nothing to query. The generation was raised above, so a listing still
    // running is dropped, and the search texts are emptied to match the empty `allMessages`.
    if (!base.category) {
        listing_ = false;
        searchTexts_.clear();
        publish({LibraryLoad::Status::loaded, std::move(base), {}});
        return;
    }
    base.codes = listedCategoryCodes(*categories.tree, base.category->code, base.tabs);
    // Set, like `started_`, before the loading state is emitted: an `update` set off by a listener
    // then finds this query already running.
    listing_ = true;
    if (state_.status != LibraryLoad::Status::loading)
        publish({LibraryLoad::Status::loading, state_.library, {}});
    // Copied out first, because the next call moves `base` and its arguments are evaluated in no
    // fixed order.
    std::optional<QString> speaker = base.speaker ? std::optional<QString>(base.speaker->name) : std::nullopt;
    runDetached(list(generation, std::move(base), language(), std::move(speaker), nav.sort));
}

QCoro::Task<void> LibraryController::list(std::uint64_t generation, LibraryState base, QString language,
                                          std::optional<QString> speaker, LibrarySort sort)
{
    // The pointer turns null if the controller is destroyed during a wait, and the local
    // `repository` keeps the service alive until both answers are in.
    QPointer<LibraryController> self(this);
    const std::shared_ptr<ContentRepository> repository = sources_.repository;
    QString failure;
    try {
        // Both asked at once: the worker runs them back to back, without a turn of this thread between.
        QFuture<QList<MessageSummary>> listing = repository->listMessages(base.codes, language, speaker);
        QFuture<QList<InstalledPackage>> reading = repository->installedPackages();
        const QList<MessageSummary> listed = co_await listing;
        const QList<InstalledPackage> packages = co_await reading;
        // No wait follows this check, so the writes below cannot be interleaved with a newer
        // listing. `self` comes first because the generation is read through it.
        if (!self || generation != self->generation_)
            co_return;
        base.allMessages = sortMessages(listed, sort);
        // Language and category must match in the same package: for "fr" and codes a and b, a
        // package (fr, b) counts and (en, b) does not.
        base.installed = std::any_of(packages.cbegin(), packages.cend(), [&](const InstalledPackage& package) {
            return package.languageCode == language && base.codes.contains(package.categoryCode);
        });
        // Built after sorting, so that index i means the same message in both lists, as `narrow`
        // requires.
        std::vector<QString> searchTexts;
        searchTexts.reserve(std::size_t(base.allMessages.size()));
        for (const MessageSummary& message : base.allMessages)
            searchTexts.push_back(messageSearchText(message));
        self->searchTexts_ = std::move(searchTexts);
        self->listing_ = false;
        self->state_.library = std::move(base);
        self->narrow();
        co_return;
    } catch (const SorelError& error) {
        failure = error.message();
    } catch (const QException& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The error of an overtaken listing is dropped just as its result would be.
    if (!self || generation != self->generation_)
        co_return;
    // The next change lists again rather than narrowing what this listing never gave.
    self->started_.reset();
    self->listing_ = false;
    self->publish({LibraryLoad::Status::failed, self->state_.library, failure});
}

// Starts from the whole of `allMessages` each time, so removing a word or a filter brings messages
// back without a query.
void LibraryController::narrow()
{
    if (!state_.library)
        return;
    const LibraryNav& nav = sources_.nav->state();
    const QStringList words = searchWords(nav.text);
    LibraryState next = *state_.library;
    next.messages.clear();
    for (qsizetype i = 0; i < next.allMessages.size(); ++i)
        if (passes(next.allMessages[i], searchTexts_[std::size_t(i)], nav.filters, words))
            next.messages << next.allMessages[i];
    publish({LibraryLoad::Status::loaded, std::move(next), {}});
}

void LibraryController::publish(LibraryLoad next)
{
    // Replaced before the signal, so that a slot reading `state()` finds the new value.
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

QCoro::Task<void> LibraryController::settled()
{
    QPointer<LibraryController> self(this);
    // Tested again after each wait, since a loaded state may have turned to loading before this
    // resumes. The controller may be gone when the loop ends.
    while (self && self->state_.status == LibraryLoad::Status::loading) {
        // A one-shot promise rather than an awaited signal: the state may change twice before this resumes, and a
        // second queued resumption would reach a finished coroutine. The promise goes unfinished with the
        // controller, which cancels the future and resumes this.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // Taken before the lambda becomes the promise's sole owner.
        QFuture<void> next = promise->future();
        connect(self.data(), &LibraryController::stateChanged, self.data(),
                [promise = std::move(promise)] { promise->finish(); }, Qt::SingleShotConnection);
        co_await next;
    }
}

} // namespace sorel
