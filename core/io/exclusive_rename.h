// Putting a finished file under a name only when that name is free, in one step with the test: no other writer
// (another import, another program on the same data folder) can take the name in between.
#pragma once

#include <QString>

namespace sorel {

// Moves `from` to `to` only when nothing is at `to`: false when `to` exists. Throws FileWriteError for any other
// failure (another file system...), `from` then staying where it was.
bool renameWithoutReplacing(const QString& from, const QString& to);

} // namespace sorel
