/*
 * Keeps a text and a parallel list of character styles in step while both are edited. Whole-field
 * edits come through `setValue`, where `follow` works out what changed and shifts the styles;
 * `replaceSelection` splices both lists itself. The style bar's actions all end in `applyStyle`,
 * which rewrites the selected characters or, at a caret, fills the pending style that the next
 * insertion uses up. Edits record their range with `touched` before emitting `changed`, so a
 * listener can read `lastChange` from its handler.
 */
#include "core/controllers/markup/song_text_controller.h"

#include <algorithm>

namespace sorel {

void SongTextController::setMarkup(const QString& markup)
{
    // The old positions mean nothing in the new text, so the selection goes back to none and the
    // pending style is dropped with it.
    styled_ = styledFromMarkup(markup);
    touched(0, int(styled_.text.size()));
    start_ = end_ = -1;
    pending_.reset();
    emit changed();
}

QString SongTextController::markup() const { return markupFromStyled(styled_.text, styled_.styles); }

void SongTextController::select(int start, int end)
{
    const int length = int(styled_.text.size());
    // The ends may come in either order: on a text of 4 units, select(6, 2) gives 2..4.
    start_ = std::clamp(std::min(start, end), 0, length);
    end_ = std::clamp(std::max(start, end), 0, length);
    pending_.reset();
    emit changed();
}

void SongTextController::replaceSelection(const QString& typed)
{
    // Without a selection the text is appended: the caret first goes to the end, which emits
    // `changed` once more than usual.
    if (!hasSelection())
        select(int(styled_.text.size()), int(styled_.text.size()));
    // Read before the splice, because `currentStyle` indexes the old text. Typing "XY" over the
    // "b" of "abc" gives "aXYc", both new characters styled like "b", the caret at 3 and a last
    // change of 1..3.
    const MarkStyle style = currentStyle();
    styled_.text.replace(start_, end_ - start_, typed);
    styled_.styles.remove(start_, end_ - start_);
    styled_.styles.insert(start_, typed.size(), style);
    touched(start_, start_ + int(typed.size()));
    start_ = end_ = start_ + int(typed.size());
    pending_.reset();
    emit changed();
}

void SongTextController::applyStyle(const StyleChange& change)
{
    if (!hasSelection())
        return;
    if (start_ == end_) {
        // `currentStyle` returns the pending style when there is one, so successive changes at one
        // caret add up instead of replacing each other.
        pending_ = change(currentStyle());
    } else {
        for (int i = start_; i < std::min(end_, int(styled_.styles.size())); ++i)
            styled_.styles[i] = change(styled_.styles[i]);
        touched(start_, end_);
    }
    emit changed();
}

// A range is represented by its first character. At a caret, line breaks lend no style: in
// "ab\ncd", caret 2 takes the style of "b", while caret 3, just after the break, takes that of
// "c".
MarkStyle SongTextController::currentStyle() const
{
    if (pending_)
        return *pending_;
    if (!hasSelection())
        return MarkStyle::plain();
    if (start_ != end_)
        return styled_.styles[start_];
    const QString& text = styled_.text;
    if (start_ > 0 && text[start_ - 1] != u'\n')
        return styled_.styles[start_ - 1];
    if (start_ < text.size() && text[start_] != u'\n')
        return styled_.styles[start_];
    return MarkStyle::plain();
}

bool SongTextController::selectionHas(const std::function<bool(const MarkStyle&)>& test) const
{
    if (!hasSelection() || start_ == end_)
        return test(currentStyle());
    // Line breaks are skipped, so a selection made only of them passes any test.
    for (int i = start_; i < end_; ++i)
        if (styled_.text[i] != u'\n' && !test(styled_.styles[i]))
            return false;
    return true;
}

void SongTextController::setValue(const QString& text, int selectionStart, int selectionEnd)
{
    const int length = int(text.size());
    const int start = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int end = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    if (text == styled_.text) {
        // A field reporting back what is already stored causes no signal, and the pending style
        // survives.
        if (start == start_ && end == end_)
            return;
        pending_.reset();
        touched(start, start);
    } else {
        follow(text);
    }
    start_ = start;
    end_ = end;
    emit changed();
}

// Finds the edit as the one stretch between the longest common prefix and suffix, then replaces
// the styles of that stretch.
void SongTextController::follow(const QString& next)
{
    const QString& old = styled_.text;
    QList<MarkStyle>& styles = styled_.styles;
    const int oldLength = int(old.size());
    if (styles.size() > oldLength)
        styles.resize(oldLength);
    while (styles.size() < oldLength)
        styles.append(MarkStyle::plain());

    // Bounds both scans together so that prefix and suffix never overlap. From "aa" to "aaa" the
    // prefix takes 2 and the suffix 0, leaving 1 inserted; counting the suffix freely would give 2
    // as well, and -1 inserted.
    const int shorter = int(std::min(old.size(), next.size()));
    int prefix = 0;
    while (prefix < shorter && old[prefix] == next[prefix])
        ++prefix;
    int suffix = 0;
    while (prefix + suffix < shorter && old[oldLength - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    const int inserted = int(next.size()) - prefix - suffix;
    // From "abcd" to "aXd", prefix and suffix are 1 each: old units 1..3 give way to 1 inserted
    // unit.
    const int replacedEnd = oldLength - suffix;

    // Chosen while `styles` still matches the old text; the positions below would be off after the
    // removal.
    MarkStyle style = MarkStyle::plain();
    if (pending_)
        style = *pending_;
    else if (prefix > 0 && old[prefix - 1] != u'\n')
        style = styles[prefix - 1];
    else if (replacedEnd < oldLength && old[replacedEnd] != u'\n')
        style = styles[replacedEnd];

    styles.remove(prefix, replacedEnd - prefix);
    styles.insert(prefix, inserted, style);
    // A pure deletion keeps the pending style for the next typed character. Once used it can go,
    // since later typing inherits it from the character before.
    if (inserted > 0)
        pending_.reset();
    // `old` refers to this same string, so it may change only after the last comparison with it.
    styled_.text = next;
    touched(prefix, prefix + inserted);
}

// `styles` must hold one entry per UTF-16 unit of `text`, as the style queries index it by text
// position.
void SongTextController::load(const QString& text, const QList<MarkStyle>& styles, int caret)
{
    styled_ = {text, styles};
    pending_.reset();
    start_ = end_ = std::clamp(caret, 0, int(text.size()));
    touched(0, int(text.size()));
    emit changed();
}

void SongTextController::setHeaders(bool on)
{
    if (on == headers_)
        return;
    headers_ = on;
    emit headersChanged();
}

bool SongTextController::flagOn(int flag) const
{
    return selectionHas([flag](const MarkStyle& s) { return hasFlag(s, MarkFlag(flag)); });
}

void SongTextController::toggleFlag(int flag)
{
    // Read once for the whole selection, so every character gets the same `on`: true only if all
    // the characters tested already have the flag.
    const bool on = flagOn(flag);
    applyStyle([flag, on](const MarkStyle& s) { return toggledStyle(s, MarkFlag(flag), on); });
}

void SongTextController::setSize(double size)
{
    applyStyle([size](const MarkStyle& s) { return s.copyWith({.size = size}); });
}

void SongTextController::setFont(const QString& family)
{
    applyStyle([family](const MarkStyle& s) {
        MarkStyle::Changes changes;
        // The change is a callable returning an optional, so an empty result can ask for the
        // font's removal.
        changes.font = [family] { return family.isEmpty() ? std::nullopt : std::optional<QString>(family); };
        return s.copyWith(changes);
    });
}

void SongTextController::setColor(uint color)
{
    applyStyle([color](const MarkStyle& s) {
        MarkStyle::Changes changes;
        // Only 0 removes the colour; opaque black, 0xFF000000, is an ordinary value.
        changes.color = [color] { return color == 0 ? std::nullopt : std::optional<uint32_t>(color); };
        return s.copyWith(changes);
    });
}

} // namespace sorel
