// The walk over a document's lines: each line takes one role (note line of a system, lyrics, marks, chords,
// numbers, voltas, header, footer) from its reading and from where it stands against the note lines around it.
// Every distance is measured against the document's own gap between adjacent note lines.
#include "core/services/solfa/solfa_import_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel::solfa_import::detail {

namespace {

const SolfaGlyph* firstInkOf(const SourceLine& line)
{
    const auto ends = inkedEnds(line);
    return ends ? ends->first : nullptr;
}

double spanOfInk(const SourceLine& line)
{
    const auto ends = inkedEnds(line);
    return ends ? ends->second->x1 - ends->first->x0 : 0;
}

// Takes the last glyph of each note line as its rightmost, so it relies on glyphs running from
// left to right. Without glyphs it gives 0.
double rightEdgeOf(const System& system)
{
    double right = 0;
    for (const NoteLine& line : system.noteLines)
        if (!line.source.glyphs().isEmpty())
            right = std::max(right, line.source.glyphs().last().x1);
    return right;
}

bool holdsLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The letters must follow one another: "a b c" does not count, "Sop" does.
bool holdsThreeLetters(const QString& text)
{
    int run = 0;
    for (const QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

PlacedMark textMarkAt(double x, const QString& text)
{
    return {x, SolfaMark{0, QStringLiteral("text"), std::nullopt, text}};
}

// A jump text cannot be placed when it is met, as it may belong to the system above or below. Its
// height is kept so that the next note line can settle which is nearer.
struct PendingJump {
    QString text;
    double y = 0;
};

// The two lists run parallel: a text and its centre share an index.
struct NumberRow {
    QList<double> centres;
    QStringList texts;
};

// Visits the lines once, from top to bottom. What stands above a system is met before the system
// exists, so it waits in the pending members until a note line takes it; the flags record what has
// come since the last note line and decide whether that line opens a new system.
class LineWalk {
public:
    LineWalk(const QList<SourceLine>& lines, const std::vector<std::optional<NoteLine>>& readings)
        : lines_(lines)
        , readings_(readings)
    {
        // Only note lines directly following one another in the list give a gap, so lyrics between
        // voices do not stretch it. The median is taken; with no such pair it is 0, which turns
        // off the tests that require a positive gap.
        std::vector<double> gaps;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!readings[std::size_t(i)])
                continue;
            lastNoteIndex_ = i;
            if (!lines[i].glyphs().isEmpty())
                right_ = std::max(right_, lines[i].glyphs().last().x1);
            if (i > 0 && readings[std::size_t(i - 1)])
                gaps.push_back(lines[i].y() - lines[i - 1].y());
        }
        std::sort(gaps.begin(), gaps.end());
        gap_ = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    }

    Gathered run()
    {
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const SourceLine& line = lines_[i];
            if (line.isBlank())
                continue;
            if (const auto& reading = readings_[std::size_t(i)])
                noteLine(i, *reading);
            else
                otherLine(i, line);
        }
        finish();
        // The result is moved out, so a walk can run only once.
        return std::move(out_);
    }

private:
    // The pointer holds only until startSystem adds to the vector, which is why an index is stored
    // instead.
    System* current() { return current_ ? &out_.systems[*current_] : nullptr; }

    bool currentHasNotes() { return current() && !current()->noteLines.empty(); }

