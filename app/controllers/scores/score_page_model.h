// The pages of the page sheet: one row per A4 page with the systems it holds, shared out by the core's
// pagination from heights alone (the sheet header measured at the page's inner width, each system's block). On a
// controller notification the pages are counted again only when the document or the zoom moved, and a change is
// announced only for the pages whose systems changed; a page that keeps its systems is not touched.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <optional>
#include <tuple>

namespace sorel {
class ScoreEditorController;
}

namespace sorel::app {

class ScorePageModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        // 1 for the first page.
        NumberRole = Qt::UserRole + 1,
        // The first system on the page and how many follow it there.
        FirstRole,
        SystemCountRole,
    };

    explicit ScorePageModel(ScoreEditorController* controller, QObject* parent = nullptr);

    int count() const { return int(pages_.size()); }
    // The page holding `system`, from 0.
    Q_INVOKABLE int pageOf(int system) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void refresh();

    QPointer<ScoreEditorController> controller_;
    QList<QList<int>> pages_;
    // What the pages were counted from: the document, its revisions and the zoom.
    std::optional<std::tuple<const void*, int, int, double>> countedFrom_;
};

} // namespace sorel::app
