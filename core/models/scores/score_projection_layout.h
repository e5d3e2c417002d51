// How a projected score is fitted to an output: the size unit taken from the output's width, the systems broken
// again into rows of the output's width (page mode) or all measures laid on one line (line mode), the played beat
// moved into those layouts, and the following that keeps it in view. Every result is a value keyed by the score's
// id and revision and by the scale, so that a played beat reuses what was laid out and only a new document, zoom or
// width lays out again. The following takes its clock as a function, so tests run on virtual time.
#pragma once

#include "core/models/scores/projected_score.h"
#include "core/models/solfa/solfa_doc.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// At zoom 1 a score is laid out as if the output were 1100 units wide, whatever its resolution.
struct ScoreProjectionUnit {
    // a = width / 1100 × zoom.
    double unit = 0;
    // b = 40 a, on the left and right of every row.
    double margin = 0;
    // The width a page row may take: width − 2b − 26a (26a is the grid's label column).
    double rowWidth = 0;

    static ScoreProjectionUnit of(double width, double zoom);
};

// The header row's left text: "Do = ", the sounding key, three spaces and the time signature.
QString scoreProjectionKeyText(const SolfaDoc& doc);

// The dark picture's colour: the hue turned by 180° and then inverted (255 minus each channel), alpha kept. The
// map is affine, so a blend of two mapped colours is the mapped blend: applied to the palette a score is painted
// with, it gives the picture a full-screen colour matrix would, without a pass over the whole output.
QColor scoreDarkColor(const QColor& colour);

// One system of the score as rows of page mode: the index of its first row and the measures each row starts at
// (the first always 0).
struct ScoreRowBreak {
    int firstRow = 0;
    QList<int> cuts;
    bool operator==(const ScoreRowBreak&) const = default;
};

// The score broken again into rows that fit one width.
struct ScorePageLayout {
    QString key;
    std::shared_ptr<const SolfaDoc> doc;
    std::vector<ScoreRowBreak> rowBreaks;
    // The measure labels of every row, numbered through the whole score.
    QList<QStringList> measureLabels;
    double typicalNeed = 0;
    // How many re-breaks this layout follows (one more than its `previous`), and per row the generation at which
    // what the row draws last changed (its measures, its labels, the typical need, the score's own fields, being
    // the last row): a grid keyed by it repaints only the rows an edit touched.
    int generation = 0;
    std::vector<int> rowRevisions;
    // What the next re-break of the same score and width reuses: the score broken and each row's need.
    QString id;
    double unit = 0;
    double rowWidth = 0;
    std::shared_ptr<const SolfaDoc> source;
    std::vector<double> rowNeeds;
};

// "<id>|<rev>|<unit with three decimals>|<width rounded>".
QString scorePageKey(const QString& id, std::int64_t rev, double unit, double rowWidth);
// Each system whose measures, at 0.85 of their natural width, exceed `rowWidth` is cut into rows; a measure too
// wide alone makes a row of its own, so no row is empty. A system that fits keeps its id; the pieces of a cut one
// are "<id>#<j>", and only the piece that ends the system keeps its end marker. A `previous` layout of the same id,
// unit and width, whose score had the same own fields, lends its rows to every system equal to the one it broke at
// the same place, so an edit re-breaks and re-measures its own system alone.
ScorePageLayout rebreakScore(const QString& id, std::int64_t rev, std::shared_ptr<const SolfaDoc> score, double unit,
    double rowWidth, const ScorePageLayout* previous = nullptr);

// The score as one line of measures.
struct ScoreLineLayout {
    QString key;
    std::shared_ptr<const SolfaDoc> doc;
    // For each system of the score, the index on the line of its first measure.
    QList<int> lineStarts;
    QStringList measureLabels;
};

// "<id>|<rev>".
QString scoreLineKey(const QString& id, std::int64_t rev);
// All measures in one system, the lyrics merged per voice and verse row (empty syllables, one per beat, where a
// system has no such row) and each row's style taken from the first system that labels it or sets it bold. The
// line keeps the score's tempo, so its playing cursor glides at the speed of the music.
ScoreLineLayout flattenScore(const QString& id, std::int64_t rev, const SolfaDoc& doc);

