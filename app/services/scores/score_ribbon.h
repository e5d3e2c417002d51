// What the editor's ribbon reads and calls: the tab buttons and the shown tab, the groups of that tab (controls
// kept by `ScoreRibbonModel` and refreshed at each controller notification, only the changed ones announced), the
// title row's number, title, song link and save indicator, and the score player the live play controls bind to.
// A tap runs its row: a controller operation, or an action of the page (`EditorActions`, or one of the signals
// below for what the page alone does).
#pragma once

#include "app/controllers/scores/score_ribbon_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorel {
class EditorActions;
class ScoreEditorController;
} // namespace sorel

namespace sorel::app {

class ScoreRibbon : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    // An object that is also an `EditorActions`: the page's actions.
    Q_PROPERTY(QObject* actions READ actionsObject WRITE setActionsObject NOTIFY actionsChanged)
    // The tab the user chose ("home" at first); kept while `playOnly` shows "play".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool projectionMode READ projectionMode WRITE setProjectionMode NOTIFY inputsChanged)
    Q_PROPERTY(bool projected READ projected WRITE setProjected NOTIFY inputsChanged)
    Q_PROPERTY(bool playOnly READ playOnly WRITE setPlayOnly NOTIFY inputsChanged)
    // The interface language, and a number the page moves when downloaded texts arrive.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    Q_PROPERTY(int textRevision READ textRevision WRITE setTextRevision NOTIFY inputsChanged)

    // [{name, text, selected}] of the tab buttons.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QString shownTab READ shownTab NOTIFY tabsChanged)
    // The `RibbonGroupItem`s of the shown tab.
    Q_PROPERTY(QList<QObject*> groups READ groups NOTIFY groupsChanged)

    Q_PROPERTY(QString number READ number NOTIFY metaChanged)
    Q_PROPERTY(QString title READ title NOTIFY metaChanged)
    Q_PROPERTY(QString songbook READ songbook NOTIFY metaChanged)
    Q_PROPERTY(QString songGuid READ songGuid NOTIFY metaChanged)
    Q_PROPERTY(bool hasSongLink READ hasSongLink NOTIFY metaChanged)
    // "pending", "saved" or "failed".
    Q_PROPERTY(QString saveKind READ saveKind NOTIFY saveChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY saveChanged)
    Q_PROPERTY(QString saveTooltip READ saveTooltip NOTIFY saveChanged)

    // The score player (its playing, paused and preparing), or null when the controller plays through another.
    Q_PROPERTY(QObject* player READ player NOTIFY controllerChanged)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changeCountChanged)
public:
    explicit ScoreRibbon(QObject* parent = nullptr);
    ~ScoreRibbon() override;

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);
    QObject* actionsObject() const { return actionsObject_; }
    void setActionsObject(QObject* actions);
    QString tab() const;
    void setTab(const QString& tab);
    bool projectionMode() const { return inputs_.projectionMode; }
    void setProjectionMode(bool on);
    bool projected() const { return inputs_.projected; }
    void setProjected(bool on);
    bool playOnly() const { return inputs_.playOnly; }
    void setPlayOnly(bool on);
    QString language() const { return inputs_.language; }
    void setLanguage(const QString& language);
    int textRevision() const { return textRevision_; }
    void setTextRevision(int revision);

    QVariantList tabs() const;
    QString shownTab() const;
    QList<QObject*> groups() const;
    QString number() const { return number_; }
    QString title() const { return title_; }
    QString songbook() const { return songbook_; }
    QString songGuid() const { return songGuid_; }
    bool hasSongLink() const { return hasSongLink_; }
    QString saveKind() const;
    QString saveText() const { return save_.text; }
    QString saveTooltip() const { return save_.tooltip; }
    QObject* player() const;
    int changeCount() const { return model_.changeCount(); }
    const ScoreRibbonModel& model() const { return model_; }

    Q_INVOKABLE void chooseTab(const QString& name);
    // The page's own state changed (its marks panel opened or closed): the ribbon reads its actions again.
    Q_INVOKABLE void pageStateChanged() { refresh(); }
    // A tap on a tool, button, chip or tile.
    Q_INVOKABLE void tap(const QString& id);
    // A choice of a dropdown, a field's text, a slider's value, a font row's {field, value}, a voice's change.
    Q_INVOKABLE void choose(const QString& id, const QVariant& value);
    // A number row's minus (-1) or plus (+1).
    Q_INVOKABLE void step(const QString& id, int delta);
    // The end of a slider's drag.
    Q_INVOKABLE void release(const QString& id);
    // The title row's fields: the number as one "meta" step per burst, the title through the score's texts.
    Q_INVOKABLE void setNumber(const QString& text);
    Q_INVOKABLE void setTitle(const QString& text);

    Q_INVOKABLE QString playLabel(bool playing, bool paused) const;
    Q_INVOKABLE QStringList fontFamilies(const QString& current) const;
    Q_INVOKABLE QVariantList fontSizes(double current) const;
    Q_INVOKABLE QVariantList miniature(const QString& style) const;
    // A text of the ribbon itself, in the interface language.
    Q_INVOKABLE QString text(const QString& french) const;

signals:
    void controllerChanged();
    void actionsChanged();
    void tabChanged();
    void inputsChanged();
    void tabsChanged();
    void groupsChanged();
    void metaChanged();
    void saveChanged();
    void changeCountChanged();
    // What the page does itself: go to a route, project or take off the score, show the shortcuts, and open the
    // chord dialog on a cell ({system, measure, voice, beat, verse}).
    void navigate(const QString& route);
    void toggleProjectionRequested();
    void shortcutsRequested();
    void chordRequested(const QVariantMap& cell);

private:
    void refresh();
    EditorActions* actions() const;
    void runPage(const RibbonRow& row, const QVariant& value);

    QPointer<ScoreEditorController> controller_;
    QPointer<QObject> actionsObject_;
    QMetaObject::Connection stateConnection_;
    RibbonInputs inputs_;
    int textRevision_ = 0;
    RibbonTab tab_ = RibbonTab::home;
    ScoreRibbonModel model_;
    QString number_;
    QString title_;
    QString songbook_;
    QString songGuid_;
    bool hasSongLink_ = false;
    RibbonSaveIndicator save_;
};

} // namespace sorel::app
