// The library page as its views see it: the page's own openings (`LibraryPage`), the language button's entries
// and choice, the top bar's search, and the sidebar's model. Built by the frame's root for each library page; the router's moves
// within the page ("/" and "/lecture/:id") come back through `setMessage`.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace sorel {
class LibraryPage;
class ProviderScope;
class Router;
class SettingsController;
} // namespace sorel

namespace sorel::app {

class LibrarySidebarModel;

class LibraryPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool openingLastRead READ openingLastRead NOTIFY changed)
    // The content language code in capitals, for the language button.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    // The language menu's entries: {code, label, name, current}, by code.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    Q_PROPERTY(QObject* sidebar READ sidebar CONSTANT)
public:
    LibraryPageModel(ProviderScope* scope, Router* router, std::optional<QString> messageId,
                     std::optional<QString> category, QObject* parent = nullptr);
    ~LibraryPageModel() override;

    bool openingLastRead() const;
    QString languageCode() const;
    QVariantList languages() const { return languages_; }
    QObject* sidebar() const;

    // The open message, empty for none.
    Q_INVOKABLE void setMessage(const QString& messageId);
    Q_INVOKABLE void submitSearch(const QString& text);
    Q_INVOKABLE void chooseLanguage(const QString& code);

Q_SIGNALS:
    void changed();

private:
    void readLanguages();

    std::unique_ptr<LibraryPage> page_;
    std::unique_ptr<LibrarySidebarModel> sidebar_;
    std::shared_ptr<SettingsController> settings_;
    QVariantList languages_;
    ProviderScope* scope_;
};

} // namespace sorel::app
