// The one check for names from outside (book codes, ids, keys received from a server, a backup or sync) that
// become file names: ASCII letters, digits, ".", "_" and "-", 1 to 100 characters, beginning with a letter or a
// digit, never "..". Anything else could leave its folder or clash with a sibling and is refused before any
// file is touched.
#pragma once

#include <QString>

namespace sorel {

inline constexpr qsizetype safeFileNameMaxLength = 100;

bool isSafeFileName(const QString& name);

} // namespace sorel
