// What the score headers show, for the views: the texts of the headline (title, information, Bible reference) and
// of the sheet header (choir line, key line, author) by the score's header style, the installed families of the
// score's fonts, and the heights the core computes before anything is built.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorel {
class SolfaDoc;
}

namespace sorel::app {

class SolfaHeaders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The header of a `ScoreEditorController`'s score: "style" ("classic", "signature", "aligned"), "title",
    // "time", "info", "reference", "choir", "keyText", "author", the typography's sizes and flags, and the families
    // "titleFamily", "infoFamily", "referenceFamily". Empty for anything else.
    Q_INVOKABLE QVariantMap of(QObject* controller) const;
    // The heights the headers are drawn at, `width` wide.
    Q_INVOKABLE double headlineHeight(QObject* controller, double scale, double width) const;
    Q_INVOKABLE double sheetHeaderHeight(QObject* controller, double scale, double width) const;

    static QVariantMap headerOf(const SolfaDoc& doc);
};

} // namespace sorel::app