// The scale of the line's grid: 2.4a, brought down so that the grid takes at most 90 % of the height left under
// the header (50a when shown) and a 24a margin; a height of 0 or less keeps 2.4a.
double scoreLineScale(const SolfaDoc& line, double unit, double height, bool header);
// "<id>|<rev>|<scale with three decimals>".
QString scoreLineGeometryKey(const QString& id, std::int64_t rev, double scale);

// The played beat in the rows of page mode: the row (in place of the system), the measure within it and the beat;
// none beyond the score's systems.
std::optional<ScoreBeat> scoreRowPlace(const std::vector<ScoreRowBreak>& rowBreaks, const ScoreBeat& beat);
// The played beat on the line (system 0); none beyond the score's systems.
std::optional<ScoreBeat> scoreLinePlace(const QList<int>& lineStarts, const ScoreBeat& beat);

// The played measure's span on the line, in the strip's coordinates: its edges and the next measure's width (0 for
// the last).
struct ScoreLineSpan {
    double left = 0;
    double right = 0;
    double nextWidth = 0;
    bool operator==(const ScoreLineSpan&) const = default;
};
// None when the measure is not on the line. `x0` is the left edge of the line's first measure.
std::optional<ScoreLineSpan> scoreLineSpan(const QList<double>& widths, double x0, int measure);

// What one following step asks of the view.
struct ScoreFollowStep {
    enum class Kind { none, reveal, followLine };
    Kind kind = Kind::none;
    // Of a reveal: the rows brought into view, animated over the duration.
    int firstRow = 0;
    int lastRow = 0;
    int durationMs = 0;

    bool operator==(const ScoreFollowStep&) const = default;
};

// Where the played beat lies among the rows the view has placed.
struct ScorePageBeat {
    int row = 0;
    // The beat is in the row's last measure, with `beatsLeft` beats of it still to play (this one included).
    bool lastMeasure = false;
    int beatsLeft = 0;
    // The row below is placed.
    bool nextPlaced = false;
};

// The memory of one view's following: the row revealed last, the row whose successor was already brought into
// view, and the beat period learned from the time between steps.
class ScoreFollower {
public:
    // Milliseconds on a monotonic clock.
    using Now = std::function<std::int64_t()>;

    // Revealing the played row alone.
    static constexpr int rowRevealMs = 700;
    // Steps this far apart belong to separate plays: the period is learned again.
    static constexpr std::int64_t staleMs = 4000;

    // Without `now`, a monotonic clock.
    explicit ScoreFollower(Now now = {});

    // Whether a new value of the projected score is followed, and the row-changed flag it is followed with: a
    // first value with a beat (flag set), later a value with a beat whose beat, mode or zoom differs from the
    // previous one's (flag set when the beat's system changed or the previous value had none). A value without a
    // beat (playback stopped) or of another score or revision also forgets the period and the revealed row.
    std::optional<bool> observe(const std::optional<ProjectedScore>& previous, const ProjectedScore& next);

    // A step of page mode; `at` none when the played row is not placed (nothing is revealed, the period is still
    // learned). `tempo` gives the period while none is learned.
    ScoreFollowStep page(const std::optional<ScorePageBeat>& at, bool rowChanged, int tempo);
    // A step of line mode: always asks to follow the line.
    ScoreFollowStep line(int tempo);

    // Forgets the period and the revealed row and stops the clock.
    void forget();

    int lastRow() const { return lastRow_; }
    std::optional<int> nextRevealedRow() const { return nextRevealedRow_; }
    std::optional<double> beatPeriod() const { return beatPeriod_; }
    bool clockRunning() const { return stepAt_.has_value(); }

private:
    // Reads the clock and learns the period; answers the period in use.
    double tick(int tempo);

    Now now_;
    std::optional<std::int64_t> stepAt_;
    std::optional<double> beatPeriod_;
    int lastRow_ = 0;
    std::optional<int> nextRevealedRow_;
};

} // namespace sorel
