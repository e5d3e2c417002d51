/*
 * Turns the reader controller's state and the player's state into the paragraph and footer that a
 * full-screen view binds to. Either source changing leads to the same full rebuild, and so does a
 * step. The index asked for and the index shown are kept apart, because a message may have nothing
 * to show.
 */
#include "app/controllers/reader/presentation_page_model.h"

#include "app/app/read_optional.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/audio/player_controller.h"
#include "core/controllers/reader/presentation_page.h"
#include "core/controllers/reader/reader_controller.h"
#include "core/models/markup/markup_spans.h"
#include "core/session/audio_providers.h"
#include "core/session/library_providers.h"
#include "ui/markup_choices.h"

namespace sorel::app {

namespace {

constexpr std::uint32_t spokenColour = 0xFFFFD58A;
constexpr std::uint32_t textColour = 0xFFF3EDE6;

} // namespace

PresentationPageModel::PresentationPageModel(ProviderScope* scope, QString messageId, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , messageId_(std::move(messageId))
    , retention_(readOptional(scope, readerRetentionProvider()))
    , player_(readOptional(scope, playerControllerProvider()))
{
    // The hold is matched by the release in the destructor. When it throws, the reader stays null
    // and error() reports the message as not found.
    if (retention_ && scope_) {
        try {
            reader_ = retention_->hold(*scope_, messageId_);
        } catch (const SorelError& error) {
            qWarning("présentation : %s", qPrintable(error.message()));
        }
    }
    if (reader_)
        connect(reader_.get(), &StateNotifierBase::stateChanged, this, &PresentationPageModel::rebuild);
    if (player_)
        connect(player_.get(), &StateNotifierBase::stateChanged, this, &PresentationPageModel::rebuild);
    rebuild();
}

PresentationPageModel::~PresentationPageModel()
{
    // The scope is a QPointer, so a scope destroyed before the page skips the release.
    if (retention_ && scope_ && reader_)
        retention_->release(*scope_, messageId_);
}

bool PresentationPageModel::loading() const { return reader_ && reader_->state().loading(); }

QString PresentationPageModel::error() const
{
    if (!reader_)
        return sorel::tr(QStringLiteral("Message introuvable : {id}"), {{QStringLiteral("id"), messageId_}});
    return reader_->state().error;
}

bool PresentationPageModel::hasMessage() const { return reader_ && reader_->state().value; }

bool PresentationPageModel::empty() const
{
    return hasMessage() && reader_->state().value->message->paragraphs().isEmpty();
}

QString PresentationPageModel::readerLocation() const { return Routes::reader(messageId_); }

void PresentationPageModel::step(int delta)
{
    // No range check here: rebuild() hands the raw index to presentationIndex and stores what
    // comes back.
    index_ += delta;
    rebuild();
}

void PresentationPageModel::togglePlay()
{
    if (player_)
        runDetached(player_->togglePlay());
}

void PresentationPageModel::rebuild()
{
    const std::shared_ptr<const Message> message = hasMessage() ? reader_->state().value->message : nullptr;
    const PlayerState player = player_ ? player_->state() : PlayerState{};
    // The player may be on another message; its sentence ids count here only when the message ids
    // match.
    const bool mine = message && player.message && player.message->summary().id == messageId_;
    const std::optional<std::int64_t> spoken = mine ? player.currentSentenceId : std::nullopt;
    const std::optional<int> shown =
        message ? presentationIndex(*message, index_, spoken, mine, player.playing) : std::nullopt;
    // Written back so that the next step counts from the paragraph really shown. With nothing to
    // show, index_ keeps its value while index() gives -1.
    if (shown)
        index_ = *shown;
    shown_ = shown.value_or(-1);
    text_.clear();
    footer_.clear();
    if (message && shown) {
        for (const Sentence& sentence : message->paragraphs()[*shown].sentences) {
            MarkupSpanOptions options;
            options.baseFontSize = fontSize;
            MarkupTextStyle colour;
            // An empty optional equals no id, so without a spoken sentence all the text takes the
            // plain colour.
            colour.color = spoken == sentence.id ? spokenColour : textColour;
            options.overlay = colour;
            for (const MarkupSpan& span : markupSpans(sentence.text, options))
                text_ += ui::markupSpanHtml(span.text, span.style);
            text_ += u' ';
        }
        footer_ = presentationFooter(*message, *shown);
    }
    // Emitted on each rebuild, even when the text came out the same.
    Q_EMIT changed();
}

} // namespace sorel::app

#include "moc_presentation_page_model.cpp"
