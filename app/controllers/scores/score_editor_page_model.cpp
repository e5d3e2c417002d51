/*
 * Drives one score's editor page: it turns keys, wheel and ribbon actions into calls on the score
 * editor controller, and the controller's changes into signals for the view. It also mirrors the
 * score to the projection, where `projected_` is a copy kept only while the projected score is
 * this one, and later edits follow as queued revisions. PDF export and printing run as detached
 * coroutines that check the page still exists before they touch it again. When the id names no
 * score, no controller is made and the score actions do nothing, so code that uses the controller
 * must test it first or be reached from code that has.
 */
#include "app/controllers/scores/score_editor_page_model.h"

#include "app/services/scores/cups_printing.h"
#include "app/services/scores/solfa_cell_entry.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_follow.h"
#include "core/services/solfa/solfa_pdf_export.h"
#include "core/services/solfa/solfa_player.h"
#include "ui/text_focus.h"

#include <QCoro/QCoroFuture>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QtConcurrent>

#include <cmath>

namespace sorel::app {

namespace {

// A save dialog's answer (a file URL or a path) as a path ending in `extension`, in any letter case.
QString withExtension(const QString& place, const QString& extension)
{
    // Text that is not a local file URL is kept as a path. The path is lowered for the comparison,
    // so `extension` must be given in lower case, without its dot. With "pdf", "/tmp/a.PDF" stays
    // as it is, "/tmp/a" becomes "/tmp/a.pdf" and "/tmp/a.v2" becomes "/tmp/a.v2.pdf".
    const QUrl url(place);
    QString path = url.isLocalFile() ? url.toLocalFile() : place;
    if (!path.toLower().endsWith(QLatin1Char('.') + extension))
        path += QLatin1Char('.') + extension;
    return path;
}

std::optional<ScoreBeat> scoreBeatOf(const std::optional<SolfaBeat>& beat)
{
    if (!beat)
        return std::nullopt;
    return ScoreBeat{beat->sys, beat->meas, beat->beat};
}

// Of the projected score, what the page shows of it: a change of its beat alone is not one.
auto shownOf(const ProjectedScore& score)
{
    // The document is left out because `rev` stands for it: `pushRevision` raises `rev` whenever
    // it replaces the document. A new field that the page shows must be added here, or its changes
    // will not be signalled.
    return std::make_tuple(score.mode, score.zoom, score.dark, score.header, score.rev);
}

} // namespace

ScoreEditorPageModel::ScoreEditorPageModel(Services services, const QString& id, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , id_(id)
{
    // An entry is found only if there is a scores controller, which is why `services_.scores` can
    // be dereferenced further down without another test.
    const std::shared_ptr<ScoreEntry> entry = services_.scores && !id_.isEmpty() ? services_.scores->byId(id_)
                                                                                   : nullptr;
    if (!entry)
        return;
    // Without a player factory the page still gets a player, one whose media source is null, so
    // the rest of the code needs no separate case.
    std::unique_ptr<SolfaPlayer> player = services_.makePlayer
        ? services_.makePlayer()
        : std::make_unique<SolfaPlayer>([] { return std::shared_ptr<MediaPlayer>(); });
    // The plain pointer is taken before ownership moves into the playback object below; it serves
    // to listen for errors.
    player_ = player.get();
    connect(player_, &SolfaPlayer::errorChanged, this, [this] {
        if (player_ && !player_->errorText().isEmpty())
            emit snack(player_->errorText());
    });
    controller_ = std::make_unique<ScoreEditorController>(entry, ScoreEditorController::Saving::to(*services_.scores),
                                                          std::make_unique<SolfaPlayerPlayback>(std::move(player)));
    connect(controller_.get(), &ScoreEditorController::stateChanged, this, &ScoreEditorPageModel::controllerChanged);
    if (const std::shared_ptr<ScoreSettingsController> settings = services_.settings) {
        // The stored layout and frame, once: later changes reach an open page only through its own choices.
        runDetached([](QPointer<ScoreEditorPageModel> self, std::shared_ptr<ScoreSettingsController> settings)
                        -> QCoro::Task<> {
            QCoro::Task<ScoreSettings> settling = settings->settled();
            const ScoreSettings stored = co_await std::move(settling);
            // The page may have been closed during the wait, so the weak pointer is tested before
            // anything else.
            if (!self || !self->controller_ || self->settingsApplied_)
                co_return;
            self->settingsApplied_ = true;
            self->controller_->setViewMode(stored.viewMode);
            self->controller_->setPlayingFrame(stored.playingFrame);
        }(QPointer(this), settings));
    }
    if (services_.projection) {
        connect(services_.projection.get(), &ProjectionController::stateChanged, this,
                &ScoreEditorPageModel::projectionStateChanged);
        // Called once by hand, because this score may already be on the outputs when the page
        // opens and no change would announce it.
        projectionStateChanged();
    }
}

ScoreEditorPageModel::~ScoreEditorPageModel()
{
    if (!controller_)
        return;
    // Both connections are cut before the calls below, which change the projection and dispose of
    // the controller: a notification they raise must not reach a page that is being destroyed.
    disconnect(controller_.get(), nullptr, this, nullptr);
    if (services_.projection) {
        disconnect(services_.projection.get(), nullptr, this, nullptr);
        const std::optional<ProjectedScore>& shown = services_.projection->state().score;
        // The score stays on the outputs, without a playing beat.
        if (shown && shown->id == id_ && shown->beat)
            services_.projection->updateScore([](const ProjectedScore& score) {
                ProjectedScore next = score;
                next.beat.reset();
                return next;
            });
    }
    controller_->dispose();
}

QObject* ScoreEditorPageModel::controllerObject() const { return controller_.get(); }

QString ScoreEditorPageModel::projectedMode() const
{
    // "page" is the answer while this score is not projected, the same mode that a first
    // projection starts with.
    return projected_ ? QString::fromLatin1(json::nameOf(projected_->mode).data()) : QStringLiteral("page");
}

QVariantList ScoreEditorPageModel::shortcuts()
{
    QVariantList lines;
    for (const ScoreEditorShortcut& line : scoreEditorShortcuts())
        lines.append(QVariant(QVariantList{line.keys, line.text}));
    return lines;
}

QString ScoreEditorPageModel::projectedZoomText() const
{
    // Rounding hides the binary remainder of the 0.1 steps: a zoom of 1.1 times 100 is slightly
    // above 110 and shows as "110 %".
    return QStringLiteral("%1 %").arg(std::lround(projectedZoom() * 100));
}

// ---- the ribbon's actions

void ScoreEditorPageModel::exportPdf()
{
    // While a PDF is being written the request is dropped, not queued; `exportPdfTo` makes the
    // same test again, since time passes between the signal and the answer.
    if (controller_ && !pdfBusy_)
        emit pdfWanted();
}

void ScoreEditorPageModel::print()
{
    if (controller_)
        emit printWanted();
}

void ScoreEditorPageModel::exportJson()
{
    if (controller_)
        emit jsonWanted();
}

void ScoreEditorPageModel::properties()
{
    if (controller_)
        emit propertiesWanted();
}

void ScoreEditorPageModel::toggleMarks()
{
    marksShown_ = !marksShown_;
    emit marksShownChanged();
}

void ScoreEditorPageModel::setViewMode(ScoreViewMode mode)
{
    if (!controller_)
        return;
    // The choice goes to the open page first and then to the settings, from which a page opened
    // later takes its layout. The follower forgets its place because the rows it followed belonged
    // to the former layout.
    controller_->setViewMode(mode);
    follower_.forget();
    if (services_.settings)
        services_.settings->setViewMode(mode);
}

void ScoreEditorPageModel::setPlayingFrame(bool on)
{
    if (!controller_)
        return;
    controller_->setPlayingFrame(on);
    if (services_.settings)
        services_.settings->setPlayingFrame(on);
}

// ---- keys, wheel, sheet

bool ScoreEditorPageModel::handleKey(int key, int modifiers, const QString& text, QQuickItem* focus)
{
    // False tells the caller that the key was not used here; true is returned only after an action
    // has run.
    if (!controller_)
        return false;
    const ScoreEditorState& state = controller_->state();
    // A snapshot of what decides the meaning of a key: whether a cell is chosen, whether it is on
    // the note row (a cursor without a verse), whether the focused item edits text, and whether
    // playback is under way. A paused player counts as under way.
    ScoreEditorKeyState at;
    at.text = text;
    at.cell = state.cursor.has_value();
    at.noteRow = state.cursor && !state.cursor->verse;
    at.typing = ui::editsText(focus);
    at.playback = controller_->playback().playing() || controller_->playback().paused();
    const std::optional<ScoreEditorKeyAction> action
        = scoreEditorKeyAction(key, Qt::KeyboardModifiers::fromInt(modifiers), at);
    if (!action)
        return false;
    run(*action);
    return true;
}

void ScoreEditorPageModel::run(const ScoreEditorKeyAction& action)
{
    // The controller is dereferenced without a test: `handleKey` has made it, and another caller
    // must do the same.
    ScoreEditorController& c = *controller_;
    // With no chosen cell this is a default cursor, so that the measure, chord and slur cases have
    // a value to pass.
    const SolfaCursor cell = c.state().cursor.value_or(SolfaCursor{});
    using K = ScoreEditorKey;
    switch (action.key) {
    case K::undo: c.undo(); break;
    case K::redo: c.redo(); break;
    case K::save: c.save(); break;
    case K::print: print(); break;
    case K::exportPdf: exportPdf(); break;
    case K::togglePlay: c.togglePlay(); break;
    case K::toggleMarks: toggleMarks(); break;
    case K::zoomIn: c.setZoom(c.state().zoom + 0.1); break;
    case K::zoomOut: c.setZoom(c.state().zoom - 0.1); break;
    case K::zoomReset: c.setZoom(1); break;
    case K::duplicateMeasure: c.duplicateMeasure(cell.system, cell.measure); break;
    case K::addMeasure: c.addMeasure(cell.system, cell.measure); break;
    case K::addSystem: c.addSystem(cell.system); break;
    case K::chord: emit chordWanted(solfaCellMap(cell)); break;
    case K::slur: c.toggleSlur(cell); break;
    case K::copyMeasure: c.copyMeasure(cell.system, cell.measure); break;
    case K::pasteMeasure: c.pasteMeasure(cell.system, cell.measure); break;
    case K::stop: c.stop(); break;
    case K::clearChoice: c.select(std::nullopt); break;
    case K::beatForward: c.moveBeat(1); break;
    case K::beatBack: c.moveBeat(-1); break;
    case K::rowDown: c.moveRow(1); break;
    case K::rowUp: c.moveRow(-1); break;
    case K::startEditing: c.startEditing(); break;
    case K::clearCell: c.clearCell(); break;
    case K::startEditingWith: c.startEditing(action.text); break;
    }
}

bool ScoreEditorPageModel::wheel(int angleDeltaY, int modifiers)
{
    // Without Ctrl or Meta the turn is declined, which leaves it free for ordinary scrolling.
    if (!controller_ || !(Qt::KeyboardModifiers::fromInt(modifiers) & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    // Qt's delta is positive when the wheel turns away from the user: that zooms in; towards the user, or a
    // horizontal turn alone, zooms out.
    const double zoom = controller_->state().zoom;
    controller_->setZoom(angleDeltaY > 0 ? zoom + 0.1 : zoom - 0.1);
    return true;
}

void ScoreEditorPageModel::background()
{
    if (controller_)
        controller_->select(std::nullopt);
    emit focusWanted();
}

QVariantMap ScoreEditorPageModel::revealMove(double offset, double visible, double min, double max,
                                             double firstTop, double firstBottom, double lastTop, double lastBottom,
                                             int durationMs) const
{
    const SolfaScrollMove move = solfaRevealSystems(SolfaScrollArea{offset, visible, min, max},
                                                    SolfaSystemSpan{firstTop, firstBottom},
                                                    SolfaSystemSpan{lastTop, lastBottom}, durationMs);
    // Indexed by the numeric value of the move's kind, so the order of these names must match the
    // order of the enum, and a new kind needs a name here.
    static const char* kinds[] = {"stay", "animate", "jump"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[int(move.kind)])},
            {QStringLiteral("target"), move.target},
            {QStringLiteral("duration"), move.durationMs}};
}

// ---- notifications

void ScoreEditorPageModel::controllerChanged()
{
    // The controller sends one general notification, so this method finds out what changed by
    // comparing with the values remembered from the last call: beat, cursor, editing and projected
    // revision. The remembered values must be updated on every pass, or the same change would be
    // reported again.
    const ScoreEditorState& state = controller_->state();
    const std::optional<SolfaBeat> beat = controller_->playback().beat();
    if (beat != lastBeat_) {
        lastBeat_ = beat;
        beatMoved(beat);
    }
    // Clearing the choice or closing the cell editor gives the keys back to the page.
    const bool cursor = state.cursor.has_value();
    // Editing counts only while a cell is chosen, so losing the cursor also ends it here.
    const bool editing = state.editing && cursor;
    if ((hadCursor_ && !cursor) || (wasEditing_ && !editing))
        emit focusWanted();
    hadCursor_ = cursor;
    wasEditing_ = editing;
    // Every keystroke notifies; the outputs get one new revision a turn of the event loop, the last one.
    if (projected_ && state.revision != lastProjectedRevision_ && !revisionQueued_) {
        revisionQueued_ = true;
        QMetaObject::invokeMethod(this, &ScoreEditorPageModel::pushRevision, Qt::QueuedConnection);
    }
}

void ScoreEditorPageModel::pushRevision()
{
    // Cleared before the early return, otherwise a call that finds nothing to send would block all
    // later ones. The conditions are tested again because the projection may have ended, or
    // `toggleProjection` may have sent this revision, while the call was waiting.
    revisionQueued_ = false;
    if (!controller_ || !projected_ || controller_->state().revision == lastProjectedRevision_)
        return;
    lastProjectedRevision_ = controller_->state().revision;
    auto doc = std::make_shared<const SolfaDoc>(controller_->doc());
    // `rev` counts the updates sent to the outputs and is separate from the controller's own
    // revision: it goes up by 1 however many edits were gathered. The lambda refers to the local
    // `doc`, so it must be called before `updateScore` returns.
    services_.projection->updateScore([&doc](const ProjectedScore& score) {
        ProjectedScore next = score;
        next.rev = score.rev + 1;
        next.doc = doc;
        return next;
    });
}

void ScoreEditorPageModel::beatMoved(const std::optional<SolfaBeat>& beat)
{
    if (!controller_)
        return;
    // In the horizontal layout a real beat asks for no reveal of rows. The end of the beat is
    // passed to the follower in every layout, so that it learns that playback has left the score.
    if (controller_->state().viewMode != ScoreViewMode::horizontal || !beat) {
        if (const std::optional<ScoreFollowStep> step = follower_.step(beat, controller_->doc()))
            emit revealWanted(step->firstRow, step->lastRow, step->durationMs);
    }
    if (projected_ && services_.projection)
        services_.projection->setScoreBeat(scoreBeatOf(beat));
}

void ScoreEditorPageModel::projectionStateChanged()
{
    const std::optional<ProjectedScore>& score = services_.projection->state().score;
    std::optional<ProjectedScore> next;
    // Another score on the outputs counts as no projection for this page.
    if (score && score->id == id_)
        next = score;
    // The second half is reached only when both or neither are present, so `projected_` is never
    // read while empty. A zoom going from 1 to 1.1 signals a change; a beat moving alone does not,
    // but the copy is still replaced below so that it stays current.
    const bool changed = next.has_value() != projected_.has_value() || (next && shownOf(*next) != shownOf(*projected_));
    projected_ = std::move(next);
    if (changed)
        emit projectionChanged();
}

// ---- projection

void ScoreEditorPageModel::toggleProjection()
{
    if (!controller_ || !services_.projection)
        return;
    if (projected_) {
        services_.projection->clearScore();
        return;
    }
    // `projected_` is empty here, so a score found on the outputs is another one; its mode is
    // kept, so that switching scores does not change the layout of the outputs.
    const std::optional<ProjectedScore>& shown = services_.projection->state().score;
    ProjectedScore score;
    score.id = id_;
    // The clock gives the starting number, and `pushRevision` adds 1 to it for each later
    // document.
    score.rev = QDateTime::currentMSecsSinceEpoch();
    score.doc = std::make_shared<const SolfaDoc>(controller_->doc());
    score.mode = shown ? shown->mode : ScoreProjectionMode::page;
    score.beat = scoreBeatOf(controller_->playback().beat());
    // Recorded before the score is shown, so that the document just taken is not sent a second
    // time by the next controller notification.
    lastProjectedRevision_ = controller_->state().revision;
    services_.projection->showScore(score);
}

void ScoreEditorPageModel::updateProjected(const std::function<void(ProjectedScore&)>& change)
{
    if (!projected_ || !services_.projection)
        return;
    // The change is applied to a copy of the projection's current score, not to `projected_`,
    // which is refreshed when the projection announces its new state. `change` is captured by
    // reference and must be used before this call returns.
    services_.projection->updateScore([&change](const ProjectedScore& score) {
        ProjectedScore next = score;
        change(next);
        return next;
    });
}

void ScoreEditorPageModel::setProjectedMode(const QString& mode)
{
    // An unknown name gives no value and is ignored, and choosing the current mode again sends
    // nothing.
    const std::optional<ScoreProjectionMode> chosen = json::enumFromName<ScoreProjectionMode>(mode.toStdString());
    if (chosen && projected_ && projected_->mode != *chosen)
        updateProjected([&](ProjectedScore& score) { score.mode = *chosen; });
}

void ScoreEditorPageModel::stepProjectedZoom(int direction)
{
    updateProjected([direction](ProjectedScore& score) {
        // A positive direction adds 0.1, and zero or a negative one takes 0.1 away: from 1, a
        // direction of 1 gives 1.1. The result is held within the projected zoom limits.
        score.zoom = std::clamp(score.zoom + (direction > 0 ? 0.1 : -0.1), projectedZoomMin, projectedZoomMax);
    });
}

void ScoreEditorPageModel::setProjectedDark(bool dark)
{
    updateProjected([dark](ProjectedScore& score) { score.dark = dark; });
}

void ScoreEditorPageModel::setProjectedHeader(bool header)
{
    updateProjected([header](ProjectedScore& score) { score.header = header; });
}

void ScoreEditorPageModel::toggleTools()
{
    toolsShown_ = !toolsShown_;
    // The tools have no signal of their own here; their visibility is announced together with the
    // projection's state.
    emit projectionChanged();
}

void ScoreEditorPageModel::stopProjection()
{
    // Unlike `toggleProjection`, this never starts a projection, and it leaves another score on
    // the outputs alone.
    if (services_.projection && projected_)
        services_.projection->clearScore();
}

// ---- files

QUrl ScoreEditorPageModel::suggestedFile(const QString& extension) const
{
    const QString name = solfaFileName(controller_ ? controller_->doc().title : QString()) + QLatin1Char('.') + extension;
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name));
}

