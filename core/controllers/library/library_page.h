// What the library page decides apart from drawing: which message it opens by itself on arrival (the last one
// read in the page's category and the content language, else, once per program run, the first of the list),
// the language button's move to the open message in another language, and the top bar's search.
//
// The once-per-run flag is shared by every library page of the program (`libraryDocumentOpenedProvider`): a page
// created with a message open sets it, and so does a page that opens one by itself; a language without the open
// message clears it, so that the next list opens its first message.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class AnnotationRepository;
class CategoryController;
class ContentRepository;
class LibraryController;
class LibraryNavController;
class ReadingLanguageController;
class SearchController;
class SettingsController;

struct LibraryPageSources {
    std::shared_ptr<LibraryController> library;
    std::shared_ptr<LibraryNavController> nav;
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<AnnotationRepository> annotations;
    std::shared_ptr<CategoryController> categories;
    std::shared_ptr<SettingsController> settings; // may be null: the content language is then "fr"
    std::shared_ptr<ReadingLanguageController> readingLanguage;
    std::shared_ptr<SearchController> search; // may be null: the top bar does not search
    std::shared_ptr<StateNotifier<bool>> documentOpened;
    // Goes to a location of the router ("/", "/lecture/…", "/recherche").
    std::function<void(const QString& location)> go;
};

class LibraryPage : public QObject {
    Q_OBJECT
public:
    // `id` is the open message, none on "/"; `category` is imposed by a category page. Without an id the
    // last-read opening starts at once.
    LibraryPage(LibraryPageSources sources, std::optional<QString> id, std::optional<QString> category,
                QObject* parent = nullptr);
    ~LibraryPage() override;

    // The route gave the kept page another message (none: back to "/"); opens nothing by itself.
    void setId(const std::optional<QString>& id);
    const std::optional<QString>& id() const { return id_; }
    bool openingLastRead() const { return openingLastRead_; }
    // Ends when the last-read opening has ended (at once when none runs).
    QCoro::Task<void> lastReadSettled();

    // The language button: the content language becomes `code`, and the open message moves to its version in
    // that language, or the page goes to "/" when there is none.
    QCoro::Task<void> chooseLanguage(QString code);
    // The top bar's field: a text that is not blank searches it and goes to the search page.
    void submitSearch(const QString& text);

Q_SIGNALS:
    void openingLastReadChanged();

private:
    QCoro::Task<void> openLastRead();
    void libraryChanged();
    // The first message of the latest known list, if any.
    std::optional<QString> firstListed() const;
    void open(const QString& messageId);
    QString language() const;

    LibraryPageSources sources_;
    std::optional<QString> id_;
    std::optional<QString> category_;
    bool openingLastRead_ = false;
};

// Whether a library page opened a message in this run of the program; kept in the root scope.
const Provider<StateNotifier<bool>>& libraryDocumentOpenedProvider();

} // namespace sorel
