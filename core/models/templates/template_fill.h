// Filling a text element's placeholders from what is projected.
//
// The projected content is taken as plain values (layer, title, shown band texts, named fields) so that this
// stays independent of the projection model; the projection side builds a FieldContent from its content.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

struct FieldContent {
    QString layer;
    QString title;
    // Texts of the bands shown (missing translations already left out), possibly with inline markup.
    QStringList bands;
    QHash<QString, QString> fields;
};

struct FieldData {
    std::optional<FieldContent> content;
    QHash<QString, FieldContent> contents; // by layer name
    std::optional<QString> message;
    std::optional<QDateTime> countdownTarget;
    QString countdownCaption;
    QString countdownEndText;
    std::optional<QDateTime> now;
    bool preview = false;

    // `content` when it belongs to the layer, else that layer's entry, else `content` (of another layer).
    const FieldContent* of(const QString& layer) const;
};

// Every placeholder of `text` is replaced once: values taken from the projected content are never scanned for
// placeholders again, so a verse that holds "{heure}" shows that text.
QString fillTemplateText(const QString& text, const FieldContent* content, const FieldData* data = nullptr,
    std::optional<QDateTime> now = std::nullopt);

} // namespace sorel
