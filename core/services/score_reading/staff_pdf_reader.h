// An engraved staff-notation PDF read into MusicXML: a score set by a notation program whose music font follows
// SMuFL, so that heads, rests, clefs and digits are characters of the private use area and staff lines, stems and
// bar lines are vector paths. The geometry is analysed as drawn; nothing is recognised in images.
//
// The pages are extracted in one job of the PDF thread and analysed on a one-shot worker, which receives and
// returns plain values only. Nothing is kept between calls.
#pragma once

#include "core/services/score_reading/staff_engraving.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace sorel {

class StaffPdfReader {
public:
    // The score of the PDF at `path`, or none when it holds no note head glyph or no five-line staff to place
    // them on (no worker is started for a PDF without note heads). Fails with the PDF layer's `PdfError` for a
    // missing, damaged or protected file; any other failure of the analysis reaches the caller too.
    static QCoro::Task<std::optional<StaffPdfScore>> read(QString path);

private:
    static QFuture<std::optional<StaffPdfScore>> engrave(std::vector<detail::Page> pages);
};

namespace detail {

// Every page of the PDF at `path` as the analysis reads it. Only inside a job of the PDF thread (`PdfEngine::run`);
// fails with `PdfError`.
std::vector<Page> extractStaffPages(const QString& path);

} // namespace detail

} // namespace sorel
