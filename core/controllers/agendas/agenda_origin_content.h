// What the ▶ of an agenda row with a passage or quotation origin projects: the passage's verses on the Bible layer,
// read again from its Bible, and the quotation's paragraphs on the citations layer, read again from its message,
// as the Bible page and the reader project them; the row's own agenda slide (its label) is never what goes out.
#pragma once

#include "core/models/agendas/agenda_origin.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {

class BibleRepository;
class ContentRepository;

// The passage's verses; none when the Bible is no longer installed or its chapter holds none of them.
QCoro::Task<std::optional<ProjectedContent>> agendaPassageContent(std::shared_ptr<BibleRepository> bibles,
                                                                  VerseOrigin origin, ProjectionSettings settings);
// The quotation's paragraphs in their order; none when the message is gone or holds none of them.
QCoro::Task<std::optional<ProjectedContent>> agendaQuotationContent(std::shared_ptr<ContentRepository> content,
                                                                    CitationOrigin origin);

} // namespace sorel
