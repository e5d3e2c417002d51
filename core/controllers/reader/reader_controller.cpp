/*
 * Loads a message with its annotations into one ReaderState, and republishes that state whenever
 * the selection or the annotations change. build publishes the first state or an error; selection
 * commands publish a modified copy at once, while highlight and note commands write to the
 * annotations store first and then pass through reload, which reads them back. At the end,
 * ReaderRetention counts the holders of each message's controller and keeps a limited queue of
 * released ones, so that reopening a recent message finds it still loaded.
 */
#include "core/controllers/reader/reader_controller.h"

#include "core/app/translations.h"
#include "core/app/signal_wait.h"
#include "core/app/uncaught_error.h"
#include "core/models/markup/markup.h"
#include "core/services/reader/content_repository.h"
#include "core/services/reader/pdf_export.h"
#include "core/services/settings/settings_controller.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

namespace {

// A message id the content database does not hold.
class ReaderMessageMissing : public ErrorOf<ReaderMessageMissing> {
public:
    using ErrorOf::ErrorOf;
};

// The future is taken by value so that the coroutine frame owns it while the task runs detached
// from its caller.
QCoro::Task<void> awaitReaderRecord(QFuture<void> reading)
{
    co_await reading;
}

} // namespace

std::vector<std::int64_t> ReaderState::sentencesWithNotes() const
{
    // Ids follow the order of the notes; several notes on one sentence give its id once, and notes
    // without a sentence are skipped.
    std::vector<std::int64_t> ids;
    for (const Note& note : notes)
        if (note.sentenceId && std::find(ids.begin(), ids.end(), *note.sentenceId) == ids.end())
            ids.push_back(*note.sentenceId);
    return ids;
}

ReaderState ReaderState::withSelection(std::vector<std::int64_t> ids) const
{
    // The first occurrence of an id fixes its place: 5, 3, 5 becomes 5, 3. Message and annotations
    // are carried over unchanged.
    ReaderState next = *this;
    next.selection.clear();
    for (const std::int64_t id : ids)
        if (std::find(next.selection.begin(), next.selection.end(), id) == next.selection.end())
            next.selection.push_back(id);
    return next;
}

ReaderController::ReaderController(QString messageId, ReaderSources sources, QObject* parent)
    : StateNotifier({}, parent)
    , messageId_(std::move(messageId))
    , sources_(std::move(sources))
{
}

ReaderController::AskedAnnotations ReaderController::askAnnotations() const
{
    // Asked together: the database's worker answers them one after the other without waiting for this thread.
    return {sources_.annotations->categories(), sources_.annotations->highlightColorsFor(messageId_),
            sources_.annotations->notesFor(messageId_)};
}

// The requests in `asked` are already running, so awaiting them in turn costs no extra round
// trips. Parameters are held by value because the frame outlives the call that started it.
QCoro::Task<ReaderState> ReaderController::load(std::shared_ptr<const Message> message,
                                                std::vector<std::int64_t> selection, AskedAnnotations asked)
{
    ReaderState loaded;
    loaded.message = std::move(message);
    loaded.categories = co_await asked.categories;
    loaded.colors = co_await asked.colors;
    loaded.notes = co_await asked.notes;
    co_return loaded.withSelection(std::move(selection));
}

QCoro::Task<void> ReaderController::build()
{
    try {
        auto reading = sources_.content->getMessage(messageId_);
        // With the message, so that neither waits for the other's answer.
        AskedAnnotations asked = askAnnotations();
        std::shared_ptr<const Message> message = co_await reading;
        if (!message)
            throw ReaderMessageMissing(
                sorel::tr(QStringLiteral("Message introuvable : {id}"), {{QStringLiteral("id"), messageId_}}));
        // Placed after the null check, so an id without a message is not remembered as the last
        // one read.
        if (sources_.settings)
            sources_.settings->setLastMessage(messageId_);
        // Recording starts before the annotations are awaited and is itself awaited before
        // publishing; a failure of either ends in the error state below.
        auto recorded = sources_.annotations->recordReading(messageId_);
        auto loading = load(std::move(message), {}, std::move(asked));
        ReaderState loaded = co_await loading;
        co_await recorded;
        setState({std::move(loaded), {}});
    } catch (const SorelError& error) {
        setState({std::nullopt, error.message()});
    } catch (const std::exception& error) {
        setState({std::nullopt, QString::fromUtf8(error.what())});
    }
}

