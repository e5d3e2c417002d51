/*
 * Joins one message's reader controller with the audio player, the projection and the settings,
 * and feeds the result to a reading view. Changes of those sources arrive in the "Moved" handlers,
 * which recompute the marks, restyle the rows concerned and, where a trigger calls for it, project
 * a unit of the message. The current unit is shared by stepping, audio, clicks and settings
 * changes, and it is also what gets saved as the reading position. Nothing is saved, and scrolling
 * is ignored, until the view has restored its position and called restoreDone().
 */
#include "app/controllers/reader/reader_page_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_actions.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/bibles/bible_chapter_pane.h"
#include "core/controllers/audio/player_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/reader/reader_controller.h"
#include "core/json/json.h"
#include "core/models/settings/app_settings.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/session/audio_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "ui/reading_text_model.h"

#include <QCoro/QCoroFuture>

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace sorel::app {

namespace {

// The reading text's size at a font scale of 1.
constexpr double readerFontSize = 18.5;

// The colour is taken by value, so the stored theme colours keep their own alpha.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Every style run starts as these two entries. runsOf counts on that: a map still of size 2
// carries no style and is dropped.
QVariantMap span(int start, int end)
{
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

} // namespace

// The sources are all optional: a provider that cannot be read leaves a null pointer, and the
// methods fall back to a default. The handlers are called by hand at the end, since the
// controllers may already hold a state that no signal will announce.
ReaderPageModel::ReaderPageModel(ProviderScope* scope, QString messageId, std::optional<int> sentenceId,
                                 QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , messageId_(std::move(messageId))
    , sentenceId_(sentenceId)
    , retention_(readOptional(scope, readerRetentionProvider()))
    , player_(readOptional(scope, playerControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , settings_(readOptional(scope, settingsControllerProvider()))
    , projectionMode_(readOptional(scope, projectionModeProvider()))
    , store_(readOptional(scope, readingStateStoreProvider()))
    , annotations_(readOptional(scope, annotationRepositoryProvider()))
    , content_(readOptional(scope, contentRepositoryProvider()))
{
    // Single shot and restarted by scrolled(), so a run of scroll events ends in one write.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &ReaderPageModel::saveState);
    if (retention_ && scope_) {
        try {
            reader_ = retention_->hold(*scope_, messageId_);
        } catch (const SorelError& error) {
            qWarning("lecteur : %s", qPrintable(error.message()));
        }
    }
    if (reader_) {
        reader_->recordOpening();
        // The connection is kept so that it can be cut when the controller is replaced.
        readerWatch_ = connect(reader_.get(), &StateNotifierBase::stateChanged, this, &ReaderPageModel::readerMoved);
        // A content change disposes the controller: the message is read again by its new one.
        const QString name = readerControllerProvider()(messageId_).name();
        // The watch moves from the old controller to the new one. readerMoved() is called directly
        // because the state the new controller already has would otherwise wait for its next
        // change.
        connect(scope_.data(), &ProviderScope::invalidated, this, [this, name](const QString& gone) {
            if (gone != name || !scope_)
                return;
            disconnect(readerWatch_);
            reader_ = scope_->read(readerControllerProvider()(messageId_));
            readerWatch_ = connect(reader_.get(), &StateNotifierBase::stateChanged, this, &ReaderPageModel::readerMoved);
            readerMoved();
        });
    }
    if (player_)
        connect(player_.get(), &StateNotifierBase::stateChanged, this, &ReaderPageModel::playerMoved);
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &ReaderPageModel::projectionMoved);
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, &ReaderPageModel::settingsMoved);
    if (projectionMode_)
        connect(projectionMode_.get(), &StateNotifierBase::stateChanged, this, &ReaderPageModel::changed);
    // These are the starting values projectionMoved() compares with. Without them its first call
    // would take settings that were already in force for a change and project again.
    if (projection_) {
        projectionSignature_ = readerProjectionSignature(projection_->state().settings);
        guidedLive_ = projection_->state().live && projection_->state().settings.projectGuidedReading;
    }
    // The player goes first, while there is no message yet: its current sentence is recorded
    // without scrolling or projecting. readerMoved() then builds the rows if the message is
    // loaded.
    playerMoved();
    readerMoved();
}

ReaderPageModel::~ReaderPageModel()
{
    // The position goes to the annotations first. A save still waiting on the timer is then
    // written to the store before the flush, or the last scroll would be lost.
    recordPosition();
    if (saveTimer_.isActive())
        saveState();
    if (store_)
        store_->flush();
    if (retention_ && scope_)
        retention_->release(*scope_, messageId_);
}

bool ReaderPageModel::loading() const { return reader_ && reader_->state().loading(); }

QString ReaderPageModel::error() const
{
    if (!reader_)
        return sorel::tr(QStringLiteral("Message introuvable : {id}"), {{QStringLiteral("id"), messageId_}});
    return reader_->state().error;
}

QString ReaderPageModel::recallTitle() const { return message_ ? message_->summary().title : QString(); }

QString ReaderPageModel::recallDetails() const { return message_ ? readerRecallDetails(message_->summary()) : QString(); }

// Gives a row only when a whole paragraph is projected. When a chunk of it is, this returns -1 and
// projectedSentences() marks the sentences instead.
int ReaderPageModel::projectedRow() const
{
    if (!live() || !projection_ || !message_)
        return -1;
    const auto shown = projection_->state().contentOf(ProjectionLayer::citations);
    const auto unit = parseSermonUnitKey(messageId_, shown ? std::optional(shown->key) : std::nullopt);
    return unit && !unit->chunk ? map_.rowOfParagraph(unit->paragraph) : -1;
}

double ReaderPageModel::fontScale() const { return settings_ ? settings_->state().fontScale : 1.0; }
bool ReaderPageModel::hasAudio() const { return message_ && message_->summary().hasAudio(); }
bool ReaderPageModel::live() const { return projection_ && projection_->state().live; }
// Without the provider the projection commands stay available.
bool ReaderPageModel::projectionMode() const { return !projectionMode_ || projectionMode_->state(); }
bool ReaderPageModel::frozen() const { return projection_ && projection_->state().frozen; }
bool ReaderPageModel::textHidden() const { return projection_ && projection_->state().textHidden; }

int ReaderPageModel::selectionCount() const
{
    return reader_ && reader_->state().value ? int(reader_->state().value->selection.size()) : 0;
}

// While live, a tap projects instead of selecting, so the bar gives way even if an older selection
// remains.
bool ReaderPageModel::selectionBarShown() const { return selectionCount() > 0 && !live(); }

// A result here also proves that the reader and its loaded value exist, which is why the callers
// read the notes without checking again.
std::optional<std::int64_t> ReaderPageModel::firstSelected() const
{
    if (!reader_ || !reader_->state().value || !message_)
        return std::nullopt;
    return firstSelectedSentence(*message_, reader_->state().value->selection);
}

bool ReaderPageModel::selectionHasNote() const
{
    const auto first = firstSelected();
    return first && noteOfSentence(reader_->state().value->notes, *first);
}

QString ReaderPageModel::selectionNoteText() const
{
    const auto first = firstSelected();
    const auto note = first ? noteOfSentence(reader_->state().value->notes, *first) : std::nullopt;
    return note ? note->text : QString();
}

// Empty until the message is loaded. The colours are stored as integers and become QColor values
// for the view.
QVariantList ReaderPageModel::categories() const
{
    QVariantList rows;
    if (!reader_ || !reader_->state().value)
        return rows;
    for (const Category& category : reader_->state().value->categories)
        rows << QVariantMap{{QStringLiteral("guid"), category.guid},
                            {QStringLiteral("name"), category.name},
                            {QStringLiteral("color"), QColor::fromRgba(category.color)}};
    return rows;
}

void ReaderPageModel::highlightSelection(const QString& categoryGuid)
{
    if (reader_)
        runDetached(reader_->highlightSelection(categoryGuid));
}

void ReaderPageModel::removeHighlight()
{
    if (reader_)
        runDetached(reader_->removeHighlightOnSelection());
}

void ReaderPageModel::copySelection()
{
    if (!reader_)
        return;
    QGuiApplication::clipboard()->setText(reader_->selectionText());
    Q_EMIT snack(sorel::tr(QStringLiteral("Texte copié")));
}

// Playback starts at the first selected sentence; with no selection nothing happens.
void ReaderPageModel::listenFromSelection()
{
    const auto first = firstSelected();
    if (player_ && message_ && first)
        runDetached(player_->playFromSentence(message_, *first));
}

// The note belongs to the first selected sentence, looked up again at closing time. With the
// selection gone in the meantime, the edit is dropped.
void ReaderPageModel::closeNote(const QString& outcome, const QString& text)
{
    const auto first = firstSelected();
    if (!first)
        return;
    const auto note = noteOfSentence(reader_->state().value->notes, *first);
    // Any outcome other than "save" and "delete" counts as cancelling: the text is then passed on
    // as absent, which differs from an empty text.
    const bool cancelled = outcome != QLatin1String("save") && outcome != QLatin1String("delete");
    const BibleNoteEdit edit = bibleNoteEdit(note.has_value(), outcome == QLatin1String("delete"),
                                             cancelled ? std::nullopt : std::optional(text));
    if (edit.kind == BibleNoteEdit::Kind::remove && note)
        runDetached(reader_->deleteNote(*note));
    else if (edit.kind == BibleNoteEdit::Kind::save)
        runDetached(reader_->saveNote(note ? std::optional(note->guid) : std::nullopt, *first, edit.text));
}

// Turns a row into the paragraph numbers its menu acts on, taking the selection and the live state
// into account. A row outside the map gives an empty list, on which menuEntries() and runMenu()
// stop.
QList<int> ReaderPageModel::menuParagraphs(int row) const
{
    if (!message_ || row < 0 || row >= map_.rows().size())
        return {};
    const std::vector<std::int64_t> selection =
        reader_ && reader_->state().value ? reader_->state().value->selection : std::vector<std::int64_t>{};
    return readerMenuParagraphs(*message_, map_.rows()[row].number, selection, live());
}

// Reads message_ without a check: call it only once menuParagraphs() has returned something for
// the same row, as both callers do.
CitationOrigin ReaderPageModel::menuOrigin(int row) const
{
    return citationOrigin(message_->summary(), menuParagraphs(row));
}

// The action strings are the contract with runMenu(), which matches them literally. "agenda-new"
// and "divider" match none of its branches.
QVariantList ReaderPageModel::menuEntries(int row) const
{
    const QList<int> chosen = menuParagraphs(row);
    if (chosen.isEmpty())
        return {};
    const int n = int(chosen.size());
    auto entry = [](const QString& label, const QString& action) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("action"), action}};
    };
    QVariantList entries;
    if (projectionMode())
        entries << entry(n == 1 ? sorel::tr(QStringLiteral("Projeter ce paragraphe"))
                                : sorel::tr(QStringLiteral("Projeter ces {n} paragraphes"), {{QStringLiteral("n"), n}}),
                         QStringLiteral("project"));
    // The agenda block needs both the module shown and its controller; the divider belongs to the
    // block, so it goes away with it.
    const auto agendaShown = readOptional(scope_.data(), moduleShownProvider(AppModule::agenda));
    const auto agenda = readOptional(scope_.data(), agendaControllerProvider());
    if (agendaShown && agendaShown->state() && agenda) {
        const std::optional<Agenda> existing = agenda->defaultFor(menuOrigin(row));
        entries << entry(existing ? sorel::tr(QStringLiteral("Ajouter à l'agenda « {titre} »"),
                                              {{QStringLiteral("titre"), existing->title}})
                                  : sorel::tr(QStringLiteral("Ajouter à l'agenda Citations")),
                         QStringLiteral("agenda"));
        // The id travels inside the action, for instance "agenda:" followed by "a1", and runMenu()
        // cuts it out again.
        for (const AgendaMenuTarget& target : addToAgendaTargets(agenda->state(), offeredForQuotations))
            entries << entry(addToAgendaLabel(target), QStringLiteral("agenda:") + target.id);
        entries << entry(sorel::tr(QStringLiteral("Ajouter à un nouvel agenda…")), QStringLiteral("agenda-new"));
        entries << entry(QString(), QStringLiteral("divider"));
    }
    entries << entry(n == 1 ? sorel::tr(QStringLiteral("Copier ce paragraphe"))
                            : sorel::tr(QStringLiteral("Copier ces {n} paragraphes"), {{QStringLiteral("n"), n}}),
                     QStringLiteral("copy"));
    return entries;
}