void ScoreEditorPageModel::exportJsonTo(const QString& place)
{
    if (!controller_ || place.isEmpty())
        return;
    const QString path = withExtension(place, QStringLiteral("json"));
    // The `replace` handler puts a replacement character where text is not valid UTF-8; the
    // default handler would throw, and this line stands outside the `try`.
    const std::string text = controller_->doc().toJson().dump(1, ' ', false, Json::error_handler_t::replace);
    try {
        writeFileAtomically(path, QByteArray::fromStdString(text));
        emit snack(sorel::tr(QStringLiteral("Partition exportée : {chemin}"),
                             {{QStringLiteral("chemin"), QDir::toNativeSeparators(path)}}));
    } catch (const FileWriteError& error) {
        emit snack(sorel::tr(QStringLiteral("Partition non exportée : {erreur}"),
                             {{QStringLiteral("erreur"), error.message()}}));
    }
}

void ScoreEditorPageModel::exportPdfTo(const QString& place)
{
    if (!controller_ || pdfBusy_ || place.isEmpty())
        return;
    // Set before the coroutine starts, so a second request is refused from this moment; `writePdf`
    // clears it at its end.
    pdfBusy_ = true;
    emit pdfBusyChanged();
    runDetached(writePdf(withExtension(place, QStringLiteral("pdf"))));
}

