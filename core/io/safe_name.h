// The one check for names from outside that become file names (Bible and book codes, template and score ids,
// profile keys, package entries): a letter or digit first, then up to 63 letters, digits, ".", "_" or "-", and no
// "..". Callers check before touching any file, so a name such as "../projection/ecrans" never reaches a path.
#pragma once

#include "core/error.h"

#include <QString>

namespace sorel {

// A name refused as a file name; the message is French and ready for the user.
class UnsafeNameError : public ErrorOf<UnsafeNameError> {
public:
    using ErrorOf::ErrorOf;
};

bool isSafeFileName(const QString& name);

// A code of a store that keeps "<code>.json" beside its side-car "<code>.meta.json" (songbooks, Bibles): a safe
// file name that does not end in ".meta" (in any case), since the file of such a code is another code's side-car.
bool isSafeStoreCode(const QString& code);

// A path inside an archive that stays inside the folder it is extracted to: relative, no "..", no drive letter.
bool isSafeArchivePath(const QString& path);

// Throws UnsafeNameError naming `what` ("Code de Bible"...) and the name, bounded, when it is not safe.
void requireSafeFileName(const QString& name, const QString& what);
// The same for a store code.
void requireSafeStoreCode(const QString& code, const QString& what);

} // namespace sorel