// The paragraphs are worked out afresh from the row, so the action applies to the selection as it
// is now, not as it was when the menu opened.
void ReaderPageModel::runMenu(int row, const QString& action)
{
    const QList<int> chosen = menuParagraphs(row);
    if (chosen.isEmpty())
        return;
    const CitationOrigin origin = menuOrigin(row);
    const auto agenda = readOptional(scope_.data(), agendaControllerProvider());
    auto added = [this](const QString& title) {
        Q_EMIT snack(sorel::tr(QStringLiteral("Citation ajoutée à « {titre} »."), {{QStringLiteral("titre"), title}}));
    };
    if (action == QLatin1String("project")) {
        Q_EMIT scrollToRowAsked(map_.rowOfParagraph(chosen.first()));
        // The whole paragraph, even with chunks on; projection starts once it is on the layer.
        project(SermonUnit{std::nullopt, chosen.first()}, projectionCallFor(ReaderTrigger::paragraphMenu, live(), false),
                true);
    } else if (action == QLatin1String("agenda") && agenda) {
        added(agenda->addToDefault(origin));
    } else if (action.startsWith(QLatin1String("agenda:")) && agenda) {
        // The prefix "agenda:" is seven characters long; what follows is the id. An id that is no
        // longer in the agenda state does nothing.
        const QString id = action.mid(7);
        if (const Agenda* target = agenda->state().find(id)) {
            // The title is copied before the add, because target points into the controller's
            // state and the add works on that state.
            const QString title = target->title;
            agenda->add(id, origin);
            added(title);
        }
    } else if (action == QLatin1String("copy")) {
        // The reference follows the user's agenda settings when there are any, otherwise the
        // defaults. The same string ends the copy and is shown in the message.
        const QString reference = agenda ? agenda->state().settings.format(origin, QDate::currentDate())
                                         : AgendaSettings().format(origin, QDate::currentDate());
        QGuiApplication::clipboard()->setText(readerParagraphsCopyText(*message_, chosen, reference));
        Q_EMIT snack(sorel::tr(QStringLiteral("Copié : {texte}"), {{QStringLiteral("texte"), reference}}));
    }
}

