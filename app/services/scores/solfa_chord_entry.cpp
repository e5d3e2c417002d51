/*
 * Looks up the chord on the cursor's beat, checks a typed name and writes an accepted result,
 * using the controller and cursor held by the base class.
 */
#include "app/services/scores/solfa_chord_entry.h"

#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/solfa/solfa_entry.h"

namespace sorel::app {

QString SolfaChordEntry::current() const
{
    if (!controller_)
        return {};
    const SolfaDoc& doc = controller_->doc();
    // The cursor may lie outside the score, so system and measure are range-checked before they
    // index the vectors.
    if (cursor_.system < 0 || cursor_.system >= int(doc.systems.size()))
        return {};
    const SolfaSystem& system = doc.systems[std::size_t(cursor_.system)];
    if (cursor_.measure < 0 || cursor_.measure >= int(system.measures.size()))
        return {};
    const auto& chords = system.measures[std::size_t(cursor_.measure)].chords;
    const auto found = chords.find(cursor_.beat);
    return found == chords.end() ? QString() : found->second;
}

QString SolfaChordEntry::title() const
{
    // Places count from 0 in the cursor and from 1 in the title: measure 0, beat 2 reads "mesure
    // 1, temps 3".
    return sorel::tr(QStringLiteral("Accord · mesure {m}, temps {t}"),
              {{QStringLiteral("m"), cursor_.measure + 1}, {QStringLiteral("t"), cursor_.beat + 1}});
}

QString SolfaChordEntry::check(const QString& text) const
{
    return solfaChordAccepted(text) ? QString() : sorel::tr(solfaChordErrorText);
}

bool SolfaChordEntry::commit(const QString& text, const QString& openedWith)
{
    const QString chord = text.trimmed();
    // The comparison uses the trimmed name, so adding spaces around the opening chord writes
    // nothing.
    if (!controller_ || !solfaChordAccepted(chord) || chord == openedWith)
        return false;
    controller_->setChord(cursor_, chord);
    return true;
}

QString SolfaChordEntry::text(const QString& french) const
{
    return sorel::tr(french);
}

} // namespace sorel::app

#include "moc_solfa_chord_entry.cpp"
