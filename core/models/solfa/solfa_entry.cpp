/*
 * Answers what typed text and keys mean in a cell, each function from its arguments alone; nothing
 * here moves the cursor or writes a cell, the caller acts on the returned value. Text goes through
 * solfaEntryChange, which asks isSolfaSeparator about each character. Keys go through
 * solfaEntryKey, which runs the first table row that fits. The note pattern and the key table are
 * built on first use and stay constant.
 */
#include "core/models/solfa/solfa_entry.h"

#include "core/models/solfa/solfa_marks.h"
#include "core/models/solfa/solfa_text.h"

#include <Qt>

namespace sorel {

bool isSolfaSeparator(QChar c, SolfaCellKind kind)
{
    if (c == u':')
        return true;
    return kind == SolfaCellKind::note ? c.isSpace() : c == u'\t';
}

SolfaEntryChange solfaEntryChange(const QString& text, SolfaCellKind kind)
{
    SolfaEntryChange change;
    change.text.reserve(text.size());
    // Several separators still give a single move: a pasted "d:r:m" in a note cell becomes "drm"
    // with moveOn set once.
    for (const QChar c : text) {
        if (isSolfaSeparator(c, kind))
            change.moveOn = true;
        else
            change.text.append(c);
    }
    return change;
}

QStringList solfaSuggestions(const QString& text, const QString& sharpSuffix)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"), QStringLiteral("f"),
                QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("t"), QStringLiteral("-")};
    // The pattern is tied to the end only, so earlier notes stay as a prefix: "d.m'" matches at
    // "m'", and the base below becomes "d." plus "m", dropping the old octave mark.
    static const QRegularExpression note = solfaRegex(QStringLiteral("([drmfslt])[ieao]?[',]*$"));
    const QRegularExpressionMatch match = note.match(t);
    if (!match.hasMatch())
        return {};
    const QString base = t.left(match.capturedStart()) + match.captured(1);
    return {base, base + u'\'', base + u',', base + sharpSuffix, base + u'a', base + QStringLiteral(",,"),
            base + QStringLiteral("''")};
}

std::optional<QString> solfaOpeningText(const QString& typed)
{
    if (typed.size() != 1)
        return std::nullopt;
    const QChar c = typed.front().toLower();
    if (QStringView(u"drmfslt-.,'").contains(c))
        return QString(c);
    return std::nullopt;
}

namespace {

bool always(const SolfaEntryKeyContext&)
{
    return true;
}

} // namespace

const QList<SolfaEntryKeyRow>& solfaEntryKeyTable()
{
    using C = const SolfaEntryKeyContext&;
    // Rows are tried from the top. The two Escape rows never compete, as their conditions test
    // different cell kinds. The lambdas must stay without captures to convert to the row's
    // function pointers.
    static const QList<SolfaEntryKeyRow> table{
        {{Qt::Key_Tab, Qt::Key_Backtab}, always,
         [](C c) { return c.shift ? SolfaEntryAction::previousBeat : SolfaEntryAction::nextBeat; }},
        {{Qt::Key_Return, Qt::Key_Enter}, always,
         [](C c) { return c.shift ? SolfaEntryAction::previousRow : SolfaEntryAction::nextRow; }},
        {{Qt::Key_Down}, always, [](C) { return SolfaEntryAction::nextRow; }},
        {{Qt::Key_Up}, always, [](C) { return SolfaEntryAction::previousRow; }},
        {{Qt::Key_Right}, [](C c) { return !c.hasSelection && c.caret >= c.length; },
         [](C) { return SolfaEntryAction::nextBeat; }},
        {{Qt::Key_Left}, [](C c) { return !c.hasSelection && c.caret <= 0; },
         [](C) { return SolfaEntryAction::previousBeat; }},
        {{Qt::Key_Escape}, [](C c) { return c.kind == SolfaCellKind::note; },
         [](C) { return SolfaEntryAction::stopEditing; }},
        {{Qt::Key_Escape}, [](C c) { return c.kind == SolfaCellKind::lyric; },
         [](C) { return SolfaEntryAction::deselect; }},
        {{Qt::Key_Backspace}, [](C c) { return c.length == 0; }, [](C) { return SolfaEntryAction::previousBeat; }},
    };
    return table;
}

SolfaEntryKeyOutcome solfaEntryKey(int qtKey, const SolfaEntryKeyContext& context)
{
    // A copy, so that Backtab can set shift for both the condition and the action.
    SolfaEntryKeyContext c = context;
    // Shift+Tab arrives as Backtab.
    if (qtKey == Qt::Key_Backtab)
        c.shift = true;
    for (const SolfaEntryKeyRow& row : solfaEntryKeyTable())
        if (row.qtKeys.contains(qtKey) && row.holds(c))
            return {row.action(c), true};
    // The default outcome has consumed off, so Right in mid-text still moves the caret.
    return {};
}

bool solfaChordAccepted(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || solfaChordRe().match(t).hasMatch();
}

} // namespace sorel
