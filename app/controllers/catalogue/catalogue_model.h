// The online catalogue of one content kind as its views see it: whether the page shows it instead of the profile's
// own content, the items as rows (title, caption, tooltip, status, progress, preview, swatch), the list's loading,
// error and paging, and the tiles' gestures. Everything goes through the core's `CatalogueController`; picking a
// colour goes through the `ProjectionController`.
#pragma once

#include "core/models/catalogue/remote_content_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace sorel {
class CatalogueController;
class ContentSource;
class ProjectionController;
class ProviderScope;
} // namespace sorel

namespace sorel::app {

class CatalogueModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool catalogueShown READ catalogueShown NOTIFY sourceChanged)
    Q_PROPERTY(bool hasList READ hasList NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY listChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        CaptionRole,
        TooltipRole,
        StatusRole, // "remote", "downloading", "downloaded", "outdated"
        ProgressRole, // 0 to 1, or -1 while the size is unknown
        DownloadableRole,
        FolderRole,
        VideoRole,
        ModelNamesRole,
        SwatchRole, // of a colour item: {gradient: [colours], color: colour, shown: bool}
        PreviewRole, // a file URL, empty until the preview is known
        SelectedRole, // a colour that is the projection background
        KindRole,
    };

    // `kind` is a content kind's name; an unknown one gives an empty model.
    CatalogueModel(ProviderScope* scope, const QString& kind, QObject* parent = nullptr);
    ~CatalogueModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString kind() const;
    bool available() const { return controller_ != nullptr; }
    bool catalogueShown() const;
    bool hasList() const;
    bool loading() const;
    QString error() const;
    bool hasMore() const;
    int count() const { return int(items_.size()); }

    Q_INVOKABLE void setCatalogueShown(bool shown);
    Q_INVOKABLE void ensure();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void more();
    // Asks for the row's preview once; the row's preview follows when it is known.
    Q_INVOKABLE void requestPreview(const QString& id);
    // Downloads the item; its text arrives through `snack`.
    Q_INVOKABLE void download(const QString& id);
    // A colour item becomes the projection background.
    Q_INVOKABLE void pick(const QString& id);

    // The caption under a tile: "{n} modèles" for a folder package and "#" with the digest's first 8 characters,
    // joined by " · ".
    static QString captionOf(const RemoteContentItem& item);
    // The tooltip lines: title, description, the model names of a folder package, "Empreinte : {e}".
    static QString tooltipOf(const RemoteContentItem& item);

signals:
    void sourceChanged();
    void listChanged();
    void snack(const QString& text);

private:
    void stateMoved();
    void settingsMoved();
    const RemoteContentItem* itemById(const QString& id) const;
    bool isSelected(const RemoteContentItem& item) const;

    std::optional<ContentKind> kind_;
    std::shared_ptr<CatalogueController> controller_;
    std::shared_ptr<ContentSource> source_;
    std::shared_ptr<ProjectionController> projection_;
    QList<RemoteContentItem> items_;
    // The downloads and records the rows were last told of.
    QHash<QString, std::optional<double>> shownProgress_;
    QHash<QString, ContentDownloadRecord> shownRecords_;
    QHash<QString, QString> previews_;
};

} // namespace sorel::app
