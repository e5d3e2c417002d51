// The refusal of one imported file: its content is not of a format the importer reads. The message is a French
// source text; the caller adds the file's name and goes on with the next file. Any other error ends the import.
#pragma once

#include "core/error.h"

namespace sorel {

class ImportFormatError : public ErrorOf<ImportFormatError> {
public:
    using ErrorOf::ErrorOf;
};

} // namespace sorel
