// The songbook page of one library category: the books installed under it, the open book, the selected song and
// the remembered places across runs; edits to the open book are written 400 ms after the last one.
//
// Edited books wait per code until they are written: a failed write keeps that book's edits (and the error in
// `saveStatus`) while other books are opened and edited, and every later flush, and the disposal, tries them
// again. Reopening such a book shows its edited copy, not the stale file. Books searched besides the open one are
// cached, and a cached copy is dropped whenever that book is opened, written or reloaded.
//
// Everything runs on the interface thread; failures end as French texts in the state's `message`.
#pragma once

#include "core/app/providers.h"
#include "core/app/delay_timer.h"
#include "core/models/library/category_tree.h"
#include "core/models/songbooks/song_search.h"
#include "core/models/songbooks/songbook_state.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class ApiClient;
class ApiTurnQueue;
class SongbookStore;
class StateStore;
struct RemoteLibraryFile;

class SongbookController : public StateNotifier<SongbookState> {
    Q_OBJECT
public:
    // The library's categories once they are known.
    using CategorySource = std::function<QCoro::Task<CategoryTree>()>;

    // `memory` (may be null) keeps the remembered places; without `categories` only books of `category` itself
    // are listed. The first load of the installed books starts at once.
    SongbookController(QString category, std::shared_ptr<SongbookStore> store, StateStore* memory, CategorySource categories = {},
                       std::unique_ptr<DelayTimer> saveTimer = {}, QObject* parent = nullptr);
    // Stops the delayed save and starts writing every book still waiting, without waiting for the writes.
    ~SongbookController() override;

    const QString& category() const { return category_; }
    // Ends when the first load of the installed books has ended.
    QCoro::Task<void> loaded();

    // Reading and navigation.
    QCoro::Task<void> open(QString code);
    void select(int index);
    QCoro::Task<void> openSong(QString code, int index);
    // Selects the first song numbered `number` by the book's numbering; nothing when there is none.
    QCoro::Task<void> openSongNumber(QString code, std::int64_t number);
    // False when the book cannot be opened or holds no song with that Guid.
    QCoro::Task<bool> openSongGuid(QString code, QString guid);
    void setQuery(const QString& text);
    void setSearchAll(bool all);
    std::optional<double> songListOffset(const QString& code) const;
    std::optional<double> booksListOffset() const { return booksOffset_; }
    void rememberSongListOffset(const QString& code, double offset);
    void rememberBooksListOffset(double offset);

    // Edits of the open book (song indices of the open book).
    void setTitle(int song, const QString& title);
    void setSequence(int song, const std::vector<SequenceItem>& sequence);
    void replaceVerses(int song, const std::vector<VerseContent>& blocks);
    // The lyrics (markup) of one block, set in place.
    void setVerseText(int song, int block, const QString& text);
    void addSong();
    void removeSong(int index);
    // Adds a song to any installed book and writes it before returning the new song's Guid; an empty title
    // becomes "Sans titre". Store errors reach the caller.
    QCoro::Task<QString> addSongToBook(QString code, SongContent content);
    // Writes the waiting edits now.
    QCoro::Task<void> flush();

    // Book operations. Each one runs after those asked before it have ended, shows `busy` meanwhile, first writes
    // waiting edits, and ends with one French text in `message`; none raises an error.
    // A book named `name` (trimmed) under a free code derived from it, opened.
    QCoro::Task<void> createSongbook(QString name, QString abbreviation);
    // Song files go into the open book, or into a new book named `newSongbook` (or after the first file) when it
    // is given or no book is open; ".json" and ".vpc" files are whole books. A file refused by its format is named
    // in the message and the import goes on.
    QCoro::Task<void> importSongs(QStringList paths, std::optional<QString> newSongbook = std::nullopt);
    // Deletes the book from this machine for good, edits still waiting included.
    QCoro::Task<void> remove(QString code);
    // Downloads the server's book, checks it against the file's SHA-256 and installs it as not modified.
    QCoro::Task<void> installFromServer(RemoteLibraryFile file);
    QCoro::Task<void> restoreFromAccount(RemoteLibraryFile file);
    QCoro::Task<void> uploadToAccount();
    // Installs the server's newer version of a book installed here and not modified since; true once an install
    // was started, whatever its outcome. A side-car that cannot be read is the caller's error.
    QCoro::Task<bool> updateIfUnmodified(RemoteLibraryFile file);
    // The server the book operations talk to; none: they fail with a message.
    void setApiClient(std::shared_ptr<ApiClient> api) { api_ = std::move(api); }

