/*
 * Ties one cell of the score to the controller that edits it. A view passes the cell as a map,
 * which becomes a cursor kept beside a guarded controller pointer, and reads, writes and moves go
 * through that pair. Typed text and keys are first judged by the shared entry functions, whose
 * outcome then picks the controller call. With no controller, nothing is written and a change just
 * returns its cleaned text.
 */
#include "app/services/scores/solfa_cell_entry.h"

#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/solfa/solfa_entry.h"

namespace sorel::app {

SolfaCellBound::SolfaCellBound(QObject* parent)
    : QObject(parent)
{
}

QObject* SolfaCellBound::controllerObject() const
{
    return controller_.data();
}

void SolfaCellBound::setControllerObject(QObject* controller)
{
    // An object of another type casts to null, so it clears the controller just as null does.
    auto* next = qobject_cast<ScoreEditorController*>(controller);
    if (next == controller_)
        return;
    controller_ = next;
    emit cellChanged();
}

QVariantMap solfaCellMap(const SolfaCursor& cursor)
{
    return {{QStringLiteral("system"), cursor.system},
            {QStringLiteral("measure"), cursor.measure},
            {QStringLiteral("voice"), cursor.voice},
            {QStringLiteral("beat"), cursor.beat},
            {QStringLiteral("verse"), cursor.verse.value_or(-1)}};
}

SolfaCursor solfaCellOf(const QVariantMap& cell)
{
    // A missing key reads as 0, so an empty map gives system, measure, voice and beat 0 with no
    // verse.
    SolfaCursor cursor{cell.value(QStringLiteral("system")).toInt(), cell.value(QStringLiteral("measure")).toInt(),
                       cell.value(QStringLiteral("voice")).toInt(), cell.value(QStringLiteral("beat")).toInt(),
                       std::nullopt};
    const QVariant verse = cell.value(QStringLiteral("verse"));
    // Validity is tested before the number because a missing verse converts to 0, which would turn
    // a note cell into a lyric cell of verse 0. The -1 that solfaCellMap writes for a note cell
    // also comes back as no verse.
    if (verse.isValid() && !verse.isNull() && verse.toInt() >= 0)
        cursor.verse = verse.toInt();
    return cursor;
}

QVariantMap SolfaCellBound::cell() const
{
    return solfaCellMap(cursor_);
}

void SolfaCellBound::setCell(const QVariantMap& cell)
{
    const SolfaCursor next = solfaCellOf(cell);
    if (next == cursor_)
        return;
    cursor_ = next;
    emit cellChanged();
}

QString SolfaCellEntry::text() const
{
    return controller_ ? controller_->textAt(cursor_) : QString();
}

QVariant SolfaCellEntry::takePendingText()
{
    if (!controller_)
        return {};
    const std::optional<QString> pending = controller_->takePendingText();
    return pending ? QVariant(*pending) : QVariant();
}

QString SolfaCellEntry::change(const QString& text)
{
    const SolfaEntryChange change = solfaEntryChange(text, lyric() ? SolfaCellKind::lyric : SolfaCellKind::note);
    if (!controller_)
        return change.text;
    // The controller may replace this editor while it runs; keep what is needed on the stack.
    QPointer<ScoreEditorController> controller = controller_;
    const SolfaCursor cursor = cursor_;
    controller->setText(cursor, change.text);
    // The guarded pointer is tested again because it reads null if the controller was destroyed
    // during setText.
    if (change.moveOn && controller)
        controller->moveBeat(1);
    return change.text;
}

QStringList SolfaCellEntry::suggestions(const QString& text) const
{
    if (lyric() || !controller_)
        return {};
    return solfaSuggestions(text, controller_->doc().sharpSuffix);
}

void SolfaCellEntry::choose(const QString& suggestion)
{
    if (controller_)
        controller_->setText(cursor_, suggestion);
}

bool SolfaCellEntry::key(int key, int modifiers, bool hasSelection, int caret, int length)
{
    const SolfaEntryKeyContext context{lyric() ? SolfaCellKind::lyric : SolfaCellKind::note,
                                       (modifiers & Qt::ShiftModifier) != 0, hasSelection, caret, length};
    const SolfaEntryKeyOutcome outcome = solfaEntryKey(key, context);
    // Without a controller the answer still tells whether the key is consumed, though no action
    // runs.
    if (!controller_ || !outcome.consumed)
        return outcome.consumed;
    switch (outcome.action) {
    case SolfaEntryAction::nextBeat:
        controller_->moveBeat(1);
        break;
    case SolfaEntryAction::previousBeat:
        controller_->moveBeat(-1);
        break;
    case SolfaEntryAction::nextRow:
        controller_->moveRow(1);
        break;
    case SolfaEntryAction::previousRow:
        controller_->moveRow(-1);
        break;
    case SolfaEntryAction::stopEditing:
        controller_->stopEditing();
        break;
    case SolfaEntryAction::deselect:
        controller_->select(std::nullopt);
        break;
    // A consumed key may carry no action; true is still returned for it.
    case SolfaEntryAction::none:
        break;
    }
    return true;
}

} // namespace sorel::app

#include "moc_solfa_cell_entry.cpp"
