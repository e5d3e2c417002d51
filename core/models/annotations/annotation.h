// The user's annotations: highlights of sentences (or verses), notes, and the highlight categories.
//
// The JSON form is the one of the sync outbox and of the server's journal, so its keys are fixed. Time stamps are
// written in UTC as ISO 8601 text with milliseconds ("2026-03-01T09:30:00.000Z").
#pragma once

#include "core/json/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

// The UTC ISO 8601 text of an annotation time stamp.
QString annotationTimeText(const QDateTime& time);
// Any ISO 8601 date-time; an invalid date-time for a text that is not one.
QDateTime parseAnnotationTime(const QString& text);
// A time stamp to the microsecond (a date-time keeps only milliseconds), as microseconds since 1970 in UTC; none
// for a text that is not an ISO 8601 date-time. Sync compares records at this precision.
std::optional<std::int64_t> annotationMicroseconds(const QString& text);
// The UTC text of such a time: milliseconds, and three digits of microseconds when they are not zero.
QString annotationTimeText(std::int64_t microseconds);

struct Highlight {
    QString guid;
    QString messageId;
    std::vector<std::int64_t> sentenceIds;
    QString categoryGuid;
    QDateTime updatedAt;
    bool deleted = false;

    bool operator==(const Highlight&) const = default;
    Json toJson() const;
    // Throws JsonReadError on a missing key or a value of another type.
    static Highlight fromJson(const Json& object);
};

struct Note {
    QString guid;
    QString messageId;
    std::optional<std::int64_t> sentenceId; // none: a note on the whole message
    QString text;
    QDateTime updatedAt;
    bool deleted = false;

    bool operator==(const Note&) const = default;
    Json toJson() const;
    static Note fromJson(const Json& object);
};

// A highlight category.
struct Category {
    QString guid;
    QString name;
    json::Argb color = 0;
    std::int64_t sortOrder = 0;
    QDateTime updatedAt;
    bool deleted = false;

    bool operator==(const Category&) const = default;
    Json toJson() const;
    static Category fromJson(const Json& object);
};

// The compact JSON array text of sentence ids, as the highlight table stores it ("[4,5,6]").
QString sentenceIdsText(const std::vector<std::int64_t>& ids);
// Throws JsonReadError when the text is not a JSON array of integers.
std::vector<std::int64_t> sentenceIdsFromText(const QString& text);

} // namespace sorel
