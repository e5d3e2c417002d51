/*
 * Presents the web browser's stored options as lists, indexes and switches for a settings view,
 * and writes each choice back as a changed copy of the options. No copy of the state is kept:
 * getters read the controller at each call, and each of its state changes is passed on as
 * `changed`. Only the ticked data kinds and the running-clear flag live here, so the methods that
 * alter those emit `changed` themselves. Without a browser the getters fall back to default
 * options and the commands do nothing.
 */
#include "app/controllers/web/browser_settings_model.h"

#include "core/controllers/web/browser_settings.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/json/json.h"

#include <QPointer>

namespace sorel::app {

namespace {

// Static because options() returns a reference, which must outlive the call when there is no
// browser.
const WebBrowserOptions& defaultOptions()
{
    static const WebBrowserOptions options;
    return options;
}

} // namespace

BrowserSettingsModel::BrowserSettingsModel(std::shared_ptr<WebBrowserController> browser, QObject* parent)
    : QObject(parent)
    , browser_(std::move(browser))
{
    if (!browser_)
        return;
    // Connected before loading starts, so that the saved options reach the view whether they
    // arrive during the call or later.
    connect(browser_.get(), &StateNotifierBase::stateChanged, this, &BrowserSettingsModel::changed);
    browser_->ensureLoaded();
}

BrowserSettingsModel::~BrowserSettingsModel() = default;

const WebBrowserOptions& BrowserSettingsModel::options() const
{
    return browser_ ? browser_->state().options : defaultOptions();
}

QString BrowserSettingsModel::home() const
{
    return options().home;
}

QVariantList BrowserSettingsModel::searchEntries() const
{
    QVariantList list;
    for (const SearchEngineEntry& entry : searchEngines(options().search))
        list.append(QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("value"), entry.prefix}});
    return list;
}

int BrowserSettingsModel::searchIndex() const
{
    // Built by the same call as searchEntries so that the index fits that list. With a custom
    // prefix appended after n engines, the index is n.
    const QList<SearchEngineEntry> entries = searchEngines(options().search);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).prefix == options().search)
            return int(i);
    return -1;
}

QVariantList BrowserSettingsModel::sleepEntries() const
{
    QVariantList list;
    for (const SleepEntry& entry : sleepChoices())
        list.append(QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("minutes"), entry.minutes}});
    return list;
}

int BrowserSettingsModel::sleepIndex() const
{
    // Unlike the search engines, these choices don't take in the current value, so a stored delay
    // outside them has no row to select.
    const QList<SleepEntry> entries = sleepChoices();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).minutes == options().sleepMinutes)
            return int(i);
    return -1;
}

QVariantMap BrowserSettingsModel::switches() const
{
    const WebBrowserOptions& current = options();
    QVariantMap map;
    // Each name must be one webOptionSwitch knows, as the member pointer it returns is
    // dereferenced at once.
    for (const char* name : {"muted", "invert", "hideCursor", "fitWidth", "followScroll", "syncMedia"})
        map.insert(QString::fromLatin1(name), current.*webOptionSwitch(QString::fromLatin1(name)));
    return map;
}

QVariantList BrowserSettingsModel::dataRows() const
{
    QVariantList list;
    // The key is the enum's JSON name; setTicked turns the same text back into the kind, so the
    // view must hand it back unchanged.
    for (const WebDataRow& row : webDataRows())
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(json::nameOf(row.kind))},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("text"), row.text},
                                {QStringLiteral("ticked"), ticked_.contains(row.kind)}});
    return list;
}

bool BrowserSettingsModel::open() const
{
    return browser_ && browser_->state().open();
}

QString BrowserSettingsModel::closeText() const
{
    // A missing browser is worded like one with no tabs.
    return closeBrowserText(browser_ ? int(browser_->state().tabs.size()) : 0);
}

void BrowserSettingsModel::saveHome(const QString& text)
{
    if (!browser_)
        return;
    // typedHome gets the current home page along with the text and decides whether there is
    // anything to store; an empty result leaves the options as they are.
    const std::optional<QString> home = typedHome(text, options().home);
    if (!home)
        return;
    browser_->setOptions([&home](const WebBrowserOptions& old) {
        WebBrowserOptions next = old;
        next.home = *home;
        return next;
    });
}

void BrowserSettingsModel::chooseSearch(const QString& prefix)
{
    // An empty prefix can't stand for an engine, so such a choice is dropped and the current one
    // stays.
    if (!browser_ || prefix.isEmpty())
        return;
    browser_->setOptions([&prefix](const WebBrowserOptions& old) {
        WebBrowserOptions next = old;
        next.search = prefix;
        return next;
    });
}

void BrowserSettingsModel::chooseSleep(int minutes)
{
    if (!browser_)
        return;
    browser_->setOptions([minutes](const WebBrowserOptions& old) {
        WebBrowserOptions next = old;
        next.sleepMinutes = minutes;
        return next;
    });
}

void BrowserSettingsModel::toggle(const QString& option)
{
    bool WebBrowserOptions::*member = webOptionSwitch(option);
    if (!browser_ || !member)
        return;
    browser_->setOptions([member](const WebBrowserOptions& old) {
        WebBrowserOptions next = old;
        next.*member = !(old.*member);
        return next;
    });
}

void BrowserSettingsModel::setTicked(const QString& kind, bool ticked)
{
    // An unknown name leaves the set alone and emits nothing. A known one only changes this
    // model's selection; nothing is cleared until clear() runs.
    const std::optional<WebDataKind> value = json::enumFromName<WebDataKind>(kind.toStdString());
    if (!value)
        return;
    if (ticked)
        ticked_.insert(*value);
    else
        ticked_.remove(*value);
    Q_EMIT changed();
}

QString BrowserSettingsModel::confirmation() const
{
    return clearConfirmation(ticked_);
}

void BrowserSettingsModel::clear()
{
    // canClear() is false while nothing is ticked and while a clear is running, so a second call
    // can't start an overlapping one.
    if (!browser_ || !canClear())
        return;
    // Raised and announced before the work begins, so the view sees canClear turn false first.
    clearing_ = true;
    Q_EMIT changed();
    QPointer<BrowserSettingsModel> self(this);
    // The answer comes later, when this model may have been destroyed; the QPointer is then null
    // and the result is dropped.
    browser_->clearData(ticked_).then(this, [self](bool done) {
        if (!self)
            return;
        // The flag falls whether or not the clear succeeded, and before the signals, so a listener
        // reading canClear sees the final value. The ticks are kept, which lets a failed clear be
        // tried again with the same selection.
        self->clearing_ = false;
        Q_EMIT self->changed();
        Q_EMIT self->snack(clearedMessage(done));
        Q_EMIT self->cleared(done);
    });
}

void BrowserSettingsModel::closeBrowser()
{
    if (browser_)
        browser_->closeBrowser();
}

} // namespace sorel::app

#include "moc_browser_settings_model.cpp"
