// The program's vocabulary of expression marks: 69 rows in a fixed order (the order matters for recognition), the
// lookups by code and by written word, and the two patterns that tell directions and chord symbols from lyrics.
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace sorel {

enum class SolfaMarkKind { tempo, tempoChange, dynamic, dynamicChange, articulation, ornament, technique, text };

constexpr std::array<std::pair<SolfaMarkKind, std::string_view>, 8> enumNames(SolfaMarkKind)
{
    return {{{SolfaMarkKind::tempo, "tempo"},
             {SolfaMarkKind::tempoChange, "tempoChange"},
             {SolfaMarkKind::dynamic, "dynamic"},
             {SolfaMarkKind::dynamicChange, "dynamicChange"},
             {SolfaMarkKind::articulation, "articulation"},
             {SolfaMarkKind::ornament, "ornament"},
             {SolfaMarkKind::technique, "technique"},
             {SolfaMarkKind::text, "text"}}};
}

// The French name of the group in the editor.
QString solfaMarkKindLabel(SolfaMarkKind kind);

// One row of the table.
struct SolfaMarkDef {
    // What a mark stores.
    QString code;
    // The form printed on the score.
    QString shortForm;
    QString label;
    QString description;
    SolfaMarkKind kind = SolfaMarkKind::text;
    // Tempo rows only.
    std::optional<int> bpm;
    // Dynamic rows only: loudness from 0 to 1.
    std::optional<double> level;
    // Further lower-case words recognised as this mark.
    QStringList aliases;
};

// The 69 rows in table order; built once, shared by every thread.
const QList<SolfaMarkDef>& solfaMarkTable();
// The row of a code, or null.
const SolfaMarkDef* solfaMarkDef(const QString& code);
// The row a written word or phrase names ("rit.", "a  tempo", "m f"), or null.
const SolfaMarkDef* recognizeSolfaMark(const QString& written);

// A whole text that matches is a direction in words (section names, French performance words), not a lyric.
const QRegularExpression& solfaTextMarkRe();
// A whole text that matches is a chord symbol (letter or French root, quality, steps, bass note).
const QRegularExpression& solfaChordRe();

} // namespace sorel
