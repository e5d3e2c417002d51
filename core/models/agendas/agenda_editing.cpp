/*
 * Computes paging, free-text items, block names and placeholder insertion as free functions that
 * keep no state between calls. For the pager, agendaPageRange clamps a page and gives its slice of
 * items, and agendaPageNumbers picks the numbers to offer around a page. For the free-text form,
 * agendaJoinedText joins the item markup with blank lines, and agendaTextItems cuts styled text at
 * blank lines back into markup.
 */
#include "core/models/agendas/agenda_editing.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace sorel {

QList<int> agendaPageNumbers(int current, int pages)
{
    QList<int> numbers;
    if (pages <= 7) {
        for (int p = 0; p < pages; ++p)
            numbers << p;
        return numbers;
    }
    // The set sorts the pages and merges equal ones, so current 0 lists page 0 once. Current 10 of
    // 20 keeps 0, 9, 10, 11, 19 and gives 0, gap, 9, 10, 11, gap, 19.
    std::set<int> kept;
    for (const int p : {0, pages - 1, current - 1, current, current + 1})
        if (p >= 0 && p < pages)
            kept.insert(p);
    int previous = -1;
    for (const int p : kept) {
        if (previous >= 0 && p - previous > 1)
            numbers << agendaPageGap;
        numbers << p;
        previous = p;
    }
    return numbers;
}

AgendaPageRange agendaPageRange(int items, int pageSize, int page)
{
    AgendaPageRange range;
    const int size = std::max(1, pageSize);
    // Rounds up: 21 items at 10 a page give 30 / 10 = 3 pages, so page 5 becomes 2 and shows items
    // 20 to 20 (end 21). No items still give one empty page.
    range.pages = std::max(1, (size + items - 1) / size);
    range.page = std::clamp(page, 0, range.pages - 1);
    range.first = size * range.page;
    range.end = std::clamp(range.first + size, 0, std::max(0, items));
    return range;
}

QString agendaJoinedText(const Agenda& agenda)
{
    QStringList texts;
    for (const AgendaItem& item : agenda.items)
        texts << item.text;
    return texts.join(QStringLiteral("\n\n"));
}

QStringList agendaTextItems(const StyledText& styled)
{
    // Since \s also matches line breaks, several blank lines in a row form one separator.
    static const QRegularExpression separator(QStringLiteral("\n\\s*\n"));
    QStringList items;
    const auto take = [&](int from, int to) {
        while (from < to && styled.text.at(from).isSpace())
            ++from;
        while (to > from && styled.text.at(to - 1).isSpace())
            --to;
        // Text and styles are cut with the same offset and length, so each character keeps its own
        // style.
        if (to > from)
            items << markupFromStyled(styled.text.mid(from, to - from), styled.styles.mid(from, to - from));
    };
    int from = 0;
    for (auto it = separator.globalMatch(styled.text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        take(from, int(match.capturedStart()));
        from = int(match.capturedEnd());
    }
    take(from, int(styled.text.size()));
    return items;
}

QString nextAgendaBlockName(const QList<AgendaBlock>& blocks)
{
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Titre %1").arg(n);
        const QString field = agendaFieldName(name);
        // Field names are compared, not names, so a differently written name with the same field
        // also blocks n.
        if (std::none_of(blocks.begin(), blocks.end(),
                         [&](const AgendaBlock& b) { return agendaFieldName(b.name) == field; }))
            return name;
    }
}

FieldInsertion insertAgendaField(const QString& format, int selectionStart, int selectionEnd, const QString& name)
{
    const QString inserted = QLatin1Char('{') + name + QLatin1Char('}');
    // A selection made backwards has its start after its end, hence the ordering.
    int start = std::min(selectionStart, selectionEnd);
    int end = std::max(selectionStart, selectionEnd);
    // Out-of-range positions, such as -1, append. Otherwise "a b" with 2 to 3 selected and name
    // "x" gives "a {x}", caret 5.
    if (start < 0 || end > format.size()) {
        start = int(format.size());
        end = start;
    }
    return {format.left(start) + inserted + format.mid(end), int(start + inserted.size())};
}

} // namespace sorel
