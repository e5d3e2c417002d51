/*
 * Maps selected plain text back to block indexes and text parts: it rebuilds the laid-out text,
 * finds the selection in it and intersects that range with each block's text.
 */
#include "core/models/markup/block_selection.h"

#include <algorithm>

namespace sorel {

std::optional<QList<std::pair<qsizetype, QString>>> selectedBlockParts(const QString& selection,
                                                                       const QList<SelectionBlock>& blocks,
                                                                       const QString& before, const QString& after)
{
    if (selection.isEmpty())
        return QList<std::pair<qsizetype, QString>>{};
    QString whole = before;
    for (const SelectionBlock& block : blocks)
        whole += block.prefix + block.text;
    whole += after;
    const qsizetype start = whole.indexOf(selection);
    if (start < 0)
        return std::nullopt;
    const qsizetype end = start + selection.size();
    QList<std::pair<qsizetype, QString>> parts;
    // Walks the same layout as `whole`, so both must change together.
    qsizetype at = before.size();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const qsizetype textStart = at + blocks[i].prefix.size();
        const qsizetype textEnd = textStart + blocks[i].text.size();
        const qsizetype from = std::max(start, textStart);
        const qsizetype to = std::min(end, textEnd);
        // With blocks "1 " + "abc" and "2 " + "def", selecting "c2 d" covers 4 to 8 and gives {0,
        // "c"} and {1, "d"}.
        if (from < to)
            parts.append({i, blocks[i].text.mid(from - textStart, to - from)});
        at = textEnd;
    }
    return parts;
}

} // namespace sorel
