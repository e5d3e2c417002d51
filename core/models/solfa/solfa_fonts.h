// The open families that stand in for the Windows families a score names, one table for the screen grid and the
// PDF engraver so that both measure and draw a score alike: without it each machine's font matching picks its own
// fallback and the grid's widths change with it. A family is used as named when installed; else its stand-in when
// installed; else the scores' own family "Literata" (built into the program), the same answer every time.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace sorel {

// The family every score text falls back to.
inline const QString solfaFallbackFamily = QStringLiteral("Literata");

// The open stand-in of a Windows family (Times New Roman gives Liberation Serif), or none.
std::optional<QString> solfaFontSubstitute(const QString& family);

// The family to set `family` in, given which families are installed.
QString solfaScreenFamily(const QString& family, const std::function<bool(const QString&)>& installed);

} // namespace sorel
