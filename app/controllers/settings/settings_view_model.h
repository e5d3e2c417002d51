// The settings view as its pages see it: the listed pages and the current one, the values of the appearance,
// reading, contents and diagnostics sections, and the commands of their controls. Every control writes its one
// setting at once through the profile's settings controller; this object keeps only what it has read (the
// installed Bibles and songbooks, the audio cache's size, the support preferences).
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "core/app/settings_pages.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {
class AudioCache;
class AudioDownloadController;
class BibleRepository;
class ChosenLanguages;
class ContentController;
class CategoryController;
class ProviderScope;
class SettingsController;
class SidebarController;
class SidebarWidthController;
class SongbookStore;
class StateStore;
struct SupportPrefs;
} // namespace sorel

namespace sorel::app {

class AccountPanelModel;

class SettingsViewModel : public QObject {
    Q_OBJECT
    // {key, icon, title, alone} of every listed page, in order.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY settingsChanged)
    Q_PROPERTY(QString language READ language NOTIFY settingsChanged)
    // {code, name} of the language drop-down.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY settingsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY settingsChanged)
    Q_PROPERTY(bool keepAwake READ keepAwake NOTIFY settingsChanged)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY settingsChanged)
    Q_PROPERTY(QString fontScaleText READ fontScaleText NOTIFY settingsChanged)
    Q_PROPERTY(bool followAudio READ followAudio NOTIFY settingsChanged)
    Q_PROPERTY(bool paragraphNumbers READ paragraphNumbers NOTIFY settingsChanged)
    Q_PROPERTY(int syncOffset READ syncOffset NOTIFY settingsChanged)
    Q_PROPERTY(QString syncOffsetText READ syncOffsetText NOTIFY settingsChanged)
    Q_PROPERTY(bool checkUpdates READ checkUpdates NOTIFY settingsChanged)
    Q_PROPERTY(bool autoDownloadAudio READ autoDownloadAudio NOTIFY settingsChanged)
    // Rows {icon, title, subtitle, index, deletable} of the installed libraries: content packages, then Bibles,
    // then songbooks; only a content package's row can be deleted.
    Q_PROPERTY(QVariantList libraries READ libraries NOTIFY librariesChanged)
    Q_PROPERTY(qint64 audioCacheBytes READ audioCacheBytes NOTIFY audioCacheChanged)
    Q_PROPERTY(QString audioCacheText READ audioCacheText NOTIFY audioCacheChanged)
    // The crash-report switch: on until the preferences are read; changeable only once they are.
    Q_PROPERTY(bool autoCrashReports READ autoCrashReports NOTIFY supportChanged)
    Q_PROPERTY(bool crashReportsChangeable READ crashReportsChangeable NOTIFY supportChanged)
    Q_PROPERTY(QString journalFolder READ journalFolder CONSTANT)
    // The account page's panel: the sign-in and registration forms, or the signed-in account with its sign-out.
    Q_PROPERTY(QObject* account READ account CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    // The section sidebar shared by every page: its open flag and its width.
    Q_PROPERTY(QObject* sidebar READ sidebar CONSTANT)
    Q_PROPERTY(QObject* sidebarWidth READ sidebarWidth CONSTANT)
public:
    explicit SettingsViewModel(ProviderScope* scope, QObject* parent = nullptr);
    ~SettingsViewModel() override;

    QVariantList pages() const;
    QString language() const;
    QVariantList languages() const;
    bool dark() const;
    bool keepAwake() const;
    double fontScale() const;
    QString fontScaleText() const;
    bool followAudio() const;
    bool paragraphNumbers() const;
    int syncOffset() const;
    QString syncOffsetText() const;
    bool checkUpdates() const;
    bool autoDownloadAudio() const;
    QVariantList libraries() const;
    qint64 audioCacheBytes() const { return audioCacheBytes_; }
    QString audioCacheText() const;
    bool autoCrashReports() const;
    bool crashReportsChangeable() const;
    QString journalFolder() const;
    QObject* account() const;
    QString appVersion() const;
    QObject* sidebar() const;
    QObject* sidebarWidth() const;

    // The key of the page shown for the location's "page" argument (empty or unknown: the first page).
    Q_INVOKABLE QString currentPage(const QVariant& asked) const;
    Q_INVOKABLE QString location(const QString& key) const;

    Q_INVOKABLE void setLanguage(const QString& code);
    Q_INVOKABLE void setDark(bool dark);
    Q_INVOKABLE void setKeepAwake(bool on);
    Q_INVOKABLE void setFontScale(double scale);
    Q_INVOKABLE void setFollowAudio(bool on);
    Q_INVOKABLE void setParagraphNumbers(bool on);
    Q_INVOKABLE void setSyncOffset(double milliseconds);
    Q_INVOKABLE void setCheckUpdates(bool on);
    Q_INVOKABLE void setAutoDownloadAudio(bool on);
    // Deletes the downloaded audio of every profile (they stream again while the server answers).
    Q_INVOKABLE void clearAudioCache();
    Q_INVOKABLE void setAutoCrashReports(bool on);
    // Shows the journal folder in the desktop's file manager; nothing without a support centre.
    Q_INVOKABLE void openJournalFolder() const;
    // Deletes the content package of that library row at once; the outcome comes back as a snack message.
    Q_INVOKABLE void deleteLibrary(int index);
    // Reads again what the contents page lists.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void settingsChanged();
    void librariesChanged();
    void audioCacheChanged();
    void supportChanged();
    // A message for the page's snack bar.
    void snack(const QString& text);

private:
    QCoro::Task<void> readLibraries();
    QCoro::Task<void> readSupportPrefs();
    QCoro::Task<void> readChosenLanguages();
    void measureAudioCache();

    QPointer<ProviderScope> scope_;
    std::shared_ptr<SettingsController> settings_;
    std::shared_ptr<ContentController> content_;
    std::shared_ptr<BibleRepository> bibles_;
    std::shared_ptr<SongbookStore> songbooks_;
    std::shared_ptr<CategoryController> categories_;
    std::shared_ptr<SidebarController> sidebar_;
    std::shared_ptr<SidebarWidthController> sidebarWidth_;
    std::shared_ptr<AudioCache> audioCache_;
    std::shared_ptr<AudioDownloadController> audioDownloads_;
    QList<InstalledLibraryRow> libraryRows_;
    qint64 audioCacheBytes_ = 0;
    std::unique_ptr<SupportPrefs> supportPrefs_;
    std::shared_ptr<ChosenLanguages> chosen_;
    QStringList chosenLanguages_;
    std::unique_ptr<AccountPanelModel> account_;
};

} // namespace sorel::app
