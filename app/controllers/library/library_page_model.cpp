/*
 * Gathers the services the library page needs from the scope, builds the page and its sidebar, and
 * keeps the language menu's entries ready for the views. The page exists only when its required
 * services do, whereas the sidebar is always built and copes with missing ones itself. A settings
 * change rebuilds the language entries, which are published at once with the current language and
 * again when the chosen languages have been listed.
 */
#include "app/controllers/library/library_page_model.h"

#include "app/app/read_optional.h"
#include "app/controllers/library/library_sidebar_model.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/library/library_page.h"
#include "core/controllers/search/search_controller.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"

#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantMap>

namespace sorel::app {

namespace {

// Treats an empty text like an absent one, so the page has a single form for "none".
std::optional<QString> given(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

// `scope_` is a plain pointer read again at each settings change, so the scope must outlive this
// model.
LibraryPageModel::LibraryPageModel(ProviderScope* scope, Router* router, std::optional<QString> messageId,
                                   std::optional<QString> category, QObject* parent)
    : QObject(parent)
    , settings_(readOptional(scope, settingsControllerProvider()))
    , scope_(scope)
{
    LibraryPageSources sources;
    sources.library = readOptional(scope, libraryControllerProvider());
    sources.nav = readOptional(scope, libraryNavProvider());
    sources.repository = readOptional(scope, contentRepositoryProvider());
    sources.annotations = readOptional(scope, annotationRepositoryProvider());
    sources.categories = readOptional(scope, categoriesProvider());
    sources.settings = settings_;
    sources.readingLanguage = readOptional(scope, readingLanguageProvider());
    sources.search = readOptional(scope, searchControllerProvider());
    sources.documentOpened = readOptional(scope, libraryDocumentOpenedProvider());
    // The callback may be called after the router is gone; the guarded pointer then makes it do
    // nothing.
    QPointer<Router> to(router);
    sources.go = [to](const QString& location) {
        if (to)
            to->go(location);
    };
    // Without a profile (no content, no user database) the page shows its notice and opens nothing.
    if (sources.library && sources.nav && sources.repository && sources.annotations && sources.readingLanguage
        && sources.documentOpened) {
        page_ = std::make_unique<LibraryPage>(std::move(sources), given(messageId), given(category));
        connect(page_.get(), &LibraryPage::openingLastReadChanged, this, &LibraryPageModel::changed);
    }
    sidebar_ = std::make_unique<LibrarySidebarModel>(scope, router, messageId);
    // The sidebar has no QObject parent and belongs to `sidebar_`; the explicit ownership keeps
    // the QML garbage collector from deleting it too.
    QQmlEngine::setObjectOwnership(sidebar_.get(), QQmlEngine::CppOwnership);
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, [this] {
            readLanguages();
            emit changed();
        });
    readLanguages();
}

// The sidebar goes first: it saves its list while the page's sources still exist.
LibraryPageModel::~LibraryPageModel() { sidebar_.reset(); }

QObject* LibraryPageModel::sidebar() const { return sidebar_.get(); }

bool LibraryPageModel::openingLastRead() const
{
    return page_ && page_->openingLastRead();
}

QString LibraryPageModel::languageCode() const
{
    return (settings_ ? settings_->state().language : QStringLiteral("fr")).toUpper();
}

void LibraryPageModel::readLanguages()
{
    std::shared_ptr<ChosenLanguages> chosen = readOptional(scope_, chosenLanguagesProvider());
    const QString current = settings_ ? settings_->state().language : QStringLiteral("fr");
    const auto publish = [this, current](QStringList codes) {
        // The current language is added before duplicates are removed, so the menu holds it even
        // when the list lacks it. With "fr" current, {"fr", "en"} becomes fr, en, fr, then en, fr
        // once deduplicated and sorted.
        codes << current;
        codes.removeDuplicates();
        codes.sort();
        QVariantList entries;
        for (const QString& code : codes)
            entries << QVariantMap{{QStringLiteral("code"), code},
                                   {QStringLiteral("label"), code.toUpper()},
                                   {QStringLiteral("name"), AppLanguages::nameOf(code)},
                                   {QStringLiteral("current"), code == current}};
        languages_ = entries;
        emit changed();
    };
    // Gives the menu its current language straight away, and its only entry when there is no
    // `ChosenLanguages` to ask.
    publish({});
    if (!chosen)
        return;
    QPointer<LibraryPageModel> self(this);
    // The lambda captures nothing: a coroutine's parameters are moved into its frame, while
    // captures would die with the lambda when this method returns. `publish` holds a bare `this`,
    // hence the test of `self` after the wait, during which the model may be destroyed.
    auto reading = [](QPointer<LibraryPageModel> self, std::shared_ptr<ChosenLanguages> chosen,
                      std::function<void(QStringList)> publish) -> QCoro::Task<> {
        QCoro::Task<QStringList> listing = chosen->list();
        QStringList codes = co_await listing;
        if (self)
            publish(std::move(codes));
    };
    QCoro::Task<> task = reading(self, std::move(chosen), publish);
    runDetached(std::move(task));
}

// The sidebar follows the open message even without a page; `sidebar_` is never null between
// construction and destruction.
void LibraryPageModel::setMessage(const QString& messageId)
{
    sidebar_->setMessage(messageId);
    if (page_)
        page_->setId(given(messageId));
}

void LibraryPageModel::submitSearch(const QString& text)
{
    if (page_)
        page_->submitSearch(text);
}

void LibraryPageModel::chooseLanguage(const QString& code)
{
    if (!page_)
        return;
    QCoro::Task<void> choosing = page_->chooseLanguage(code);
    runDetached(std::move(choosing));
}

} // namespace sorel::app
