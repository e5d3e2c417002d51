// John 3 of a small French Bible as the chapter pane and the verse projection see it.
#pragma once

#include "core/controllers/bibles/bible_projection.h"

#include <QList>
#include <QString>

#include <optional>

namespace sorel::test {

// Verses numbered from 1 with the given texts, in the Bible "Louis Segond" of code "lsg" and `abbreviation`.
inline BibleChapterView johnThree(const QList<QString>& texts, std::optional<QList<int>> only = std::nullopt,
                                  const QString& abbreviation = QStringLiteral("LSG"))
{
    BibleChapterView view;
    view.code = QStringLiteral("lsg");
    view.book = 43;
    view.chapter = 3;
    for (int i = 0; i < texts.size(); ++i)
        view.verses << BibleVerse{43, 3, i + 1, texts[i]};
    view.only = std::move(only);
    view.bible = BibleInfo{QStringLiteral("lsg"), {}, QStringLiteral("Louis Segond"), abbreviation,
                           QStringLiteral("fr"), 1, std::nullopt};
    view.bookRecord = BibleBook{43, 1, QStringLiteral("Jn"), QStringLiteral("Jean"), 21};
    return view;
}

} // namespace sorel::test
