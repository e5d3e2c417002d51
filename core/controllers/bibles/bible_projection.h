// Turns verses of the open Bible chapter into content of the "bible" projection layer: one verse, or a group of
// verses as long as the projection settings allow (at most `maxVerses` verses and, beyond the first, `maxChars`
// characters of plain text), or a list of chosen verses.
#pragma once

#include "core/models/agendas/agenda.h"
#include "core/models/bibles/bible.h"
#include "core/models/bibles/bible_state.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/services/annotations/annotation_repository.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace sorel {

// What the chapter pane shows: the open chapter and, when known, its Bible and book records.
struct BibleChapterView {
    QString code;
    int book = 0;
    int chapter = 0;
    QList<BibleVerse> verses;        // the whole chapter in order
    std::optional<QList<int>> only;  // a subset of verse numbers shown instead of the whole chapter
    std::optional<BibleInfo> bible;
    std::optional<BibleBook> bookRecord;

    QList<BibleVerse> shownVerses() const;
};

// The open chapter of a Bible page.
BibleChapterView bibleChapterView(const BibleState& state);

// The verse text with note markers removed, reduced to projection markup and trimmed; and its plain form.
QString bibleProjectionText(const QString& verseText);
QString biblePlainText(const QString& verseText);

// The verses projected together from `start`: the first always, then while the limits allow; in reading order.
QList<BibleVerse> bibleVerseGroup(const QList<BibleVerse>& verses, qsizetype start, const ProjectionSettings& settings,
                                  bool backward = false);

// The single-verse or group content starting at `verse` (the first shown verse when it is not shown); none when
// no verse is shown. With `showAnnotations`, a single verse carries its highlight colour as one mark.
std::optional<ProjectedContent> bibleVerseContent(const BibleChapterView& view, std::optional<int> verse,
                                                  const ProjectionSettings& settings, const HighlightColors& colors);
// The content of chosen verses of the chapter (every verse numbered); one verse follows the single-verse rules.
std::optional<ProjectedContent> bibleChosenVersesContent(const BibleChapterView& view, const QList<int>& verses,
                                                         const ProjectionSettings& settings,
                                                         const HighlightColors& colors);
// What the chapter pane shows around the verses, besides the verses themselves.
struct BibleChapterNotes {
    int number = 0;
    QString text; // markup
};

// The content of a settled text selection of the chapter pane (`selected` as the reading area reports it), or
// none when it selects nothing of the verses (an empty selection, or one within the heading or the notes alone).
// A text that is not found among what the pane shows is projected as it stands. `notes` is the pane's notes
// section in its order.
std::optional<ProjectedContent> bibleSelectionContent(const BibleChapterView& view, const QString& selected,
                                                      const QList<BibleChapterNotes>& notes,
                                                      const ProjectionSettings& settings);
// The content of a selection whose place among the verse rows is known: for each touched shown verse, its index
// among the shown verses and the selected part of its displayed text (number excluded). None when no part keeps
// any text once note markers are gone.
std::optional<ProjectedContent> bibleSelectedPartsContent(const BibleChapterView& view,
                                                          const QList<std::pair<qsizetype, QString>>& parts,
                                                          const ProjectionSettings& settings);
// The key of the selection content of the open chapter.
QString bibleSelectionKey(const BibleChapterView& view);

// Where verses of the open chapter come from, as the agenda records them.
VerseOrigin bibleVerseOrigin(const BibleChapterView& view, const QList<int>& verses);

// The verse numbers of the open chapter that a "bible" layer key shows (empty for other chapters, chosen-verse
// lists and selections).
QSet<int> bibleProjectedVerses(const BibleChapterView& view, const std::optional<QString>& key);

} // namespace sorel
