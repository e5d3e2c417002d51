// The sol-fa text importer: the positioned lines of a sol-fa document (a PDF page's, a text file's, a Word
// document's) read into a score with warnings for the user, in French and in the order they were raised.
//
// `parse` is a pure function: it keeps nothing between calls, writes nothing to the journal, and runs on any
// thread. It never fails on odd input: a document without any note line gives an empty score and one warning.
// The score it returns is already in the shape the model keeps (normalising it changes nothing).
#pragma once

#include "core/models/solfa/solfa_source.h"

#include <QList>
#include <QString>

#include <optional>

namespace sorel {

class SolfaTextImporter {
public:
    // `keyOverride` and `timeOverride` are the key and time the user chose when running the import again; the
    // result's `keyFound` and `timeFound` still say what the document itself states.
    static SolfaImportResult parse(const QList<SourceLine>& lines, const std::optional<QString>& keyOverride = {},
        const std::optional<QString>& timeOverride = {});
};

} // namespace sorel