QString ReaderPageModel::createAgenda(const QString& title, const QString& kind, bool isDefault)
{
    const auto agenda = readOptional(scope_.data(), agendaControllerProvider());
    return agenda ? createChosenAgenda(*agenda, title, kind, isDefault) : QString();
}

// Compared by id rather than by pointer: a message read again is another object, but the audio is
// still on it.
bool ReaderPageModel::audioOnMessage() const
{
    return player_ && player_->state().message && player_->state().message->summary().id == messageId_;
}

bool ReaderPageModel::audioPlaying() const { return audioOnMessage() && player_->state().playing; }

// True while this message is playing, unless the settings turn following off; without settings it
// counts as on. Pausing ends it, which brings the rows back to full colour.
bool ReaderPageModel::following() const
{
    return audioPlaying() && (!settings_ || settings_->state().followAudio);
}

// While following, the rows are drawn at 0.28 alpha, and runsOf() gives the spoken sentence its
// full colour back.
QColor ReaderPageModel::rowTextColor() const
{
    return following() ? withAlpha(textColour_, 0.28) : textColour_;
}

QColor ReaderPageModel::currentColor() const { return withAlpha(accentColour_, 0.22); }

// An object of another type casts to null. The styles are then still computed, and simply not sent
// anywhere.
void ReaderPageModel::attachText(QObject* textModel)
{
    text_ = qobject_cast<ui::ReadingTextModel*>(textModel);
    pushRows();
}

void ReaderPageModel::setColours(const QColor& text, const QColor& muted, const QColor& accent)
{
    if (text == textColour_ && muted == mutedColour_ && accent == accentColour_)
        return;
    textColour_ = text;
    mutedColour_ = muted;
    accentColour_ = accent;
    // Every row has to be styled again: the runs contain these colours, and the comparison of
    // marks in layOut() does not see them.
    layOut(true);
    Q_EMIT changed();
}