void ReaderController::recordOpening()
{
    // Without a value there is nothing to record yet: build records the reading itself once the
    // message is found.
    if (state().value)
        record();
}

void ReaderController::record()
{
    if (sources_.settings)
        sources_.settings->setLastMessage(messageId_);
    runDetached(awaitReaderRecord(sources_.annotations->recordReading(messageId_)));
}

// Reuses the loaded message and reads only the annotations again. If a read throws, the published
// state stays as it was and the exception reaches the awaiting caller.
QCoro::Task<void> ReaderController::reload(std::vector<std::int64_t> selection)
{
    if (!state().value)
        co_return;
    auto loading = load(state().value->message, std::move(selection), askAnnotations());
    ReaderState loaded = co_await loading;
    setState({std::move(loaded), {}});
    // Called after setState, so a listener that reads this controller sees the new annotations.
    if (sources_.annotationsChanged)
        sources_.annotationsChanged();
}

// A plain toggle adds or removes one sentence and makes it the anchor. Extending replaces the
// selection with the run between anchor and id and leaves the anchor in place: with sentences 10
// to 14 and anchor 11, extending to 13 selects 11, 12, 13, and then extending to 10 selects 10,
// 11.
void ReaderController::toggleSentence(std::int64_t id, bool extend)
{
    if (!state().value)
        return;
    const ReaderState& now = *state().value;
    if (extend && anchor_) {
        const QList<Sentence>& all = now.message->sentences();
        const auto position = [&](std::int64_t wanted) {
            return std::find_if(all.begin(), all.end(), [wanted](const Sentence& s) { return s.id == wanted; });
        };
        const auto from = position(*anchor_);
        const auto to = position(id);
        // If either end is not in the message, the call falls through to a plain toggle.
        if (from != all.end() && to != all.end()) {
            // Ends are ordered by position in the message, not by id, so extending backwards works
            // too. Both were found, so high + 1 is at most the end iterator.
            const auto [low, high] = std::minmax(from, to);
            std::vector<std::int64_t> run;
            for (auto it = low; it != high + 1; ++it)
                run.push_back(it->id);
            setState({now.withSelection(std::move(run)), {}});
            return;
        }
    }
    std::vector<std::int64_t> selection = now.selection;
    if (const auto found = std::find(selection.begin(), selection.end(), id); found != selection.end())
        selection.erase(found);
    else
        selection.push_back(id);
    anchor_ = id;
    setState({now.withSelection(std::move(selection)), {}});
}

void ReaderController::clearSelection()
{
    // Without an anchor, the next extending call acts as a plain toggle instead of reaching back
    // to a cleared sentence.
    anchor_.reset();
    if (state().value)
        setState({state().value->withSelection({}), {}});
}

void ReaderController::restoreSelection(const std::vector<std::int64_t>& ids)
{
    if (!state().value)
        return;
    const ReaderState& now = *state().value;
    std::vector<std::int64_t> kept;
    // Ids that this message does not contain are dropped, so later commands act only on its own
    // sentences. The anchor is left alone.
    for (const std::int64_t id : ids)
        if (now.message->sentenceById(id))
            kept.push_back(id);
    setState({now.withSelection(std::move(kept)), {}});
}

QString ReaderController::selectionText() const
{
    if (!state().value)
        return {};
    const ReaderState& now = *state().value;
    QStringList texts;
    // Walking the message rather than the selection puts the text in reading order, whatever order
    // the sentences were picked in.
    for (const Sentence& sentence : now.message->sentences())
        if (std::find(now.selection.begin(), now.selection.end(), sentence.id) != now.selection.end())
            texts << stripMarkup(sentence.text);
    const MessageSummary& summary = now.message->summary();
    return texts.join(u' ') + QStringLiteral("\n— ") + summary.title + QStringLiteral(" (") + summary.dateCode +
           u')';
}

QCoro::Task<void> ReaderController::highlightSelection(QString categoryGuid)
{
    if (!state().value || state().value->selection.empty())
        co_return;
    // Copied because the state may be replaced while the text is being read; text and highlight
    // must cover the same sentences.
    std::vector<std::int64_t> ids = state().value->selection;
    auto reading = sources_.content->sentencesText(messageId_, ids);
    const QString text = co_await reading;
    auto adding = sources_.annotations->addHighlight(messageId_, ids, categoryGuid, text);
    co_await adding;
    // The empty list drops the selection once the highlight is stored.
    auto reloading = reload({});
    co_await reloading;
}