    // The order of the tests settles lines that could be read in several ways: the first role that
    // returns wins, and only what is left over reaches textLine.
    void otherLine(qsizetype index, const SourceLine& line)
    {
        if (const auto chords = asChords(line)) {
            pendingChords_ += *chords;
            // Chords stand above notes, so the next note line must open a new system.
            breakFlag_ = true;
            return;
        }
        const QString trimmed = line.text().trimmed();
        if (dotRowRe().match(trimmed).hasMatch()) {
            QList<double> dots;
            for (const SolfaGlyph& glyph : line.glyphs())
                if (glyph.ch == u"." || glyph.ch == u"·" || glyph.ch == u"•")
                    dots.append(glyph.centre());
            // Dots met while a system is still open belong to it and are flagged true. After a
            // break or a number row they wait for the next note line, which adds them with false.
            if (currentHasNotes() && !numberRow_ && !breakFlag_)
                current()->dotRows.append({dots, true});
            else
                pendingDots_.append(dots);
            return;
        }
        if (const QList<Volta> voltas = asVoltas(line); !voltas.isEmpty()) {
            pendingVoltas_ += voltas;
            return;
        }
        // A lone colon clearly taller than the notes is a repeat sign drawn across the voices, and
        // only its position is kept. With notes 5 high, it must be higher than 7.
        if (trimmed == u":" && currentHasNotes()
            && line.height() > 1.4 * current()->noteLines.back().source.height()) {
            for (const SolfaGlyph& glyph : line.glyphs())
                if (glyph.ch == u":") {
                    current()->repeatDots.append(glyph.centre());
                    break;
                }
            return;
        }
        const auto numbers = numberItems(line);
        std::optional<MarkLine> marks = asMarks(line, numbers.has_value());
        if (!marks && numbers) {
            if (const QList<PlacedMark> found = numberLineMarks(line); !found.isEmpty())
                marks = MarkLine{found, {}};
        }
        // There is no return yet, because the same line may also state a count or hold measure
        // numbers.
        if (marks) {
            pendingMarks_ += marks->marks;
            out_.warnings += marks->warnings;
            breakFlag_ = true;
        }
        if (beatsFromCount(line.text())) {
            out_.countTexts.append(clean(line.text()));
            return;
        }
        if (marks && !numbers)
            return;
        if (numbers) {
            // A single number may be half of a stacked time, so its height and centre are kept for
            // that; it takes two or more to make a row of measure numbers.
            if (numbers->size() == 1) {
                const Item& only = numbers->front();
                out_.digitLines.append({line.y(), (only.left + only.right) / 2, only.text.toInt()});
            }
            if (numbers->size() < 2)
                return;
            NumberRow row;
            for (const Item& item : *numbers) {
                row.centres.append((item.left + item.right) / 2);
                row.texts.append(item.text);
            }
            numberRow_ = row;
            // A number row closes the current system: the next note line opens another and takes
            // these numbers, and positioned text met in between waits to be placed above it.
            current_.reset();
            return;
        }
        textLine(index, line, trimmed);
    }

    void textLine(qsizetype index, const SourceLine& line, const QString& trimmed)
    {
        // Until the first note line opens a system, text that reached this point belongs to the
        // header.
        if (out_.systems.empty()) {
            out_.header.append(line);
            return;
        }
        if (!current_ && numberRow_ && line.positional()) {
            waitingAbove_.append(line);
            return;
        }
        if (trimmed.size() < 30 && jumpTextRe().match(trimmed).hasMatch()) {
            // There is room for one waiting jump, so an earlier one goes to the last system before
            // it is replaced.
            if (jump_)
                out_.systems.back().jumps.append(jump_->text);
            jump_ = PendingJump{clean(trimmed), line.y()};
            return;
        }
        // Measured from the first mark of ink: a plain-text line starts with the blanks that push it right.
        const SolfaGlyph* first = firstInkOf(line);
        const double firstX = first ? first->x0 : 0;
        // Below the last note line of the document, text more than 3.5 gaps away is not lyrics.
        // With a gap of 20 and the last notes at 700, that starts beyond 770.
        if (line.positional() && index > lastNoteIndex_ && gap_ > 0 && lastNoteY_
            && line.y() - *lastNoteY_ > 3.5 * gap_) {
            out_.other.append(line);
            return;
        }
        if (line.positional() && right_ > 0 && firstX > 0.55 * right_) {
            out_.other.append(line);
            return;
        }
        if (currentHasNotes() && holdsLetter(line.text())) {
            // Lyrics may start up to two line heights beyond the right end of the notes; text
            // further right is kept apart.
            const double limit = rightEdgeOf(*current()) + 2 * line.height();
            if (!line.positional() || firstX <= limit) {
                // Lyrics are tied to the note line just above them, by its index in the system.
                const int voice = int(current()->noteLines.size()) - 1;
                current()->lyricLines.append({voice, line.positional() ? cutRunOn(line, limit) : line});
                lyricsFlag_ = true;
                return;
            }
        }
        out_.other.append(line);
    }