QCoro::Task<void> ScoreEditorPageModel::writePdf(QString path)
{
    QPointer<ScoreEditorPageModel> self(this);
    QString message;
    try {
        // The controller is used only before the first wait. After it the page may be gone, so the
        // rest works on the local values and on `path`, which the coroutine holds by value.
        QFuture<QByteArray> building = SolfaPdfExport::buildInBackground(controller_->doc());
        co_await building;
        const QByteArray bytes = building.result();
        QFuture<void> writing = QtConcurrent::run([path, bytes] { writeFileAtomically(path, bytes); });
        co_await writing;
        // The future has already finished, so this does not block: it rethrows an exception from
        // the worker thread here, where the clauses below can turn it into a message instead of
        // announcing a saved file.
        writing.waitForFinished();
        message = sorel::tr(QStringLiteral("PDF enregistré : {chemin}"),
                            {{QStringLiteral("chemin"), QDir::toNativeSeparators(path)}});
    } catch (const FileWriteError& error) {
        message = sorel::tr(
            QStringLiteral("PDF non enregistré : le fichier est peut-être ouvert dans un autre programme ({erreur})."),
            {{QStringLiteral("erreur"), error.message()}});
    } catch (const SorelError& error) {
        message = sorel::tr(QStringLiteral("PDF non créé : {erreur}"), {{QStringLiteral("erreur"), error.message()}});
    } catch (const std::exception& error) {
        message = sorel::tr(QStringLiteral("PDF non créé : {erreur}"),
                            {{QStringLiteral("erreur"), QString::fromLocal8Bit(error.what())}});
    }
    // If the page was closed meanwhile, the outcome is dropped without a message; the writing
    // itself was not cancelled.
    if (!self)
        co_return;
    pdfBusy_ = false;
    emit pdfBusyChanged();
    emit snack(message);
}

