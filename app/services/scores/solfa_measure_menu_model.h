// The measure menu of one strip label, for `SorelMenu`: the measure menu's table read for the measure as the
// score stands when the menu opens, as nested entries ({id, label, kind: "item", "submenu" or "separator",
// markable, marked, enabled, chord, entries}), and the chosen entry run on the controller. Without a controller
// (a read-only grid) there is no menu.
#pragma once

#include "core/controllers/scores/score_measure_menu.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorel::app {

class SolfaMeasureMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY placeChanged)
    Q_PROPERTY(int system READ system WRITE setSystem NOTIFY placeChanged)
    Q_PROPERTY(int measure READ measure WRITE setMeasure NOTIFY placeChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY placeChanged)
    // "Mesure {n} : temps, renvois, tonalité…" with the measure's place in its system.
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY placeChanged)
public:
    explicit SolfaMeasureMenuModel(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    int system() const { return system_; }
    void setSystem(int system);
    int measure() const { return measure_; }
    void setMeasure(int measure);
    bool editable() const;
    QString tooltip() const;

    // The entries read now; the ids stay valid until the next call.
    Q_INVOKABLE QVariantList entries();
    // Runs the entry's operation; false for the chord entry (the view opens the chord dialog) and unknown ids.
    Q_INVOKABLE bool choose(int id);
    // The cursor the chord entry opens the dialog for, as the chord dialog takes it.
    Q_INVOKABLE QVariantMap chordCell() const;

signals:
    void placeChanged();

private:
    QVariantList toVariant(const QList<SolfaMeasureMenuEntry>& entries);

    QPointer<ScoreEditorController> controller_;
    int system_ = 0;
    int measure_ = 0;
    std::vector<SolfaMeasureMenuEntry> shown_;
};

} // namespace sorel::app
