/*
 * Waits for a pause in the typing, searches through the controller and offers the hits in a popup.
 * Typed text restarts the delay timer, whose end runs a search coroutine that replaces the hits,
 * highlights the first and may open the popup. Choosing a hit empties the model, then hands the
 * hit's book code and index to the controller. A search can outlive the model, so after waiting it
 * tests a shared alive flag and its serial number before it touches the hits.
 */
#include "core/controllers/songbooks/song_search_bar_model.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/songbooks/songbook_controller.h"

namespace sorel {

SongSearchBarModel::SongSearchBarModel(std::shared_ptr<SongbookController> songbook,
                                       std::unique_ptr<DelayTimer> debounce, QObject* parent)
    : QObject(parent)
    , songbook_(std::move(songbook))
    , debounce_(debounce ? std::move(debounce) : std::make_unique<QtDelayTimer>())
{
    lastAll_ = searchAll();
    // Runs on every state change of the controller, so the flag is compared with the last one seen
    // and the signal goes out just when it differs.
    connect(songbook_.get(), &StateNotifierBase::stateChanged, this, [this] {
        if (searchAll() != lastAll_) {
            lastAll_ = searchAll();
            emit scopeChanged();
        }
    });
}

// Lowers the flag that waiting coroutines hold a copy of, and stops the timer, whose callback
// captures this.
SongSearchBarModel::~SongSearchBarModel()
{
    *alive_ = false;
    debounce_->stop();
}

bool SongSearchBarModel::searchAll() const { return songbook_->state().searchAll; }

QVariantList SongSearchBarModel::hits() const
{
    QVariantList list;
    for (const SongHit& hit : hits_) {
        QStringList detail;
        if (!hit.line.isEmpty())
            detail << QStringLiteral("« ") + hit.line + QStringLiteral(" »");
        if (searchAll())
            detail << hit.bookName;
        list.append(QVariantMap{{QStringLiteral("number"), qint64(hit.number)},
                                {QStringLiteral("title"), hit.title},
                                {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))},
                                {QStringLiteral("code"), hit.code},
                                {QStringLiteral("index"), hit.index}});
    }
    return list;
}

void SongSearchBarModel::setPopup(bool shown)
{
    if (shown == popupShown_)
        return;
    popupShown_ = shown;
    emit popupChanged();
}

void SongSearchBarModel::textChanged(const QString& text, bool focused)
{
    debounce_->stop();
    if (text.trimmed().isEmpty()) {
        clear();
        return;
    }
    debounce_->start(debounceMs, [this, text, focused] { runDetached(fetch(text, focused)); });
}

QCoro::Task<void> SongSearchBarModel::fetch(QString text, bool focused)
{
    // Searches 4 and 5 may overlap: once 5 has started, a late answer to 4 finds serial_ at 5 and
    // is dropped.
    const int serial = ++serial_;
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<SongbookController> songbook = songbook_;
    QCoro::Task<std::vector<SongHit>> search = songbook->searchSongs(text);
    std::vector<SongHit> found = co_await std::move(search);
    // The flag comes first: serial_ is a member and can't be read once the model is gone.
    if (!*alive || serial != serial_)
        co_return;
    hits_ = std::move(found);
    searched_ = true;
    cursor_ = hits_.empty() ? -1 : 0;
    emit hitsChanged();
    if (focused)
        setPopup(true);
}

void SongSearchBarModel::clear()
{
    // Makes a search still under way stale, so that its hits can't refill the emptied list.
    ++serial_;
    hits_.clear();
    searched_ = false;
    cursor_ = -1;
    emit hitsChanged();
    setPopup(false);
}

void SongSearchBarModel::move(int step)
{
    if (hits_.empty())
        return;
    setPopup(true);
    const int n = int(hits_.size());
    // Wraps both ways: with 3 hits, step -1 from 0 gives (-1 % 3 + 3) % 3 = 2, and step 1 from 2
    // gives 0.
    cursor_ = ((cursor_ + step) % n + n) % n;
    emit hitsChanged();
}

QCoro::Task<bool> SongSearchBarModel::submit(QString text, bool focused)
{
    // Hits of an older text are never opened: a search still waiting for its delay runs now.
    const bool textMoved = debounce_->active();
    debounce_->stop();
    std::shared_ptr<bool> alive = alive_;
    if (textMoved || cursor_ < 0 || cursor_ >= int(hits_.size())) {
        QCoro::Task<void> search = fetch(text, focused);
        co_await std::move(search);
    }
    if (!*alive || cursor_ < 0 || cursor_ >= int(hits_.size()))
        co_return false;
    const int hit = cursor_;
    choose(hit);
    co_return true;
}

void SongSearchBarModel::submitText(const QString& text, bool focused)
{
    // The lambda captures nothing: its arguments are copied into the coroutine's frame, while
    // captures would die with the temporary lambda.
    runDetached([](SongSearchBarModel* self, QString typed, bool hasFocus) -> QCoro::Task<void> {
        QCoro::Task<bool> submitted = self->submit(typed, hasFocus);
        co_await std::move(submitted);
    }(this, text, focused));
}

void SongSearchBarModel::choose(int hit)
{
    if (hit < 0 || hit >= int(hits_.size()))
        return;
    // Copied before clear() empties hits_.
    const QString code = hits_[size_t(hit)].code;
    const int index = hits_[size_t(hit)].index;
    clear();
    emit chosen();
    // The opening holds the controller until it ends, so that the page may go meanwhile.
    runDetached([](std::shared_ptr<SongbookController> songbook, QString book, int song) -> QCoro::Task<void> {
        QCoro::Task<void> opening = songbook->openSong(book, song);
        co_await std::move(opening);
    }(songbook_, code, index));
}

void SongSearchBarModel::setAll(bool all, const QString& text, bool focused)
{
    songbook_->setSearchAll(all);
    if (!text.trimmed().isEmpty()) {
        debounce_->stop();
        runDetached(fetch(text, focused));
    }
}

void SongSearchBarModel::hidePopup() { setPopup(false); }

void SongSearchBarModel::focusGained()
{
    // Also true after a search that found nothing, so the popup comes back then too.
    if (searched_)
        setPopup(true);
}

} // namespace sorel
