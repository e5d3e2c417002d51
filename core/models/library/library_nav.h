// What the operator chose on the library page: a speaker and a category, the list's order, the typed words and
// the value of each active filter, and which filter's value panel is open. One immutable value, changed by
// copying; only the speaker, the category and the order are remembered between runs.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace sorel {

enum class LibrarySort { title, date, place };

// Always listed in this order, whatever the order of a category's own filter list.
enum class LibraryFilter { year, title, duration, series, place };
inline constexpr std::array<LibraryFilter, 5> allLibraryFilters = {
    LibraryFilter::year, LibraryFilter::title, LibraryFilter::duration, LibraryFilter::series, LibraryFilter::place};

// The stored names ("title", "date", "place"; "year", "title", "duration", "series", "place").
QString librarySortName(LibrarySort sort);
std::optional<LibrarySort> librarySortFromName(const QString& name);
QString libraryFilterName(LibraryFilter filter);
std::optional<LibraryFilter> libraryFilterFromName(const QString& name);
// The French labels, translated into the interface language.
QString librarySortLabel(LibrarySort sort);
QString libraryFilterLabel(LibraryFilter filter);

struct LibraryNav {
    std::optional<QString> speaker;  // full name
    std::optional<QString> category; // code
    LibrarySort sort = LibrarySort::title;
    QString text;
    // The chosen value of each active filter; a filter without an entry is inactive.
    std::map<LibraryFilter, QString> filters;
    std::optional<LibraryFilter> openFilter;

    // Speaker and category change only through a fresh value; `openFilter` is a function so that it can be set
    // to none, which differs from leaving it out.
    struct Changes {
        std::optional<LibrarySort> sort;
        std::optional<QString> text;
        std::optional<std::map<LibraryFilter, QString>> filters;
        std::function<std::optional<LibraryFilter>()> openFilter;
    };
    LibraryNav copyWith(const Changes& changes) const;

    bool operator==(const LibraryNav&) const = default;
};

} // namespace sorel