QCoro::Task<void> ReaderController::removeHighlightOnSelection()
{
    if (!state().value || state().value->selection.empty())
        co_return;
    auto removing = sources_.annotations->removeHighlightOn(messageId_, state().value->selection);
    co_await removing;
    auto reloading = reload({});
    co_await reloading;
}

QCoro::Task<void> ReaderController::saveNote(std::optional<QString> guid, std::optional<std::int64_t> sentenceId,
                                             QString text)
{
    auto saving = sources_.annotations->saveNote(std::move(guid), messageId_, sentenceId, text);
    co_await saving;
    // The selection is read after the write finishes, so a change made meanwhile is kept. With no
    // message loaded the note is still saved, but reload does nothing.
    auto reloading = reload(state().value ? state().value->selection : std::vector<std::int64_t>{});
    co_await reloading;
}

QCoro::Task<void> ReaderController::deleteNote(Note note)
{
    auto deleting = sources_.annotations->deleteNote(note);
    co_await deleting;
    auto reloading = reload(state().value ? state().value->selection : std::vector<std::int64_t>{});
    co_await reloading;
}

QCoro::Task<QString> ReaderController::exportPdf()
{
    if (!state().value)
        throw SorelError(sorel::tr(QStringLiteral("Le message n'est pas encore chargé.")));
    if (!sources_.pdf)
        throw SorelError(sorel::tr(QStringLiteral("Export PDF indisponible.")));
    // This local reference keeps the service alive until the file is written, even if the
    // controller's sources go away during the wait.
    std::shared_ptr<PdfExportService> pdf = sources_.pdf;
    auto writing = pdf->exportMessage(state().value->message);
    co_return co_await writing;
}

// Turns the export into a message for the user: the path is filled on success and empty on
// failure. Only SorelError is converted; other exceptions reach the caller.
QCoro::Task<ReaderController::ExportReport> ReaderController::exportPdfReport()
{
    try {
        // An export asked for during loading waits for the next state. If that state holds an
        // error, exportPdf throws and the failure is reported below.
        if (state().loading()) {
            auto loaded = nextEmission(this, &StateNotifierBase::stateChanged);
            co_await loaded;
        }
        auto writing = exportPdf();
        const QString path = co_await writing;
        co_return ExportReport{sorel::tr(QStringLiteral("PDF enregistré : {chemin}"), {{QStringLiteral("chemin"), path}}),
                               path};
    } catch (const SorelError& error) {
        co_return ExportReport{
            sorel::tr(QStringLiteral("Export impossible : {erreur}"), {{QStringLiteral("erreur"), error.message()}}), {}};
    }
}

// Every hold needs a matching release. Reading comes first, so an exception there leaves the
// counts untouched; leaving the unheld queue then protects the controller from eviction.
std::shared_ptr<ReaderController> ReaderRetention::hold(ProviderScope& scope, const QString& messageId)
{
    std::shared_ptr<ReaderController> controller = scope.read(family_(messageId));
    ++holds_[messageId];
    unheld_.removeAll(messageId);
    scopes_.insert(messageId, &scope);
    return controller;
}

void ReaderRetention::release(ProviderScope& scope, const QString& messageId)
{
    auto held = holds_.find(messageId);
    if (held == holds_.end())
        return;
    // Other holders remain, so the controller is not yet a candidate for eviction.
    if (--held.value() > 0)
        return;
    holds_.erase(held);
    scopes_.insert(messageId, &scope);
    // Removing before appending keeps one entry per id, with the latest release at the back. With
    // kept_ at 2, releasing A, B and C evicts A.
    unheld_.removeAll(messageId);
    unheld_.append(messageId);
    while (unheld_.size() > kept_)
        evictOldest();
}

void ReaderRetention::evictOldest()
{
    // The queue must not be empty here; the front is the id released longest ago.
    const QString id = unheld_.takeFirst();
    const QString name = family_(id).name();
    // The controller lives in the scope that owns its sources: the holder's or one of its parents.
    for (ProviderScope* scope = scopes_.take(id).data(); scope; scope = scope->parentScope())
        if (scope->liveProviders().contains(name)) {
            // Stops at the nearest scope that has the provider. If the recorded scope is null or
            // none in the chain has it, nothing is invalidated.
            scope->invalidate(name);
            return;
        }
}

} // namespace sorel
