/*
 * Presents the mark table as a list with a fixed number of rows and turns presses in the panel
 * into controller operations. Nothing from the score is cached: a state notification reaches
 * `changed`, which announces the chips and the properties, and the view then reads them again
 * through `data` and the getters. The chosen cursor decides what is shown and allowed, so the
 * methods that edit test it before they dereference it. Edits are not announced here; the
 * refreshed content arrives with the controller's next notification.
 */
#include "app/services/scores/solfa_marks_model.h"

#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/solfa/solfa_marks.h"

namespace sorel::app {
namespace {

// The kinds with a section, in panel order: every kind but free texts.
constexpr int sectionCount = int(SolfaMarkKind::text);

// Marks of these two kinds are told apart by whether they carry a voice, so the all-voices switch
// affects how their chips are lit. Their chips also show a name beside the sign.
bool ownVoiceKind(SolfaMarkKind kind)
{
    return kind == SolfaMarkKind::articulation || kind == SolfaMarkKind::ornament;
}

QString chipText(const SolfaMarkDef& def)
{
    if (!ownVoiceKind(def.kind))
        return def.shortForm;
    // The cut is made after translation, so it depends on the translated label: "Name (gloss)"
    // becomes "Name", and a label without " (" stays whole. The tooltip keeps the full label.
    QString label = sorel::tr(def.label);
    if (const qsizetype gloss = label.indexOf(QStringLiteral(" (")); gloss >= 0)
        label.truncate(gloss);
    return def.shortForm + QStringLiteral("  ") + label;
}

QString chipTooltip(const SolfaMarkDef& def)
{
    QString text = sorel::tr(def.label) + QStringLiteral(" — ") + sorel::tr(def.description);
    if (def.bpm)
        text += sorel::tr(QStringLiteral(" (≈ {n} temps/min)"), {{QStringLiteral("n"), *def.bpm}});
    return text;
}

} // namespace

SolfaMarksModel::SolfaMarksModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QObject* SolfaMarksModel::controllerObject() const
{
    return controller_.data();
}

void SolfaMarksModel::setControllerObject(QObject* controller)
{
    // An object of another type becomes null here, so assigning one clears the controller just as
    // null does.
    auto* next = qobject_cast<ScoreEditorController*>(controller);
    if (next == controller_)
        return;
    // Without this the previous controller would go on triggering `changed` after the switch.
    disconnect(stateConnection_);
    controller_ = next;
    if (next)
        stateConnection_ = connect(next, &StateNotifierBase::stateChanged, this, &SolfaMarksModel::changed);
    emit controllerChanged();
    changed();
}

void SolfaMarksModel::setAllVoices(bool on)
{
    if (on == allVoices_)
        return;
    allVoices_ = on;
    changed();
}

void SolfaMarksModel::changed()
{
    // Titles do not depend on the score and the number of rows is constant, so announcing the
    // chips role for the whole range is enough and no model reset is needed.
    emit dataChanged(index(0), index(sectionCount - 1), {ChipsRole});
    emit contentChanged();
}

bool SolfaMarksModel::noteChosen() const
{
    // A cursor with a verse is a chosen cell but not a note cell: it still accepts a free text,
    // while the chips are disabled and the measure list is empty.
    return controller_ && controller_->state().cursor && !controller_->state().cursor->verse;
}

bool SolfaMarksModel::cellChosen() const
{
    return controller_ && controller_->state().cursor;
}

QString SolfaMarksModel::subtitle() const
{
    if (!noteChosen())
        return sorel::tr(QStringLiteral("Choisissez une case de note : l'indication se pose sur son temps."));
    const SolfaCursor& c = *controller_->state().cursor;
    const SolfaDoc& doc = controller_->doc();
    // Measures are numbered through the whole score, while the cursor counts from zero within its
    // system. With 4 and 3 measures in the first two systems, measure 1 of system 2 gives 1 + 1 +
    // 4 + 3 = 9.
    int number = 1 + c.measure;
    for (int s = 0; s < c.system; ++s)
        number += int(doc.systems[std::size_t(s)].measures.size());
    return sorel::tr(QStringLiteral("Mesure {m}, temps {t} · voix {v}"), {{QStringLiteral("m"), number},
                                                                   {QStringLiteral("t"), c.beat + 1},
                                                                   {QStringLiteral("v"), doc.voiceName(c.voice)}});
}

int SolfaMarksModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : sectionCount;
}

QVariant SolfaMarksModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= sectionCount)
        return {};
    // The row number is used directly as the kind's numeric value, so the rows follow the order of
    // the enum and stop just before `text`.
    if (role == TitleRole)
        return sorel::tr(solfaMarkKindLabel(SolfaMarkKind(index.row()))).toUpper();
    if (role == ChipsRole)
        return chips(index.row());
    return {};
}

QHash<int, QByteArray> SolfaMarksModel::roleNames() const
{
    return {{TitleRole, "title"}, {ChipsRole, "chips"}};
}

