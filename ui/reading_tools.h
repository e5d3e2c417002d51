// The geometry and the toolbar entries of the reading views, as QML reads them: page insets, when the title
// recall bar shows, and what the reading toolbar shows for the projection's present state.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

class ReadingTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {left, top, right, bottom} of a reading view in a window `windowWidth` wide.
    Q_INVOKABLE QVariantMap readingPadding(double windowWidth, double top, double bottom, double left = 40) const;
    Q_INVOKABLE bool titleRecallVisible(int attachedScrollables, double offset, double threshold) const;
    // Takes {projectionMode, live, frozen, textHidden, hasListen, listenWhileLive, hasExport}; gives
    // {fixed: [{action, tooltip, selected, enabled}], separator, listen, exportPdf}. Actions are
    // "toggleProjection", "toggleFreeze", "toggleTextHidden", "previous" and "next".
    Q_INVOKABLE QVariantMap toolbarLayout(const QVariantMap& inputs) const;
};

} // namespace sorel::ui
