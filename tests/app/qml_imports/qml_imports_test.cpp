// Every QML file of the program, the shared controls included, loads with the program's import paths and is
// created, and the dialogs it shows find what their implementation imports: a QML module that no installed package
// provides fails here rather than on the user's machine, where a missing one crashed the song import.
#include "tests/support/quick_support.h"
#include "ui/theme.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using sorel::test::qmlFilesUnder;

namespace {

QString errorsOf(const QQmlComponent& component)
{
    QStringList lines;
    for (const QQmlError& error : component.errors())
        lines << error.toString();
    return lines.join(u'\n');
}

std::unique_ptr<QQmlEngine> programEngine()
{
    sorel::ui::registerThemeFonts();
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

// Loads `path` and creates it once; the failure text, empty when it loaded. A file whose root needs its required
// properties set cannot be created bare: that is no import fault, so it only has to load.
QString loadAndCreate(QQmlEngine& engine, const QString& path)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
    if (component.isError())
        return errorsOf(component);
    if (!component.isReady())
        return QStringLiteral("not ready: ") + errorsOf(component);
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        const QString errors = errorsOf(component);
        static const QRegularExpression onlyRequired(QStringLiteral("^(.*Required property .* was not initialized\\n?)+$"));
        if (!onlyRequired.match(errors).hasMatch())
            return errors;
    } else if (auto* window = qobject_cast<QQuickWindow*>(object.get())) {
        window->hide();
    }
    return {};
}

} // namespace

TEST(QmlImports, EveryViewAndSharedControlLoadsAndIsCreated)
{
    const auto engine = programEngine();
    const QStringList views = qmlFilesUnder(QStringLiteral(":/qt/qml/LaSorel/views"));
    const QStringList controls = qmlFilesUnder(QStringLiteral(":/qt/qml/LaSorel/Ui"));
    // The resources hold the program's files: an empty list would pass without testing anything.
    ASSERT_GT(views.size(), 100);
    ASSERT_GT(controls.size(), 20);
    for (const QString& path : views + controls) {
        const QString failure = loadAndCreate(*engine, path);
        EXPECT_TRUE(failure.isEmpty()) << path.toStdString() << "\n" << failure.toStdString();
    }
}

// Qt Quick's dialogs without a native platform dialog (none on a Linux desktop without a platform theme) are QML
// of Qt's own, loaded only when a dialog opens; the modules those files import are checked as the views' are.
TEST(QmlImports, TheQuickDialogImplementationsTheViewsOpenLoad)
{
    const auto engine = programEngine();
    QQmlComponent importer(engine.get());
    importer.setData("import QtQuick\nimport QtQuick.Dialogs\nimport QtQuick.Dialogs.quickimpl\nItem {}\n", QUrl());
    ASSERT_TRUE(importer.isReady()) << errorsOf(importer).toStdString();
    std::unique_ptr<QObject> imported(importer.create());

    // The files of the default look. A style's own files ("+Fusion/", ...) import the same modules but name their
    // siblings of the default look, which only the style's file selector finds: loaded by their own address they
    // would fail for no fault of the machine.
    QStringList implementations =
        qmlFilesUnder(QStringLiteral(":/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml"));
    implementations.removeIf([](const QString& path) { return path.contains(u"/+"); });
    ASSERT_FALSE(implementations.isEmpty());
    for (const QString& kind : {QStringLiteral("FileDialog"), QStringLiteral("FolderDialog"),
                                QStringLiteral("ColorDialog"), QStringLiteral("MessageDialog")})
        EXPECT_TRUE(implementations.contains(
            QStringLiteral(":/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/%1.qml").arg(kind)))
            << kind.toStdString();
    for (const QString& path : implementations) {
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
        EXPECT_FALSE(component.isError()) << path.toStdString() << "\n" << errorsOf(component).toStdString();
    }
}

// Qt's own tooltip reads its text as rich text when it looks like markup: a page title or a name from a file shown
// there could fetch an address. A tooltip bound to data is a `PlainToolTip`; the attached one is kept for the
// program's own texts.
TEST(QmlImports, TooltipsBoundToDataArePlainText)
{
    static const QRegularExpression attachedText(QStringLiteral("ToolTip\\.text\\s*:\\s*(.*)$"));
    // Names and titles come from files, sites and the user; a model's tooltip carries them.
    static const QRegularExpression data(
        QStringLiteral("[Tt]itle\\b|\\bmodelData\\.(name|tooltip)\\b|\\bmodel\\.\\w*[Tt]ooltip\\b"));
    QStringList offenders;
    for (const auto& [path, text] : sorel::test::programQmlSources()) {
        int number = 0;
        for (const QString& line : text.split(u'\n')) {
            ++number;
            const QRegularExpressionMatch found = attachedText.match(line);
            if (found.hasMatch() && data.match(found.captured(1)).hasMatch())
                offenders << QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(found.captured(0).trimmed());
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
}

// Every page draws the theme's own switch, check box, sliders and combo box (`SorelSwitch`, `SorelCheckBox`,
// `SorelSlider`, `SorelRangeSlider`, `PlainComboBox` in LaSorel.Ui): the style's own ones, square and in its own
// blue, are not left in a view. Our controls are built on the templates (`T.Switch`), which are no style's.
TEST(QmlImports, NoViewUsesTheStylesOwnSwitchCheckBoxSliderOrComboBox)
{
    static const QRegularExpression control(
        QStringLiteral("(?:^|[^\\w.])(?:(\\w+)\\.)?(Switch|CheckBox|Slider|RangeSlider|ComboBox)\\s*\\{"));
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The one file that builds on the style's combo box, for its popup and keyboard handling.
    const QString ownComboBox = QStringLiteral(":/qt/qml/LaSorel/Ui/PlainComboBox.qml");
    const auto styleControlsIn = [&](const QString& path, const QString& source) {
        QStringList found;
        const QString text = QString(source).remove(comment);
        for (const QRegularExpressionMatch& m : control.globalMatch(text))
            if (m.captured(1) != u"T" && !(path == ownComboBox && m.captured(2) == u"ComboBox"))
                found << QStringLiteral("%1: %2").arg(path, m.captured(0).trimmed());
        return found;
    };
    // The check finds the style's controls, bare or qualified, and passes over ours, the templates and comments.
    EXPECT_EQ(styleControlsIn(QStringLiteral("a.qml"),
                              QStringLiteral("Row { Switch { }\n  C.CheckBox {}\n  SorelSlider {} T.Slider {}\n"
                                             "  // ComboBox {\n  delegate: ComboBox{} }"))
                  .size(),
              3);
    EXPECT_TRUE(styleControlsIn(ownComboBox, QStringLiteral("ComboBox {}")).isEmpty());

    QStringList offenders;
    for (const auto& [path, source] : sorel::test::programQmlSources())
        offenders << styleControlsIn(path, source);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
}
