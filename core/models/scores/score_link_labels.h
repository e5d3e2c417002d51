// How a score linked to a song is named in the song editor and its dialogs.
#pragma once

#include <QString>

namespace sorel {

struct ScoreEntry;

// "<number>. <title>", the title alone without a number, "Sans titre" for an empty title.
QString scoreLinkTitle(const ScoreEntry& entry);
// "Do = <sounding key> · <time> · <n> voix".
QString scoreLinkDetail(const ScoreEntry& entry);

} // namespace sorel
