// The fonts the program carries in its resources, given to the process's font database where they lie: Qt's own
// `QFontDatabase::addApplicationFont(":/…")` copies the whole file onto the heap, and its font engine copies it once
// more for every face it opens, so each built-in family would cost about twice its size for the whole run.
#pragma once

#include <QString>

namespace sorel {

// Registers the font at `path` (a resource, or else a file); its id in the font database, or -1 when it is not a
// font that can be read. An uncompressed resource is read in place; a compressed one is unpacked once.
int addBuiltInFont(const QString& path);

} // namespace sorel
