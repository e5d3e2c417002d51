// Passage references typed by the user ("Jean 3:16-18", "1 Co 13", "Ps 23:1,4-6") read on the book list of a Bible,
// and the completions offered while one is being typed. Pure text work: no file, no index.
#pragma once

#include "core/models/bibles/bible.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

class BibleReferences {
public:
    // A passage reference such as "Jean 3:16-18" on the book list of a Bible, or none when the text is not one.
    static std::optional<BibleReference> parseReference(const QString& text, const QList<BibleBook>& books);
    // At most 4 completions of a reference being typed.
    static QStringList referenceSuggestions(const QString& text, const QList<BibleBook>& books,
                                            std::optional<int> testament);
};

} // namespace sorel
