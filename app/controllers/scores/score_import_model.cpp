/*
 * Holds the state of the import dialog for one file, from reading it to storing the score. The
 * constructor starts `analyse`; a staff score without a result goes on to the search for Audiveris
 * and then, on request, to recognition, while a result can be previewed, given another key or
 * time, and imported. Background steps keep a QPointer to the model and drop their answer when the
 * dialog has closed; those that can be overtaken also compare a request number. `finish` closes
 * the dialog once, with or without an entry, and wakes whoever awaits `result`.
 */
#include "app/controllers/scores/score_import_model.h"

#include "app/services/scores/solfa_system_grid.h"
#include "core/app/signal_wait.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/scores/score_song_link.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/services/process/child_process.h"
#include "core/services/solfa/omr_service.h"

#include <QFileInfo>

#include <exception>

namespace sorel::app {

namespace {

// Only a `SorelError` with a text of its own is shown as it stands; other exceptions give the
// general message, so their technical text does not reach the user.
QString messageOf(const std::exception& error)
{
    if (const auto* sorel = dynamic_cast<const SorelError*>(&error); sorel && !sorel->message().isEmpty())
        return sorel->message();
    return sorel::tr(QStringLiteral("Document illisible."));
}

} // namespace

ScoreImportModel::ScoreImportModel(QString path, Services services, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , services_(std::move(services))
{
    if (services_.songbooks) {
        watchingSongbooks_ = services_.songbooks->watch();
        // The open form follows the installed songbooks: a target that has gone is dropped before
        // the view is told to read the state again.
        connect(services_.songbooks.get(), &StateNotifierBase::stateChanged, this, [this] {
            forgetGoneSongbook();
            emit changed();
        });
    }
    runDetached(analyse());
}

ScoreImportModel::~ScoreImportModel()
{
    // Whoever waits for the dialog learns that it went without a score.
    if (!closed_) {
        // Set before the signal, so a listener that calls `finish` or `cancel` in answer cannot
        // close the dialog a second time.
        closed_ = true;
        emit finished(QString());
    }
}

QString ScoreImportModel::fileName() const { return QFileInfo(path_).fileName(); }

// The order of the tests decides: importing hides the preview, and a result hides everything after
// it. When a recognition fails, `busy_` is false, there is no result and the source is still
// staff, so the state returns to "recognitionNeeded" and the user can try again. A failed reading
// leaves no analysis and gives "failed".
QString ScoreImportModel::state() const
{
    if (importing_)
        return QStringLiteral("importing");
    if (form_.result)
        return QStringLiteral("preview");
    if (busy_)
        return form_.analysis ? QStringLiteral("recognising") : QStringLiteral("reading");
    if (!form_.analysis || form_.analysis->source != SolfaSource::staff)
        return QStringLiteral("failed");
    return QStringLiteral("recognitionNeeded");
}

QString ScoreImportModel::sourceLabel() const
{
    return form_.analysis ? sorel::tr(solfaSourceLabel(form_.analysis->source)) : QString();
}

// True once the analysis is there but holds no text lines; false while the file is still being
// read.
bool ScoreImportModel::imageOnly() const
{
    return form_.analysis && (!form_.analysis->lines || form_.analysis->lines->isEmpty());
}

QString ScoreImportModel::summary() const
{
    if (!form_.result)
        return {};
    const SolfaDoc& doc = *form_.result->doc;
    // Four voices named S, A, T and B, 6 systems and 24 measures give "4 voix (S, A, T, B) · 6
    // systèmes · 24 mesures" before translation.
    return sorel::tr(QStringLiteral("{n} voix ({noms})"),
                     {{QStringLiteral("n"), doc.voiceCount()}, {QStringLiteral("noms"), doc.voiceNames.join(QStringLiteral(", "))}})
        + QStringLiteral(" · ")
        + sorel::tr(QStringLiteral("{n} systèmes"), {{QStringLiteral("n"), int(doc.systems.size())}})
        + QStringLiteral(" · ") + sorel::tr(QStringLiteral("{n} mesures"), {{QStringLiteral("n"), doc.measureCount()}});
}

QStringList ScoreImportModel::notes() const { return form_.result ? form_.result->notes : QStringList(); }

QVariantList ScoreImportModel::songbooks() const
{
    QVariantList list;
    // While the list has not loaded there is no value, and the view gets an empty choice until
    // `changed` makes it read again.
    if (!services_.songbooks || !services_.songbooks->value())
        return list;
    for (const SongbookMeta& meta : editableSongbooks(*services_.songbooks->value()))
        list.append(QVariantMap{{QStringLiteral("code"), meta.code}, {QStringLiteral("name"), meta.name}});
    return list;
}

int ScoreImportModel::systemCount() const { return form_.result ? int(form_.result->doc->systems.size()) : 0; }

QString ScoreImportModel::headline() const
{
    // The key is the form's choice while the time is the one of the document shown, for example
    // "Do = G   4/4".
    return form_.result ? QStringLiteral("Do = ") + form_.key + QStringLiteral("   ") + form_.result->doc->time : QString();
}

// `field` is a reference into this model's own state. An equal value emits nothing, so a control
// that writes back what it has just read does not start another round of updates.
void ScoreImportModel::change(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void ScoreImportModel::setThemes(const QStringList& value)
{
    if (form_.fields.themes == value)
        return;
    form_.fields.themes = value;
    emit changed();
}

void ScoreImportModel::setExtractLyrics(bool value)
{
    if (form_.extractLyrics == value)
        return;
    form_.extractLyrics = value;
    emit changed();
}

void ScoreImportModel::forgetGoneSongbook()
{
    // A list that has not loaded says nothing about what is installed, so the target is kept until
    // there is a value to compare with.
    if (services_.songbooks && services_.songbooks->value())
        form_.keepTargetAmong(editableSongbooks(*services_.songbooks->value()));
}

QString ScoreImportModel::sharpSuffix() const
{
    return services_.settings ? services_.settings->current().sharpSuffix : QStringLiteral("i");
}

QCoro::Task<void> ScoreImportModel::analyse()
{
    QPointer<ScoreImportModel> self(this);
    QCoro::Task<SolfaAnalysis> reading = SolfaImporter::analyze(path_, sharpSuffix());
    try {
        SolfaAnalysis analysis = co_await std::move(reading);
        if (!self || self->closed_)
            co_return;
        self->busy_ = false;
        self->form_.analysis = analysis;
        // A reading without a result is no error here: the analysis is kept, and `state` derives
        // from its source whether recognition can follow.
        if (analysis.result) {
            self->form_.show(*analysis.result);
            ++self->revision_;
        }
        emit self->changed();
        // Only staff notation needs the external program, so the search for it starts here without
        // waiting for the user.
        if (analysis.source == SolfaSource::staff && !analysis.result)
            runDetached(self->search());
    } catch (const std::exception& error) {
        if (!self || self->closed_)
            co_return;
        self->busy_ = false;
        self->error_ = messageOf(error);
        emit self->changed();
    }
}

void ScoreImportModel::locate()
{
    if (!closed_)
        runDetached(search());
}

QCoro::Task<void> ScoreImportModel::search()
{
    QPointer<ScoreImportModel> self(this);
    // Numbers this search. If it is 1 and `chooseProgram` raises the counter to 2 meanwhile, the
    // late answer finds 1 != 2 and cannot replace the program the user chose.
    const quint64 mine = ++requests_.locate;
    locating_ = true;
    emit changed();
    std::optional<QString> saved;
    // The local shared pointer keeps the settings controller alive during the await, even if the
    // model goes. `settled` is awaited so that the saved path is read from the loaded settings;
    // until the check further down only locals are used.
    if (std::shared_ptr<ScoreSettingsController> settings = services_.settings) {
        QCoro::Task<ScoreSettings> loading = settings->settled();
        saved = (co_await std::move(loading)).audiverisPath;
    }
    QCoro::Task<std::optional<QString>> looking = AudiverisService::locate(saved);
    const std::optional<QString> found = co_await std::move(looking);
    if (!self || self->closed_ || mine != self->requests_.locate)
        co_return;
    // A program found here serves this dialog only; only a chosen one is saved.
    self->program_ = found.value_or(QString());
    self->locating_ = false;
    emit self->changed();
}

void ScoreImportModel::openDownloadPage() { AudiverisService::openDownloadPage(); }

void ScoreImportModel::chooseProgram(const QString& path)
{
    if (closed_ || path.isEmpty())
        return;
    const QFileInfo program(path);
    // A refused file only sets the message: the program known so far and a search under way stay
    // as they are.
    if (!program.isFile() || !program.isExecutable()) {
        error_ = sorel::tr(QStringLiteral("« {fichier} » n'est pas un programme exécutable."),
                           {{QStringLiteral("fichier"), program.fileName()}});
        emit changed();
        return;
    }
    // Makes a running search stale. That search will then return before it clears `locating_`, so
    // the flag is cleared here.
    ++requests_.locate;
    locating_ = false;
    error_.clear();
    // The absolute path keeps the saved setting independent of the working directory.
    program_ = program.absoluteFilePath();
    if (services_.settings)
        services_.settings->setAudiveris(program_);
    emit changed();
}

void ScoreImportModel::transcribe()
{
    // Needs a known program and runs one recognition at a time; once there is a result it does not
    // start again.
    if (closed_ || program_.isEmpty() || busy_ || form_.result)
        return;
    runDetached(recognise());
}

QCoro::Task<void> ScoreImportModel::recognise()
{
    QPointer<ScoreImportModel> self(this);
    const quint64 mine = ++requests_.recognition;
    busy_ = true;
    error_.clear();
    progress_ = sorel::tr(QStringLiteral("Démarrage d'Audiveris…"));
    emit changed();
    delete recognition_.data();
    // Stands for the running recognition: deleting this object stops it, which `finish` relies on.
    // As a child of the model it also goes when the model is destroyed.
    auto* owner = new QObject(this);
    recognition_ = owner;
    // Tested before each use of the model below, progress lines included, so a closed dialog or an
    // older run changes nothing.
    const auto current = [self, mine] { return self && !self->closed_ && mine == self->requests_.recognition; };
    QCoro::Task<SolfaImportResult> running = SolfaImporter::transcribeStaff(path_, program_,
        [self, current](const QString& line) {
            if (current()) {
                self->progress_ = line;
                emit self->changed();
            }
        },
        sharpSuffix(), services_.recognitionLimit, owner);
    try {
        SolfaImportResult result = co_await std::move(running);
        if (!current())
            co_return;
        self->busy_ = false;
        self->progress_.clear();
        self->form_.show(std::move(result));
        ++self->revision_;
        emit self->changed();
    } catch (const ChildCancelled&) {
        // A stopped recognition is not shown as an error, and no member is touched because the
        // model may already be gone.
        co_return;
    } catch (const std::exception& error) {
        if (!current())
            co_return;
        self->busy_ = false;
        self->progress_.clear();
        self->error_ = messageOf(error);
        emit self->changed();
    }
    // The run is over, with a result or an error, and its owner is no longer needed.
    if (self)
        delete self->recognition_.data();
}

void ScoreImportModel::chooseKey(const QString& key) { choose(key, std::nullopt); }
void ScoreImportModel::chooseTime(const QString& time) { choose(std::nullopt, time); }

// An absent argument leaves that choice alone, so key and time share one path. The form decides
// whether nothing changed, the document could be adjusted in place or the lines must be parsed
// again.
void ScoreImportModel::choose(std::optional<QString> key, std::optional<QString> time)
{
    if (closed_)
        return;
    switch (form_.choose(std::move(key), std::move(time))) {
    case ScoreImportChange::none:
        return;
    case ScoreImportChange::inPlace:
        // The revision goes to the grids together with the document, so content that changed in
        // place can be told from what was drawn before.
        ++revision_;
        emit changed();
        return;
    case ScoreImportChange::reparse:
        // Shows the new choice at once; the document and its revision stay as they are until the
        // parse is accepted.
        emit changed();
        runDetached(reparse(form_.key, form_.time));
        return;
    }
}

QCoro::Task<void> ScoreImportModel::reparse(QString key, QString time)
{
    QPointer<ScoreImportModel> self(this);
    // With two quick choices, 1 and 2, only the answer to 2 is taken, whichever parse ends first.
    // The key and time travel with the request, so the form can check the result against what was
    // asked.
    const quint64 mine = ++requests_.reparse;
    QCoro::Task<std::optional<SolfaImportResult>> parsing = SolfaImporter::reparseInBackground(*form_.analysis, key, time);
    try {
        std::optional<SolfaImportResult> parsed = co_await std::move(parsing);
        if (!parsed || !self || self->closed_ || mine != self->requests_.reparse)
            co_return;
        if (self->form_.takeReparse(std::move(*parsed), key, time)) {
            ++self->revision_;
            emit self->changed();
        }
    } catch (const std::exception& error) {
        if (!self || self->closed_ || mine != self->requests_.reparse)
            co_return;
        self->error_ = messageOf(error);
        emit self->changed();
    }
}

void ScoreImportModel::importAndOpen()
{
    if (closed_ || !form_.canImport(importing_))
        return;
    // Without a song to create there is nothing to wait for: the score is added and the dialog
    // closes in this same call.
    if (!form_.wantsSong()) {
        std::shared_ptr<ScoreEntry> entry = services_.scores ? services_.scores->add(form_.completed()) : nullptr;
        finish(std::move(entry));
        return;
    }
    importing_ = true;
    error_.clear();
    emit changed();
    runDetached(createAndImport());
}

QCoro::Task<void> ScoreImportModel::createAndImport()
{
    QPointer<ScoreImportModel> self(this);
    // The document and the songbook code are taken before the first await, so later changes to the
    // form do not alter what is being imported.
    std::shared_ptr<SolfaDoc> doc = form_.completed();
    const QString code = form_.targetSongbook;
    std::shared_ptr<InstalledSongbooks> installed = services_.songbooks;
    QString message;
    try {
        // One state change may not bring the list yet, so the wait repeats until there is a value
        // or loading has stopped. With loading stopped and no value, no target is found and the
        // import ends in the error below.
        while (installed && !installed->value() && installed->loading()) {
            QCoro::Task<void> next = nextEmission(installed.get(), &StateNotifierBase::stateChanged);
            co_await std::move(next);
        }
        // A copy, since the installed list may change while the song is being added and the name
        // is needed afterwards for the message.
        std::optional<SongbookMeta> target;
        if (installed && installed->value())
            for (const SongbookMeta& meta : *installed->value())
                if (meta.code == code)
                    target = meta;
        if (!target)
            throw SorelError(sorel::tr(QStringLiteral("le recueil « {code} » n'est plus installé."),
                                       {{QStringLiteral("code"), code}}));
        // When the model has gone this gives null, and the exception that follows ends in the
        // handler, which then leaves without touching anything.
        std::shared_ptr<SongbookController> songbook =
            self && self->services_.songbookController ? self->services_.songbookController(target->category) : nullptr;
        if (!songbook)
            throw SorelError(sorel::tr(QStringLiteral("les recueils ne sont pas disponibles.")));
        QCoro::Task<QString> adding = songbook->addSongToBook(code, ScoreImportForm::songOf(*doc));
        const QString guid = co_await std::move(adding);
        // The song comes first because its identifier is part of the score: the link is written
        // into the document before the score is stored. If adding the song fails, no score is
        // stored.
        doc->songbook = code;
        doc->songGuid = guid;
        message = sorel::tr(QStringLiteral("Cantique « {titre} » ajouté à « {recueil} » et lié à la partition."),
                            {{QStringLiteral("titre"), doc->title}, {QStringLiteral("recueil"), target->name}});
    } catch (const std::exception& error) {
        if (!self || self->closed_)
            co_return;
        // The dialog stays open with the form intact, so the user can choose another songbook or
        // try again.
        self->importing_ = false;
        self->error_ = sorel::tr(QStringLiteral("Cantique non créé : {erreur}"),
                                 {{QStringLiteral("erreur"), messageOf(error)}});
        emit self->changed();
        co_return;
    }
    if (!self || self->closed_)
        co_return;
    self->importing_ = false;
    std::shared_ptr<ScoreEntry> entry = self->services_.scores ? self->services_.scores->add(doc) : nullptr;
    if (entry && self->services_.snack)
        self->services_.snack(message);
    self->finish(std::move(entry));
}

void ScoreImportModel::cancel()
{
    // Ignored while the song is being created, since closing now would drop the score that belongs
    // to it.
    if (!importing_)
        finish(nullptr);
}

void ScoreImportModel::finish(std::shared_ptr<ScoreEntry> entry)
{
    if (closed_)
        return;
    // Closed and entry are set before anything is stopped or signalled: callbacks of the
    // recognition then see a closed dialog, and whoever wakes on `finished` reads the final entry.
    closed_ = true;
    entry_ = std::move(entry);
    // Stops a running recognition: its program and children are killed and its folder removed.
    delete recognition_.data();
    emit changed();
    emit finished(entry_ ? entry_->id : QString());
}

QCoro::Task<std::shared_ptr<ScoreEntry>> ScoreImportModel::result()
{
    QPointer<ScoreImportModel> self(this);
    // `finished` comes once, so waiting for it after the dialog has closed would not end; the
    // stored entry is returned directly instead.
    if (!closed_) {
        QCoro::Task<void> closing = nextEmission(this, &ScoreImportModel::finished);
        co_await std::move(closing);
    }
    co_return self ? self->entry_ : std::shared_ptr<ScoreEntry>();
}

void ScoreImportModel::showSystem(QObject* grid, int index) const
{
    auto* drawn = qobject_cast<SolfaSystemGrid*>(grid);
    // The view may ask with an index from before the document changed or with another kind of
    // object; the grid is then left as it is.
    if (!drawn || !form_.result || index < 0 || index >= systemCount())
        return;
    const std::shared_ptr<const SolfaDoc> doc = form_.result->doc;
    const QList<QStringList> labels = doc->measureLabels();
    // `value` gives an empty list when a system has no labels. The typical need is computed from
    // the whole document, so each system's grid receives the same one.
    drawn->setDocument(doc, revision_, labels.value(index), solfaTypicalSystemNeed(*doc));
    drawn->setSystem(index);
}

} // namespace sorel::app

#include "moc_score_import_model.cpp"
