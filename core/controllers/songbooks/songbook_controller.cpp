/*
 * Keeps the songbooks of one category available for reading, editing, searching and importing, and
 * publishes what the page shows as successive SongbookState values. The open book is edited in
 * place: an edit goes through changed(), which lists the book in pending_ and starts a timer, and
 * writeNow() later saves the listed books through the store. Longer operations such as creating,
 * removing, installing or importing a book take turns in a queue, and reportOperation() turns
 * their result or failure into a message. Code that reads or replaces book files awaits flush()
 * first, so that waiting edits reach the disk. The last opened book, its song and the list
 * positions are kept in a StateStore and restored by the first load.
 */
#include "core/controllers/songbooks/songbook_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/interface_state/state_store.h"
#include "core/controllers/library/category_controller.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/song_import.h"
#include "core/services/importers/video_psalm_file.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFileInfo>

#include <algorithm>

namespace sorel {

namespace {

// Wait in milliseconds between an edit and its write. flush() cuts it short, and removeNow() uses
// it again for books whose edits are still waiting.
constexpr int songbookSaveDelayMs = 400;

QString songbookErrorText(std::exception_ptr error) { return describeError(std::move(error)); }

// The JSON keys are UTF-8 strings, which restoreMemory() converts back to QString. An empty map
// gives an empty object rather than null.
Json songbookIntMap(const std::map<QString, int>& values)
{
    Json map = Json::object();
    for (const auto& [code, value] : values)
        map[code.toStdString()] = value;
    return map;
}

Json songbookDoubleMap(const std::map<QString, double>& values)
{
    Json map = Json::object();
    for (const auto& [code, value] : values)
        map[code.toStdString()] = value;
    return map;
}

} // namespace

SongbookController::SongbookController(QString category, std::shared_ptr<SongbookStore> store, StateStore* memory,
                                       CategorySource categories, std::unique_ptr<DelayTimer> saveTimer,
                                       QObject* parent)
    : StateNotifier(SongbookState{}, parent)
    , category_(std::move(category))
    , store_(std::move(store))
    , memory_(memory)
    , categories_(std::move(categories))
    , saveTimer_(saveTimer ? std::move(saveTimer) : std::make_unique<QtDelayTimer>())
    , operations_(std::make_unique<ApiTurnQueue>())
{
    // The first load runs detached because a constructor cannot wait. Code that depends on its
    // outcome awaits loaded().
    runDetached(loadInstalled());
}

SongbookController::~SongbookController()
{
    // The timer's callback captures this, so it must not fire once destruction has begun.
    saveTimer_->stop();
    // The lambda captures nothing and takes its values as parameters: parameters are copied into
    // the coroutine frame, while captures would vanish with the lambda object at the first
    // suspension. The shared pointers keep the store and the book alive until the save ends, after
    // the controller has gone.
    for (const auto& [code, book] : pending_)
        runDetached([](std::shared_ptr<SongbookStore> store, QString code, std::shared_ptr<Songbook> book) -> QCoro::Task<> {
            co_await store->save(code, *book);
        }(store_, code, book));
}

// Returns at once when the first load has ended, whether it succeeded or failed, and otherwise
// waits for the signal sent at the end of loadInstalled().
QCoro::Task<void> SongbookController::loaded()
{
    if (!firstLoadDone_)
        co_await qCoro(this, &SongbookController::firstLoadEnded);
}

// A value here means that both the book and its meta are set. Other methods rely on this when they
// test only the code and then dereference state().songbook or state().meta.
std::optional<QString> SongbookController::openCode() const
{
    if (!state().songbook || !state().meta)
        return std::nullopt;
    return state().meta->code;
}

// ---- Loading and opening

void SongbookController::restoreMemory(const Json& record)
{
    // Entries of an unexpected type are skipped one by one, so a partly unusable record still
    // restores the rest. Values already in songs_ and offsets_ are overwritten by those of the
    // record.
    if (!record.is_object())
        return;
    if (const auto songs = record.find("songs"); songs != record.end() && songs->is_object())
        for (auto it = songs->begin(); it != songs->end(); ++it)
            if (it->is_number())
                songs_[QString::fromStdString(it.key())] = int(it->get<double>());
    if (const auto offsets = record.find("offsets"); offsets != record.end() && offsets->is_object())
        for (auto it = offsets->begin(); it != offsets->end(); ++it)
            if (it->is_number())
                offsets_[QString::fromStdString(it.key())] = it->get<double>();
    if (const auto books = record.find("booksOffset"); books != record.end() && books->is_number())
        booksOffset_ = books->get<double>();
    // The single code and song pair is only a fallback: try_emplace leaves a place already known
    // for that book. With songs holding 7 for a book and song holding 3, the place stays 7.
    const auto code = record.find("code");
    const auto song = record.find("song");
    if (code != record.end() && code->is_string() && song != record.end() && song->is_number())
        songs_.try_emplace(QString::fromStdString(code->get<std::string>()), int(song->get<double>()));
}

// Lists the category's books, then opens one if none is open. It runs at construction and again
// after books are installed or removed; when a book is already open, it refreshes the list and
// leaves that book and its selection alone.
QCoro::Task<void> SongbookController::loadInstalled()
{
    try {
        // Without a category source the list holds just this category, so books filed under
        // sub-categories are not shown.
        QStringList subtree{category_};
        if (categories_)
            subtree = (co_await categories_()).subtree(category_);
        std::vector<SongbookMeta> installed;
        for (SongbookMeta& meta : co_await store_->list())
            if (subtree.contains(meta.category))
                installed.push_back(std::move(meta));

        std::optional<Json> memory;
        if (!state().songbook && memory_) {
            if (!memory_->isLoaded())
                co_await qCoro(memory_.data(), &StateStore::loaded);
            // The pointer is tested again because the store may have been destroyed while its
            // loading was awaited.
            if (memory_)
                memory = memory_->read(stateKey());
            if (memory)
                restoreMemory(*memory);
        }
        // Counting each listing tells searchSongs() that its cached books may belong to an earlier
        // set of files.
        ++installedLoads_;
        SongbookState::Changes listed;
        listed.installed = installed;
        listed.busy = operating_;
        setState(state().copyWith(listed));

        std::optional<QString> remembered;
        if (memory && memory->contains("code") && (*memory)["code"].is_string())
            remembered = QString::fromStdString((*memory)["code"].get<std::string>());
        const auto isInstalled = [&](const QString& code) {
            return std::any_of(installed.begin(), installed.end(),
                               [&](const SongbookMeta& meta) { return meta.code == code; });
        };
        std::optional<QString> chosen;
        // The remembered book wins if it is still installed, otherwise the first of the list is
        // taken. With nothing installed, chosen stays empty and no book is opened.
        if (!state().songbook) {
            if (remembered && isInstalled(*remembered))
                chosen = remembered;
            else if (!installed.empty())
                chosen = installed.front().code;
        }
        std::optional<int> rememberedSong;
        if (memory && memory->contains("song") && (*memory)["song"].is_number())
            rememberedSong = int((*memory)["song"].get<double>());
        if (chosen) {
            co_await open(*chosen);
            // open() reports a failure through the state instead of throwing, so the code is
            // compared again before the song is selected. The range test covers a book that has
            // become shorter: a remembered song 12 is ignored in a book of 10.
            if (chosen == remembered && openCode() == chosen && rememberedSong && *rememberedSong >= 0
                && *rememberedSong < state().songbook->songCount())
                select(*rememberedSong);
        }
        // A successful open() has already set loaded. This covers the two other outcomes, no book
        // to open and a book that could not be read, so the page does not stay in its loading
        // state.
        if (!state().loaded) {
            SongbookState::Changes done;
            done.loaded = true;
            setState(state().copyWith(done));
        }
    } catch (...) {
        SongbookState::Changes failed;
        failed.busy = operating_;
        failed.loaded = true;
        failed.message = songbookErrorText(std::current_exception());
        setState(state().copyWith(failed));
    }
    // Reached after a failure too; otherwise callers waiting in loaded() would never resume. The
    // flag is set before the signal so that a caller arriving later returns at once.
    firstLoadDone_ = true;
    emit firstLoadEnded();
}

// Replaces the open book once the new one and its meta have both been read. On failure the earlier
// book stays open, a message is put in the state and the coroutine ends normally, so callers
// compare openCode() with the code they asked for.
QCoro::Task<void> SongbookController::open(QString code)
{
    co_await flush();
    std::shared_ptr<Songbook> book;
    std::optional<SongbookMeta> meta;
    try {
        // A book whose edits are still waiting opens as edited: the file on disk is older.
        if (const auto waiting = pending_.find(code); waiting != pending_.end())
            book = waiting->second;
        else
            book = co_await store_->load(code);
        meta = co_await store_->meta(code);
        if (!meta)
            throw SongbookFileError(QStringLiteral("Le recueil « %1 » n'est pas installé.").arg(code));
    } catch (...) {
        SongbookState::Changes failed;
        failed.message = sorel::tr(QStringLiteral("Recueil illisible : {erreur}"),
                                   {{QStringLiteral("erreur"), songbookErrorText(std::current_exception())}});
        setState(state().copyWith(failed));
        co_return;
    }
    // The open book is searched from the state, and a separately cached copy would miss the edits
    // made to it from now on.
    others_.erase(code);
    std::optional<int> selection;
    if (book->songCount() > 0) {
        const auto remembered = songs_.find(code);
        // A remembered place beyond the end falls back to the first song: place 12 in a book of 10
        // gives 0. An empty book leaves the selection unset.
        selection = remembered != songs_.end() && remembered->second >= 0 && remembered->second < book->songCount()
            ? remembered->second
            : 0;
    }
    SongbookState next = state();
    next.songbook = std::move(book);
    SongbookState::Changes opened;
    opened.meta = meta;
    // The revision rises with each opening and each edit, so a listener can tell the states apart
    // even when the book pointer stays the same.
    opened.revision = state().revision + 1;
    // The selection is passed as a function so that changing to no selection can be told from not
    // changing the selection.
    opened.selected = [selection] { return selection; };
    opened.query = QString();
    opened.saveStatus = restingStatus();
    opened.busy = operating_;
    opened.loaded = true;
    setState(next.copyWith(opened));
    remember();
}

// The index is not checked here: callers must pass a position that exists in the open book.
void SongbookController::select(int index)
{
    SongbookState::Changes chosen;
    chosen.selected = [index] { return std::optional<int>(index); };
    setState(state().copyWith(chosen));
    remember();
}

QCoro::Task<void> SongbookController::openSong(QString code, int index)
{
    if (openCode() != code)
        co_await open(code);
    // The code is tested again because open() may have failed and left another book in place. An
    // index out of range leaves the selection that open() chose.
    if (openCode() == code && index >= 0 && index < state().songbook->songCount())
        select(index);
}

QCoro::Task<void> SongbookController::openSongNumber(QString code, std::int64_t number)
{
    // The first load may open a book of its own, so the request waits until that is over.
    co_await loaded();
    if (openCode() != code)
        co_await open(code);
    if (openCode() != code)
        co_return;
    const std::vector<std::int64_t> numbers = state().songbook->numbers();
    // The position in the list of numbers is the song's index. With numbers 1, 2 and 5, asking for
    // 5 selects index 2. If a number occurs twice the first one is taken, and an unknown number
    // leaves the selection as it is.
    const auto found = std::find(numbers.begin(), numbers.end(), number);
    if (found != numbers.end())
        select(int(found - numbers.begin()));
}

QCoro::Task<bool> SongbookController::openSongGuid(QString code, QString guid)
{
    co_await loaded();
    if (openCode() != code)
        co_await open(code);
    if (openCode() != code)
        co_return false;
    // The reference stays usable through the loop because nothing is awaited before the method
    // returns.
    const Songbook& book = *state().songbook;
    for (int i = 0; i < book.songCount(); ++i) {
        if (book.song(i).guid() != guid)
            continue;
        if (!state().query.isEmpty()) {
            SongbookState::Changes cleared;
            cleared.query = QString();
            setState(state().copyWith(cleared));
        }
        select(i);
        co_return true;
    }
    co_return false;
}

void SongbookController::setQuery(const QString& text)
{
    SongbookState::Changes typed;
    typed.query = text;
    setState(state().copyWith(typed));
}

void SongbookController::setSearchAll(bool all)
{
    SongbookState::Changes scope;
    scope.searchAll = all;
    setState(state().copyWith(scope));
}

// ---- Remembered places

void SongbookController::remember()
{
    // Updates the place of the open book in songs_ before persist() writes the whole map, so the
    // places of the other books are kept in the record.
    if (const auto code = openCode(); code && state().selected)
        songs_[*code] = *state().selected;
    persist();
}

void SongbookController::persist()
{
    const auto code = openCode();
    if (!code || !memory_)
        return;
    Json record = Json::object();
    record["code"] = code->toStdString();
    // Without a selection a null is written, which the loading code ignores because it accepts
    // numbers only.
    record["song"] = state().selected ? Json(*state().selected) : Json(nullptr);
    record["songs"] = songbookIntMap(songs_);
    record["offsets"] = songbookDoubleMap(offsets_);
    if (booksOffset_)
        record["booksOffset"] = *booksOffset_;
    memory_->write(stateKey(), std::move(record));
}

std::optional<double> SongbookController::songListOffset(const QString& code) const
{
    const auto found = offsets_.find(code);
    return found == offsets_.end() ? std::nullopt : std::optional<double>(found->second);
}

void SongbookController::rememberSongListOffset(const QString& code, double offset)
{
    // An unchanged offset causes no write. A book without a stored offset compares as different
    // from any number, so its first offset is recorded even when it is 0.
    if (songListOffset(code) == offset)
        return;
    offsets_[code] = offset;
    persist();
}

void SongbookController::rememberBooksListOffset(double offset)
{
    if (booksOffset_ == offset)
        return;
    booksOffset_ = offset;
    persist();
}

// ---- Edits and the delayed save

void SongbookController::changed(Song* song)
{
    // The song is null when the change concerns the list itself, as after a removal or an import,
    // and no single song is to be marked.
    if (song)
        song->touch();
    // The map shares the open book instead of copying it, so edits made before the write are
    // included in it. The entry also keeps the book alive if another one is opened after a failed
    // write.
    if (const auto code = openCode())
        pending_[*code] = state().songbook;
    // writeNow() compares this counter before and after a save to learn whether the open book
    // changed while its file was being written.
    ++edits_;
    SongbookState::Changes edited;
    edited.revision = state().revision + 1;
    edited.saveStatus = SaveStatus::pending;
    setState(state().copyWith(edited));
    saveTimer_->start(songbookSaveDelayMs, [this] { runDetached(writeNow()); });
}

// The common path of single-song edits: it checks the index, applies the change to the book in
// place, then lets changed() mark the song and schedule the save. With no open book or an index
// out of range, the callback is not called and nothing is scheduled.
void SongbookController::editSong(int song, const std::function<void(Song&)>& edit)
{
    if (!state().songbook || song < 0 || song >= state().songbook->songCount())
        return;
    Song& edited = state().songbook->song(song);
    edit(edited);
    changed(&edited);
}

void SongbookController::setTitle(int song, const QString& title)
{
    editSong(song, [&](Song& edited) { edited.setTitle(title); });
}

void SongbookController::setSequence(int song, const std::vector<SequenceItem>& sequence)
{
    editSong(song, [&](Song& edited) { edited.setSequence(sequence); });
}

void SongbookController::replaceVerses(int song, const std::vector<VerseContent>& blocks)
{
    editSong(song, [&](Song& edited) { edited.replaceVerses(blocks); });
}

void SongbookController::setVerseText(int song, int block, const QString& text)
{
    editSong(song, [&](Song& edited) {
        if (block >= 0 && block < int(edited.verses().size()))
            edited.verses()[size_t(block)].setText(text);
    });
}

void SongbookController::addSong()
{
    const auto code = openCode();
    if (!code)
        return;
    Song& added = state().songbook->addSong();
    // Remembers that the book's set of songs has changed. writeNow() announces it through
    // guidsChanged once the file has been written, so listeners that read the file find the new
    // songs.
    guidsDirty_.insert(*code);
    changed(&added);
    const int last = int(state().songbook->songCount()) - 1;
    SongbookState::Changes shown;
    shown.selected = [last] { return std::optional<int>(last); };
    shown.query = QString();
    setState(state().copyWith(shown));
    remember();
}

void SongbookController::removeSong(int index)
{
    const auto code = openCode();
    if (!code || index < 0 || index >= state().songbook->songCount())
        return;
    state().songbook->removeSong(index);
    guidsDirty_.insert(*code);
    changed(nullptr);
    const int count = int(state().songbook->songCount());
    // The selection stays at the same index, which now holds the following song, or moves back to
    // the new last one. Removing index 4 of 5 songs gives min(4, 3) = 3; removing the only song
    // gives no selection.
    const std::optional<int> selection = count == 0 ? std::nullopt : std::optional<int>(std::min(index, count - 1));
    SongbookState::Changes shown;
    shown.selected = [selection] { return selection; };
    setState(state().copyWith(shown));
    remember();
}

// Saves the books in pending_ one after another. A failed save does not stop the others: that book
// stays in pending_, is noted in failed_ so that flush() tries it again, and the first error
// becomes the message in the state.
QCoro::Task<void> SongbookController::writeNow()
{
    // A loop rather than a single test: one signal resumes several waiting callers, and the first
    // of them may already have started another write.
    while (saving_)
        co_await qCoro(this, &SongbookController::writeEnded);
    if (pending_.empty())
        co_return;
    // The last owner may let the controller go while a file is written: its destructor then writes every book
    // still waiting, and this write ends without touching it.
    const QPointer<SongbookController> alive(this);
    // This local copy keeps the store alive if the controller is destroyed during a save.
    const std::shared_ptr<SongbookStore> store = store_;
    saving_ = true;
    const std::uint64_t editsAtStart = edits_;
    const auto current = openCode();
    if (current && pending_.count(*current)) {
        SongbookState::Changes writing;
        writing.saveStatus = SaveStatus::saving;
        setState(state().copyWith(writing));
    }

    std::optional<QString> failure;
    std::optional<SongbookMeta> openMeta;
    // The open book first, then those whose earlier write failed.
    std::vector<std::pair<QString, std::shared_ptr<Songbook>>> waiting(pending_.begin(), pending_.end());
    std::stable_partition(waiting.begin(), waiting.end(), [&](const auto& entry) { return entry.first == current; });
    for (const auto& [code, book] : waiting) {
        try {
            QCoro::Task<SongbookMeta> saving = store->save(code, *book);
            SongbookMeta written = co_await std::move(saving);
            if (!alive)
                co_return;
            failed_.remove(code);
            others_.erase(code);
            // If edits_ was 7 at the start and is 8 now, the file may lack the last edit, so the
            // open book stays in pending_ for the next write. The pointer comparison below also
            // keeps an entry that has come to hold another book object under the same code.
            const bool editedMeanwhile = code == openCode() && edits_ != editsAtStart;
            if (!editedMeanwhile && pending_.count(code) && pending_[code] == book)
                pending_.erase(code);
            if (guidsDirty_.remove(code))
                emit guidsChanged(code);
            if (code == openCode())
                openMeta = std::move(written);
        } catch (...) {
            if (!alive)
                co_return;
            failed_.insert(code);
            if (!failure)
                failure = songbookErrorText(std::current_exception());
        }
    }
    // Cleared before the signal, since callers waiting in a loop test the flag again as soon as
    // they resume.
    saving_ = false;
    emit writeEnded();

    // An edit during the write has restarted the delay: the status belongs to that edit.
    if (saveTimer_->active())
        co_return;
    SongbookState next = state();
    // Another book may have been opened while the remaining ones were saved, so the new meta is
    // applied only if its book is still the open one.
    if (openMeta && openCode() == openMeta->code)
        next.meta = openMeta;
    SongbookState::Changes written;
    written.saveStatus = restingStatus();
    if (failure)
        written.message = sorel::tr(QStringLiteral("Enregistrement impossible : {erreur}"),
                                    {{QStringLiteral("erreur"), *failure}});
    setState(next.copyWith(written));
}

// Brings waiting edits to the disk without the delay: it replaces a running timer by an immediate
// write, waits for a write under way, or tries again the books that failed earlier. A write error
// does not throw from here; it appears in the state.
QCoro::Task<void> SongbookController::flush()
{
    // Sent before the timer is tested, so an edit made by a directly connected listener starts the
    // timer and is part of this flush.
    emit flushing();
    if (saveTimer_->active()) {
        saveTimer_->stop();
        co_await writeNow();
    } else if (saving_) {
        co_await qCoro(this, &SongbookController::writeEnded);
    } else if (!failed_.isEmpty()) {
        co_await writeNow();
    }
}

// Adds a song to any installed book and returns its guid. The open book takes the usual edit path,
// where a write error becomes a message in the state; another book is loaded and saved directly,
// and its errors reach the caller.
QCoro::Task<QString> SongbookController::addSongToBook(QString code, SongContent content)
{
    co_await loaded();
    content.title = content.title.trimmed();
    if (content.title.isEmpty())
        content.title = QStringLiteral("Sans titre");
    content.author = content.author.trimmed();
    if (openCode() == code) {
        Song& added = state().songbook->addSongFrom(content);
        const QString guid = added.guid();
        guidsDirty_.insert(code);
        changed(&added);
        co_await flush();
        co_return guid;
    }
    std::shared_ptr<Songbook> book;
    // A book whose earlier write failed still has edits in memory. Loading its file instead would
    // lose them when the song is saved.
    if (const auto waiting = pending_.find(code); waiting != pending_.end())
        book = waiting->second;
    else
        book = co_await store_->load(code);
    const QString guid = book->addSongFrom(content).guid();
    co_await store_->save(code, *book);
    pending_.erase(code);
    failed_.remove(code);
    others_.erase(code);
    emit guidsChanged(code);
    co_return guid;
}

// ---- Book operations

namespace {

// What the page shows for a failed operation.
QString songbookOperationFailure(std::exception_ptr error)
{
    // The stored exception is thrown again so that the handlers can sort it by type. Statuses 401
    // and 404 get their own wording, other server errors show the detail they carry, and the rest
    // goes through describeError().
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& failure) {
        if (failure.status() == 401)
            return sorel::tr(QStringLiteral("Connectez-vous d'abord (Paramètres → Compte)."));
        if (failure.status() == 404)
            return sorel::tr(QStringLiteral("Ce recueil n'existe pas sur le serveur."));
        return failure.detail();
    } catch (...) {
        return describeError(std::current_exception());
    }
}

// A refusal of one imported file by its format; any other error ends the import.
bool songbookImportRefusal(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImportFormatError&) {
        return true;
    } catch (const SongbookFormatError&) {
        return true;
    } catch (const VideoPsalmFormatError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void SongbookController::setBusy(bool busy)
{
    // Kept outside the state because open() and loadInstalled() build new states in the middle of
    // an operation and copy this flag into them; the page then stays busy until the operation
    // ends.
    operating_ = busy;
    SongbookState::Changes shown;
    shown.busy = busy;
    setState(state().copyWith(shown));
}

ApiClient& SongbookController::api() const
{
    // Throwing here lets server operations use the client without testing it: reportOperation()
    // catches the exception and shows its text.
    if (!api_)
        throw ApiException(sorel::tr(QStringLiteral("Serveur indisponible.")));
    return *api_;
}

QCoro::Task<void> SongbookController::runOperation(Operation operation)
{
    // The turn is held until this coroutine ends, so the next operation starts after the result of
    // this one has been published.
    ApiTurnQueue::Turn turn = co_await operations_->enter();
    co_await reportOperation(std::move(operation));
}

// Runs one operation while the page shows as busy. The caller must already hold the turn.
// Exceptions stop here: the message is set on both paths, either to the operation's own text or to
// that of its failure.
QCoro::Task<void> SongbookController::reportOperation(Operation operation)
{
    setBusy(true);
    std::optional<QString> message;
    try {
        message = co_await operation();
    } catch (...) {
        message = songbookOperationFailure(std::current_exception());
    }
    operating_ = false;
    SongbookState::Changes ended;
    ended.busy = false;
    ended.message = *message;
    setState(state().copyWith(ended));
}

// Finds a code that no installed book uses, in whatever category. If the base and base-2 are
// taken, the result is base-3. The code is not reserved, so the caller must install before asking
// for another.
QCoro::Task<QString> SongbookController::freeCode(QString name)
{
    const QString base = songbookCodeFromName(name);
    QSet<QString> taken;
    for (const SongbookMeta& meta : co_await store_->list())
        taken.insert(meta.code);
    QString code = base;
    for (int n = 2; taken.contains(code); ++n)
        code = base + u'-' + QString::number(n);
    co_return code;
}

QCoro::Task<void> SongbookController::createSongbook(QString name, QString abbreviation)
{
    return runOperation([this, name, abbreviation] { return createNow(name, abbreviation); });
}

QCoro::Task<QString> SongbookController::createNow(QString name, QString abbreviation)
{
    co_await flush();
    const QString trimmed = name.trimmed();
    const QString code = co_await freeCode(trimmed);
    SongbookStore::InstallOptions options;
    options.category = category_;
    // The book exists only on this computer, so it counts as locally modified and
    // updateIfUnmodified() will not replace it.
    options.localModified = true;
    options.name = trimmed;
    co_await store_->install(code, Songbook::create(trimmed, abbreviation.trimmed()).toBytes(), options);
    // The list is refreshed before the opening so that it already holds the new book. If no book
    // was open this may open another one first, and the next line then switches to the right one.
    co_await loadInstalled();
    co_await open(code);
    co_return sorel::tr(QStringLiteral("Recueil « {nom} » créé."), {{QStringLiteral("nom"), trimmed}});
}

QCoro::Task<void> SongbookController::remove(QString code)
{
    return runOperation([this, code] { return removeNow(code); });
}

QCoro::Task<QString> SongbookController::removeNow(QString code)
{
    // The book's waiting edits go with it; those of other books still wait for their write.
    saveTimer_->stop();
    pending_.erase(code);
    failed_.remove(code);
    // A save under way could write the file again after its removal, so it must end first.
    while (saving_)
        co_await qCoro(this, &SongbookController::writeEnded);
    // The book stays open during the wait above, and an edit made then would have listed it again.
    pending_.erase(code);
    co_await store_->remove(code);
    songs_.erase(code);
    offsets_.erase(code);
    others_.erase(code);
    // Taking the book out of the state before loadInstalled() lets that method choose another one,
    // since it opens a book only when none is open.
    if (openCode() == code) {
        SongbookState fresh;
        fresh.installed = state().installed;
        fresh.loaded = true;
        fresh.busy = operating_;
        setState(fresh);
    }
    // The timer stopped at the start served all the books, so it is started again for the others.
    if (!pending_.empty())
        saveTimer_->start(songbookSaveDelayMs, [this] { runDetached(writeNow()); });
    co_await loadInstalled();
    emit guidsChanged(code);
    co_return sorel::tr(QStringLiteral("Recueil supprimé de ce poste."));
}

QCoro::Task<void> SongbookController::installFromServer(RemoteLibraryFile file)
{
    return runOperation([this, file] { return installNow(file); });
}

// Checks the code, saves waiting edits, downloads, compares the hash, then installs and opens. The
// installed file is replaced only after these steps, so a failed download or a differing hash
// leaves it as it was.
QCoro::Task<QString> SongbookController::installNow(RemoteLibraryFile file)
{
    // A code from the server becomes a file name: refused before anything is downloaded.
    SongbookStore::requireSafeCode(file.code);
    co_await flush();
    const QByteArray bytes = co_await api().downloadBytes(file.downloadUrl, true);
    // The server's hash is trimmed and put in lower case before the comparison. When it is empty,
    // no comparison is made.
    const QString expected = file.sha256.trimmed().toLower();
    if (!expected.isEmpty() && SongbookStore::sha256Of(bytes) != expected)
        throw SongbookFileError(sorel::tr(
            QStringLiteral("Le fichier reçu pour « {nom} » ne correspond pas à celui du serveur : rien n'a été installé."),
            {{QStringLiteral("nom"), file.name}}));
    SongbookStore::InstallOptions options;
    options.category = file.category.isEmpty() ? category_ : file.category;
    options.name = file.name;
    options.serverVersion = int(file.version);
    options.serverSha256 = expected;
    options.localModified = false;
    co_await store_->install(file.code, bytes, options);
    co_await loadInstalled();
    co_await open(file.code);
    emit guidsChanged(file.code);
    co_return sorel::tr(QStringLiteral("{nom} v{version} installé."),
                        {{QStringLiteral("nom"), file.name}, {QStringLiteral("version"), QString::number(file.version)}});
}

QCoro::Task<void> SongbookController::restoreFromAccount(RemoteLibraryFile file)
{
    return runOperation([this, file] { return restoreNow(file); });
}

QCoro::Task<QString> SongbookController::restoreNow(RemoteLibraryFile file)
{
    if (!file.myCopy)
        co_return sorel::tr(QStringLiteral("Aucune copie sur votre compte pour ce recueil."));
    SongbookStore::requireSafeCode(file.code);
    co_await flush();
    const QByteArray bytes = co_await api().downloadBytes(file.myCopy->downloadUrl, true);
    const QString serverSha = file.sha256.trimmed().toLower();
    SongbookStore::InstallOptions options;
    options.category = file.category.isEmpty() ? category_ : file.category;
    options.name = file.name;
    options.serverVersion = int(file.version);
    options.serverSha256 = serverSha;
    // The account's copy counts as modified when its bytes differ from the server's file. An
    // identical copy stays open to updateIfUnmodified(), while a copy with edits is kept from
    // being replaced.
    options.localModified = SongbookStore::sha256Of(bytes) != serverSha;
    co_await store_->install(file.code, bytes, options);
    co_await loadInstalled();
    co_await open(file.code);
    emit guidsChanged(file.code);
    co_return sorel::tr(QStringLiteral("Copie de votre compte récupérée."));
}

QCoro::Task<void> SongbookController::uploadToAccount()
{
    return runOperation([this] { return uploadNow(); });
}

QCoro::Task<QString> SongbookController::uploadNow()
{
    const auto code = openCode();
    if (!code)
        co_return sorel::tr(QStringLiteral("Aucun recueil ouvert."));
    // Name and code are taken before the waits, during which another book may be opened. The
    // upload and its message then concern the same book.
    const QString name = state().meta->name;
    const QString bookCode = *code;
    co_await flush();
    // What is sent is the file as stored, which is why the flush comes before this read.
    const QByteArray bytes = co_await store_->bytes(bookCode);
    const RemoteUserCopy copy = co_await api().saveMySongbook(bookCode, bytes);
    const QString date = copy.updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    co_return sorel::tr(QStringLiteral("Votre copie de « {nom} » est enregistrée sur votre compte ({date}). Les autres "
                                       "utilisateurs ne la voient pas."),
                        {{QStringLiteral("nom"), name}, {QStringLiteral("date"), date}});
}

QCoro::Task<bool> SongbookController::updateIfUnmodified(RemoteLibraryFile file)
{
    // The check and the install share one turn, so no other operation on the book comes between them.
    ApiTurnQueue::Turn turn = co_await operations_->enter();
    SongbookStore::requireSafeCode(file.code);
    const std::optional<SongbookMeta> meta = co_await store_->meta(file.code);
    // Only an installed, unmodified book older than the server's is updated. With version 3
    // installed, a server version 4 goes on and a version 3 stops here; a book without a server
    // version counts as 0.
    if (!meta || meta->localModified || meta->serverVersion.value_or(0) >= file.version)
        co_return false;
    // runOperation() would ask for a second turn while this coroutine holds the first, and so wait
    // for itself. The true returned next means that an install was attempted: a failure inside it
    // appears as a message in the state.
    co_await reportOperation([this, file] { return installNow(file); });
    co_return true;
}

QCoro::Task<void> SongbookController::importSongs(QStringList paths, std::optional<QString> newSongbook)
{
    return runOperation([this, paths, newSongbook] { return importNow(paths, newSongbook); });
}

QCoro::Task<QString> SongbookController::importNow(QStringList paths, std::optional<QString> newSongbook)
{
    // The songs go to the book open when the import was asked, even if another one is opened while files are read.
    const std::optional<QString> target = newSongbook ? std::nullopt : openCode();
    co_await flush();
    std::vector<ImportedSong> songs;
    QStringList refused;
    int books = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString extension = info.suffix().toLower();
        std::exception_ptr failure;
        try {
            if (extension == u"json" || extension == u"vpc") {
                // Each book is installed before the next code is sought, so two files with the
                // same base name receive different codes.
                const QString code = co_await freeCode(info.completeBaseName());
                const QByteArray bytes = co_await readVideoPsalmFile(path);
                SongbookStore::InstallOptions options;
                options.category = category_;
                co_await store_->install(code, bytes, options);
                ++books;
            } else {
                std::vector<ImportedSong> read = co_await importSongFile(path);
                // Songs are gathered from all the files first, so that they enter the book in one
                // change and a refused file does not hold back the others.
                for (ImportedSong& song : read)
                    songs.push_back(std::move(song));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        if (!songbookImportRefusal(failure))
            std::rethrow_exception(failure);
        refused << info.fileName() + QStringLiteral(" : ") + sorel::tr(describeError(failure));
    }

    const int imported = int(songs.size());
    QStringList parts;
    if (imported > 0) {
        // A new book is created when one was asked for or when none was open. In the second case
        // it takes the name of the first file, without its extension.
        if (newSongbook || !target) {
            const QString name = (newSongbook ? *newSongbook : QFileInfo(paths.front()).completeBaseName()).trimmed();
            const QString code = co_await freeCode(name);
            SongbookStore::InstallOptions options;
            options.category = category_;
            options.localModified = true;
            options.name = name;
            co_await store_->install(code, Songbook::create(name).toBytes(), options);
            co_await loadInstalled();
            co_await open(code);
        } else if (openCode() != target) {
            co_await open(*target);
        }
        const auto code = openCode();
        if (!code)
            throw SongbookFileError(sorel::tr(QStringLiteral("Aucun recueil ouvert.")));
        Songbook& book = *state().songbook;
        guidsDirty_.insert(*code);
        for (const ImportedSong& song : songs)
            book.addSongFrom(song.content());
        // One call after the loop marks the book once for all the added songs, and the flush then
        // writes them together.
        changed(nullptr);
        co_await flush();
        // Imported songs stand at the end, so this selects the first of them: 3 songs added to 10
        // give 13 - 3 = 10, the eleventh song.
        select(book.songCount() - imported);
        parts << sorel::tr(QStringLiteral("{n} chant(s) importé(s) dans « {nom} »."),
                           {{QStringLiteral("n"), QString::number(imported)}, {QStringLiteral("nom"), state().meta->name}});
    } else if (books > 0) {
        co_await loadInstalled();
    }
    if (books > 0)
        parts << sorel::tr(QStringLiteral("{n} recueil(s) VideoPsalm importé(s)."),
                           {{QStringLiteral("n"), QString::number(books)}});
    if (!refused.isEmpty())
        parts << sorel::tr(QStringLiteral("Non importé : {liste}"), {{QStringLiteral("liste"), refused.join(QStringLiteral(" ; "))}});
    co_return parts.join(u' ');
}

// ---- Search

QCoro::Task<std::shared_ptr<Songbook>> SongbookController::loadOther(QString code)
{
    // Copies: a coroutine moves from what it returns.
    if (const auto waiting = pending_.find(code); waiting != pending_.end())
        co_return std::shared_ptr<Songbook>(waiting->second);
    if (const auto cached = others_.find(code); cached != others_.end())
        co_return std::shared_ptr<Songbook>(cached->second);
    try {
        std::shared_ptr<Songbook> book = co_await store_->load(code);
        others_[code] = book;
        co_return book;
    } catch (const SorelError&) {
        // An unreadable book is left out of this search and tried again by the next.
        co_return std::shared_ptr<Songbook>();
    }
}

QCoro::Task<std::vector<SongHit>> SongbookController::searchSongs(QString query)
{
    if (query.trimmed().isEmpty())
        co_return {};
    // The cache lasts until the list of books is loaded again. If it was filled at load 2 and the
    // counter now stands at 3, the books are read afresh.
    if (othersOf_ != installedLoads_) {
        others_.clear();
        othersOf_ = installedLoads_;
    }
    // The books are gathered first; the walk itself never waits.
    const auto current = openCode();
    std::vector<std::pair<SongbookMeta, std::shared_ptr<Songbook>>> books;
    if (current)
        books.emplace_back(*state().meta, state().songbook);
    if (state().searchAll) {
        // A copy is needed because the state may be replaced while a book is being loaded.
        const std::vector<SongbookMeta> installed = state().installed;
        for (const SongbookMeta& meta : installed) {
            if (meta.code == current)
                continue;
            if (std::shared_ptr<Songbook> book = co_await loadOther(meta.code))
                books.emplace_back(meta, std::move(book));
        }
    }
    std::vector<SearchedBook> searched;
    // The search receives plain pointers; the shared pointers in books keep the objects alive
    // until it returns, even if another book is opened meanwhile.
    for (const auto& [meta, book] : books)
        searched.push_back({meta.code, meta.name, book.get()});
    co_return searchSongBooks(searched, query);
}

// ---- Providers

const Provider<SongbookController>& songbookControllerProvider(const QString& category)
{
    // One provider is made per category, at its first request, and reused afterwards. References
    // into a std::map stay valid when entries are added, so the returned reference can be kept.
    static std::map<QString, Provider<SongbookController>> family;
    auto found = family.find(category);
    if (found != family.end())
        return found->second;
    Provider<SongbookController> provider(
        QStringLiteral("songbookController:") + category,
        [category](Ref& ref) {
            // Built again when the content installer brought songbooks.
            ref.watch(libraryFilesRevisionProvider());
            std::shared_ptr<SongbookStore> store = ref.read(songbookStoreProvider());
            std::shared_ptr<StateStore> memory;
            try {
                memory = ref.read(readingStateStoreProvider());
            } catch (const SorelError&) {
                // Without a reading-state store nothing is remembered.
            }
            // The books of the category's sub-categories are listed with its own.
            SongbookController::CategorySource categories;
            try {
                std::shared_ptr<CategoryController> library = ref.read(categoriesProvider());
                categories = [library] { return library->tree(); };
            } catch (const SorelError&) {
                // Without the library's categories only the books of the category itself are listed.
            }
            auto controller = std::make_shared<SongbookController>(category, store, memory.get(), std::move(categories));
            try {
                controller->setApiClient(ref.read(apiClientProvider()));
            } catch (const SorelError&) {
                // Without a server client the server operations end with a message.
            }
            // The controller receives the state store as a plain pointer. This outer pointer's
            // deleter holds both owners, so the store lives at least as long as the controller is
            // in use.
            return std::shared_ptr<SongbookController>(controller.get(), [controller, memory](SongbookController*) {});
        },
        {songbookStoreProvider(), readingStateStoreProvider(), categoriesProvider()});
    return family.emplace(category, std::move(provider)).first->second;
}

} // namespace sorel