// Collects what decides the look of the sentences at this moment. layOut() compares the result
// with the marks last drawn, so anything new that affects the look must come in here or force a
// full layout.
ReaderMarks ReaderPageModel::marks() const
{
    ReaderMarks marks;
    if (reader_ && reader_->state().value) {
        const ReaderState& state = *reader_->state().value;
        marks.colors = state.colors;
        // The selection stays in the controller while live or playing; it is just not drawn, and
        // it comes back afterwards.
        if (!live() && !audioPlaying())
            marks.selection = state.selection;
        marks.noted = state.sentencesWithNotes();
    }
    marks.projected = projectedSentences();
    // The spoken sentence stays marked on a pause, whereas following needs the audio to be
    // playing.
    marks.current = audioOnMessage() ? player_->state().currentSentenceId : std::nullopt;
    marks.following = following();
    return marks;
}

QSet<std::int64_t> ReaderPageModel::projectedSentences() const
{
    QSet<std::int64_t> ids;
    if (!live() || !projection_ || !message_)
        return ids;
    const auto shown = projection_->state().contentOf(ProjectionLayer::citations);
    const auto unit = parseSermonUnitKey(messageId_, shown ? std::optional(shown->key) : std::nullopt);
    // A whole paragraph has no chunk and is reported by projectedRow(), so no sentence is marked
    // for it.
    if (!unit || !unit->chunk)
        return ids;
    if (const Paragraph* paragraph = message_->paragraphByNumber(unit->paragraph))
        for (const Sentence& sentence :
             sermonUnitSentences(*paragraph, unit->chunk, projection_->state().settings.sermonSentences))
            ids.insert(sentence.id);
    return ids;
}

// Builds the runs from the general to the particular: paragraph style, paragraph number, inline
// markup, then sentence marks. It reads drawnMarks_, so layOut() must store the new marks before
// calling it. The row must exist in the map.
QVariantList ReaderPageModel::runsOf(int row) const
{
    const ReaderRowText& text = map_.rows()[row];
    const bool followed = drawnMarks_.following;
    // At a font scale of 1 this is 18.5, so a heading gets 23.125 rounded to 23, a note 15.725
    // rounded to 16 and a paragraph number 12.95 rounded to 13.
    const double size = readerFontSize * fontScale();
    const QColor styleColour = text.style == ParagraphStyle::note ? mutedColour_ : textColour_;
    QVariantList runs;
    const int length = int(text.text.size());
    // Starts after the prefix, so that the paragraph style leaves the number alone.
    QVariantMap whole = span(text.prefix, length);
    switch (text.style) {
    case ParagraphStyle::heading:
        whole.insert(QStringLiteral("size"), qRound(size * 1.25));
        whole.insert(QStringLiteral("bold"), true);
        break;
    case ParagraphStyle::quote:
        whole.insert(QStringLiteral("italic"), true);
        break;
    case ParagraphStyle::note:
        whole.insert(QStringLiteral("size"), qRound(size * 0.85));
        // A followed row is drawn dimmed; a colour of its own would lift the note out of the
        // dimming. Markup colours are held back below for the same reason.
        if (!followed)
            whole.insert(QStringLiteral("color"), mutedColour_);
        break;
    default:
        break;
    }
    if (whole.size() > 2)
        runs << whole;
    // The prefix ends with two characters that are not styled as the number: a prefix of 4 gives a
    // run from 0 to 2. A shorter prefix has no number to style.
    if (text.prefix > 2) {
        QVariantMap number = span(0, text.prefix - 2);
        number.insert(QStringLiteral("size"), qRound(size * 0.7));
        number.insert(QStringLiteral("bold"), true);
        number.insert(QStringLiteral("color"), followed ? withAlpha(textColour_, 0.28) : mutedColour_);
        runs << number;
    }
    for (const ReaderMarkupSpan& markup : text.markup) {
        QVariantMap run = span(markup.start, markup.end);
        if (markup.run.bold)
            run.insert(QStringLiteral("bold"), true);
        if (markup.run.italic)
            run.insert(QStringLiteral("italic"), true);
        if (markup.run.underline)
            run.insert(QStringLiteral("underline"), true);
        if (markup.run.size != 1.0)
            run.insert(QStringLiteral("size"), qRound(size * markup.run.size));
        if (markup.run.color && !followed)
            run.insert(QStringLiteral("color"), QColor::fromRgba(*markup.run.color));
        runs << run;
    }
    for (const ReaderSentenceSpan& sentence : text.sentences) {
        const SentenceLook look = sentenceLook(sentence.id, drawnMarks_);
        // The last position of the sentence's range is left out, here as in showCurrent(), so both
        // draw the same extent.
        QVariantMap run = span(sentence.start, sentence.end - 1);
        switch (look.background) {
        case SentenceLook::Background::highlight:
            run.insert(QStringLiteral("background"), withAlpha(QColor::fromRgba(look.highlight), 0.32));
            break;
        case SentenceLook::Background::projected:
            run.insert(QStringLiteral("background"), withAlpha(accentColour_, 0.14));
            break;
        case SentenceLook::Background::current: // drawn under the text (showCurrent), hiding any other background
            break;
        case SentenceLook::Background::none:
            break;
        }
        // The rows are drawn dimmed while followed: the spoken sentence takes its own colour back.
        if (followed && !look.dimmed)
            run.insert(QStringLiteral("color"), styleColour);
        if (look.underline != SentenceLook::Underline::none) {
            run.insert(QStringLiteral("underline"), true);
            run.insert(QStringLiteral("underlineColor"), accentColour_);
        }
        if (run.size() > 2)
            runs << run;
    }
    return runs;
}

