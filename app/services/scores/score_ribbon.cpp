/*
 * Turns the editor's state into what the ribbon shows, and its taps into work for the controller
 * or the page. `refresh` is the centre: it runs on each state change of the controller, when an
 * input such as the language changes, and after an action run through `EditorActions`. It builds
 * the rows from the controller and `inputs_`, hands them to the model, then compares the title row
 * and the save indicator with the kept copies and signals what differs. In the other direction
 * `choose` looks a tool up by id and runs its row, directly or through `runPage`. Without a
 * controller, `refresh`, `choose`, `step` and `release` do nothing.
 */
#include "app/services/scores/score_ribbon.h"

#include "app/controllers/scores/editor_actions.h"
#include "app/services/scores/solfa_cell_entry.h"
#include "app/services/system_fonts.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/json/json.h"
#include "core/models/scores/score_entry.h"

namespace sorel::app {

ScoreRibbon::ScoreRibbon(QObject* parent)
    : QObject(parent)
{
}

ScoreRibbon::~ScoreRibbon()
{
    // The members are destroyed before the `QObject` base drops its connections, so the link is
    // cut here, while `refresh` can still use them.
    disconnect(stateConnection_);
}

QObject* ScoreRibbon::controllerObject() const { return controller_.data(); }

void ScoreRibbon::setControllerObject(QObject* controller)
{
    auto* editor = qobject_cast<ScoreEditorController*>(controller);
    if (editor == controller_)
        return;
    // Without this the former controller would go on calling `refresh` after it was replaced. On
    // the first call the connection is empty and disconnecting it has no effect.
    disconnect(stateConnection_);
    controller_ = editor;
    if (editor)
        stateConnection_ = connect(editor, &StateNotifierBase::stateChanged, this, &ScoreRibbon::refresh);
    emit controllerChanged();
    refresh();
}

void ScoreRibbon::setActionsObject(QObject* actions)
{
    if (actions == actionsObject_)
        return;
    actionsObject_ = actions;
    emit actionsChanged();
    refresh();
}

// The cast is made again at each call, so the result turns null once the object is destroyed, and
// it is null for an object that isn't an `EditorActions`.
EditorActions* ScoreRibbon::actions() const { return dynamic_cast<EditorActions*>(actionsObject_.data()); }

QString ScoreRibbon::tab() const { return ribbonTabName(tab_); }

void ScoreRibbon::setTab(const QString& tab)
{
    // An unknown name is ignored and the present tab stays.
    const std::optional<RibbonTab> chosen = ribbonTabNamed(tab);
    if (!chosen || *chosen == tab_)
        return;
    // The chosen tab and the shown tab can differ while `playOnly` is on. The choice is then
    // stored and the buttons announced, but the groups are announced only if the shown tab really
    // moved.
    const QString shownBefore = shownTab();
    tab_ = *chosen;
    emit tabChanged();
    emit tabsChanged();
    if (shownTab() != shownBefore)
        emit groupsChanged();
}

void ScoreRibbon::chooseTab(const QString& name) { setTab(name); }

void ScoreRibbon::setProjectionMode(bool on)
{
    if (on == inputs_.projectionMode)
        return;
    inputs_.projectionMode = on;
    emit inputsChanged();
    refresh();
}

void ScoreRibbon::setProjected(bool on)
{
    if (on == inputs_.projected)
        return;
    inputs_.projected = on;
    emit inputsChanged();
    refresh();
}

void ScoreRibbon::setPlayOnly(bool on)
{
    if (on == inputs_.playOnly)
        return;
    // `shownTab()` depends on `inputs_.playOnly`, so it has to be read before the assignment for
    // the comparison below to mean anything.
    const QString shownBefore = shownTab();
    inputs_.playOnly = on;
    emit inputsChanged();
    emit tabsChanged();
    if (shownTab() != shownBefore)
        emit groupsChanged();
}

void ScoreRibbon::setLanguage(const QString& language)
{
    // An empty language counts as "fr", so going from "fr" to empty changes nothing and emits
    // nothing.
    const QString code = language.isEmpty() ? QStringLiteral("fr") : language;
    if (code == inputs_.language)
        return;
    inputs_.language = code;
    emit inputsChanged();
    emit tabsChanged();
    refresh();
}

void ScoreRibbon::setTextRevision(int revision)
{
    if (revision == textRevision_)
        return;
    // The number is never passed to a translation. Any difference, up or down, is just the cue to
    // translate the tabs and rows again although the language is the same.
    textRevision_ = revision;
    emit inputsChanged();
    emit tabsChanged();
    refresh();
}

QVariantList ScoreRibbon::tabs() const
{
    QVariantList tabs;
    // The selected button follows the shown tab rather than `tab_`, so under `playOnly` the mark
    // agrees with the groups on screen.
    const RibbonTab shown = ribbonShownTab(tab_, inputs_.playOnly);
    for (const RibbonTab tab : ribbonTabs(inputs_.playOnly))
        tabs.append(QVariantMap{{QStringLiteral("name"), ribbonTabName(tab)},
                                {QStringLiteral("text"), translate(ribbonTabLabel(tab), inputs_.language)},
                                {QStringLiteral("selected"), tab == shown}});
    return tabs;
}

QString ScoreRibbon::shownTab() const { return ribbonTabName(ribbonShownTab(tab_, inputs_.playOnly)); }

QList<QObject*> ScoreRibbon::groups() const
{
    QList<QObject*> groups;
    for (RibbonGroupItem* group : model_.groups(ribbonShownTab(tab_, inputs_.playOnly)))
        groups.append(group);
    return groups;
}

QString ScoreRibbon::saveKind() const
{
    switch (save_.kind) {
    case RibbonSaveIndicator::Kind::pending:
        return QStringLiteral("pending");
    case RibbonSaveIndicator::Kind::saved:
        return QStringLiteral("saved");
    case RibbonSaveIndicator::Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QObject* ScoreRibbon::player() const
{
    if (!controller_)
        return nullptr;
    auto* playback = dynamic_cast<SolfaPlayerPlayback*>(&controller_->playback());
    return playback ? &playback->player() : nullptr;
}

void ScoreRibbon::refresh()
{
    if (!controller_)
        return;
    // Both counts are taken before the model refreshes, since they are compared with its state
    // afterwards.
    const int before = model_.changeCount();
    const RibbonTab shown = ribbonShownTab(tab_, inputs_.playOnly);
    const std::size_t groupsBefore = model_.groups(shown).size();
    // The marks panel's state must enter `inputs_` before the rows are built from it. Without page
    // actions the last known value stays.
    if (EditorActions* page = actions())
        inputs_.marksShown = page->marksShown();
    model_.refresh(ribbonRows(*controller_, inputs_));
    if (model_.groups(shown).size() != groupsBefore)
        emit groupsChanged();

    const SolfaDoc& doc = controller_->doc();
    // Notifications also come for changes that leave these texts alone, so copies are compared.
    // `hasSongLink_` is read again only when one of the four differs.
    if (doc.number != number_ || doc.title != title_ || doc.songbook != songbook_ || doc.songGuid != songGuid_) {
        number_ = doc.number;
        title_ = doc.title;
        songbook_ = doc.songbook;
        songGuid_ = doc.songGuid;
        hasSongLink_ = doc.hasSongLink();
        emit metaChanged();
    }
    const RibbonSaveIndicator save =
        ribbonSaveIndicator(controller_->state(), controller_->entry()->version, inputs_.language);
    if (!(save == save_)) {
        save_ = save;
        emit saveChanged();
    }
    if (model_.changeCount() != before)
        emit changeCountChanged();
}

void ScoreRibbon::tap(const QString& id) { choose(id, {}); }

void ScoreRibbon::choose(const QString& id, const QVariant& value)
{
    RibbonTool* tool = model_.tool(id);
    if (!controller_ || !tool || !tool->enabled())
        return;
    // The row is copied: running it refreshes the model, which replaces the tool's row.
    const RibbonRow row = tool->row();
    // A page action takes precedence: a row that has one never reaches its own `run`, even if it
    // has both.
    if (row.page != RibbonPageAction::none)
        runPage(row, value);
    else if (row.run)
        row.run(*controller_, value);
}

void ScoreRibbon::step(const QString& id, int delta)
{
    RibbonTool* tool = model_.tool(id);
    // A step needs a row with a `run`, a direction, and room left in that direction; a delta of 0
    // is dropped.
    if (!controller_ || !tool || !tool->row().run || (delta < 0 && !tool->canDecrease())
        || (delta > 0 && !tool->canIncrease()) || delta == 0)
        return;
    const RibbonRow row = tool->row();
    // Only the sign of the delta counts. From a value of 12, a delta of -3 passes 11 and a delta
    // of 5 passes 13.
    row.run(*controller_, row.value.toInt() + (delta < 0 ? -1 : 1));
}

void ScoreRibbon::release(const QString& id)
{
    RibbonTool* tool = model_.tool(id);
    // Unlike `choose`, this doesn't ask whether the tool is enabled, so a drag still gets its end
    // if the tool was disabled meanwhile.
    if (!controller_ || !tool || !tool->row().release)
        return;
    const RibbonRow row = tool->row();
    row.release(*controller_);
}

void ScoreRibbon::runPage(const RibbonRow& row, const QVariant& value)
{
    EditorActions* page = actions();
    // The actions in this first switch need no `EditorActions`: they end in a signal and return
    // without refreshing. The others fall through to the second switch, which needs the page.
    switch (row.page) {
    case RibbonPageAction::none:
        return;
    case RibbonPageAction::close:
        emit navigate(QStringLiteral("/partitions"));
        return;
    case RibbonPageAction::toggleProjection:
        emit toggleProjectionRequested();
        return;
    case RibbonPageAction::shortcuts:
        emit shortcutsRequested();
        return;
    case RibbonPageAction::chord:
        // The chord dialog opens on the cursor's cell, so without a cursor no request goes out.
        if (controller_->state().cursor)
            emit chordRequested(solfaCellMap(*controller_->state().cursor));
        return;
    default:
        break;
    }
    if (!page)
        return;
    switch (row.page) {
    case RibbonPageAction::exportPdf:
        page->exportPdf();
        break;
    case RibbonPageAction::print:
        page->print();
        break;
    case RibbonPageAction::exportJson:
        page->exportJson();
        break;
    case RibbonPageAction::properties:
        page->properties();
        break;
    case RibbonPageAction::toggleMarks:
        page->toggleMarks();
        break;
    case RibbonPageAction::setViewMode:
        // The mode comes from the row's own value, not from the `value` argument. A name that
        // matches no `ScoreViewMode` leaves the view as it is.
        if (const auto mode = json::enumFromName<ScoreViewMode>(row.value.toString().toStdString()))
            page->setViewMode(*mode);
        break;
    case RibbonPageAction::setPlayingFrame:
        page->setPlayingFrame(row.value.toBool());
        break;
    default:
        break;
    }
    (void)value;
    // The page's own state (the marks panel) is one of the ribbon's inputs.
    refresh();
}

void ScoreRibbon::setNumber(const QString& text)
{
    if (controller_)
        controller_->edit([text](SolfaDoc& doc) { doc.number = text; }, QStringLiteral("meta"));
}

void ScoreRibbon::setTitle(const QString& text)
{
    if (!controller_)
        return;
    SolfaMetaChange change;
    change.title = text;
    controller_->setMeta(change);
}

QString ScoreRibbon::playLabel(bool playing, bool paused) const
{
    return ribbonPlayLabel(playing, paused, inputs_.language);
}

QStringList ScoreRibbon::fontFamilies(const QString& current) const
{
    return ribbonFontFamilies(current, SystemFonts::instance().families());
}

QVariantList ScoreRibbon::fontSizes(double current) const { return ribbonFontSizes(current); }

QVariantList ScoreRibbon::miniature(const QString& style) const
{
    const auto headerStyle = json::enumFromName<SolfaHeaderStyle>(style.toStdString());
    // An unknown style name gives an empty list.
    return headerStyle ? headerStyleMiniature(*headerStyle) : QVariantList();
}

QString ScoreRibbon::text(const QString& french) const { return translate(french, inputs_.language); }

} // namespace sorel::app

#include "moc_score_ribbon.cpp"
