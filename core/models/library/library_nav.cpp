/*
 * Gives sorts and filters their names and translated labels from two tables, and makes changed
 * copies of the navigation state. From value to text, the enum value is used directly as the row
 * number; from text to value, the rows are searched and an unknown name gives none.
 */
#include "core/models/library/library_nav.h"

#include "core/app/translations.h"

namespace sorel {

namespace {

struct SortRow {
    LibrarySort sort;
    const char16_t* name;
    const char* label;
};
// Rows must follow the order of the enum's values, counted from 0, since librarySortName and
// librarySortLabel index the table without checking the sort stored in the row. The filter table
// is bound by the same rule.
constexpr SortRow sortRows[] = {
    {LibrarySort::title, u"title", "Titre"},
    {LibrarySort::date, u"date", "Date"},
    {LibrarySort::place, u"place", "Lieu"},
};

struct FilterRow {
    LibraryFilter filter;
    const char16_t* name;
    const char* label;
};
const FilterRow filterRows[] = {
    {LibraryFilter::year, u"year", "Année"},
    {LibraryFilter::title, u"title", "Titre"},
    {LibraryFilter::duration, u"duration", "Durée"},
    {LibraryFilter::series, u"series", "Série"},
    {LibraryFilter::place, u"place", "Endroit"},
};

} // namespace

QString librarySortName(LibrarySort sort)
{
    return QString::fromUtf16(sortRows[int(sort)].name);
}

std::optional<LibrarySort> librarySortFromName(const QString& name)
{
    for (const SortRow& row : sortRows)
        if (name == QString::fromUtf16(row.name))
            return row.sort;
    return std::nullopt;
}

QString libraryFilterName(LibraryFilter filter)
{
    return QString::fromUtf16(filterRows[int(filter)].name);
}

std::optional<LibraryFilter> libraryFilterFromName(const QString& name)
{
    for (const FilterRow& row : filterRows)
        if (name == QString::fromUtf16(row.name))
            return row.filter;
    return std::nullopt;
}

QString librarySortLabel(LibrarySort sort)
{
    // The table holds the text that tr looks up, and translation happens on each call.
    return tr(QString::fromUtf8(sortRows[int(sort)].label));
}

QString libraryFilterLabel(LibraryFilter filter)
{
    return tr(QString::fromUtf8(filterRows[int(filter)].label));
}

LibraryNav LibraryNav::copyWith(const Changes& changes) const
{
    LibraryNav next = *this;
    if (changes.sort)
        next.sort = *changes.sort;
    if (changes.text)
        next.text = *changes.text;
    if (changes.filters)
        next.filters = *changes.filters;
    // This change is a function: left empty it keeps the current value, otherwise its result is
    // stored, whatever it is.
    if (changes.openFilter)
        next.openFilter = changes.openFilter();
    return next;
}

} // namespace sorel