// Brings the styles in line with the present marks. Changes of the following state, highlights,
// selection or notes restyle all rows; a moved spoken sentence or projected chunk restyles just
// the rows it touches, which matters because audio and projection change often.
void ReaderPageModel::layOut(bool everyRow)
{
    const ReaderMarks next = marks();
    const bool all = everyRow || next.following != drawnMarks_.following || next.colors != drawnMarks_.colors ||
                     next.selection != drawnMarks_.selection || next.noted != drawnMarks_.noted;
    QList<int> rows;
    // Adds a row once, however many of its sentences changed, and skips a sentence the map does
    // not know.
    auto restyle = [&](std::int64_t id) {
        if (const int row = map_.rowOfSentence(id); row >= 0 && !rows.contains(row))
            rows << row;
    };
    if (!all && next.current != drawnMarks_.current) {
        // Both ends of the move count: going from a sentence in row 3 to one in row 4 restyles
        // both rows, while a move inside row 3 restyles it once.
        for (const auto& id : {drawnMarks_.current, next.current})
            if (id)
                restyle(*id);
    }
    // A step of the projection moves the projected chunk: only the rows it leaves and enters change.
    if (!all && next.projected != drawnMarks_.projected) {
        for (const std::int64_t id : next.projected)
            if (!drawnMarks_.projected.contains(id))
                restyle(id);
        for (const std::int64_t id : drawnMarks_.projected)
            if (!next.projected.contains(id))
                restyle(id);
    }
    // Stored before the runs are rebuilt, since runsOf() and showCurrent() read these marks and
    // not the local ones.
    drawnMarks_ = next;
    if (all) {
        // The partial branch indexes runs_ without a check, so its size must match the map. That
        // is why a new map has to be followed by a full layout, which pushRows() does.
        runs_.resize(map_.rows().size());
        for (int row = 0; row < map_.rows().size(); ++row)
            runs_[row] = runsOf(row);
        if (text_)
            text_->setRowStyles(runs_);
    } else {
        for (const int row : rows) {
            runs_[row] = runsOf(row);
            if (text_)
                text_->setRowStyle(row, runs_[row]);
        }
    }
    showCurrent();
}

// Marks the spoken sentence behind the text, but not while following, where the dimming of the
// rest already sets it apart. A sentence missing from the map clears the mark.
void ReaderPageModel::showCurrent()
{
    if (!text_)
        return;
    const std::optional<std::int64_t> current = drawnMarks_.following ? std::nullopt : drawnMarks_.current;
    if (const int row = current ? map_.rowOfSentence(*current) : -1; row >= 0)
        for (const ReaderSentenceSpan& sentence : map_.rows()[row].sentences)
            if (sentence.id == *current) {
                text_->setPlaying(row, sentence.start, sentence.end - 1);
                return;
            }
    text_->clearPlaying();
}

// To be called after each change of map_. The runs are rebuilt first, then the row details and the
// texts go to the text model.
void ReaderPageModel::pushRows()
{
    layOut(true);
    if (!text_)
        return;
    QStringList texts;
    QList<QVariantMap> info;
    for (const ReaderRowText& row : map_.rows()) {
        texts << row.text;
        const bool centred = row.style == ParagraphStyle::heading || row.style == ParagraphStyle::center;
        info << QVariantMap{{QStringLiteral("name"), QStringLiteral("paragraph:%1").arg(row.number)},
                            {QStringLiteral("alignment"), int(centred ? Qt::AlignHCenter : Qt::AlignLeft)},
                            {QStringLiteral("indent"), row.style == ParagraphStyle::quote ? 32 : 0}};
    }
    text_->setRowInfo(info);
    text_->setParagraphs(texts);
    // layOut() has already placed the mark, but at that time the text model did not have the new
    // paragraphs.
    showCurrent();
}

// Handles a new message, a new selection, and new highlights or notes alike, and finds out which
// by comparing with what it kept. While the controller has no value, the last message and its rows
// stay.
void ReaderPageModel::readerMoved()
{
    if (!reader_)
        return;
    const ReaderControllerState& state = reader_->state();
    const bool numbers = settings_ && settings_->state().paragraphNumbers;
    std::vector<std::int64_t> selection = state.value ? state.value->selection : std::vector<std::int64_t>{};
    // Messages are compared by pointer: a message read again counts as new, and the rows are
    // rebuilt from it.
    if (state.value && (state.value->message != message_ || numbers != mappedNumbers_)) {
        message_ = state.value->message;
        header_ = readerHeader(message_->summary());
        map_ = ReaderTextMap(*message_, numbers);
        mappedNumbers_ = numbers;
        // Row numbers of the old map mean nothing in the new one, so the next followed sentence
        // counts as a jump.
        followedRow_.reset();
        pushRows();
        Q_EMIT rowsChanged();
    } else {
        layOut(false);
    }
    Q_EMIT changed();
    // Every reload after a highlight or note change brings a new colour map: the cached highlights are stale.
    if (state.value) {
        // The first colour map seen is only recorded. Before the restore is done a change is
        // recorded too, without projecting.
        const bool newColours = restored_ && seenColours_ && *seenColours_ != state.value->colors;
        seenColours_ = state.value->colors;
        if (newColours) {
            sources_.reset();
            // Dropping the loads under way keeps one that started with the old colours from
            // refilling the cache just emptied.
            projections_.dropLoads();
            if (unit_)
                project(*unit_, projectionCallFor(ReaderTrigger::colourChange, live(), false));
        }
    }
    // A changed selection is saved at once instead of waiting for the timer. Before the restore is
    // done saveState() returns early, but the selection is remembered for later saves.
    if (selection != savedSelection_) {
        savedSelection_ = selection;
        saveState();
    }
}

