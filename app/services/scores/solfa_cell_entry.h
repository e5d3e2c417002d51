// What the cell editor asks of the score while one cell is typed: the cell's text when it opens and the text that
// opened it, each change written at once (separators removed and turned into a move to the next beat), the note
// suggestions, the navigation keys of the key table, and a chosen suggestion. It calls the controller's text and
// cursor operations only; nothing is written when the editor closes.
#pragma once

#include "core/controllers/scores/score_editor_state.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

// A cell as the views pass it: {system, measure, voice, beat, verse}, verse -1 (or absent) for a note cell.
QVariantMap solfaCellMap(const SolfaCursor& cursor);
SolfaCursor solfaCellOf(const QVariantMap& cell);

// What the views of one cell are given: the editor's controller and the cell.
class SolfaCellBound : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY cellChanged)
    // {system, measure, voice, beat, verse (-1 or absent: a note cell)}.
    Q_PROPERTY(QVariantMap cell READ cell WRITE setCell NOTIFY cellChanged)
    Q_PROPERTY(bool lyric READ lyric NOTIFY cellChanged)
public:
    explicit SolfaCellBound(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    QVariantMap cell() const;
    void setCell(const QVariantMap& cell);
    bool lyric() const { return cursor_.verse.has_value(); }

signals:
    void cellChanged();

protected:
    QPointer<ScoreEditorController> controller_;
    SolfaCursor cursor_;
};

class SolfaCellEntry : public SolfaCellBound {
    Q_OBJECT
    QML_ELEMENT
public:
    using SolfaCellBound::SolfaCellBound;

    // The cell's text now.
    Q_INVOKABLE QString text() const;
    // The text typed to open the editor, taken from the controller once; null when there was none.
    Q_INVOKABLE QVariant takePendingText();
    // Writes a change of the field; the text the field should keep (its separators removed) comes back. A
    // separator also moves one beat on, and then this editor is replaced.
    Q_INVOKABLE QString change(const QString& text);
    // The suggestions for the field's text; none in a lyric cell.
    Q_INVOKABLE QStringList suggestions(const QString& text) const;
    // Writes a chosen suggestion; the cursor stays.
    Q_INVOKABLE void choose(const QString& suggestion);
    // Runs the key table's row for a key; true when the key is consumed.
    Q_INVOKABLE bool key(int key, int modifiers, bool hasSelection, int caret, int length);
};

} // namespace sorel::app
