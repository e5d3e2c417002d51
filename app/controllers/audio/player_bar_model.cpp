/*
 * Reduces the message player's state to the texts, flags and numbers a player bar binds to, and
 * passes the bar's commands back to the player. Getters read the player's current state afresh, so
 * nothing is cached here; a player state change emits `changed`, a settings change emits
 * `rateChanged`. The player and the settings may each be absent, in which case getters fall back
 * to empty, false, 0 or 1.0 and commands do nothing. Commands are started detached and return
 * without their result.
 */
#include "app/controllers/audio/player_bar_model.h"

#include "app/app/read_optional.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/audio/player_controller.h"
#include "core/session/audio_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"

#include <QVariantMap>

#include <chrono>

namespace sorel::app {

PlayerBarModel::PlayerBarModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , player_(readOptional(scope, playerControllerProvider()))
    , settings_(readOptional(scope, settingsControllerProvider()))
{
    if (player_)
        connect(player_.get(), &StateNotifierBase::stateChanged, this, &PlayerBarModel::changed);
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, &PlayerBarModel::rateChanged);
}

PlayerBarModel::~PlayerBarModel() = default;

bool PlayerBarModel::shown() const { return player_ && player_->state().message; }

QString PlayerBarModel::title() const
{
    return shown() ? player_->state().message->summary().title : QString();
}

QString PlayerBarModel::subtitle() const
{
    if (!shown())
        return {};
    const PlayerState& state = player_->state();
    // An error outranks the simulated and streaming notes, and simulated outranks streaming when
    // both are set.
    if (state.error)
        return *state.error;
    const QString date = state.message->summary().dateCode;
    if (state.simulated)
        return sorel::tr(QStringLiteral("{date} · lecture simulée (pas d'audio)"), {{QStringLiteral("date"), date}});
    if (state.streaming)
        return sorel::tr(QStringLiteral("{date} · en streaming"), {{QStringLiteral("date"), date}});
    return date;
}

QString PlayerBarModel::readerLocation() const
{
    if (!shown())
        return {};
    const std::optional<std::int64_t> sentence = player_->state().currentSentenceId;
    return Routes::reader(player_->state().message->summary().id,
                          sentence ? std::optional<int>(int(*sentence)) : std::nullopt);
}

bool PlayerBarModel::failed() const { return shown() && player_->state().error.has_value(); }
bool PlayerBarModel::playing() const { return player_ && player_->state().playing; }

double PlayerBarModel::position() const
{
    // The count is divided as a double, so 1234567 gives 1234.567 and the fraction is kept.
    return player_ ? double(player_->state().position.count()) / 1000 : 0;
}

double PlayerBarModel::duration() const
{
    return player_ ? double(player_->state().duration.count()) / 1000 : 0;
}

double PlayerBarModel::rate() const { return settings_ ? settings_->state().playbackRate : 1.0; }

QString PlayerBarModel::rateLabel(double rate)
{
    // Four significant digits without trailing zeros: 1.25 stays "1.25", while 1.0 comes out as
    // "1" and needs the ".0" added below.
    QString text = QString::number(rate, 'g', 4);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return QStringLiteral("×") + text;
}

QString PlayerBarModel::rateText() const { return rateLabel(rate()); }

QVariantList PlayerBarModel::rates() const
{
    QVariantList list;
    for (const double value : {0.75, 1.0, 1.25, 1.5, 2.0})
        list.append(QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), rateLabel(value)}});
    return list;
}

void PlayerBarModel::togglePlay()
{
    if (player_)
        runDetached(player_->togglePlay());
}

void PlayerBarModel::stepSentence(int step)
{
    if (player_)
        runDetached(player_->stepSentence(step));
}

void PlayerBarModel::skip(int seconds)
{
    if (player_)
        runDetached(player_->skip(std::chrono::seconds(seconds)));
}

void PlayerBarModel::seek(double milliseconds)
{
    // The cast drops the fraction: 1234.9 seeks to 1234 ms.
    if (player_)
        runDetached(player_->seek(std::chrono::milliseconds(qint64(milliseconds))));
}

void PlayerBarModel::setRate(double rate)
{
    // The bar shows the rate from the settings, so its text moves only when they report a change,
    // not from this call itself.
    if (player_)
        runDetached(player_->setRate(rate));
}

void PlayerBarModel::close()
{
    if (player_)
        runDetached(player_->close());
}

} // namespace sorel::app

#include "moc_player_bar_model.cpp"
