// The search key of songs, Bibles, book names and file codes: lower case with the accents of French and its
// neighbours folded, one letter for one letter ("Cœur ÉLEVÉ" gives "cour eleve").
#pragma once

#include <QString>

namespace sorel {

QString normalizeForSearch(const QString& text);

} // namespace sorel
