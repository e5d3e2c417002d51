// The rules of the agenda page that need no window: paging of the item list, the free-text form of the items,
// naming a new text block, and inserting a placeholder into a format being typed.
#pragma once

#include "core/models/agendas/agenda.h"
#include "core/models/markup/markup.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace sorel {

inline constexpr int agendaPageGap = -1;

// The pages a pager offers around page `current` of `pages` (both from 0): every page up to seven, else the
// first, the last and the neighbours of the current one, with `agendaPageGap` where pages are skipped.
QList<int> agendaPageNumbers(int current, int pages);

struct AgendaPageRange {
    int page = 0;
    int pages = 1;
    // The items first .. end - 1 are on the page.
    int first = 0;
    int end = 0;
    bool operator==(const AgendaPageRange&) const = default;
};
// The page shown for a stored page that may lie beyond the last one.
AgendaPageRange agendaPageRange(int items, int pageSize, int page);

// The editor's text of the items: their markup joined by a blank line.
QString agendaJoinedText(const Agenda& agenda);
// The item texts (markup) the editor's text holds: pieces between blank lines (a line of only white space
// counts as blank), trimmed, empty pieces dropped.
QStringList agendaTextItems(const StyledText& styled);

// "Titre n" with the smallest n from 1 whose field name no block has.
QString nextAgendaBlockName(const QList<AgendaBlock>& blocks);

// A format after "{name}" was put over the selection (or at the end without one), with the caret after it.
struct FieldInsertion {
    QString text;
    int caret = 0;
    bool operator==(const FieldInsertion&) const = default;
};
FieldInsertion insertAgendaField(const QString& format, int selectionStart, int selectionEnd, const QString& name);


} // namespace sorel
