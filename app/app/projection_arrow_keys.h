// The arrow keys and the space bar step the projection while it is live, wherever the focus is in the main
// window's frame: the window's keys are looked at before any control takes them (a list would move its current
// row, a focused button would press itself again), except while a text field or a dialog has the focus.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QQuickWindow;

namespace sorel::app {

class ProjectionArrowKeys : public QObject {
public:
    // `live` answers whether projection is live at each key; `step` takes one step (+1 or -1).
    ProjectionArrowKeys(QQuickWindow* window, std::function<bool()> live, std::function<void(int)> step,
                        QObject* parent = nullptr);
    ~ProjectionArrowKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> window_;
    std::function<bool()> live_;
    std::function<void(int)> step_;
};

// Steps through the reading toolbar last shown in the window (its engine's stepping hooks); false when none answers.
bool stepReadingToolbar(QQuickWindow* window, int delta);

} // namespace sorel::app
