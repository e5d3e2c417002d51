/*
 * Reads and flips the six flags of a MarkStyle and offers fixed lists of sizes and colours.
 * Toggling goes through copyWith, so size, font and colour are kept.
 */
#include "core/models/markup/style_choices.h"

namespace sorel {

bool hasFlag(const MarkStyle& style, MarkFlag flag)
{
    switch (flag) {
    case MarkFlag::Bold: return style.bold;
    case MarkFlag::Italic: return style.italic;
    case MarkFlag::Underline: return style.underline;
    case MarkFlag::Strike: return style.strike;
    case MarkFlag::Superscript: return style.superscript;
    case MarkFlag::Subscript: return style.subscript;
    }
    return false;
}

MarkStyle toggledStyle(const MarkStyle& style, MarkFlag flag, bool on)
{
    // `on` comes from the caller and the style's own flag is not consulted, so styles that differ
    // in it all end up alike.
    const bool next = !on;
    MarkStyle::Changes changes;
    switch (flag) {
    case MarkFlag::Bold: changes.bold = next; break;
    case MarkFlag::Italic: changes.italic = next; break;
    case MarkFlag::Underline: changes.underline = next; break;
    case MarkFlag::Strike: changes.strike = next; break;
    case MarkFlag::Superscript:
        changes.superscript = next;
        // Superscript and subscript exclude each other, but only when one is turned on; turning
        // one off leaves the other alone.
        if (next)
            changes.subscript = false;
        break;
    case MarkFlag::Subscript:
        changes.subscript = next;
        if (next)
            changes.superscript = false;
        break;
    }
    return style.copyWith(changes);
}

const QList<SizeChoice>& sizeChoices()
{
    static const QList<SizeChoice> choices{
        {QStringLiteral("Minuscule (50 %)"), 0.5}, {QStringLiteral("Petit (70 %)"), 0.7},
        {QStringLiteral("Réduit (85 %)"), 0.85},   {QStringLiteral("Normale"), 1.0},
        {QStringLiteral("Grand (120 %)"), 1.2},    {QStringLiteral("Très grand (150 %)"), 1.5},
        {QStringLiteral("Énorme (200 %)"), 2.0},
    };
    return choices;
}

// The alpha is opaque, as the parser sets it, so a choice survives writing and reading: 0xFFC62828
// becomes "<c#C62828>" and the same value again.
const QList<ColorChoice>& colorChoices()
{
    static const QList<ColorChoice> choices{
        {QStringLiteral("Rouge"), 0xFFC62828}, {QStringLiteral("Bleu"), 0xFF1565C0},
        {QStringLiteral("Vert"), 0xFF2E7D32},  {QStringLiteral("Orange"), 0xFFE65100},
        {QStringLiteral("Violet"), 0xFF6A1B9A},
    };
    return choices;
}

} // namespace sorel
