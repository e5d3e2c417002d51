// The ribbon's controls as objects the views bind to: one `RibbonTool` per row of the ribbon's table, kept by id
// from one refresh to the next, and the groups of each tab with their columns. A refresh compares every new row
// with the one its tool shows and announces a change only for the tools whose look moved; a group announces its
// columns only when its own controls came or went. `changeCount` counts those announcements, so a notification
// that changes no tool state is seen to touch nothing.
#pragma once

#include "core/controllers/scores/score_ribbon.h"

#include <QHash>
#include <QObject>
#include <QVariantList>

#include <map>
#include <vector>

namespace sorel::app {

class RibbonTool : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    // "bigTool", "smallTool", "smallButton", "dropdown", "fontRow", "numberRow", "headerTile", "label", "slider",
    // "chip", "voiceRow", "field", "playTool", "stopTool".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    // False also for a control without an action.
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool selected READ selected NOTIFY changed)
    Q_PROPERTY(QVariant value READ value NOTIFY changed)
    Q_PROPERTY(int minimum READ minimum NOTIFY changed)
    Q_PROPERTY(int maximum READ maximum NOTIFY changed)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY changed)
    Q_PROPERTY(bool canIncrease READ canIncrease NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(QString accent READ accent NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    explicit RibbonTool(RibbonRow row, QObject* parent = nullptr);

    const RibbonRow& row() const { return row_; }
    // Takes the new row; announces it and answers true only when its look differs.
    bool take(RibbonRow row);

    QString id() const { return row_.id; }
    QString kind() const;
    QString icon() const { return row_.icon; }
    QString text() const { return row_.text; }
    QString tooltip() const { return row_.tooltip; }
    bool enabled() const;
    bool selected() const { return row_.selected; }
    QVariant value() const { return row_.value; }
    int minimum() const { return row_.minimum; }
    int maximum() const { return row_.maximum; }
    bool canDecrease() const { return row_.canDecrease; }
    bool canIncrease() const { return row_.canIncrease; }
    QVariantList entries() const { return row_.entries; }
    double width() const { return row_.width; }
    QString accent() const { return row_.accent; }
    QString hint() const { return row_.hint; }

signals:
    void changed();

private:
    RibbonRow row_;
};

class RibbonGroupItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    // Columns side by side, each a list of lines top to bottom, each a list of tools side by side.
    Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
public:
    using QObject::QObject;

    QString label() const { return label_; }
    QVariantList columns() const;

    // Counts the announcements made.
    int take(const QString& label, std::vector<std::vector<std::vector<RibbonTool*>>> columns);

signals:
    void labelChanged();
    void columnsChanged();

private:
    QString label_;
    std::vector<std::vector<std::vector<RibbonTool*>>> columns_;
};

class ScoreRibbonModel : public QObject {
    Q_OBJECT
public:
    explicit ScoreRibbonModel(QObject* parent = nullptr);
    ~ScoreRibbonModel() override;

    // Takes the rows of every tab, in order.
    void refresh(std::vector<RibbonRow> rows);

    const std::vector<RibbonGroupItem*>& groups(RibbonTab tab) const;
    RibbonTool* tool(const QString& id) const { return tools_.value(id); }
    // Every tool, in table order.
    std::vector<RibbonTool*> tools() const;
    // Tools and groups announced since the model was made, tools made and dropped included.
    int changeCount() const { return changeCount_; }

private:
    QHash<QString, RibbonTool*> tools_;
    std::vector<QString> order_;
    std::map<RibbonTab, std::vector<RibbonGroupItem*>> groups_;
    int changeCount_ = 0;
};

} // namespace sorel::app
