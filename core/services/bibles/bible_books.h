// The 66 books of the Protestant canon as the Bible importers number and name them: row n is book n (1 Genesis to
// 66 Revelation; 1-39 the Old Testament, 40-66 the New), with its French name and abbreviation and its OSIS id.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace sorel {

struct BibleBookRow {
    const char* frenchName;   // UTF-8
    const char* abbreviation; // UTF-8, ordinary spaces
    const char* osisId;
};

extern const std::array<BibleBookRow, 66> bibleBookTable;

// The row of book `number` (1 to 66).
const BibleBookRow& bibleBookRow(int number);

// The number of the book whose OSIS id equals `osisId` ignoring case; nothing otherwise (no trimming, French
// names and abbreviations never match).
std::optional<int> bookNumberFromOsis(const QString& osisId);

} // namespace sorel