    // Lyrics that run on far to the right of the system after a wide gap: the tail is another text.
    SourceLine cutRunOn(const SourceLine& line, double limit)
    {
        const QList<SolfaGlyph>& glyphs = line.glyphs();
        const SolfaGlyph* previous = nullptr;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i].isBlank())
                continue;
            // Both conditions must hold, so a wide gap within the system's width does not cut the
            // lyrics. With a limit of 400 and a height of 5, a glyph at 420 starts a tail only if
            // the ink before it ends before 405.
            if (previous && glyphs[i].x0 > limit && glyphs[i].x0 - previous->x1 > 3 * line.height()) {
                SourceLineGeometry tail;
                tail.ink = line.ink();
                tail.stroke = line.stroke();
                out_.other.append(SourceLine(glyphs.mid(i), line.y(), line.height(), tail));
                // Only the head keeps the bars, which belong to the lyrics and not to the text
                // beside them.
                SourceLineGeometry head = tail;
                head.bars = line.bars();
                return SourceLine(glyphs.mid(0, i), line.y(), line.height(), head);
            }
            previous = &glyphs[i];
        }
        return line;
    }

    // Lines less than half a height lower are passed over as standing on the same row. The first
    // one truly below decides, and gives null if it is not a note line.
    const SourceLine* lineBelow(qsizetype index) const
    {
        const SourceLine& line = lines_[index];
        for (qsizetype j = index + 1; j < lines_.size(); ++j)
            if (lines_[j].y() > line.y() + 0.5 * line.height())
                return readings_[std::size_t(j)] ? &lines_[j] : nullptr;
        return nullptr;
    }

    // A note line that reads as notes but stands as words over the note line below it.
    bool readAsWords(qsizetype index, const SourceLine& line)
    {
        const SourceLine* below = lineBelow(index);
        const SolfaGlyph* first = firstInkOf(line);
        if (!line.positional() || !below || !first)
            return false;
        const SolfaGlyph* belowFirst = firstInkOf(*below);
        // A short text in the right half, under 35% of the width of the notes below, is a mark
        // rather than a voice.
        if (right_ > 0 && belowFirst && first->x0 > 0.5 * right_ && spanOfInk(line) < 0.35 * spanOfInk(*below)) {
            pendingMarks_.append(textMarkAt(first->x0, clean(line.text())));
            breakFlag_ = true;
            return true;
        }
        const double belowSpan = spanOfInk(*below);
        // Otherwise the line counts as words only if it stands well clear of the notes above and
        // starts more than a fifth of the lower line's width in from its start. If that line
        // starts at 50 and is 400 wide, the words must start beyond 130.
        if (gap_ <= 0 || (lastNoteY_ && line.y() - *lastNoteY_ <= 2.5 * gap_) || belowSpan <= 0
            || first->x0 <= belowFirst->x0 + 0.2 * belowSpan)
            return false;
        detachAbove(line.y());
        // Words stand apart where the line below draws a bar between them.
        QList<QList<const SolfaGlyph*>> pieces(1);
        const SolfaGlyph* lastInk = nullptr;
        for (const SolfaGlyph& glyph : line.glyphs()) {
            if (lastInk && !glyph.isBlank()) {
                const double from = lastInk->centre();
                const double to = glyph.centre();
                if (std::any_of(below->bars().begin(), below->bars().end(), [&](double b) { return b > from && b < to; })) {
                    pieces.append(QList<const SolfaGlyph*>());
                    // Cleared so that the glyph opening the new piece is not compared again with
                    // the ink before the bar.
                    lastInk = nullptr;
                }
            }
            pieces.back().append(&glyph);
            if (!glyph.isBlank())
                lastInk = &glyph;
        }
        for (const auto& piece : pieces) {
            QString text;
            const SolfaGlyph* firstOfPiece = nullptr;
            for (const SolfaGlyph* glyph : piece) {
                text += glyph->ch;
                if (!firstOfPiece && !glyph->isBlank())
                    firstOfPiece = glyph;
            }
            if (const QString words = clean(text); !words.isEmpty() && firstOfPiece)
                pendingMarks_.append(textMarkAt(firstOfPiece->x0, words));
        }
        breakFlag_ = true;
        return true;
    }

    void noteLine(qsizetype index, const NoteLine& reading)
    {
        const SourceLine& line = lines_[index];
        if (readAsWords(index, line))
            return;
        // The jump goes to the system above when it is nearer to it or halfway. With notes at 100,
        // a jump at 110 and new notes at 140, the distances are 10 and 30, so it stays above;
        // otherwise this note line takes it below.
        if (jump_ && !out_.systems.empty()) {
            const double above = line.y() - jump_->y;
            const double below = lastNoteY_ ? jump_->y - *lastNoteY_ : std::numeric_limits<double>::infinity();
            if (below <= above) {
                out_.systems.back().jumps.append(jump_->text);
                jump_.reset();
            }
        }
        const double f = lastNoteY_ ? line.y() - *lastNoteY_ : 0;
        // Must come before the decision below, since detaching lyrics sets the break flag that
        // makes this line open a system.
        if (lyricsFlag_ && gap_ > 0 && f > 2.5 * gap_)
            detachAbove(line.y());
        // The limit is tighter once the system has lyrics, because a voice without lyrics just
        // above it should then stand close. With a gap of 20, a new system starts beyond 32
        // instead of 50; if lyrics lie in between, only beyond 280.
        const double t = current() && !current()->lyricLines.isEmpty() ? 1.6 : 2.5;
        const bool starts = !current_ || numberRow_ || breakFlag_
            || (gap_ > 0 && line.positional() && (f > 14 * gap_ || (!lyricsFlag_ && f > t * gap_)));
        if (starts)
            startSystem();
        System& system = *current();
        system.noteLines.push_back(reading);
        system.marks += pendingMarks_;
        system.chords += pendingChords_;
        system.voltas += pendingVoltas_;
        for (const QList<double>& dots : pendingDots_)
            system.dotRows.append({dots, false});
        if (jump_)
            system.jumps.append(jump_->text);
        // Everything waiting now belongs to this system and must be cleared, or the next note line
        // would add it again.
        pendingMarks_.clear();
        pendingChords_.clear();
        pendingVoltas_.clear();
        pendingDots_.clear();
        lastNoteY_ = line.y();
        breakFlag_ = false;
        numberRow_.reset();
        jump_.reset();
        lyricsFlag_ = false;
    }

    void startSystem()
    {
        System system;
        if (numberRow_) {
            system.numberCentres = numberRow_->centres;
            system.numberTexts = numberRow_->texts;
        }
        for (const SourceLine& line : waitingAbove_) {
            const SolfaGlyph* first = firstInkOf(line);
            const QString trimmed = line.text().trimmed();
            // Text above the system is a line of words if it has more than three words, fills at
            // least 30% of the room from its start to the right edge, or matches aboveDashRe. With
            // the edge at 500 and a start at 100, 120 is wide enough. Anything shorter becomes a
            // mark.
            const bool words = trimmed.simplified().split(u' ').size() > 3
                || (first && spanOfInk(line) >= 0.3 * (right_ - first->x0))
                || aboveDashRe().match(line.text()).hasMatch();
            if (words)
                system.aboveLines.append(line);
            else if (first)
                system.marks.append(textMarkAt(first->x0, clean(line.text())));
        }
        waitingAbove_.clear();
        out_.systems.push_back(std::move(system));
        current_ = out_.systems.size() - 1;
    }

    // Lyrics under the last note line that stand nearer the next words than the notes they follow: they belong
    // above the next system.
    void detachAbove(double y)
    {
        if (!currentHasNotes() || !lastNoteY_)
            return;
        System& system = *current();
        QList<qsizetype> below;
        for (qsizetype i = 0; i < system.lyricLines.size(); ++i)
            if (system.lyricLines[i].second.y() > *lastNoteY_)
                below.append(i);
        if (below.isEmpty())
            return;
        // Lyrics that have bars of their own stay with their system. Those without are suspect
        // only if other lyrics of the system do have bars, which the next check asks.
        const auto hasBars = [&](qsizetype i) { return !system.lyricLines[i].second.bars().isEmpty(); };
        if (std::any_of(below.begin(), below.end(), hasBars))
            return;
        bool anyBars = false;
        for (qsizetype i = 0; i < system.lyricLines.size(); ++i)
            anyBars = anyBars || hasBars(i);
        if (!anyBars)
            return;
        // Compares the space under the last of these lyrics with the space between the notes and
        // the first of them. With notes at 100, lyrics at 130 and the next line at 145, 15 is less
        // than 30 and the lyrics move.
        const double fromLast = y - system.lyricLines[below.last()].second.y();
        if (fromLast >= system.lyricLines[below.first()].second.y() - *lastNoteY_)
            return;
        // Going backwards keeps the remaining indexes valid while removing, and prepending
        // restores the order from top to bottom.
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            waitingAbove_.prepend(system.lyricLines[*it].second);
            system.lyricLines.removeAt(*it);
        }
        breakFlag_ = true;
    }

    void finish()
    {
        if (jump_ && !out_.systems.empty())
            out_.systems.back().jumps.append(jump_->text);
        // A short word right above the first notes was filed as header because no system existed
        // yet; it becomes a mark of the first system. At least one line must remain in the header,
        // and a line that states a key is never moved.
        if (out_.header.size() >= 2 && !out_.systems.empty() && !out_.systems.front().noteLines.empty()) {
            const SourceLine& last = out_.header.last();
            const SolfaGlyph* first = firstInkOf(last);
            const QString text = clean(last.text());
            const double below = out_.systems.front().noteLines.front().source.y() - last.y();
            if (last.positional() && first && text.split(u' ').size() < 3 && text.size() < 20
                && holdsThreeLetters(text) && !findKey(last.text()) && below < 6 * last.height()) {
                out_.systems.front().marks.append(textMarkAt(first->x0, text));
                out_.header.removeLast();
            }
        }
        if (out_.systems.size() >= 2) {
            const auto trailing = [](const System& system) {
                const int last = int(system.noteLines.size()) - 1;
                return std::any_of(system.lyricLines.begin(), system.lyricLines.end(),
                    [&](const auto& lyric) { return lyric.first == last; });
            };
            System& lastSystem = out_.systems.back();
            // Lyrics under the lowest voice of the last system alone are taken for a footer. If
            // any earlier system has some there too, the score does sing on that voice and they
            // stay.
            const bool alone = std::none_of(out_.systems.begin(), out_.systems.end() - 1, trailing);
            if (alone && trailing(lastSystem)) {
                const int last = int(lastSystem.noteLines.size()) - 1;
                QList<SourceLine> footer;
                // The index moves on only when nothing is removed, as removal brings the next
                // entry to the same place.
                for (qsizetype i = 0; i < lastSystem.lyricLines.size();) {
                    if (lastSystem.lyricLines[i].first == last) {
                        footer.append(lastSystem.lyricLines[i].second);
                        lastSystem.lyricLines.removeAt(i);
                    } else {
                        ++i;
                    }
                }
                out_.other = footer + out_.other;
            }
        }
        // No note line followed these, so there is no system for them to stand above.
        out_.other += waitingAbove_;
        out_.pendingMarks = pendingMarks_;
    }

    // Both lists are held by reference and must outlive the walk.
    const QList<SourceLine>& lines_;
    const std::vector<std::optional<NoteLine>>& readings_;
    double gap_ = 0;
    double right_ = 0;
    qsizetype lastNoteIndex_ = -1;

    Gathered out_;
    std::optional<std::size_t> current_;
    QList<SourceLine> waitingAbove_;
    QList<PlacedMark> pendingMarks_;
    QList<std::pair<double, QString>> pendingChords_;
    QList<Volta> pendingVoltas_;
    QList<QList<double>> pendingDots_;
    std::optional<double> lastNoteY_;
    // Set by whatever shows that a system has ended, and cleared by each note line that joins one.
    bool breakFlag_ = false;
    std::optional<NumberRow> numberRow_;
    std::optional<PendingJump> jump_;
    // True when lyrics have come since the last note line, which explains a wider distance to the
    // next voice.
    bool lyricsFlag_ = false;
};

} // namespace

Gathered gatherSystems(const QList<SourceLine>& lines, const std::vector<std::optional<NoteLine>>& readings)
{
    return LineWalk(lines, readings).run();
}

} // namespace sorel::solfa_import::detail
