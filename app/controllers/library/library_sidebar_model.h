// The library page's sidebar as its views see it: the category tabs, the filter buttons and the open filter's
// chips, the order row, the list's notice or its rows (a list model, so that a list of a few thousand messages
// is not copied whole into the view), the speaker picker's rows with their badges, and the search field's text.
// Its rules are the core's `LibrarySidebar`; the gestures go there or to the navigation.
#pragma once

#include "core/services/reader/message.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sorel {
class DelayTimer;
class LibraryController;
class LibraryNavController;
class LibrarySidebar;
class ProviderScope;
class Router;
class SettingsController;
} // namespace sorel

namespace sorel::app {

// The rows of the message list: title, the date and duration line, the place label, and whether the row is the
// open message (in whatever language).
class LibraryMessageList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DetailsRole, PlaceRole, SelectedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rebuilt only when the listed ids change; a new open message restyles its rows alone.
    void setMessages(const QList<MessageSummary>& messages);
    void setOpen(const QString& identifier);
    const QList<MessageSummary>& messages() const { return messages_; }

private:
    QList<MessageSummary> messages_;
    QString open_;
};

class LibrarySidebarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool hasState READ hasState NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // {code, name, selected}
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // {name, label, highlighted}
    Q_PROPERTY(QVariantList filterButtons READ filterButtons NOTIFY changed)
    // The open filter's panel or an empty map: {name, label, hasValue, chips: [{text, selected, enabled}], compact}
    Q_PROPERTY(QVariantMap filterPanel READ filterPanel NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    // {name, label, current}
    Q_PROPERTY(QVariantList sorts READ sorts NOTIFY changed)
    // "{n} sur {total}" when a package covers the tab, else empty.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // "noCategory", "notInstalled", "nothingHere", "noResult" or "rows".
    Q_PROPERTY(QString listCase READ listCase NOTIFY changed)
    Q_PROPERTY(QString notInstalledText READ notInstalledText NOTIFY changed)
    Q_PROPERTY(QObject* messages READ messages CONSTANT)
    // {name, initials, portrait (an image address, or empty), selected}, "Autres" last.
    // The picker's rows change only with the speakers, so an open menu keeps its entries while the list changes.
    Q_PROPERTY(QVariantList speakers READ speakers NOTIFY speakersChanged)
    // The chosen speaker's row, or an empty map.
    Q_PROPERTY(QVariantMap speaker READ speaker NOTIFY speakersChanged)
    Q_PROPERTY(QString speakerTooltip READ speakerTooltip NOTIFY speakersChanged)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldTextChanged)
public:
    LibrarySidebarModel(ProviderScope* scope, Router* router, std::optional<QString> messageId,
                        std::unique_ptr<DelayTimer> typing = {}, QObject* parent = nullptr);
    ~LibrarySidebarModel() override;

    bool available() const { return sidebar_ != nullptr; }
    bool hasState() const;
    bool loading() const;
    QString error() const;
    QVariantList tabs() const { return tabs_; }
    QVariantList filterButtons() const { return filterButtons_; }
    QVariantMap filterPanel() const { return filterPanel_; }
    QString sortLabel() const;
    QVariantList sorts() const;
    QString countText() const;
    QString listCase() const;
    QString notInstalledText() const;
    QObject* messages() { return &messages_; }
    QVariantList speakers() const { return speakers_; }
    QVariantMap speaker() const { return speaker_; }
    QString speakerTooltip() const;
    QString fieldText() const;
    LibrarySidebar* sidebar() const { return sidebar_.get(); }

    // The open message, empty for none.
    void setMessage(const QString& messageId);

    Q_INVOKABLE void typed(const QString& text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void chooseTab(const QString& code);
    Q_INVOKABLE void chooseSpeaker(const QString& name);
    Q_INVOKABLE void toggleFilter(const QString& name);
    // A chip of the open panel: chooses the value, or clears it when chosen; a faded letter does nothing.
    Q_INVOKABLE void chooseFilterValue(const QString& value);
    // The panel's "Effacer".
    Q_INVOKABLE void clearOpenFilter();
    Q_INVOKABLE void setSort(const QString& name);
    Q_INVOKABLE void openMessage(int row);
    // The list's scroll offset while it is on screen; a negative value: not on screen.
    Q_INVOKABLE void setListOffset(qreal offset);

Q_SIGNALS:
    void changed();
    void speakersChanged();
    void fieldTextChanged();
    void restoreOffset(qreal offset);

private:
    void refresh();

    std::shared_ptr<LibraryController> library_;
    QMetaObject::Connection libraryWatch_;
    std::shared_ptr<LibraryNavController> nav_;
    std::shared_ptr<SettingsController> settings_;
    std::unique_ptr<LibrarySidebar> sidebar_;
    LibraryMessageList messages_;
    QVariantList tabs_;
    QVariantList filterButtons_;
    QVariantMap filterPanel_;
    QVariantList speakers_;
    QVariantMap speaker_;
};

} // namespace sorel::app
