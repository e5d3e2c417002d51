#include "core/services/bibles/bible_books.h"

namespace sorel {

const std::array<BibleBookRow, 66> bibleBookTable{{
    BibleBookRow{"Genèse", "Gn", "Gen"},
    BibleBookRow{"Exode", "Ex", "Exod"},
    BibleBookRow{"Lévitique", "Lv", "Lev"},
    BibleBookRow{"Nombres", "Nb", "Num"},
    BibleBookRow{"Deutéronome", "Dt", "Deut"},
    BibleBookRow{"Josué", "Jos", "Josh"},
    BibleBookRow{"Juges", "Jg", "Judg"},
    BibleBookRow{"Ruth", "Rt", "Ruth"},
    BibleBookRow{"1 Samuel", "1 S", "1Sam"},
    BibleBookRow{"2 Samuel", "2 S", "2Sam"},
    BibleBookRow{"1 Rois", "1 R", "1Kgs"},
    BibleBookRow{"2 Rois", "2 R", "2Kgs"},
    BibleBookRow{"1 Chroniques", "1 Ch", "1Chr"},
    BibleBookRow{"2 Chroniques", "2 Ch", "2Chr"},
    BibleBookRow{"Esdras", "Esd", "Ezra"},
    BibleBookRow{"Néhémie", "Né", "Neh"},
    BibleBookRow{"Esther", "Est", "Esth"},
    BibleBookRow{"Job", "Jb", "Job"},
    BibleBookRow{"Psaumes", "Ps", "Ps"},
    BibleBookRow{"Proverbes", "Pr", "Prov"},
    BibleBookRow{"Ecclésiaste", "Ec", "Eccl"},
    BibleBookRow{"Cantique des cantiques", "Ct", "Song"},
    BibleBookRow{"Ésaïe", "És", "Isa"},
    BibleBookRow{"Jérémie", "Jr", "Jer"},
    BibleBookRow{"Lamentations", "Lm", "Lam"},
    BibleBookRow{"Ézéchiel", "Éz", "Ezek"},
    BibleBookRow{"Daniel", "Dn", "Dan"},
    BibleBookRow{"Osée", "Os", "Hos"},
    BibleBookRow{"Joël", "Jl", "Joel"},
    BibleBookRow{"Amos", "Am", "Amos"},
    BibleBookRow{"Abdias", "Ab", "Obad"},
    BibleBookRow{"Jonas", "Jon", "Jonah"},
    BibleBookRow{"Michée", "Mi", "Mic"},
    BibleBookRow{"Nahum", "Na", "Nah"},
    BibleBookRow{"Habakuk", "Ha", "Hab"},
    BibleBookRow{"Sophonie", "So", "Zeph"},
    BibleBookRow{"Aggée", "Ag", "Hag"},
    BibleBookRow{"Zacharie", "Za", "Zech"},
    BibleBookRow{"Malachie", "Ml", "Mal"},
    BibleBookRow{"Matthieu", "Mt", "Matt"},
    BibleBookRow{"Marc", "Mc", "Mark"},
    BibleBookRow{"Luc", "Lc", "Luke"},
    BibleBookRow{"Jean", "Jn", "John"},
    BibleBookRow{"Actes", "Ac", "Acts"},
    BibleBookRow{"Romains", "Rm", "Rom"},
    BibleBookRow{"1 Corinthiens", "1 Co", "1Cor"},
    BibleBookRow{"2 Corinthiens", "2 Co", "2Cor"},
    BibleBookRow{"Galates", "Ga", "Gal"},
    BibleBookRow{"Éphésiens", "Ép", "Eph"},
    BibleBookRow{"Philippiens", "Ph", "Phil"},
    BibleBookRow{"Colossiens", "Col", "Col"},
    BibleBookRow{"1 Thessaloniciens", "1 Th", "1Thess"},
    BibleBookRow{"2 Thessaloniciens", "2 Th", "2Thess"},
    BibleBookRow{"1 Timothée", "1 Tm", "1Tim"},
    BibleBookRow{"2 Timothée", "2 Tm", "2Tim"},
    BibleBookRow{"Tite", "Tt", "Titus"},
    BibleBookRow{"Philémon", "Phm", "Phlm"},
    BibleBookRow{"Hébreux", "Hé", "Heb"},
    BibleBookRow{"Jacques", "Jc", "Jas"},
    BibleBookRow{"1 Pierre", "1 P", "1Pet"},
    BibleBookRow{"2 Pierre", "2 P", "2Pet"},
    BibleBookRow{"1 Jean", "1 Jn", "1John"},
    BibleBookRow{"2 Jean", "2 Jn", "2John"},
    BibleBookRow{"3 Jean", "3 Jn", "3John"},
    BibleBookRow{"Jude", "Jude", "Jude"},
    BibleBookRow{"Apocalypse", "Ap", "Rev"},
}};

const BibleBookRow& bibleBookRow(int number)
{
    return bibleBookTable.at(size_t(number - 1));
}

std::optional<int> bookNumberFromOsis(const QString& osisId)
{
    // Lowered once: an import looks up the book of each of its tens of thousands of verses.
    static const std::array<QString, 66> lowered = [] {
        std::array<QString, 66> names;
        for (size_t i = 0; i < bibleBookTable.size(); ++i)
            names[i] = QString::fromLatin1(bibleBookTable[i].osisId).toLower();
        return names;
    }();
    const QString wanted = osisId.toLower();
    for (size_t i = 0; i < lowered.size(); ++i)
        if (lowered[i] == wanted)
            return int(i) + 1;
    return std::nullopt;
}

} // namespace sorel
