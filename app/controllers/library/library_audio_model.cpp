/*
 * Turns the core audio controller's state into plain values for the views and hands their commands
 * back to it. The getters read the controller's state at the moment they are asked; only the last
 * announced position and duration are kept here, to tell when `positionChanged` is due. Commands
 * touch no field of the model: the views learn of a new state through the controller's
 * `stateChanged`. When the scope gives no controller, getters answer fixed defaults and commands
 * do nothing.
 */
#include "app/controllers/library/library_audio_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/error.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/models/media/media_item.h"

#include <QFileInfo>

namespace sorel::app {
namespace {

using std::chrono::microseconds;

// The integer division drops the part below a millisecond: 1 234 567 µs gives 1234.0, never
// 1234.567.
double millisecondsOf(microseconds value)
{
    return double(value.count() / 1000);
}

} // namespace

LibraryAudioModel::LibraryAudioModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , audio_(readOptional(scope, libraryAudioProvider()))
{
    if (audio_)
        connect(audio_.get(), &StateNotifierBase::stateChanged, this, &LibraryAudioModel::stateChanged);
}

LibraryAudioModel::~LibraryAudioModel() = default;

// Compares whole milliseconds, so a move from 1 234 100 to 1 234 900 µs (both 1234) emits no
// `positionChanged`. The stored values start at -1, so a first state at 0 is still announced.
// `changed` goes out on every state, moved or not.
void LibraryAudioModel::stateChanged()
{
    const LibraryAudioState& s = audio_->state();
    const qint64 position = s.position.count() / 1000;
    const qint64 duration = s.duration.count() / 1000;
    if (position != lastPosition_ || duration != lastDuration_) {
        lastPosition_ = position;
        lastDuration_ = duration;
        emit positionChanged();
    }
    emit changed();
}

// `title`, `path` and `miniTitle` go through this test before they dereference `item`, which is
// empty while no file is open.
bool LibraryAudioModel::loaded() const { return audio_ && audio_->state().item.has_value(); }
QString LibraryAudioModel::title() const { return loaded() ? audio_->state().item->name() : QString(); }
QString LibraryAudioModel::path() const { return loaded() ? audio_->state().item->path : QString(); }
bool LibraryAudioModel::playing() const { return audio_ && audio_->state().playing; }
double LibraryAudioModel::position() const { return audio_ ? millisecondsOf(audio_->state().position) : 0; }
double LibraryAudioModel::duration() const { return audio_ ? millisecondsOf(audio_->state().duration) : 0; }
double LibraryAudioModel::volume() const { return audio_ ? audio_->state().volume : 100; }
bool LibraryAudioModel::muted() const { return audio_ && audio_->state().muted; }
double LibraryAudioModel::rate() const { return audio_ ? audio_->state().rate : 1; }
// The views receive the enum's own numeric value, so reordering `PlayRepeat` would change what
// they show.
int LibraryAudioModel::repeat() const { return audio_ ? int(audio_->state().repeat) : 0; }
QString LibraryAudioModel::repeatLabel() const
{
    return sorel::tr(playRepeatLabel(audio_ ? audio_->state().repeat : PlayRepeat::off));
}
bool LibraryAudioModel::shuffle() const { return audio_ && audio_->state().shuffle; }
bool LibraryAudioModel::preListen() const { return audio_ && audio_->state().preListen; }
bool LibraryAudioModel::hasNext() const { return audio_ && audio_->state().hasNext(); }

// An error hides the analysis text, and both hide the place in the queue. `index` counts from 0:
// index 2 in a queue of 12 gives "3 / 12".
QString LibraryAudioModel::status() const
{
    if (!audio_)
        return {};
    const LibraryAudioState& s = audio_->state();
    if (s.error)
        return boundedText(*s.error);
    if (s.analyzing)
        return sorel::tr(QStringLiteral("Analyse du spectre…"));
    return QStringLiteral("%1 / %2").arg(s.index + 1).arg(s.queue.size());
}

bool LibraryAudioModel::errorShown() const { return audio_ && audio_->state().error.has_value(); }

QString LibraryAudioModel::miniTitle() const
{
    if (!loaded())
        return {};
    const LibraryAudioState& s = audio_->state();
    QString text = s.item->name();
    if (s.queue.size() >= 2)
        text += QStringLiteral("  ·  %1/%2").arg(s.index + 1).arg(s.queue.size());
    return text;
}

QString LibraryAudioModel::queueLine() const
{
    if (!audio_)
        return {};
    const LibraryAudioState& s = audio_->state();
    QString line = s.source.isEmpty() ? QString() : s.source + QStringLiteral(" · ");
    return line + QStringLiteral("%1 / %2").arg(s.index + 1).arg(s.queue.size());
}

QVariantList LibraryAudioModel::queue() const
{
    QVariantList rows;
    if (!audio_)
        return rows;
    const LibraryAudioState& s = audio_->state();
    // "played" means placed before the current entry, not actually heard: with index 2, rows 0 and
    // 1 are played, row 2 is current and the rest are neither.
    for (int i = 0; i < s.queue.size(); ++i)
        rows.append(QVariantMap{{QStringLiteral("name"), s.queue.at(i).name()},
                                {QStringLiteral("path"), s.queue.at(i).path},
                                {QStringLiteral("current"), i == s.index},
                                {QStringLiteral("played"), s.index >= 0 && i < s.index}});
    return rows;
}

void LibraryAudioModel::toggle()
{
    if (audio_)
        audio_->toggle();
}

// The controller answers with a task; it is started detached, so the call returns to the view
// without waiting for the change of file.
void LibraryAudioModel::next()
{
    if (audio_)
        runDetached(audio_->next());
}

void LibraryAudioModel::previous()
{
    if (audio_)
        runDetached(audio_->previous());
}

void LibraryAudioModel::stop()
{
    if (audio_)
        audio_->stop();
}

// The view's milliseconds become whole microseconds, the fraction cut off: 1.5 ms is sent as 1500
// µs.
void LibraryAudioModel::seek(double ms)
{
    if (audio_)
        audio_->seek(microseconds(qint64(ms * 1000)));
}

void LibraryAudioModel::skip(double ms)
{
    if (audio_)
        audio_->skip(microseconds(qint64(ms * 1000)));
}

void LibraryAudioModel::setVolume(double volume)
{
    if (audio_)
        audio_->setVolume(volume);
}

void LibraryAudioModel::toggleMute()
{
    if (audio_)
        audio_->toggleMute();
}

void LibraryAudioModel::setRate(double rate)
{
    if (audio_)
        audio_->setRate(rate);
}

void LibraryAudioModel::cycleRepeat()
{
    if (!audio_)
        return;
    // The step starts from the controller's present mode, so it stays right when the mode was set
    // elsewhere.
    const PlayRepeat now = audio_->state().repeat;
    audio_->setRepeat(now == PlayRepeat::off ? PlayRepeat::one : now == PlayRepeat::one ? PlayRepeat::all : PlayRepeat::off);
}

void LibraryAudioModel::setShuffle(bool on)
{
    if (audio_)
        audio_->setShuffle(on);
}

void LibraryAudioModel::setPreListen(bool on)
{
    if (audio_)
        audio_->setPreListen(on);
}

void LibraryAudioModel::playQueued(int position)
{
    if (audio_)
        runDetached(audio_->playQueued(position));
}

void LibraryAudioModel::playPaths(const QStringList& paths, const QString& source, int start)
{
    if (!audio_)
        return;
    // The items keep the order of `paths`, so `start` still points at the same file. Each
    // modification time is read from disk here, before the task starts; a missing file gets an
    // invalid date.
    QList<MediaItem> items;
    for (const QString& path : paths)
        items.append(MediaItem{path, MediaKind::audio, QFileInfo(path).lastModified()});
    runDetached(audio_->playList(std::move(items), source, start));
}

} // namespace sorel::app

#include "moc_library_audio_model.cpp"
