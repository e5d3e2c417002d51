// Helpers of the note steps of the engraving analysis (staff_notes.cpp, staff_measures.cpp): the edges of a filled
// outline at an x, and an index of records by x that hands a step only the records of a window.
#pragma once

#include "core/services/score_reading/staff_engraving.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace sorel::detail {

// The upper and lower edge of a filled outline at x, interpolated between its two ends; y1 and y0 of an outline
// narrower than 0.01 points or without points near both ends.
double topAt(const Shape& shape, double x);
double bottomAt(const Shape& shape, double x);

// Records sorted by a key (an x). `within(lo, hi)` gives those whose key lies from lo to hi, inclusive; a plain
// index gives all of them, so that a step's exact tests alone decide.
template <typename T>
class XIndex {
public:
    XIndex(std::vector<std::pair<double, T>> items, Lookup lookup) : items_(std::move(items)), lookup_(lookup)
    {
        std::stable_sort(items_.begin(), items_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    template <typename F>
    void within(double lo, double hi, F&& visit) const
    {
        auto first = items_.begin();
        auto last = items_.end();
        if (lookup_ == Lookup::windowed) {
            first = std::lower_bound(items_.begin(), items_.end(), lo,
                                     [](const auto& item, double key) { return item.first < key; });
            last = std::upper_bound(first, items_.end(), hi,
                                    [](double key, const auto& item) { return key < item.first; });
        }
        for (auto it = first; it != last; ++it)
            visit(it->second);
    }

private:
    std::vector<std::pair<double, T>> items_;
    Lookup lookup_;
};

} // namespace sorel::detail
