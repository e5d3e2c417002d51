// Copies an imported image into a folder of the profile under a name made of the time in milliseconds.
#pragma once

#include <QString>

namespace sorel {

// Creates `folder` when missing; a second import in the same millisecond gets "<ms>-2.ext", and so on.
// Returns the new path; throws FileWriteError.
QString copyImageUnderTimeName(const QString& folder, const QString& sourcePath);

} // namespace sorel