void ScoreEditorPageModel::listPrinters()
{
    runDetached(loadPrinters());
}

QCoro::Task<void> ScoreEditorPageModel::loadPrinters()
{
    QPointer<ScoreEditorPageModel> self(this);
    QCoro::Task<QStringList> listing = spoolerPrinters();
    const QStringList found = co_await std::move(listing);
    if (!self)
        co_return;
    printers_ = found;
    // Tells an empty list that was really answered from one that has not arrived yet.
    printersListed_ = true;
    emit printersChanged();
}

void ScoreEditorPageModel::printOn(const QString& printer, int copies, const QString& pages)
{
    if (controller_ && !printer.isEmpty())
        runDetached(printPdf(printer, copies, pages));
}

QCoro::Task<void> ScoreEditorPageModel::printPdf(QString printer, int copies, QString pages)
{
    QPointer<ScoreEditorPageModel> self(this);
    // Title and document are read before the first wait, while the controller that `printOn`
    // tested is sure to exist.
    const QString title = controller_->doc().title;
    QString message;
    try {
        QFuture<QByteArray> building = SolfaPdfExport::buildInBackground(controller_->doc());
        co_await building;
        const QByteArray bytes = building.result();
        // The spooler copies the file before `lp` returns; the copy here goes with the job's end.
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("sorel_impression_XXXXXX.pdf")));
        // A short write counts as a failure, and the flush hands the buffered bytes to the system
        // before another process opens the file by name.
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
            throw FileWriteError(file.errorString());
        file.close();
        QCoro::Task<std::optional<QString>> printing
            = spoolPrint(PrintRequest{printer, copies, pages, title, file.fileName()});
        // A value is the reason for a refusal; no value means that the job was accepted.
        const std::optional<QString> refused = co_await std::move(printing);
        message = refused ? sorel::tr(QStringLiteral("Impression impossible : {erreur}"),
                                      {{QStringLiteral("erreur"), *refused}})
                          : sorel::tr(QStringLiteral("Partition envoyée à l'imprimante {imprimante}"),
                                      {{QStringLiteral("imprimante"), printer}});
    } catch (const SorelError& error) {
        message = sorel::tr(QStringLiteral("Impression impossible : {erreur}"),
                            {{QStringLiteral("erreur"), error.message()}});
    }
    if (self)
        emit snack(message);
}

} // namespace sorel::app
