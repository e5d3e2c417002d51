// The marks panel's content: one row per kind of the mark table (tempo to techniques, free texts aside), each
// with its title and the chips of its table rows, selected and enabled by the chosen note cell; the subtitle; and
// the fermatas and marks of the chosen measure, each removable. Every change is one controller operation: a chip
// toggles its mark on the cursor's beat (`toggleMark`), a free text is added as a "text" mark, and the measure
// list removes a mark (`removeMark`) or a fermata (`updateMeasure`). Read again on each notification of the
// controller; the panel keeps no copy of the score.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

class SolfaMarksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    // The switch "Articulations sur toutes les voix".
    Q_PROPERTY(bool allVoices READ allVoices WRITE setAllVoices NOTIFY contentChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY contentChanged)
    Q_PROPERTY(bool noteChosen READ noteChosen NOTIFY contentChanged)
    Q_PROPERTY(bool cellChosen READ cellChosen NOTIFY contentChanged)
    // {text, tooltip} per fermata, then per mark, of the chosen measure; empty without a chosen note cell.
    Q_PROPERTY(QVariantList measureMarks READ measureMarks NOTIFY contentChanged)
public:
    enum Role { TitleRole = Qt::UserRole + 1, ChipsRole };

    explicit SolfaMarksModel(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    bool allVoices() const { return allVoices_; }
    void setAllVoices(bool on);
    QString subtitle() const;
    bool noteChosen() const;
    bool cellChosen() const;
    QVariantList measureMarks() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A chip pressed: toggles its mark on the chosen note cell's beat.
    Q_INVOKABLE void toggle(const QString& code);
    // Adds the trimmed text as a free-text mark on the chosen cell's beat; false (the field keeps its text) when
    // no cell is chosen or the text is blank.
    Q_INVOKABLE bool addText(const QString& text);
    // Removes the entry of `measureMarks` at that index.
    Q_INVOKABLE void removeMeasureMark(int index);
    Q_INVOKABLE QString text(const QString& french) const;

signals:
    void controllerChanged();
    void contentChanged();

private:
    void changed();
    QVariantList chips(int section) const;

    QPointer<ScoreEditorController> controller_;
    QMetaObject::Connection stateConnection_;
    bool allVoices_ = false;
};

} // namespace sorel::app
