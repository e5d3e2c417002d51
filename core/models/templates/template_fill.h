// Filling a text element's placeholders from what is projected.
//
// The projected content is taken as plain values (layer, title, shown band texts, named fields) so that this
// stays independent of the projection model; the projection side builds a FieldContent from its content.
#pragma once

#include "core/models/spectrum/audio_clock.h"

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

    friend bool operator==(const FieldContent&, const FieldContent&) = default;
};

struct TemplateData {
    std::optional<FieldContent> content;
    QHash<QString, FieldContent> contents; // by layer name
    std::optional<QString> message;
    std::optional<QDateTime> countdownTarget;
    QString countdownCaption;
    QString countdownEndText;
    std::optional<QDateTime> now;
    // Where the audio being played stands, for spectrum elements.
    std::optional<AudioClock> clock;
    // Sample or preview data: every agenda kind is filled, and spectrum elements move without audio.
    bool preview = false;
    // Animations, clocks and spectra run; off draws a still picture.
    bool animate = true;

    // `content` when it belongs to the layer, else that layer's entry, else `content` (of another layer).
    const FieldContent* of(const QString& layer) const;

    friend bool operator==(const TemplateData&, const TemplateData&) = default;
};

// Every placeholder of `text` is replaced once: values taken from the projected content are never scanned for
// placeholders again, so a verse that holds "{heure}" shows that text.
QString fillTemplateText(const QString& text, const FieldContent* content, const TemplateData* data = nullptr,
    std::optional<QDateTime> now = std::nullopt);

} // namespace sorel
