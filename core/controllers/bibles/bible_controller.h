// The Bible page of one library category: the Bibles listed there, the open Bible, book and chapter, the selected
// verse and verse subset, the search and its hits, the testament filter, installs from the server and deletions.
//
// Every change of the page runs in turn, in the order it was asked for, on the state current when its turn comes,
// so a late result never throws away what was done meanwhile: a download waits outside the queue and only its
// result takes a turn, and a failure applies nothing but its message (and the end of `busy`) to the state of that
// moment. A search asked for while an earlier one runs, or a closed search, drops the earlier search's result.
// The position is written to the reading state after every successful change of the page.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/api/api_records.h"
#include "core/models/bibles/bible_state.h"
#include "core/services/api/api_client.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class BibleRepository;
class CategoryController;
class StateStore;

struct BibleControllerState {
    std::optional<BibleState> value; // none while the first build runs, or after it failed
    QString error;                   // the first build's failure

    bool operator==(const BibleControllerState&) const = default;
};

// What the controller reads besides its category.
struct BibleSources {
    std::shared_ptr<BibleRepository> repository;
    std::shared_ptr<CategoryController> categories; // none: the category alone, without sub-categories
    QString language = QStringLiteral("fr");       // interface language
    std::shared_ptr<StateStore> readingState;      // none: positions are neither restored nor kept
    std::shared_ptr<ApiClient> api;                // none: installs fail
};

// Completions of the search bar.
struct BibleSuggestions {
    QStringList passages;
    QList<BibleHit> verses;
};

class BibleController : public StateNotifier<BibleControllerState>,
                        public std::enable_shared_from_this<BibleController> {
public:
    // Builds the controller and starts its first build.
    static std::shared_ptr<BibleController> create(QString category, BibleSources sources);

    const QString& category() const { return category_; }
    // "bible:<category>", the key of the position in the reading state.
    QString stateKey() const;
    // The page's value, or the empty state while there is none.
    BibleState current() const;
    // Ends once every change asked for so far has ended.
    QCoro::Task<void> settled();

    QCoro::Task<void> selectBible(QString code);
    QCoro::Task<void> selectBook(int book);
    QCoro::Task<void> selectChapter(int chapter);
    QCoro::Task<void> selectVerse(int verse);
    // Moves by chapters, across book boundaries; on the first chapter of the first book nothing changes.
    QCoro::Task<void> step(int delta);
    QCoro::Task<void> setTestament(std::optional<int> testament);
    // Opens a reference ("Jean 3:16-18") or runs a word search.
    QCoro::Task<void> search(QString text);
    // Completions for the search bar; the state is not changed and search failures reach the caller.
    QCoro::Task<BibleSuggestions> suggest(QString text);
    QCoro::Task<void> closeSearch();
    QCoro::Task<void> openHit(BibleHit hit);
    QCoro::Task<void> openAt(QString code, int book, int chapter, std::optional<int> verse);
    QCoro::Task<void> openPassage(int book, int chapter, std::optional<int> verse,
                                  std::optional<QString> code = std::nullopt);
    QCoro::Task<void> showWholeChapter();
    // Downloads a server Bible (without the access token) and installs it.
    QCoro::Task<void> install(RemoteLibraryFile file);
    // Stores a Bible file of this program (".json", ".vpc") as it is, or one of another program converted, under
    // "local-" and a code made from the file name (a file of the same name replaces the earlier import), then opens
    // it. The file is read and converted off the interface thread; a failure stores nothing.
    QCoro::Task<void> importFile(QString path);
    QCoro::Task<void> remove(QString code);

private:
    BibleController(QString category, BibleSources sources);

    struct Place {
        std::optional<int> book;
        int chapter = 1;
        std::optional<int> verse;
        std::optional<QList<int>> only;
    };
    using Transform = std::function<QCoro::Task<BibleState>(BibleState)>;
    struct ChangeKind {
        std::optional<int> search; // the search ticket this change answers
        bool endsJob = false;      // the change ends an install
        bool remember = true;
    };

    QCoro::Task<void> build();
    QCoro::Task<void> run(Transform transform, ChangeKind kind);
    // An install or import: counted as running (the page shows busy) from its start, its bytes prepared outside the
    // turn queue, then applied in turn, or only its failure's message.
    void beginJob();
    QCoro::Task<void> finishJob(std::exception_ptr failure, Transform apply);
    QCoro::Task<void> edit(std::function<BibleState(BibleState)> change, bool remember);

    QCoro::Task<QList<BibleInfo>> installed();
    QCoro::Task<BibleState> open(BibleState state, QString code, Place place);
    QCoro::Task<BibleState> openIn(BibleState state, std::optional<QString> code, Place place, bool flash);
    QCoro::Task<BibleState> stepIn(BibleState state, int delta);
    QCoro::Task<BibleState> testamentIn(BibleState state, std::optional<int> testament);
    QCoro::Task<BibleState> searchIn(BibleState state, QString text);
    QCoro::Task<BibleState> installIn(BibleState state, QByteArray bytes, RemoteLibraryFile file);
    QCoro::Task<BibleState> importIn(BibleState state, QByteArray bytes, QString code, std::optional<QString> name,
                                     int leftOutBooks, int leftOutVerses);
    QCoro::Task<BibleState> removeIn(BibleState state, QString code);
    static QCoro::Task<BibleState> rethrow(std::exception_ptr failure);
    QCoro::Task<std::optional<Json>> storedPosition();

    void publish(BibleState state);
    void remember(const BibleState& state);

    QString category_;
    BibleSources sources_;
    ApiTurnQueue queue_;
    int searches_ = 0; // tickets of searches asked for
    int jobs_ = 0;     // installs and imports running
};

} // namespace sorel