// Runs on every player change, including mere progress. The position is noted each time, while
// scrolling and projecting wait for another sentence.
void ReaderPageModel::playerMoved()
{
    const bool on = audioOnMessage();
    if (on) {
        audioMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(player_->state().position).count();
        // Stays set once the audio has been on this message, even if the player moves on, so
        // recordPosition() can still save the last position heard.
        audioSeen_ = true;
    }
    const std::optional<std::int64_t> now = on ? player_->state().currentSentenceId : std::nullopt;
    const bool wasFollowing = drawnMarks_.following;
    layOut(false);
    // Sent only when following flips, because the row colour depends on it; plain progress does
    // not make the view read its properties again.
    if (wasFollowing != drawnMarks_.following)
        Q_EMIT changed();
    if (now != current_) {
        current_ = now;
        if (now) {
            follow(*now);
            if (restored_ && message_ && projection_) {
                const auto unit = readerUnitOfSentence(*message_, *now, perChunk());
                // Neighbouring sentences can share a unit. With chunks of two, the second sentence
                // gives the unit already current and nothing is projected again.
                if (unit && unit != unit_)
                    project(*unit, projectionCallFor(ReaderTrigger::audioSentence, live(),
                                                     projection_->state().settings.projectGuidedReading));
            }
        }
    }
}

void ReaderPageModel::follow(std::int64_t sentence)
{
    if (!message_)
        return;
    // Rows follow the order of the paragraphs, so the same number indexes both the map and the
    // message.
    const int row = map_.rowOfSentence(sentence);
    if (row < 0)
        return;
    // True when the sentence is in another row than the last one followed: from row 3 to row 4 it
    // is a jump, and the next sentence of row 4 is not. followedRow_ is left alone while following
    // is off, so switching it back on compares with the last row really followed.
    const bool jump = followedRow_ != row;
    if (settings_ && !settings_->state().followAudio)
        return;
    followedRow_ = row;
    Q_EMIT followAsked(row, sentenceFraction(message_->paragraphs()[row], sentence), jump);
}

// Reacts to two things besides the marks: settings that alter the projected content, and guided
// reading going live. Both are detected by comparing with recorded values, as this also runs for
// changes the page caused itself.
void ReaderPageModel::projectionMoved()
{
    layOut(false);
    Q_EMIT changed();
    if (!projection_)
        return;
    const ProjectionSettings& settings = projection_->state().settings;
    const QString signature = readerProjectionSignature(settings);
    if (signature != projectionSignature_) {
        // Recorded before projecting, or the state published by the projection would find the old
        // signature and project again.
        projectionSignature_ = signature;
        if (unit_ && restored_)
            project(*unit_, projectionCallFor(ReaderTrigger::settingsChange, live(), settings.projectGuidedReading));
    }
    // Recorded before projecting: the projection publishes a new state, which comes back here.
    const bool guidedLive = live() && settings.projectGuidedReading;
    // Only the passage from off to on counts. The sentence being spoken is then projected at once,
    // without waiting for the next one.
    const bool becameGuided = guidedLive && !guidedLive_;
    guidedLive_ = guidedLive;
    if (becameGuided && restored_ && message_ && audioOnMessage()) {
        if (const auto sentence = player_->state().currentSentenceId)
            if (const auto unit = readerUnitOfSentence(*message_, *sentence, perChunk()))
                project(*unit, projectionCallFor(ReaderTrigger::guidedLive, true, true));
    }
}

// Sentences per chunk, with negative settings taken as 0; also 0 without a projection.
int ReaderPageModel::perChunk() const
{
    return projection_ ? int(std::max<std::int64_t>(0, projection_->state().settings.sermonSentences)) : 0;
}

// Starts the projection and does not wait for it. A call of none returns before unit_ is touched,
// so the current unit does not move either.
void ReaderPageModel::project(SermonUnit unit, ProjectionCall call, bool whole)
{
    if (call == ProjectionCall::none || !message_)
        return;
    runDetached(runProject(unit, call, whole));
}

// The unit is recorded at once, but its content may need sources that are loaded first. In that
// time the model may be destroyed, the message replaced or another projection begun, and each case
// is checked after the wait.
QCoro::Task<void> ReaderPageModel::runProject(SermonUnit unit, ProjectionCall call, bool whole)
{
    QPointer<ReaderPageModel> self = this;
    const std::shared_ptr<const Message> message = message_;
    // Fits the unit to the chunk size in force; a whole paragraph asked for from the menu is kept
    // as it is.
    if (!whole)
        unit = adaptUnit(unit, perChunk());
    unit_ = unit;
    const std::uint64_t projection = projections_.begin();
    std::shared_ptr<ProjectionController> projection_controller = projection_;
    // Comes after unit_ is set: without a projection the unit still moves, so stepping and the
    // saved position go on working.
    if (!projection_controller)
        co_return;
    const ProjectionSettings settings = projection_controller->state().settings;
    SermonSources sources;
    // The cache serves only if it was made for this message and fits these settings; otherwise the
    // sources are loaded again.
    if (sources_ && sources_->fits(message, settings)) {
        sources = *sources_;
    } else if (content_) {
        const std::uint64_t load = projections_.beginLoad();
        auto loading = SermonSources::load(*content_, settings, message,
                                           annotations_ ? std::optional(*annotations_) : std::nullopt);
        SermonSources loaded = co_await loading;
        // Until this check only local variables may be used, as the model can be gone once the
        // coroutine resumes.
        if (!self)
            co_return;
        // A load that was overtaken or dropped still serves its own projection but does not enter
        // the cache.
        if (projections_.newestLoad(load))
            sources_ = loaded;
        sources = std::move(loaded);
    } else {
        sources.message = message;
    }
    // With two quick steps, the first may finish loading after the second has begun; it stops here
    // and cannot replace the newer paragraph.
    if (!projections_.current(projection) || message_ != message)
        co_return;
    const SermonQuotation quotation = sermonContent(settings, *message, unit, sources);
    switch (call) {
    case ProjectionCall::show:
        projection_controller->show(quotation.content);
        // Comes after show(), so the output goes live with the paragraph already in place.
        if (whole)
            projection_controller->ensureLive();
        break;
    case ProjectionCall::refresh:
        projection_controller->refresh(quotation.content);
        break;
    case ProjectionCall::stage:
        projection_controller->stage(quotation.content);
        break;
    case ProjectionCall::none:
        break;
    }
}

