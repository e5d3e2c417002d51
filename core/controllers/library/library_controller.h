// What the library sidebar shows, computed from the navigation: the speakers ("Autres" last), the chosen speaker,
// that speaker's category tabs and the chosen tab, the messages of speaker, tab and content language in the
// chosen order, those that pass the typed words and the filters, and whether a content package covers the tab.
//
// A change of speaker, category, order, content language, category tree or speaker list queries the content
// database again; words and filters are applied in memory to the listed messages. While a listing runs the last
// state stays readable, and of overlapping listings only the latest started publishes.
#pragma once

#include "core/models/library/category_tree.h"
#include "core/models/library/library_nav.h"
#include "core/models/library/speaker.h"
#include "core/services/reader/message.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class CategoryController;
class ContentRepository;
class LibraryNavController;
class SettingsController;
class SpeakerController;

struct LibraryState {
    QList<Speaker> speakers;
    std::optional<Speaker> speaker;
    std::vector<ContentCategory> tabs;
    std::optional<ContentCategory> category;
    // The listed codes under the chosen tab (its subtree without the other tabs).
    QStringList codes;
    QList<MessageSummary> messages;    // sorted, passing the words and filters
    QList<MessageSummary> allMessages; // sorted, before words and filters
    bool installed = false;

    // The filters offered for the chosen category, in the fixed order.
    QList<LibraryFilter> filters() const;
};

// The controller's value: the last state stays while a new one is computed.
struct LibraryLoad {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    std::optional<LibraryState> library;
    QString error; // French, with `failed`
};

struct LibrarySources {
    std::shared_ptr<LibraryNavController> nav;
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<CategoryController> categories;
    std::shared_ptr<SpeakerController> speakers;
    std::shared_ptr<SettingsController> settings; // may be null: the content language is then "fr"
};

class LibraryController : public QObject {
    Q_OBJECT
public:
    // Follows the navigation, the category tree, the speakers and the content language from now on.
    explicit LibraryController(LibrarySources sources, QObject* parent = nullptr);
    ~LibraryController() override;

    const LibraryLoad& state() const { return state_; }
    // Ends with the next state that is not loading (at once when there is one).
    QCoro::Task<void> settled();

Q_SIGNALS:
    void stateChanged();

private:
    struct Query;
    void inputsChanged();
    void update();
    QCoro::Task<void> list(std::uint64_t generation, LibraryState base, QString language,
                           std::optional<QString> speaker, LibrarySort sort);
    void narrow();
    void publish(LibraryLoad next);
    QString language() const;

    LibrarySources sources_;
    LibraryLoad state_;
    std::uint64_t inputs_ = 0;     // grows with every change of tree, speakers or language
    std::uint64_t generation_ = 0; // the latest listing started
    std::unique_ptr<Query> started_;
    bool listing_ = false;
    // The folded search text of each message of `allMessages`, in its order.
    std::vector<QString> searchTexts_;
    QString languageSeen_;
};

} // namespace sorel
