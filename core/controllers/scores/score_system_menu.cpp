/*
 * Builds the texts of a system's chip and the entries of its menu from the document, without
 * changing it. Each entry pairs its text and state with a function that later calls one operation
 * of the controller. Those functions hold plain indices, so a menu fits only the document state it
 * was built from and has to be built again once systems or verses have moved.
 */
#include "core/controllers/scores/score_system_menu.h"

#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/solfa/solfa_doc.h"

namespace sorel {

namespace {

// Sums the verses over the voices that have lyrics; one voice with 2 and another with 1 give 3.
int verseCount(const SolfaSystem& system)
{
    int verses = 0;
    for (const auto& [voice, list] : system.lyrics)
        verses += int(list.size());
    return verses;
}

// A name that is empty or only spaces falls back to the one-based number, so voice 0 becomes "V1".
QString voiceName(const SolfaDoc& doc, int voice)
{
    const QString name = doc.voiceNames.value(voice).trimmed();
    return name.isEmpty() ? QStringLiteral("V%1").arg(voice + 1) : name;
}

} // namespace

QString scoreSystemVoicesMenuTitle()
{
    return tr(QStringLiteral("Voix de ce système"));
}

QString scoreSystemLyricsMenuTitle()
{
    return tr(QStringLiteral("Paroles"));
}

// In French, system 0 with 8 measures, 4 voices and 2 verses gives "Système 1 • 8 mesures • 4 voix
// • 2 couplets ▾". An index outside the document gives an empty text.
QString scoreSystemChipText(const SolfaDoc& doc, int system)
{
    if (system < 0 || system >= int(doc.systems.size()))
        return {};
    const SolfaSystem& sys = doc.systems[std::size_t(system)];
    const int measures = int(sys.measures.size());
    const QString separator = QStringLiteral(" • ");
    QString text = tr(QStringLiteral("Système {n}"), {{QStringLiteral("n"), system + 1}});
    // The singular also covers 0, as French has it: "0 mesure". Singular and plural are separate
    // translation keys.
    text += separator
        + tr(measures < 2 ? QStringLiteral("{n} mesure") : QStringLiteral("{n} mesures"), {{QStringLiteral("n"), measures}});
    text += separator + tr(QStringLiteral("{n} voix"), {{QStringLiteral("n"), sys.voiceCount(doc.voiceCount())}});
    if (sys.voices)
        text += tr(QStringLiteral(" (réglage propre)"));
    // Zero verses leave the part out altogether, so testing for exactly 1 is enough to choose the
    // singular.
    if (const int verses = verseCount(sys); verses > 0)
        text += separator
            + tr(verses == 1 ? QStringLiteral("{n} couplet") : QStringLiteral("{n} couplets"), {{QStringLiteral("n"), verses}});
    return text + QStringLiteral(" ▾");
}

QList<ScoreSystemMenuEntry> scoreSystemMenu(const SolfaDoc& doc, int system)
{
    if (system < 0 || system >= int(doc.systems.size()))
        return {};
    const SolfaSystem& sys = doc.systems[std::size_t(system)];
    const int scoreVoices = doc.voiceCount();
    const int last = int(doc.systems.size()) - 1;
    const QString voices = scoreSystemVoicesMenuTitle();
    const QString lyrics = scoreSystemLyricsMenuTitle();
    QList<ScoreSystemMenuEntry> entries;
    entries.append(ScoreSystemMenuEntry{QStringLiteral("addMeasure"), tr(QStringLiteral("Ajouter une mesure")), {}, true, std::nullopt,
        [system](ScoreEditorController& c) { c.addMeasure(system); }});

    // Passing no count removes the system's own setting, so this entry is the selected one while
    // `sys.voices` is empty.
    entries.append(ScoreSystemMenuEntry{QStringLiteral("voices:own"),
        tr(QStringLiteral("Comme la partition ({n})"), {{QStringLiteral("n"), scoreVoices}}), voices, true,
        !sys.voices.has_value(), [system](ScoreEditorController& c) { c.setSystemVoices(system, std::nullopt); }});
    // Stops below the score's own count, which the entry above stands for: a score of 4 voices
    // offers 1, 2 and 3, and a score of one voice offers none. The names listed are those of the
    // first k voices.
    for (int k = 1; k < scoreVoices; ++k) {
        QStringList names;
        for (int v = 0; v < k; ++v)
            names << voiceName(doc, v);
        entries.append(ScoreSystemMenuEntry{QStringLiteral("voices:%1").arg(k),
            tr(QStringLiteral("{n} voix ({noms})"), {{QStringLiteral("n"), k}, {QStringLiteral("noms"), names.join(QStringLiteral(", "))}}),
            voices, true, sys.voices == k, [system, k](ScoreEditorController& c) { c.setSystemVoices(system, k); }});
    }

    // Verses can be added only under the voices this system has, which may be fewer than the
    // score's.
    for (int v = 0; v < sys.voiceCount(scoreVoices); ++v)
        entries.append(ScoreSystemMenuEntry{QStringLiteral("verse:add:%1").arg(v),
            tr(QStringLiteral("Couplet sous {voix}"), {{QStringLiteral("voix"), voiceName(doc, v)}}), lyrics, true,
            std::nullopt, [system, v](ScoreEditorController& c) { c.addVerse(system, v); }});
    // Goes by the stored lyrics rather than the voice count, so verses under a voice the system no
    // longer counts can still be removed. The id and the call use the zero-based `d`, the text
    // shows d + 1.
    for (const auto& [voice, verses] : sys.lyrics)
        for (int d = 0; d < int(verses.size()); ++d)
            entries.append(ScoreSystemMenuEntry{QStringLiteral("verse:remove:%1:%2").arg(voice).arg(d),
                tr(QStringLiteral("Retirer le couplet {n} sous {voix}"),
                    {{QStringLiteral("n"), d + 1}, {QStringLiteral("voix"), voiceName(doc, voice)}}),
                lyrics, true, std::nullopt,
                [system, voice = voice, d](ScoreEditorController& c) { c.removeVerse(system, voice, d); }});

    // Has neither text nor action and is disabled; only its id tells it apart.
    entries.append(ScoreSystemMenuEntry{QStringLiteral("divider"), {}, {}, false, std::nullopt, {}});
    entries.append(ScoreSystemMenuEntry{QStringLiteral("duplicate"), tr(QStringLiteral("Dupliquer le système")), {}, true, std::nullopt,
        [system](ScoreEditorController& c) { c.duplicateSystem(system); }});
    // The first system cannot go up nor the last one down, so with a single system both entries
    // are shown disabled.
    entries.append(ScoreSystemMenuEntry{QStringLiteral("up"), tr(QStringLiteral("Monter")), {}, system > 0, std::nullopt,
        [system](ScoreEditorController& c) { c.moveSystem(system, -1); }});
    entries.append(ScoreSystemMenuEntry{QStringLiteral("down"), tr(QStringLiteral("Descendre")), {}, system < last, std::nullopt,
        [system](ScoreEditorController& c) { c.moveSystem(system, 1); }});
    entries.append(ScoreSystemMenuEntry{QStringLiteral("delete"), tr(QStringLiteral("Supprimer le système")), {}, true, std::nullopt,
        [system](ScoreEditorController& c) { c.deleteSystem(system); }});
    return entries;
}

} // namespace sorel