QVariantList SolfaMarksModel::chips(int section) const
{
    const std::optional<SolfaCursor> cursor = controller_ ? controller_->state().cursor : std::nullopt;
    QList<SolfaMark> marks;
    const SolfaMeasure* measure = nullptr;
    if (cursor) {
        marks = controller_->marksAt(*cursor);
        measure = &controller_->doc().systems[std::size_t(cursor->system)].measures[std::size_t(cursor->measure)];
    }
    const bool enabled = noteChosen();
    QVariantList out;
    for (const SolfaMarkDef& def : solfaMarkTable()) {
        if (int(def.kind) != section)
            continue;
        // For articulations and ornaments a mark counts only if it matches the switch: with
        // `allVoices_` on it must have no voice, with it off it must have one. Other kinds match
        // on the code alone.
        bool selected = false;
        // Fermatas are stored as a list of beats in the measure and not among its marks, so this
        // chip is looked up there and ignores the switch.
        if (def.code == u"fermata")
            selected = measure && measure->fermatas.contains(cursor->beat);
        else
            for (const SolfaMark& mark : marks)
                selected = selected
                    || (mark.code == def.code && (!ownVoiceKind(def.kind) || !mark.voice.has_value() == allVoices_));
        out.append(QVariantMap{{QStringLiteral("code"), def.code},
                               {QStringLiteral("text"), chipText(def)},
                               {QStringLiteral("tooltip"), chipTooltip(def)},
                               {QStringLiteral("bold"), def.kind == SolfaMarkKind::dynamic},
                               {QStringLiteral("italic"), def.kind == SolfaMarkKind::dynamic
                                                              || def.kind == SolfaMarkKind::dynamicChange},
                               {QStringLiteral("selected"), selected},
                               {QStringLiteral("enabled"), enabled}});
    }
    return out;
}

QVariantList SolfaMarksModel::measureMarks() const
{
    if (!noteChosen())
        return {};
    const SolfaCursor& c = *controller_->state().cursor;
    const SolfaDoc& doc = controller_->doc();
    const SolfaMeasure& measure = doc.systems[std::size_t(c.system)].measures[std::size_t(c.measure)];
    QVariantList out;
    // Fermatas come before marks, and `removeMeasureMark` decodes its index by the same order;
    // change both together.
    for (const int beat : measure.fermatas)
        out.append(QVariantMap{
            {QStringLiteral("text"), sorel::tr(QStringLiteral("𝄐 temps {n}"), {{QStringLiteral("n"), beat + 1}})},
            {QStringLiteral("tooltip"), QString()}});
    for (const SolfaMark& mark : measure.marks) {
        QString text = mark.label() + QStringLiteral("  t.") + QString::number(mark.beat + 1);
        if (mark.voice)
            text += QStringLiteral(" · ") + doc.voiceName(*mark.voice);
        // A code that is not in the table still gets its line, with an empty tooltip.
        const SolfaMarkDef* def = solfaMarkDef(mark.code);
        out.append(QVariantMap{{QStringLiteral("text"), text},
                               {QStringLiteral("tooltip"), def ? sorel::tr(def->description) : QString()}});
    }
    return out;
}

void SolfaMarksModel::toggle(const QString& code)
{
    if (noteChosen())
        controller_->toggleMark(*controller_->state().cursor, code, allVoices_);
}

bool SolfaMarksModel::addText(const QString& text)
{
    const QString t = text.trimmed();
    if (!cellChosen() || t.isEmpty())
        return false;
    // A free text needs only a chosen cell, so it also works on a verse cell. It is always sent
    // with the all-voices argument off, whatever the switch says.
    controller_->toggleMark(*controller_->state().cursor, QStringLiteral("text"), false, t);
    return true;
}

void SolfaMarksModel::removeMeasureMark(int index)
{
    if (!noteChosen() || index < 0)
        return;
    const SolfaCursor c = *controller_->state().cursor;
    const SolfaMeasure& measure = controller_->doc().systems[std::size_t(c.system)].measures[std::size_t(c.measure)];
    // Indexes below the number of fermatas name a fermata, the rest a mark once that number is
    // subtracted. With 2 fermatas, index 1 is the second fermata and index 3 is `marks[1]`.
    if (index < measure.fermatas.size()) {
        // The beat is copied, as the mark is below, because `measure` refers into the document
        // that the operation is about to change.
        const int beat = measure.fermatas[index];
        controller_->updateMeasure(c.system, c.measure, [beat](SolfaMeasure& m) { m.fermatas.removeOne(beat); });
        return;
    }
    index -= int(measure.fermatas.size());
    if (index < measure.marks.size()) {
        const SolfaMark mark = measure.marks[index];
        controller_->removeMark(c.system, c.measure, mark);
    }
}

QString SolfaMarksModel::text(const QString& french) const
{
    return sorel::tr(french);
}

} // namespace sorel::app

#include "moc_solfa_marks_model.cpp"
