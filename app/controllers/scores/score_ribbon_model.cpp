/*
 * Turns the ribbon's table of rows into long-lived tool and group objects.
 * `ScoreRibbonModel::refresh` finds or makes a tool per id, hands it its row, places it by tab,
 * group, column and line, then gives each group its label and columns. Tools whose id is gone are
 * dropped last, after the groups have let go of them. Tools and groups are children of the model,
 * and views read them through their properties.
 */
#include "app/controllers/scores/score_ribbon_model.h"

#include "core/json/json.h"

#include <QSet>

namespace sorel::app {

RibbonTool::RibbonTool(RibbonRow row, QObject* parent)
    : QObject(parent)
    , row_(std::move(row))
{
}

// The new row is always stored, even when it looks the same, so that a fresh `run` replaces the
// old one without a signal. The comparison has to come first, because the row is moved from right
// after it.
bool RibbonTool::take(RibbonRow row)
{
    const bool moved = !row_.sameLook(row);
    row_ = std::move(row);
    if (moved)
        emit changed();
    return moved;
}

QString RibbonTool::kind() const
{
    switch (row_.control) {
    case RibbonControl::bigTool:
        return QStringLiteral("bigTool");
    case RibbonControl::smallTool:
        return QStringLiteral("smallTool");
    case RibbonControl::smallButton:
        return QStringLiteral("smallButton");
    case RibbonControl::dropdown:
        return QStringLiteral("dropdown");
    case RibbonControl::fontRow:
        return QStringLiteral("fontRow");
    case RibbonControl::numberRow:
        return QStringLiteral("numberRow");
    case RibbonControl::headerTile:
        return QStringLiteral("headerTile");
    case RibbonControl::label:
        return QStringLiteral("label");
    case RibbonControl::slider:
        return QStringLiteral("slider");
    case RibbonControl::chip:
        return QStringLiteral("chip");
    case RibbonControl::voiceRow:
        return QStringLiteral("voiceRow");
    case RibbonControl::field:
        return QStringLiteral("field");
    case RibbonControl::playTool:
        return QStringLiteral("playTool");
    case RibbonControl::stopTool:
        return QStringLiteral("stopTool");
    }
    return {};
}

bool RibbonTool::enabled() const
{
    // Being enabled in the row is not enough: a button with neither `run` nor a page action stays
    // disabled, while a label needs no action.
    return row_.enabled && (row_.run || row_.page != RibbonPageAction::none || row_.control == RibbonControl::label);
}

QVariantList RibbonGroupItem::columns() const
{
    QVariantList columns;
    for (const auto& column : columns_) {
        QVariantList lines;
        for (const auto& line : column) {
            QVariantList tools;
            for (RibbonTool* tool : line)
                tools.append(QVariant::fromValue<QObject*>(tool));
            lines.append(QVariant(tools));
        }
        columns.append(QVariant(lines));
    }
    return columns;
}

// Columns are compared by tool pointer, so a tool that only changed its look leaves them equal and
// announces itself instead. A new label together with a new tool returns 2, and the same content
// returns 0.
int RibbonGroupItem::take(const QString& label, std::vector<std::vector<std::vector<RibbonTool*>>> columns)
{
    int announced = 0;
    if (label != label_) {
        label_ = label;
        emit labelChanged();
        ++announced;
    }
    if (columns != columns_) {
        columns_ = std::move(columns);
        emit columnsChanged();
        ++announced;
    }
    return announced;
}

ScoreRibbonModel::ScoreRibbonModel(QObject* parent)
    : QObject(parent)
{
}

ScoreRibbonModel::~ScoreRibbonModel() = default;

// Needs the complete table on each call: a tool whose id is not among the rows is dropped. An id
// given twice shares one tool, which ends with the later row's content.
void ScoreRibbonModel::refresh(std::vector<RibbonRow> rows)
{
    // Each tab's groups, each a list of columns of lines of tools, as the rows place them.
    struct Placed {
        QString label;
        std::vector<std::vector<std::vector<RibbonTool*>>> columns;
    };
    std::map<RibbonTab, std::vector<Placed>> placed;
    std::vector<QString> order;
    order.reserve(rows.size());
    QSet<QString> kept;
    kept.reserve(qsizetype(rows.size()));

    std::optional<RibbonTab> lastTab;
    QString lastGroup;
    for (RibbonRow& row : rows) {
        // The placing fields and the id are copied before the row is moved into its tool, and only
        // these copies are used afterwards.
        const RibbonTab tab = row.tab;
        const QString group = row.group;
        const int column = row.column;
        const int line = row.line;
        const QString id = row.id;
        RibbonTool* tool = tools_.value(id);
        if (!tool) {
            tool = new RibbonTool(std::move(row), this);
            tools_.insert(id, tool);
            ++changeCount_;
        } else if (tool->take(std::move(row))) {
            ++changeCount_;
        }
        order.push_back(id);
        kept.insert(id);

        std::vector<Placed>& groups = placed[tab];
        // A group lasts as long as neighbouring rows share tab and label. Within one tab, labels
        // A, A, B, A make three groups, so rows of one group have to stand together.
        if (!lastTab || *lastTab != tab || lastGroup != group || groups.empty())
            groups.push_back({group, {}});
        lastTab = tab;
        lastGroup = group;
        auto& columns = groups.back().columns;
        // Rows may name a column before the ones to its left: column 2 in a new group makes
        // columns 0 to 2, the first two empty. Lines grow in the same way, so neither number may
        // be negative.
        if (columns.size() <= std::size_t(column))
            columns.resize(std::size_t(column) + 1);
        auto& lines = columns[std::size_t(column)];
        if (lines.size() <= std::size_t(line))
            lines.resize(std::size_t(line) + 1);
        lines[std::size_t(line)].push_back(tool);
    }

    for (auto& [tab, groups] : placed) {
        std::vector<RibbonGroupItem*>& items = groups_[tab];
        const std::size_t before = items.size();
        while (items.size() < groups.size())
            items.push_back(new RibbonGroupItem(this));
        // Taken between growing and trimming, so it sees both directions: going from 2 groups to 3
        // differs from `before`, and going from 3 to 2 leaves more items than groups.
        const bool countMoved = items.size() != before || items.size() > groups.size();
        while (items.size() > groups.size()) {
            items.back()->deleteLater();
            items.pop_back();
        }
        for (std::size_t g = 0; g < groups.size(); ++g)
            changeCount_ += items[g]->take(groups[g].label, std::move(groups[g].columns));
        // The ribbon announces the shown tab's list of groups when its length moves.
        if (countMoved)
            ++changeCount_;
    }

    for (auto it = tools_.begin(); it != tools_.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        // Views may still hold it until their group's columns are read again.
        it.value()->deleteLater();
        it = tools_.erase(it);
        ++changeCount_;
    }
    order_ = std::move(order);
}

const std::vector<RibbonGroupItem*>& ScoreRibbonModel::groups(RibbonTab tab) const
{
    // The result is a reference, so the empty list for an unknown tab has to outlive the call.
    static const std::vector<RibbonGroupItem*> none;
    const auto found = groups_.find(tab);
    return found == groups_.end() ? none : found->second;
}

std::vector<RibbonTool*> ScoreRibbonModel::tools() const
{
    std::vector<RibbonTool*> tools;
    tools.reserve(order_.size());
    // Each id in `order_` has its tool, as `refresh` drops only ids missing from the same rows.
    for (const QString& id : order_)
        tools.push_back(tools_.value(id));
    return tools;
}

} // namespace sorel::app

#include "moc_score_ribbon_model.cpp"
