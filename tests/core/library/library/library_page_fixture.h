// The library page's fixture: real content and user databases through a profile scope. Alain's sermons "A"
// (47-0412, also in English) and "B" (63-0317, French only); Bernard's sermon "C" (65-1127); Zoé has the tabs
// "sermons" and "lettres" and no message; Alain's book "L1" is under "ouvrages"; "lettres" (books) has no package.
#pragma once

#include "core/app/router.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/library/library_page.h"
#include "core/controllers/search/search_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/api/token_store.h"
#include "core/services/library/category_repository.h"
#include "core/services/library/speaker_repository.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/core/library/content_library/library_fixture.h"
#include "tests/support/server_address.h"

#include <QTimeZone>


namespace sorel::test {

using namespace Qt::StringLiterals;

// Builds a small library on disk-backed content and user databases and hands tests a library page
// wired to it. Set-up imports the messages, stores the categories and speakers, and only then
// opens a profile scope whose providers read those databases. Tests and page take their
// controllers from that one scope, so a change made through a controller reaches the page.
// Navigation is recorded as a list of locations instead of being carried out, which is what the
// tests compare.
inline Json spoken(std::string id, std::string title, std::string speaker, std::string text = "Un paragraphe.")
{
    Json m = sermonMessage(id, {text}, title);
    // One string serves as both id and date code, so the message "63-0317" also carries the date
    // code 63-0317.
    m["dateCode"] = id;
    m["speaker"] = {{"name", speaker}};
    return m;
}

class LibraryPageOnContent : public ContentLibrary {
protected:
    void SetUp() override
    {
        ContentLibrary::SetUp();
        // "C" has its own text so that, among the French sermons, the word "paragraphe" occurs
        // only in "A" and "B".
        importJson(package("fr", "sermons", {spoken("47-0412", "A", "Alain"), spoken("63-0317", "B", "Alain"),
                                             spoken("65-1127", "C", "Bernard", "Une parole.")}));
        // The same id under another language makes a pair, fr:47-0412 and en:47-0412, which the
        // language switch relies on; "B" gets no such partner.
        importJson(package("en", "sermons", {spoken("47-0412", "A en", "Alain")}));
        Json book = sermonMessage("L1", {"Une page."}, "Le livre");
        book["author"] = "Alain";
        importJson(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "ouvrages"},
                        {"kind", "ouvrages"}, {"messages", {book}}});
        ContentCategory sermons;
        sermons.code = u"sermons"_s;
        sermons.name = sermons.code;
        sermons.kind = CategoryKind::sermons;
        sermons.order = 1;
        ContentCategory books = sermons;
        books.code = books.name = u"ouvrages"_s;
        books.kind = CategoryKind::ouvrages;
        books.order = 2;
        // Copied from the books, so it keeps their kind and changes only code, name and order.
        ContentCategory letters = books;
        letters.code = letters.name = u"lettres"_s;
        letters.order = 3;
        // Waiting here ensures the categories are stored before the profile scope below starts
        // reading them.
        CategoryRepository(databases_.content()).replaceAll({sermons, books, letters}).waitForFinished();
        SpeakerRepository(databases_.content()).replaceFromServer({{u"Zoé"_s, std::nullopt, {u"sermons"_s, u"lettres"_s}}}, {}).waitForFinished();
        // No server answers the profile: its categories are the stored ones above, whatever runs on this computer.
        profile_ = &host_.scopeFor(u"profil#1"_s,
                                   {apiClientProvider().overrideWithValue(std::make_shared<ApiClient>(
                                        noServer_.origin(), std::make_shared<SessionTokenStore>())),
                                    databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_)),
                                    settingsServiceProvider().overrideWithValue(
                                        await(SettingsService::open(databases_.user())))});
    }

    // Reading history, oldest first, one minute apart.
    void read(const QStringList& ids)
    {
        int minute = 0;
        for (const QString& id : ids) {
            // The init-capture fixes the minute when each repository is made: the first id is read
            // at 08:00, the second at 08:01. The count restarts with each call, and past 60 ids
            // the time would be invalid.
            AnnotationRepository history(databases_.user(), [m = minute++] {
                return QDateTime(QDate(2026, 1, 1), QTime(8, m), Qt::UTC);
            });
            history.recordReading(id).waitForFinished();
        }
    }

    std::unique_ptr<LibraryPage> page(std::optional<QString> id = std::nullopt,
                                      std::optional<QString> category = std::nullopt)
    {
        LibraryPageSources sources;
        sources.library = profile_->read(libraryControllerProvider());
        sources.nav = profile_->read(libraryNavProvider());
        sources.repository = profile_->read(contentRepositoryProvider());
        sources.annotations = profile_->read(annotationRepositoryProvider());
        sources.categories = profile_->read(categoriesProvider());
        sources.settings = profile_->read(settingsControllerProvider());
        sources.readingLanguage = profile_->read(readingLanguageProvider());
        sources.search = profile_->read(searchControllerProvider());
        sources.documentOpened = profile_->read(libraryDocumentOpenedProvider());
        // Only notes the location, so the page's id stays as it was until the test calls setId
        // itself.
        sources.go = [this](const QString& location) { routes_ << location; };
        return std::make_unique<LibraryPage>(std::move(sources), std::move(id), std::move(category));
    }

    // Runs the event loop until the list is loaded, reading the state afresh at each check; false
    // means it did not get there.
    bool listed()
    {
        return processEventsUntil([&] {
            const LibraryLoad& load = profile_->read(libraryControllerProvider())->state();
            return load.status == LibraryLoad::Status::loaded;
        });
    }

    // The flag lives in the profile scope, not in the page, so it survives when a test destroys
    // one page and makes another.
    bool opened() { return profile_->read(libraryDocumentOpenedProvider())->state(); }

    ProviderScope root_;
    test::ClosedPort noServer_;
    // Must stay declared after root_, which it is built from; members are destroyed in reverse
    // order, so it also goes first.
    ScopeHost host_{root_};
    // Points to a scope obtained from host_ and not owned here; null until SetUp has run.
    ProviderScope* profile_ = nullptr;
    // Locations in the order requested; they accumulate across pages until a test clears them.
    QStringList routes_;
};

} // namespace sorel::test
