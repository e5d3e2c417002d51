/*
 * Reads a score's descriptive fields into one map and writes a changed field back through the
 * editor's controller, which is held by a weak pointer. A write takes one of two paths: the texts
 * that `SolfaMetaChange` carries go to `setMeta`, and the other fields are assigned inside an
 * `edit` of the document. Without a controller, reading gives an empty map and writing does
 * nothing.
 */
#include "app/services/scores/score_properties.h"

#include "core/controllers/scores/score_editor_controller.h"

namespace sorel::app {

namespace {

const QString metaGroup = QStringLiteral("meta");

} // namespace

ScoreProperties::ScoreProperties(QObject* parent)
    : QObject(parent)
{
}

QObject* ScoreProperties::controllerObject() const { return controller_.data(); }

void ScoreProperties::setControllerObject(QObject* controller)
{
    // An object of another type casts to null, so setting one detaches the present controller just
    // as setting null does.
    auto* editor = qobject_cast<ScoreEditorController*>(controller);
    if (editor == controller_)
        return;
    controller_ = editor;
    emit controllerChanged();
}

QVariantMap ScoreProperties::values() const
{
    if (!controller_)
        return {};
    const SolfaDoc& doc = controller_->doc();
    return {
        {QStringLiteral("number"), doc.number},     {QStringLiteral("title"), doc.title},
        {QStringLiteral("author"), doc.author},     {QStringLiteral("choir"), doc.choir},
        {QStringLiteral("info"), doc.info},         {QStringLiteral("footer"), doc.footer},
        {QStringLiteral("language"), doc.language}, {QStringLiteral("hymnType"), doc.hymnType},
        {QStringLiteral("themes"), doc.themes},     {QStringLiteral("songbook"), doc.songbook},
        {QStringLiteral("songGuid"), doc.songGuid},
    };
}

void ScoreProperties::setText(const QString& field, const QString& text)
{
    if (!controller_)
        return;
    SolfaMetaChange change;
    if (field == u"title")
        change.title = text;
    else if (field == u"author")
        change.author = text;
    else if (field == u"choir")
        change.choir = text;
    else if (field == u"info")
        change.info = text;
    else if (field == u"footer")
        change.footer = text;
    // Each member tested is an optional, so an empty text still counts as set: clearing the title
    // takes this path too.
    if (change.title || change.author || change.choir || change.info || change.footer) {
        controller_->setMeta(change);
        return;
    }
    // The pointer to member lets three fields share one edit. A name that matches neither list
    // leaves it null, and nothing is written.
    QString SolfaDoc::*member = nullptr;
    if (field == u"number")
        member = &SolfaDoc::number;
    else if (field == u"language")
        member = &SolfaDoc::language;
    else if (field == u"hymnType")
        member = &SolfaDoc::hymnType;
    if (member)
        controller_->edit([member, text](SolfaDoc& doc) { doc.*member = text; }, metaGroup);
}

void ScoreProperties::setThemes(const QStringList& themes)
{
    if (controller_)
        controller_->edit([themes](SolfaDoc& doc) { doc.themes = themes; }, metaGroup);
}

void ScoreProperties::setSongLink(const QString& songbook, const QString& songGuid)
{
    // The lambda keeps its own copies of both texts, so it doesn't depend on the caller's strings.
    if (controller_)
        controller_->edit(
            [songbook, songGuid](SolfaDoc& doc) {
                doc.songbook = songbook;
                doc.songGuid = songGuid;
            },
            metaGroup);
}

} // namespace sorel::app

#include "moc_score_properties.cpp"
