// The browser's settings section as its view sees it: the options of the web browser, the kinds of browsing
// data ticked for clearing and the close button. Every change goes through the web browser controller.
#pragma once

#include "core/models/web/web_browser_state.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace sorel {
class WebBrowserController;
}

namespace sorel::app {

class BrowserSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString home READ home NOTIFY changed)
    // {label, value}: the engines, with the current prefix last when it is none of them.
    Q_PROPERTY(QVariantList searchEntries READ searchEntries NOTIFY changed)
    Q_PROPERTY(int searchIndex READ searchIndex NOTIFY changed)
    // {label, minutes}
    Q_PROPERTY(QVariantList sleepEntries READ sleepEntries NOTIFY changed)
    // -1 when the delay is none of the entries.
    Q_PROPERTY(int sleepIndex READ sleepIndex NOTIFY changed)
    // {muted, invert, hideCursor, fitWidth, followScroll, syncMedia}
    Q_PROPERTY(QVariantMap switches READ switches NOTIFY changed)
    // {key, title, text, ticked}
    Q_PROPERTY(QVariantList dataRows READ dataRows NOTIFY changed)
    Q_PROPERTY(bool canClear READ canClear NOTIFY changed)
    Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QString closeText READ closeText NOTIFY changed)
public:
    // Loads the browser's file so that the saved options show before the browser was used.
    explicit BrowserSettingsModel(std::shared_ptr<WebBrowserController> browser, QObject* parent = nullptr);
    ~BrowserSettingsModel() override;

    QString home() const;
    QVariantList searchEntries() const;
    int searchIndex() const;
    QVariantList sleepEntries() const;
    int sleepIndex() const;
    QVariantMap switches() const;
    QVariantList dataRows() const;
    bool canClear() const { return !ticked_.isEmpty() && !clearing_; }
    bool clearing() const { return clearing_; }
    bool open() const;
    QString closeText() const;

    // The typed home page (Enter or the field's focus lost).
    Q_INVOKABLE void saveHome(const QString& text);
    Q_INVOKABLE void chooseSearch(const QString& prefix);
    Q_INVOKABLE void chooseSleep(int minutes);
    // Inverts the option's current value: "muted", "invert", "hideCursor", "fitWidth", "followScroll" or
    // "syncMedia".
    Q_INVOKABLE void toggle(const QString& option);
    Q_INVOKABLE void setTicked(const QString& kind, bool ticked);
    // The confirmation lines of the ticked kinds.
    Q_INVOKABLE QString confirmation() const;
    // Clears the ticked kinds (after the operator confirmed) and says how it went.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void closeBrowser();

Q_SIGNALS:
    void changed();
    void snack(const QString& text);
    void cleared(bool done);

private:
    const WebBrowserOptions& options() const;

    std::shared_ptr<WebBrowserController> browser_;
    QSet<WebDataKind> ticked_{WebDataKind::cookies, WebDataKind::cache};
    bool clearing_ = false;
};

} // namespace sorel::app
