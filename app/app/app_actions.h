// The commands behind the menu bar and the command keys of the main window: navigation, projection control,
// window control, text size and the dialogs the frame shows (stage message, keyboard shortcuts, screens). A command that
// belongs to a part of the program not in this version cannot run, and its menu entry is shown disabled.
#pragma once

#include "core/app/app_command.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QQuickWindow;

namespace sorel {
class CategoryTree;
class ProviderScope;
class Router;
} // namespace sorel

namespace sorel::app {

class WindowManager;

class AppActions : public QObject {
    Q_OBJECT
public:
    struct Context {
        ProviderScope* scope = nullptr;
        Router* router = nullptr;
        QQuickWindow* window = nullptr;
        WindowManager* manager = nullptr;
        // Asks the main window to close, through its close confirmation.
        std::function<void()> requestClose;
        // The library's category tree; none while it loads.
        std::function<const CategoryTree*()> categories;
    };
    explicit AppActions(Context context, QObject* parent = nullptr);

    // Whether this version can run the command.
    static bool canRun(const QString& name);
    // Runs a command; one that cannot run does nothing.
    void run(const AppCommand& command);
    Q_INVOKABLE void run(const QString& name, const QString& argument = {}) { run(AppCommand{name, argument}); }

    // The dialog a command asked of a page (a category code, or "agenda"), handed over once: the page takes it
    // when it is shown, or at once when it already is. Empty when nothing waits for that page.
    Q_INVOKABLE QString takePageAction(const QString& page);

    // The stage-message dialog's answer: the text shown on the stage outputs, trimmed; empty removes it.
    Q_INVOKABLE void setStageMessage(const QString& text);

Q_SIGNALS:
    // The frame opens the stage-message dialog with the message shown now (empty when none) and whether an
    // output shows the stage (without one the message would show nowhere).
    void stageMessageRequested(const QString& current, bool stageOutput);
    void shortcutsHelpRequested();
    // "sendFeedback", "reportProblem" or "whatsNew": the support dialogs of the root.
    void supportRequested(const QString& command);
    // The frame opens the screens dialog ("Configuration des écrans…").
    void screensDialogRequested();
    void snack(const QString& text);
    // A file was written at `path`: the snack offers to open it or show it in its folder.
    void fileSaved(const QString& text, const QString& path);
    void pageActionRequested();

private:
    void textSize(const QString& step);
    // The PDF export of the open message, reported in the snack bar.
    QCoro::Task<void> exportDocument(QString messageId);
    // Goes to the page and leaves `action` for it.
    void askPage(const QString& location, const QString& page, const QString& action);

    QPointer<ProviderScope> scope_;
    Router* router_;
    QPointer<QQuickWindow> window_;
    QPointer<WindowManager> manager_;
    std::function<void()> requestClose_;
    std::function<const CategoryTree*()> categories_;
    QString pendingPage_;
    QString pendingAction_;
};

} // namespace sorel::app