// Returns the row to scroll to, or -1 when there is none: no message, no further unit, or a step
// between chunks of the same paragraph.
int ReaderPageModel::step(int delta)
{
    if (!message_)
        return -1;
    const auto next = steppedUnit(*message_, unit_, delta, perChunk());
    if (!next)
        return -1;
    // Worked out before project(), which replaces unit_ as soon as it starts.
    const bool moved = !unit_ || unit_->paragraph != next->paragraph;
    project(*next, projectionCallFor(ReaderTrigger::step, live(), false));
    return moved ? map_.rowOfParagraph(next->paragraph) : -1;
}

// Tells a freely selected passage from a unit of the message by the key of the content on the
// citations layer.
bool ReaderPageModel::selectionShown() const
{
    if (!projection_ || !message_)
        return false;
    const auto shown = projection_->state().contentOf(ProjectionLayer::citations);
    return shown && shown->key == readerSelectionKey(messageId_);
}

// Projects a free text selection, given as ranges inside paragraphs plus the selected text. Each
// report replaces the passage before it.
void ReaderPageModel::selectionReported(const QString& text, const QVariantList& parts)
{
    if (!message_ || !projection_)
        return;
    QList<ReaderSelectionRange> ranges;
    for (const QVariant& part : parts) {
        const QVariantMap map = part.toMap();
        ranges.append({map.value(QStringLiteral("paragraph")).toInt(), map.value(QStringLiteral("start")).toInt(),
                       map.value(QStringLiteral("end")).toInt()});
    }
    // A selection starting in the header reaches the rows only by its text: it is projected as it stands.
    const QList<ReaderSelectionPart> found = readerSelectionParts(map_, ranges);
    // Nothing usable was selected: either ranges were given and none gave a part, or the text is
    // blank. No ranges but some text is the header case, which goes on to be projected.
    if (found.isEmpty() && (!ranges.isEmpty() || text.trimmed().isEmpty())) {
        // The current unit is put back only if the passage is what the layer shows; clearing a
        // selection leaves other content alone.
        if (selectionShown() && unit_)
            project(*unit_, projectionCallFor(ReaderTrigger::selectionCleared, live(), false));
        return;
    }
    projection_->show(readerSelectionContent(*message_, found, text));
}

// Connected only when settings_ exists, hence no check. Paragraph numbers change the texts and
// need a new map; for the rest a full layout is enough, since the font scale is part of the runs
// and not of the marks.
void ReaderPageModel::settingsMoved()
{
    const bool numbers = settings_->state().paragraphNumbers;
    if (message_ && numbers != mappedNumbers_) {
        map_ = ReaderTextMap(*message_, numbers);
        mappedNumbers_ = numbers;
        pushRows();
        Q_EMIT rowsChanged();
    } else {
        layOut(true);
    }
    Q_EMIT changed();
}

// What a tap does depends on the live state. Live, it projects the sentence's unit and leaves the
// selection alone. Otherwise it toggles the selection and then projects too, except with shift,
// which only selects.
void ReaderPageModel::tapSentence(int row, int offset, bool shift)
{
    if (!reader_ || !message_)
        return;
    const auto sentence = map_.sentenceAt(row, offset);
    if (!sentence)
        return;
    // Read once, so that the selection and the projection below are decided on the same state.
    const bool isLive = live();
    if (!isLive)
        reader_->toggleSentence(*sentence, shift);
    if (shift && !isLive)
        return;
    if (const auto unit = readerUnitOfSentence(*message_, *sentence, perChunk()))
        project(*unit, projectionCallFor(ReaderTrigger::sentenceClick, isLive, false));
}

void ReaderPageModel::clearSelection()
{
    if (reader_)
        reader_->clearSelection();
}

void ReaderPageModel::listen()
{
    if (player_ && message_)
        runDetached(player_->open(message_, true));
}

void ReaderPageModel::exportPdf() { runDetached(runExport()); }

// The local pointer keeps the controller alive during the export, even if the page closes or
// reader_ is replaced.
QCoro::Task<void> ReaderPageModel::runExport()
{
    QPointer<ReaderPageModel> self = this;
    std::shared_ptr<ReaderController> reader = reader_;
    if (!reader)
        co_return;
    auto exporting = reader->exportPdfReport();
    const ReaderController::ExportReport report = co_await exporting;
    if (!self)
        co_return;
    // An empty path means there is no file to offer, so the report's text is shown alone.
    if (report.path.isEmpty())
        Q_EMIT self->snack(report.text);
    else
        Q_EMIT self->fileSaved(report.text, report.path);
}

void ReaderPageModel::toggleProjection()
{
    if (projection_)
        projection_->toggle();
}

void ReaderPageModel::toggleFreeze()
{
    if (projection_)
        projection_->toggleFreeze();
}

void ReaderPageModel::toggleTextHidden()
{
    if (projection_)
        projection_->toggleTextHidden();
}

// Does its work once. Called before the message is loaded it does nothing and does not count, so
// the view can call again.
void ReaderPageModel::restore()
{
    if (restoreStarted_ || !message_)
        return;
    restoreStarted_ = true;
    runDetached(runRestore());
}

