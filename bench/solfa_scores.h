// Sol-fa scores of a chosen size for the benchmarks: every cell, syllable and chord filled with real-looking text,
// so that their JSON has the size of a typed score.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <memory>

namespace sorel {

// `systems` systems of `measures` 4/4 measures, `voices` voices, `verses` verses under every voice, a dynamic on
// each system's first beat and a chord on every beat.
inline std::shared_ptr<SolfaDoc> benchSolfaScore(int systems, int measures, int voices, int verses)
{
    auto doc = SolfaDoc::empty(QStringLiteral("Grand cantique"), QStringLiteral("4/4"), voices);
    doc->systems.clear();
    const QString cells[] = {QStringLiteral("d.,r"), QStringLiteral("m :s"), QStringLiteral("s.l"),
        QStringLiteral("-"), QStringLiteral("fi.s"), QStringLiteral("t,.d")};
    const QString words[] = {QStringLiteral("Gloire à toi"), QStringLiteral("éternellement,"),
        QStringLiteral("Seigneur Jésus"), QStringLiteral("l'Éternel Dieu"), QStringLiteral("Alléluia !"),
        QStringLiteral("miséricordieux"), QStringLiteral("dans les cieux"), QStringLiteral("bénissons-le"),
        QStringLiteral("toute-puissance"), QStringLiteral("sa majesté")};
    const QString chords[] = {QStringLiteral("G7"), QStringLiteral("Am/C"), QStringLiteral("D"), QStringLiteral("Em")};
    int k = 0;
    for (int s = 0; s < systems; ++s) {
        SolfaSystem system;
        for (int m = 0; m < measures; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(voices, 4);
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = cells[k++ % 6];
            if (m == 0)
                measure.marks.append({0, QStringLiteral("mf"), {}, {}});
            for (int b = 0; b < 4; ++b)
                measure.chords[b] = chords[(k + b) % 4];
            system.measures.push_back(std::move(measure));
        }
        for (int voice = 0; voice < voices; ++voice) {
            SolfaVerses voiceVerses;
            for (int verse = 0; verse < verses; ++verse) {
                QList<QStringList> perMeasure;
                for (int m = 0; m < measures; ++m) {
                    QStringList syllables;
                    for (int b = 0; b < 4; ++b)
                        syllables.append(words[k++ % 10]);
                    perMeasure.append(syllables);
                }
                voiceVerses.append(perMeasure);
            }
            system.lyrics[voice] = voiceVerses;
        }
        doc->systems.push_back(std::move(system));
    }
    doc->normalized();
    return doc;
}

} // namespace sorel
