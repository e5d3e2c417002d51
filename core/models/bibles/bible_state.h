// What the Bible page of one library category shows: the Bibles listed there, the open Bible, book and chapter with
// their verses and notes, the selected verse, a subset of verses, the search with its hits, the testament filter,
// and a busy flag with a one-off message.
//
// Every copy made with a `withX` method clears the message unless it is `withMessage`, so a notice is shown once.
#pragma once

#include "core/models/bibles/bible.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace sorel {

// `verses`, or only those whose number is in `only`, in chapter order.
QList<BibleVerse> versesShown(const QList<BibleVerse>& verses, const std::optional<QList<int>>& only);

struct BibleState {
    QList<BibleInfo> bibles;
    std::optional<QString> code;
    QList<BibleBook> books;
    std::optional<int> book;
    QList<int> chapters;
    int chapter = 1;
    QList<BibleVerse> verses;
    std::optional<int> selectedVerse;
    std::optional<QList<int>> only;      // the only verse numbers of the chapter to show
    QString query;
    std::optional<QList<BibleHit>> hits; // none when no result list is shown
    std::optional<int> testament;        // 0 first testament of the file, 1 second; none for all
    int flash = 0;                       // raised each time a verse is to be scrolled into view
    QMap<int, QString> notes;            // of the open book
    bool busy = false;
    std::optional<QString> message;

    bool operator==(const BibleState&) const = default;

    // The listed Bible whose code is `code`, the open book's record; none when absent.
    std::optional<BibleInfo> current() const;
    std::optional<BibleBook> currentBook() const;
    // `verses`, or only those of `only` in chapter order.
    QList<BibleVerse> shownVerses() const;

    BibleState withBibles(QList<BibleInfo> value) const;
    BibleState withQuery(QString value) const;
    BibleState withHits(std::optional<QList<BibleHit>> value) const;
    BibleState withTestament(std::optional<int> value) const;
    BibleState withSelectedVerse(std::optional<int> value) const;
    BibleState withOnly(std::optional<QList<int>> value) const;
    BibleState withFlash(int value) const;
    BibleState withBusy(bool value) const;
    BibleState withMessage(std::optional<QString> value) const;
};

} // namespace sorel