// Chooses the unit and the place to scroll to. A sentence given at construction comes before the
// saved state; without either, the first paragraph becomes the unit and the target is "none". The
// view gets restoreAsked on each path, unless the model is destroyed during the wait.
QCoro::Task<void> ReaderPageModel::runRestore()
{
    QPointer<ReaderPageModel> self = this;
    const std::shared_ptr<const Message> message = message_;
    const int chunkSize = perChunk();
    // A sentence that is not in this message is ignored and the saved state is used.
    if (sentenceId_ && message->sentenceById(*sentenceId_)) {
        unit_ = readerUnitOfSentence(*message, *sentenceId_, chunkSize);
        if (unit_)
            project(*unit_, projectionCallFor(ReaderTrigger::restore, live(), false));
        Q_EMIT restoreAsked({{QStringLiteral("kind"), QStringLiteral("sentence")},
                             {QStringLiteral("row"), map_.rowOfSentence(*sentenceId_)},
                             {QStringLiteral("flash"), true}});
        co_return;
    }
    std::optional<Json> saved;
    if (std::shared_ptr<StateStore> store = store_) {
        auto loading = store->whenLoaded();
        // The store may still be loading; reading it earlier could miss the saved state.
        co_await loading;
        if (!self)
            co_return;
        saved = store->read(readerStateKey(messageId_));
    }
    QVariantMap target{{QStringLiteral("kind"), QStringLiteral("none")}};
    ReaderPosition position;
    try {
        if (saved)
            position = ReaderPosition::fromJson(*saved);
    } catch (const SorelError& error) {
        // A bad saved state is replaced by the next save.
        qWarning("lecture : %s", qPrintable(error.message()));
        Q_EMIT restoreAsked(target);
        co_return;
    }
    // This comes back through readerMoved(), which records the selection but cannot save yet, as
    // the restore is not done.
    if (!position.selection.empty() && reader_)
        reader_->restoreSelection(position.selection);
    if (saved) {
        // The top is saved as a paragraph number and turned into a row here. If that paragraph is
        // not in the message, the target stays "none".
        const int topRow = position.top ? map_.rowOfParagraph(*position.top) : -1;
        if (topRow >= 0)
            target = {{QStringLiteral("kind"), QStringLiteral("top")},
                      {QStringLiteral("row"), topRow},
                      {QStringLiteral("delta"), position.topDelta}};
        else if (!position.top && saved->contains("offset"))
            target = {{QStringLiteral("kind"), QStringLiteral("offset")}, {QStringLiteral("offset"), position.offset}};
    }
    if (!message->paragraphs().isEmpty()) {
        // The saved chunk may come from another chunk size; runProject() adapts it. A paragraph
        // that no longer exists gives way to the first one, whole.
        if (position.paragraph && message->paragraphByNumber(*position.paragraph))
            unit_ = SermonUnit{position.chunk, *position.paragraph};
        else
            unit_ = SermonUnit{std::nullopt, message->paragraphs().first().number};
        project(*unit_, projectionCallFor(ReaderTrigger::restore, live(), false));
    }
    Q_EMIT restoreAsked(target);
}

void ReaderPageModel::restoreDone()
{
    // From here on scrolling is recorded, states are saved, and audio or settings changes may
    // project.
    restored_ = true;
}

void ReaderPageModel::scrolled(double offset, int topRow, double topDelta)
{
    // Scrolling before the restore is done comes from the view settling, and recording it would
    // overwrite the saved place.
    if (!restored_)
        return;
    offset_ = offset;
    // Kept as a paragraph number with its delta. With no valid row the top is cleared, so a later
    // restore uses the offset.
    if (topRow >= 0 && topRow < map_.rows().size()) {
        topParagraph_ = map_.rows()[topRow].number;
        topDelta_ = topDelta;
    } else {
        topParagraph_.reset();
    }
    saveTimer_.start();
}

// An invalid QVariant tells the view to stay where it is.
QVariant ReaderPageModel::followTarget(double rowTop, double rowHeight, double fraction, double viewportHeight,
                                       double offset, double minExtent, double maxExtent, bool userScrolling) const
{
    const auto target =
        followSentenceTarget(rowTop, rowHeight, fraction, viewportHeight, offset, minExtent, maxExtent, userScrolling);
    return target ? QVariant(*target) : QVariant();
}

void ReaderPageModel::saveState()
{
    // This write covers whatever the timer was waiting to save, so a second one is not needed.
    saveTimer_.stop();
    // A save before the restore would replace the stored position with the empty starting values.
    if (!restored_ || !store_)
        return;
    ReaderPosition position;
    position.offset = offset_;
    position.top = topParagraph_;
    position.topDelta = topDelta_;
    if (unit_) {
        position.paragraph = unit_->paragraph;
        position.chunk = unit_->chunk;
    }
    position.selection = savedSelection_;
    store_->write(readerStateKey(messageId_), position.toJson());
}

// Saves the place in the annotations, apart from the view state in the store. The place is the
// first sentence of the current paragraph, even when a later chunk is the current unit; without a
// unit nothing is recorded.
void ReaderPageModel::recordPosition()
{
    if (!annotations_ || !message_ || !unit_)
        return;
    const Paragraph* paragraph = message_->paragraphByNumber(unit_->paragraph);
    if (!paragraph)
        return;
    const std::optional<std::int64_t> index =
        paragraph->sentences.isEmpty() ? std::nullopt : std::optional(paragraph->sentences.first().id);
    // Without the player on this message the stored audio position is the one to resume from: it stays.
    if (audioSeen_)
        annotations_->savePosition(messageId_, audioMs_, index);
    else if (index)
        annotations_->saveReadingIndex(messageId_, *index);
}

} // namespace sorel::app

#include "moc_reader_page_model.cpp"
