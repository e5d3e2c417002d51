// What the editor's three sheets read of an open score, so that their views decide nothing: the layout and zoom,
// the rows (one per system) and the pages, the sheet header, the margins in pixels, the footer and entry help, the
// system headers' chips and menus, the line sheet's measure widths (cached per system by its view key) and the
// line's following of the playing measure. Property changes are announced only when their value moves, so a played
// beat or a keystroke announces nothing here.
#pragma once

#include "app/controllers/scores/score_page_model.h"
#include "app/controllers/scores/score_sheet_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

class ScoreSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows NOTIFY controllerChanged)
    Q_PROPERTY(QAbstractItemModel* pages READ pages NOTIFY controllerChanged)
    // "vertical", "page" or "horizontal".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
    // zoom x 1.35: the line sheet's scale.
    Q_PROPERTY(double lineScale READ lineScale NOTIFY viewChanged)
    // The score margins in pixels at the zoom: {left, top, right, bottom}.
    Q_PROPERTY(QVariantMap margins READ margins NOTIFY viewChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    // `SolfaHeaders.of` the score.
    Q_PROPERTY(QVariantMap header READ header NOTIFY headerChanged)
    // The footer untrimmed, and whether it shows (not blank).
    Q_PROPERTY(QString footer READ footer NOTIFY headerChanged)
    Q_PROPERTY(bool hasFooter READ hasFooter NOTIFY headerChanged)
    // The line sheet's title line: the title in its family, then the key, time and author.
    Q_PROPERTY(QString lineDetails READ lineDetails NOTIFY headerChanged)
    Q_PROPERTY(QString helpText READ helpText CONSTANT)
    Q_PROPERTY(QString playSystemText READ playSystemText CONSTANT)
    // The system of the beat being played, -1 when nothing plays.
    Q_PROPERTY(int playingSystem READ playingSystem NOTIFY beatChanged)
public:
    explicit ScoreSheet(QObject* parent = nullptr);
    ~ScoreSheet() override;

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    void setController(ScoreEditorController* controller);
    ScoreSheetModel* sheetRows() const { return rows_.get(); }
    ScorePageModel* sheetPages() const { return pages_.get(); }
    QAbstractItemModel* rows() const { return rows_.get(); }
    QAbstractItemModel* pages() const { return pages_.get(); }
    QString mode() const;
    double zoom() const;
    double lineScale() const { return zoom() * 1.35; }
    QVariantMap margins() const;
    int pageCount() const { return pages_ ? pages_->count() : 0; }
    QVariantMap header() const { return header_; }
    QString footer() const;
    bool hasFooter() const { return !footer().trimmed().isEmpty(); }
    QString lineDetails() const;
    QString helpText() const;
    QString playSystemText() const;
    int playingSystem() const;

    // The system header's chip and whether it is the current system. `viewKey` is the row's: bindings that pass it
    // are evaluated again only when that row's view moves.
    Q_INVOKABLE QString chipText(int system, int viewKey) const;
    Q_INVOKABLE bool isCurrent(int system, int viewKey) const;
    // The system menu: {action, label, submenu, enabled, markable, marked}, in menu order.
    Q_INVOKABLE QVariantList menu(int system) const;
    // Runs one entry of the system menu: one controller operation.
    Q_INVOKABLE void runMenu(int system, const QString& action);
    Q_INVOKABLE void choose(int system);
    Q_INVOKABLE void playSystem(int system);
    // Clears the chosen cell (a tap on the sheet that nothing else took).
    Q_INVOKABLE void clearChosenCell();

    // The line sheet's measure widths of `system` at `lineScale`, computed again only when its view key moved.
    Q_INVOKABLE QList<double> lineWidths(int system, int viewKey);
    // Their sum, with the label column of the first system.
    Q_INVOKABLE double lineBlockWidth(int system, int viewKey);
    // The scroll move that follows the playing measure: {kind: "stay" | "animate" | "jump", target, duration}.
    // `blockLeft` is the playing system's block's left edge in the sheet; the area is the line's scroll offset,
    // visible width and the largest offset; `attached` is off while the line has no scroll position yet.
    Q_INVOKABLE QVariantMap followLine(bool attached, double offset, double visible, double maxOffset,
        double blockLeft);

signals:
    void controllerChanged();
    void viewChanged();
    void headerChanged();
    void pageCountChanged();
    // The player's beat moved (the line sheet follows it).
    void beatChanged();

private:
    struct CachedWidths {
        int viewKey = -1;
        QList<double> widths;
    };

    void refresh();
    void updatePlaying(const ScoreEditorState& state);

    QPointer<ScoreEditorController> controller_;
    QMetaObject::Connection stateConnection_;
    std::unique_ptr<ScoreSheetModel> rows_;
    std::unique_ptr<ScorePageModel> pages_;
    QVariantMap margins_;
    QVariantMap header_;
    QString footer_;
    QString lineDetails_;
    QString mode_;
    double zoom_ = 1;
    std::optional<SolfaPlace> playing_;
    std::optional<std::pair<const void*, int>> headerRevision_;
    std::vector<CachedWidths> widths_;
};

} // namespace sorel::app
