// Clock and countdown texts of function elements, their date and time forms, text truncation, and the
// placeholder tables (with French descriptions) shown by the editor and used by element labels.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

struct TemplateFieldGroup {
    std::optional<QString> layer; // none for the general group
    std::vector<std::pair<QString, QString>> fields; // placeholder, description
};

const std::vector<TemplateFieldGroup>& templateFieldGroups();
// Placeholder to description, every group in order.
const std::vector<std::pair<QString, QString>>& templateFields();
const std::vector<std::pair<QString, QString>>& agendaLogicalNames();
const std::vector<std::pair<QString, QString>>& logicalPrefixes();
std::optional<QString> templateFieldDescription(const QString& placeholder);

// A duration typed as minutes, minutes:seconds or hours:minutes:seconds, each part whole and non-negative (a part
// may pass 59: "90" is ninety minutes); none for anything else or for 10,000 hours and more.
std::optional<std::chrono::milliseconds> parseTimer(const QString& text);
// A time of day typed as one or two digits of hours (0 to 23), a colon and two digits of minutes (0 to 59).
std::optional<QTime> parseTimeOfDay(const QString& text);
// Why the editor refuses a countdown typed for a timer (a duration) or a time of day, in French; none when it
// is accepted.
std::optional<QString> countdownRefusal(const QString& typed, bool timer);
QString formatDate(const QDateTime& t, DateFmt format);
QString formatTime(const QDateTime& t, TimeFmt format, bool hour24);
// "mm:ss" below an hour, else "h:mm:ss"; "00:00" once the target has passed; empty without target.
QString countdownText(const QDateTime& now, const std::optional<QDateTime>& target);
// The text of a clock or countdown element; none for other elements. `elapsed` is the time since it appeared.
std::optional<QString> functionText(const TemplateElement& element, const QDateTime& now,
    std::optional<std::chrono::milliseconds> elapsed = std::nullopt);
// At most n user-perceived characters, then "…".
QString truncateText(const QString& text, int n);
// "bible.reference" for a linked element "{bible.reference}".
std::optional<QString> logicalNameOf(const TemplateElement& element);

} // namespace sorel
