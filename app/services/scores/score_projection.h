// What one projected score view derives from the `ProjectedScore` it is given and the size of its output: the
// size unit, the re-broken rows (page mode) or the flattened line (line mode) kept in caches keyed by id, revision
// and scale, the palette (dark or light) and the grids it feeds, and the following that keeps the played beat in
// view. A new revision re-breaks only the systems that changed, and only their rows' grids lay out and paint again. A new beat changes no cache and repaints no grid: it moves each grid's playing cursor and asks the view to
// scroll. Every output window, NDI feed and the return preview has its own, on the one UI thread.
#pragma once

#include "core/models/scores/projected_score.h"
#include "core/models/scores/score_projection_layout.h"
#include "core/models/solfa/solfa_grid_painter.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>

Q_DECLARE_METATYPE(sorel::ProjectedScore)

namespace sorel::app {

class SolfaSystemGrid;

// The projected score of a frame as the score views take it; an invalid variant without one (or without its
// document).
QVariant projectedScoreVariant(const std::optional<ProjectedScore>& score);

class ScoreProjection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A `ProjectedScore` (`projectedScoreVariant`); anything else shows nothing.
    Q_PROPERTY(QVariant score READ score WRITE setScore NOTIFY scoreChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY layoutChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY layoutChanged)
    // The view's scrolling areas (Flickables) and the page's column of rows, read when following.
    Q_PROPERTY(QQuickItem* pageArea READ pageArea WRITE setPageArea NOTIFY areasChanged)
    Q_PROPERTY(QQuickItem* pageColumn READ pageColumn WRITE setPageColumn NOTIFY areasChanged)
    Q_PROPERTY(QQuickItem* lineArea READ lineArea WRITE setLineArea NOTIFY areasChanged)

    Q_PROPERTY(bool shown READ shown NOTIFY layoutChanged)
    Q_PROPERTY(bool lineMode READ lineMode NOTIFY layoutChanged)
    Q_PROPERTY(bool header READ header NOTIFY layoutChanged)
    Q_PROPERTY(double unit READ unit NOTIFY layoutChanged)
    Q_PROPERTY(double margin READ margin NOTIFY layoutChanged)
    Q_PROPERTY(QColor paper READ paper NOTIFY layoutChanged)
    Q_PROPERTY(QColor ink READ ink NOTIFY layoutChanged)
    // The headline's texts (`SolfaHeaders::headerOf` of the score), the key and time text and the author.
    Q_PROPERTY(QVariantMap headline READ headline NOTIFY layoutChanged)
    Q_PROPERTY(QString keyText READ keyText NOTIFY layoutChanged)
    Q_PROPERTY(QString author READ author NOTIFY layoutChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY layoutChanged)
    Q_PROPERTY(double lineScale READ lineScale NOTIFY layoutChanged)
    // The line's grid: its width (the measures and the label column) and height.
    Q_PROPERTY(double lineWidth READ lineWidth NOTIFY layoutChanged)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY layoutChanged)
public:
    explicit ScoreProjection(QObject* parent = nullptr);
    ~ScoreProjection() override;

    QVariant score() const;
    void setScore(const QVariant& score);
    // The same for C++ callers (tests and benchmarks).
    void setProjectedScore(const std::optional<ProjectedScore>& score);
    double viewWidth() const { return width_; }
    void setViewWidth(double width);
    double viewHeight() const { return height_; }
    void setViewHeight(double height);

    QQuickItem* pageArea() const { return pageArea_; }
    void setPageArea(QQuickItem* area);
    QQuickItem* pageColumn() const { return pageColumn_; }
    void setPageColumn(QQuickItem* column);
    QQuickItem* lineArea() const { return lineArea_; }
    void setLineArea(QQuickItem* area);

    bool shown() const { return score_ && score_->doc; }
    bool lineMode() const { return shown() && score_->mode == ScoreProjectionMode::line; }
    bool header() const { return shown() && score_->header; }
    double unit() const { return unit_.unit; }
    double margin() const { return unit_.margin; }
    QColor paper() const;
    QColor ink() const;
    QVariantMap headline() const { return headline_; }
    QString keyText() const;
    QString author() const;
    int rowCount() const;
    double lineScale() const { return lineScale_; }
    double lineWidth() const;
    double lineHeight() const;

    // A row of page mode records its place under its index (`SystemAnchor`): an entry the anchor held under
    // another index is dropped, so a row index taken over by another anchor is never removed by the old one.
    Q_INVOKABLE void placeRow(int index, QQuickItem* anchor, QQuickItem* grid);
    // The anchor is gone: its entry goes when it still holds it.
    Q_INVOKABLE void releaseRow(QQuickItem* anchor);
    // The line's grid, or null when it goes.
    Q_INVOKABLE void placeLine(QQuickItem* grid);

    // What the following keeps (tests).
    const ScoreFollower& follower() const { return follower_; }
    void setClock(ScoreFollower::Now now) { follower_ = ScoreFollower(std::move(now)); }
    const ScorePageLayout& page() const { return page_; }
    const ScoreLineLayout& line() const { return line_; }
    // Lays out and follows now rather than on the next turn of the event loop (benchmarks).
    void followNow();

signals:
    void scoreChanged();
    void layoutChanged();
    void areasChanged();
    // Scroll the page's column (or the line's strip) to `target`, animated over `durationMs`; 0 jumps.
    void pageMove(double target, int durationMs);
    void lineMove(double target, int durationMs);

private:
    struct Anchor {
        QPointer<QQuickItem> item;
        QPointer<SolfaSystemGrid> grid;
    };

    // Brings the caches up to the score, the size and the zoom; true when something the view lays out changed.
    bool relayout();
    void feedRow(int index);
    void feedLine();
    void feedGrids();
    SolfaGridPalette palette() const;
    void scheduleFollow(bool rowChanged);
    void follow();
    void followPage(bool rowChanged);
    void followLine();

    std::optional<ProjectedScore> score_;
    double width_ = 0;
    double height_ = 0;
    ScoreProjectionUnit unit_;
    QVariantMap headline_;

    ScorePageLayout page_;
    ScoreLineLayout line_;
    int lineSerial_ = 0;
    QString lineGeometryKey_;
    QList<double> lineWidths_;
    double lineScale_ = 0;
    double lineX0_ = 0;

    std::map<int, Anchor> rowAnchors_;
    QPointer<SolfaSystemGrid> lineGrid_;
    QPointer<QQuickItem> pageArea_;
    QPointer<QQuickItem> pageColumn_;
    QPointer<QQuickItem> lineArea_;

    ScoreFollower follower_;
    std::optional<bool> pendingFollow_;
    bool followQueued_ = false;
};

} // namespace sorel::app