    // At most eight hits in the open book and, with `searchAll`, in the other books of the category.
    QCoro::Task<std::vector<SongHit>> searchSongs(QString query);

signals:
    // At the start of every flush, before anything is written: editors hand over what they still hold.
    void flushing();
    // The set of song Guids of this book may have changed (songs added or removed and written).
    void guidsChanged(const QString& code);
    void firstLoadEnded();
    void writeEnded();

private:
    using Operation = std::function<QCoro::Task<QString>()>;
    // Waits for the operations asked before, then runs `operation` as `busy`.
    QCoro::Task<void> runOperation(Operation operation);
    // Runs `operation` as `busy` within the current turn and turns its outcome into the message.
    QCoro::Task<void> reportOperation(Operation operation);
    QCoro::Task<QString> createNow(QString name, QString abbreviation);
    QCoro::Task<QString> importNow(QStringList paths, std::optional<QString> newSongbook);
    QCoro::Task<QString> removeNow(QString code);
    QCoro::Task<QString> installNow(RemoteLibraryFile file);
    QCoro::Task<QString> restoreNow(RemoteLibraryFile file);
    QCoro::Task<QString> uploadNow();
    // The code derived from `name`, with "-2", "-3"… when a book of any category has it.
    QCoro::Task<QString> freeCode(QString name);
    ApiClient& api() const;
    void setBusy(bool busy);
    QCoro::Task<void> loadInstalled();
    QCoro::Task<void> writeNow();
    QCoro::Task<std::shared_ptr<Songbook>> loadOther(QString code);
    void changed(Song* song);
    // Applies an edit to a song of the open book; nothing for another index.
    void editSong(int song, const std::function<void(Song&)>& edit);
    void remember();
    void persist();
    void restoreMemory(const Json& record);
    QString stateKey() const { return QStringLiteral("cantiques:") + category_; }
    std::optional<QString> openCode() const;
    SaveStatus restingStatus() const { return failed_.isEmpty() ? SaveStatus::saved : SaveStatus::error; }

    QString category_;
    std::shared_ptr<SongbookStore> store_;
    QPointer<StateStore> memory_;
    CategorySource categories_;
    std::unique_ptr<DelayTimer> saveTimer_;
    std::shared_ptr<ApiClient> api_;
    // Book operations, one at a time in the order they were asked for.
    std::unique_ptr<ApiTurnQueue> operations_;
    bool firstLoadDone_ = false;
    bool saving_ = false;
    // An operation runs: states published meanwhile stay busy.
    bool operating_ = false;
    // Edited books not yet written, by code; `failed_` holds those whose last write failed.
    std::map<QString, std::shared_ptr<Songbook>> pending_;
    QSet<QString> failed_;
    QSet<QString> guidsDirty_;
    // Counts edits, so that a write knows whether an edit came in while it ran.
    std::uint64_t edits_ = 0;
    std::map<QString, int> songs_;
    std::map<QString, double> offsets_;
    std::optional<double> booksOffset_;
    std::map<QString, std::shared_ptr<Songbook>> others_;
    // Which load of the installed list `others_` was filled for.
    int installedLoads_ = 0;
    int othersOf_ = -1;
};

// The songbook controller of a library category in the open profile, made on first use and kept with the
// profile's scope.
const Provider<SongbookController>& songbookControllerProvider(const QString& category);

} // namespace sorel
