// How the library sidebar labels, narrows and orders messages: the place and duration labels, a message's value
// for each filter and the values a filter panel offers, the orders of the list, the category tabs of a speaker
// and the codes listed under a tab, and the choice of the last message read. Pure functions over the catalogue's
// values; the library controller runs them.
#pragma once

#include "core/models/library/category_tree.h"
#include "core/models/library/library_nav.h"
#include "core/models/library/speaker.h"
#include "core/services/reader/message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

// The city as stored and the country's code (the table's entry for the trimmed, lower-cased country text, else
// that trimmed text), the empty ones left out, joined with " - ".
QString placeLabel(const Location& location);
// Minutes rounded half away from zero: "N min" under an hour, else "H h MM".
QString durationLabel(qint64 ms);
// The folded first letter A to Z of the trimmed title; none for anything else (a digit, a quote).
std::optional<QString> titleInitial(const QString& title);
// The message's value for `filter`, or none when it has none.
std::optional<QString> filterValue(const MessageSummary& message, LibraryFilter filter);
// The values a filter's panel offers for those messages: the letters A to Z for titles, durations by length,
// years from the latest, series and places by their folded text.
QStringList filterValues(const QList<MessageSummary>& messages, LibraryFilter filter);
// A copy ordered by the sort's text key, compared by code units; equal keys keep their order.
QList<MessageSummary> sortMessages(const QList<MessageSummary>& messages, LibrarySort sort);

// The speakers with the one named "Autres" after all others.
QList<Speaker> orderedSpeakers(QList<Speaker> speakers);
// The sermon and book categories of the tree, depth first in tree order, kept to the speaker's categories; all of
// them when the speaker has none of them or there is no speaker.
std::vector<ContentCategory> speakerTabs(const CategoryTree& tree, const Speaker* speaker);
// The codes listed under the chosen tab: its subtree without the codes that are tabs of their own.
QStringList listedCategoryCodes(const CategoryTree& tree, const QString& chosen,
                                const std::vector<ContentCategory>& tabs);
// The filters offered for the category, in the fixed order; all five without a category.
QList<LibraryFilter> offeredFilters(const ContentCategory* category);

// The typed text trimmed, folded and cut at white space.
QStringList searchWords(const QString& text);
// The folded text the words are looked for in: title, series and place label.
QString messageSearchText(const MessageSummary& message);
// Whether the message has every active filter's value and its search text every word.
bool passes(const MessageSummary& message, const QString& searchText, const std::map<LibraryFilter, QString>& filters,
            const QStringList& words);

// Whether the id's language prefix (before a colon after its first character) matches `code`; an id without one
// is in every language.
bool isInLanguage(const QString& messageId, const QString& code);
// The first history id (most recent first) with a summary in that language (or in none known) and, when codes are
// given, in one of those categories.
std::optional<QString> lastReadIn(const QStringList& history, const QHash<QString, MessageSummary>& summaries,
                                  const std::optional<QSet<QString>>& categories, const QString& language);

// A date of the catalogue as "dd.MM.yy": read as an ISO 8601 date or date-time (a text longer than ten characters
// carries a time and is turned into local time first); none when it does not read.
std::optional<QString> shortDate(const QString& text);
// The label before a message's date: "Datée du" for letters, "Diffusée le" for broadcasts, else "Édité le" for a
// book and "Prêché le" for the others; translated.
QString dateLabel(const MessageSummary& message);
// The line under a message's title: the date label with the first date (else the date code formatted, else the
// date code as it is) and the duration label, joined ", "; the absent parts left out.
QString messageDetails(const MessageSummary& message);

// What the sidebar's list shows, by the first case that holds: no chosen category, no package in the content
// language, no message of the speaker, none passing the words and filters, else the rows.
enum class LibraryListCase { noCategory, notInstalled, nothingHere, noResult, rows };
LibraryListCase libraryListCase(bool hasCategory, bool installed, bool anyMessage, bool anyShown);

} // namespace sorel
