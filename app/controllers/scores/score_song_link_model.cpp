/*
 * Holds a score's link to a song and lets the user browse a songbook to choose another. The link
 * (`songbook_`, `songGuid_`) is separate from the songbook being browsed (`current_`, `songs_`):
 * choosing a songbook only loads its songs, and the link moves with `pick` or `unlink`. Loads run
 * detached and carry a number, so that only the latest one fills `songs_`. The status line is
 * worked out from the linked Guid and the loaded songs on each read.
 */
#include "app/controllers/scores/score_song_link_model.h"

#include "core/app/uncaught_error.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/songbook_meta.h"

namespace sorel::app {

namespace {

QString statusName(SongLinkStatus status)
{
    switch (status) {
    case SongLinkStatus::none:
        return QStringLiteral("none");
    case SongLinkStatus::loading:
        return QStringLiteral("loading");
    case SongLinkStatus::missing:
        return QStringLiteral("missing");
    case SongLinkStatus::linked:
        return QStringLiteral("linked");
    }
    return QStringLiteral("none");
}

} // namespace

ScoreSongLinkModel::ScoreSongLinkModel(QString songbook, QString songGuid, std::shared_ptr<InstalledSongbooks> installed,
                                       Load load, QObject* parent)
    : QObject(parent)
    , songbook_(std::move(songbook))
    , songGuid_(std::move(songGuid))
    , installed_(std::move(installed))
    , load_(std::move(load))
{
    if (installed_) {
        connect(installed_.get(), &StateNotifierBase::stateChanged, this, [this] {
            emit songbooksChanged();
            emit songsChanged();
        });
        // The handle is kept as long as the model lives.
        watching_ = installed_->watch();
    }
    // Comes last, as the load uses `load_` and the members set above.
    if (!songbook_.isEmpty())
        startLoading(songbook_);
}

ScoreSongLinkModel::~ScoreSongLinkModel() = default;

QVariantList ScoreSongLinkModel::songbooks() const
{
    QVariantList rows;
    if (installed_ && installed_->value())
        for (const SongbookMeta& meta : *installed_->value())
            rows.append(QVariantMap{{QStringLiteral("code"), meta.code}, {QStringLiteral("name"), meta.name}});
    return rows;
}

int ScoreSongLinkModel::songbookCount() const
{
    return installed_ && installed_->value() ? int(installed_->value()->size()) : 0;
}

int ScoreSongLinkModel::currentIndex() const
{
    // -1 stands both for a list that has not arrived and for a code that is not in it.
    if (!installed_ || !installed_->value())
        return -1;
    const std::vector<SongbookMeta>& all = *installed_->value();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].code == current_)
            return int(i);
    return -1;
}

QString ScoreSongLinkModel::status() const
{
    // Null means no songs are loaded yet, which differs from a loaded but empty list.
    return statusName(songLinkLine(songGuid_, songs_ ? &*songs_ : nullptr).status);
}

QString ScoreSongLinkModel::linkedSong() const
{
    return songLinkLine(songGuid_, songs_ ? &*songs_ : nullptr).song;
}

QVariantList ScoreSongLinkModel::suggestions(const QString& typed) const
{
    QVariantList rows;
    if (!songs_)
        return rows;
    for (const int index : songLinkSuggestions(*songs_, typed))
        rows.append(QVariantMap{{QStringLiteral("index"), index}, {QStringLiteral("text"), (*songs_)[index].text()}});
    return rows;
}

void ScoreSongLinkModel::chooseSongbook(const QString& code)
{
    // Choosing the same songbook again while it still loads starts a new load, and the earlier one
    // no longer counts.
    if (code.isEmpty() || (code == current_ && songs_))
        return;
    startLoading(code);
}

void ScoreSongLinkModel::pick(int index)
{
    if (!songs_ || index < 0 || index >= int(songs_->size()))
        return;
    const SongLinkEntry& song = (*songs_)[index];
    const QString code = current_;
    // Built before `setLink`, whose signals may lead a listener to `chooseSongbook`; that resets
    // `songs_` and would leave `song` dangling.
    const QVariantMap picked{{QStringLiteral("author"), song.author}, {QStringLiteral("guid"), song.guid},
                             {QStringLiteral("number"), qint64(song.number)}, {QStringLiteral("songbook"), code},
                             {QStringLiteral("title"), song.title}};
    setLink(code, song.guid);
    emit this->picked(picked);
}

void ScoreSongLinkModel::unlink()
{
    // The browsed songbook stays loaded, so another song can be picked at once.
    setLink(QString(), QString());
}

void ScoreSongLinkModel::setLink(const QString& songbook, const QString& songGuid)
{
    // Both halves are stored before the first signal, so no listener reads a new songbook with an
    // old Guid.
    songbook_ = songbook;
    songGuid_ = songGuid;
    emit linkChanged();
    emit lineChanged();
    emit changed(songbook_, songGuid_);
}

void ScoreSongLinkModel::startLoading(const QString& code)
{
    current_ = code;
    // The old songs go before the load starts, so `pick` and `suggestions` cannot answer from the
    // previous songbook under the new code.
    songs_.reset();
    emit songsChanged();
    emit lineChanged();
    runDetached(loadSongs(QPointer<ScoreSongLinkModel>(this), load_, code, ++loads_));
}

// Parameters are taken by value because the coroutine may outlive both the caller and the model.
// With run 1 pending for one songbook and run 2 started for another, run 1 finds `loads_` at 2 and
// drops its songs.
QCoro::Task<void> ScoreSongLinkModel::loadSongs(QPointer<ScoreSongLinkModel> self, Load load, QString code, int run)
{
    std::vector<SongLinkEntry> songs;
    try {
        // A null songbook leaves the list empty, as an unreadable one does.
        if (std::shared_ptr<Songbook> songbook = co_await load(code))
            songs = songLinkEntries(*songbook);
    } catch (const SorelError&) {
        // An unreadable songbook offers no song: a linked Guid then reads as not found.
    }
    // A later choice, or the field gone, wins over this load.
    if (!self || self->loads_ != run)
        co_return;
    self->songs_ = std::move(songs);
    emit self->songsChanged();
    emit self->lineChanged();
}

} // namespace sorel::app

#include "moc_score_song_link_model.cpp"
