/*
 * Reads a PDF through MuPDF: page sizes, positioned glyphs passed to the text layout, filled and
 * stroked paths, and rendered bitmaps. Text and path extraction share one route: runContents makes
 * a device of ours that points to a collector, sets its callbacks and plays the page's content
 * into it, with coordinates measured from the lower-left corner. Pages are loaded through
 * Handle::page, which refuses any thread but the PDF thread. MuPDF failures are kept as text and
 * raised once its try block is over; C++ exceptions caught in a callback wait in the collector
 * until MuPDF has returned.
 */
#include "core/services/pdf/pdf_document.h"

#include "core/services/pdf/pdf_context.h"
#include "core/services/pdf/pdf_engine.h"
#include "core/services/pdf/pdf_error.h"
#include "core/services/pdf/pdf_text_layout.h"

#include <QFile>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <unordered_map>

// MuPDF reports failures by longjmp. Every fz_try below sits in a function whose locals are plain values, and no
// C++ exception is thrown between fz_try and fz_catch: a MuPDF failure becomes a `PdfError` only after fz_catch.

namespace sorel {

namespace {

using detail::PdfGlyph;
using detail::PdfGlyphFont;
using detail::PdfGlyphs;

// A fixed buffer instead of a string: keeping a message needs no allocation and no destructor, so
// it can be filled inside fz_catch.
struct Failure {
    char message[256] = {};
};

void keepMessage(fz_context* ctx, Failure& failure)
{
    // At most 255 bytes are copied, so the last byte stays zero and a longer message is cut but
    // still terminated.
    std::strncpy(failure.message, fz_caught_message(ctx), sizeof failure.message - 1);
}

[[noreturn]] void raise(const Failure& failure)
{
    throw PdfError::unreadable(QString::fromUtf8(failure.message));
}

bool isFinite(fz_point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool isFinite(const fz_matrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d)
        && std::isfinite(m.e) && std::isfinite(m.f);
}

// ---- Opening and pages -------------------------------------------------------------------------------------------

// Runs `step` (plain MuPDF calls writing their results through references) inside fz_try; false with MuPDF's
// message kept when it fails.
template <typename Step>
bool attempt(fz_context* ctx, Failure& failure, Step step)
{
    volatile bool ok = true;
    fz_try(ctx) { step(); }
    fz_catch(ctx)
    {
        ok = false;
        keepMessage(ctx, failure);
    }
    return ok;
}

bool runPageContents(fz_context* ctx, fz_page* page, fz_device* device, fz_matrix ctm, Failure& failure)
{
    // Closing belongs in the protected step because it can fail too. Dropping the device is left
    // to its owner, on success and failure alike.
    return attempt(ctx, failure, [&] {
        fz_run_page_contents(ctx, page, device, ctm, nullptr);
        fz_close_device(ctx, device);
    });
}

// One loaded page, dropped with its owner.
struct Page {
    fz_context* ctx = nullptr;
    fz_page* page = nullptr;
    // The corner need not be at zero, hence the offsets in toFrame and in render.
    fz_rect bounds{};

    explicit Page(fz_context* c)
        : ctx(c)
    {
    }
    // MuPDF's drop functions accept null, so a page that failed to load needs no test.
    ~Page() { fz_drop_page(ctx, page); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    double width() const { return bounds.x1 - bounds.x0; }
    double height() const { return bounds.y1 - bounds.y0; }
    // MuPDF's page space (y down from the top-left corner) to the layer's frame (y up from the lower-left one).
    fz_matrix toFrame() const { return {1, 0, 0, -1, -bounds.x0, bounds.y1}; }
};

// Drops the device on each way out of runContents, including the throwing ones.
struct Device {
    fz_context* ctx;
    fz_device* device;
    ~Device() { fz_drop_device(ctx, device); }
};

// ---- Fonts -------------------------------------------------------------------------------------------------------

pdf_font_desc* loadFont(fz_context* ctx, pdf_document* doc, pdf_obj* resources, pdf_obj* font)
{
    // A font that cannot be loaded gives null and no error: PageFonts::collect skips it and goes
    // on with the others.
    pdf_font_desc* volatile desc = nullptr;
    fz_try(ctx) { desc = pdf_load_font(ctx, doc, resources, font); }
    fz_catch(ctx) { desc = nullptr; }
    return desc;
}

// The text page's font values, read from the font dictionary and its descriptor.
PdfFont describeFont(fz_context* ctx, pdf_obj* dict)
{
    PdfFont font;
    font.baseFont = QString::fromUtf8(pdf_to_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(BaseFont))));
    pdf_obj* descriptor = pdf_dict_get(ctx, dict, PDF_NAME(FontDescriptor));
    // A composite font has no descriptor of its own; it sits in the first descendant font.
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Type0)))
        descriptor = pdf_dict_get(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(DescendantFonts)), 0),
                                  PDF_NAME(FontDescriptor));
    pdf_obj* stemV = pdf_dict_get(ctx, descriptor, PDF_NAME(StemV));
    if (pdf_is_number(ctx, stemV)) {
        const int stem = pdf_to_int(ctx, stemV);
        // Estimates the weight from the stem width: 80 gives 400, 140 gives 700 and 160 gives 780.
        // The two formulas meet at 140, so there is no jump. Without a numeric StemV the weight
        // keeps its initial value.
        font.weight = stem < 140 ? stem * 5 : stem * 4 + 140;
    }
    font.flags = pdf_dict_get_int(ctx, descriptor, PDF_NAME(Flags));
    // A negative angle leans to the right. 0x40 is the Italic bit of the descriptor flags, so a
    // slant known only from the angle sets the same flag.
    if (pdf_dict_get_real(ctx, descriptor, PDF_NAME(ItalicAngle)) < 0)
        font.flags |= 0x40;
    return font;
}

// The fonts of a page's resources and of the forms it draws, keyed by the MuPDF font its content runs with. The
// loaded fonts are held until the page is read, so the store cannot drop them (and reuse their addresses) meanwhile.
class PageFonts {
public:
    PageFonts(fz_context* ctx, pdf_document* doc)
        : ctx_(ctx)
        , doc_(doc)
    {
    }
    ~PageFonts()
    {
        for (pdf_font_desc* desc : held_)
            pdf_drop_font(ctx_, desc);
    }
    PageFonts(const PageFonts&) = delete;
    PageFonts& operator=(const PageFonts&) = delete;

    // Walks the resource tree from the page down. It has to run before the page's content does,
    // since GlyphCollector looks its fonts up here.
    void collect(pdf_obj* resources, int depth = 0)
    {
        // The depth limit ends cycles and long chains that the visited list cannot catch, namely
        // dictionaries written in place, which have no object number. Missing resources end here
        // too.
        if (!pdf_is_dict(ctx_, resources) || depth > 12)
            return;
        const int number = pdf_to_num(ctx_, resources);
        if (number > 0) {
            if (std::find(visited_.begin(), visited_.end(), number) != visited_.end())
                return;
            // Recorded before descending, so a form whose resources lead back to themselves is
            // read once.
            visited_.push_back(number);
        }
        pdf_obj* fonts = pdf_dict_get(ctx_, resources, PDF_NAME(Font));
        for (int i = 0, n = pdf_dict_len(ctx_, fonts); i < n; ++i) {
            pdf_obj* dict = pdf_dict_get_val(ctx_, fonts, i);
            pdf_font_desc* desc = loadFont(ctx_, doc_, resources, dict);
            if (!desc)
                continue;
            // Held even when the font is already known: each successful load takes a reference,
            // and the destructor drops one for each entry.
            held_.push_back(desc);
            // Several dictionaries can lead to the same MuPDF font; the first one found describes
            // it.
            if (!byFont_.contains(desc->font))
                byFont_.emplace(desc->font, std::make_shared<const PdfFont>(describeFont(ctx_, dict)));
        }
        pdf_obj* objects = pdf_dict_get(ctx_, resources, PDF_NAME(XObject));
        for (int i = 0, n = pdf_dict_len(ctx_, objects); i < n; ++i) {
            pdf_obj* object = pdf_dict_get_val(ctx_, objects, i);
            // Only forms carry resources of their own; images are passed over.
            if (pdf_name_eq(ctx_, pdf_dict_get(ctx_, object, PDF_NAME(Subtype)), PDF_NAME(Form)))
                collect(pdf_dict_get(ctx_, object, PDF_NAME(Resources)), depth + 1);
        }
    }

    std::shared_ptr<const PdfFont> find(fz_font* font) const
    {
        const auto it = byFont_.find(font);
        return it == byFont_.end() ? nullptr : it->second;
    }

private:
    fz_context* ctx_;
    pdf_document* doc_;
    std::vector<pdf_font_desc*> held_;
    std::vector<int> visited_;
    std::unordered_map<fz_font*, std::shared_ptr<const PdfFont>> byFont_;
};

// ---- The glyph device --------------------------------------------------------------------------------------------

fz_rect boundGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm)
{
    fz_rect box = fz_empty_rect;
    fz_rect* volatile result = &box;  // kept in memory across the longjmp
    fz_try(ctx) { *result = fz_bound_glyph(ctx, font, gid, trm); }
    fz_catch(ctx) { *result = fz_empty_rect; }
    return box;
}

// The advance is that of the font itself, not scaled by the glyph's matrix; a failure gives zero.
float advanceGlyph(fz_context* ctx, fz_font* font, int gid, int wmode)
{
    volatile float advance = 0;
    fz_try(ctx) { advance = fz_advance_glyph(ctx, font, gid, wmode); }
    fz_catch(ctx) { advance = 0; }
    return advance;
}

float spaceAdvance(fz_context* ctx, fz_font* font)
{
    volatile float advance = 0;
    fz_try(ctx)
    {
        const int gid = fz_encode_character(ctx, font, ' ');
        // Glyph 0 means the font has no space, which gives zero just as a failure does.
        advance = gid > 0 ? fz_advance_glyph(ctx, font, gid, 0) : 0;
    }
    fz_catch(ctx) { advance = 0; }
    return advance;
}

// Which drawing of one text MuPDF is at: a fill-and-stroke text comes as a fill, then a stroke, then a clip.
enum class TextCall { Fill, Stroke, Clip, Ignore };

// Turns MuPDF's text calls into a flat list of glyphs in drawing order, each with an index into
// glyphs.fonts. After the first exception it ignores all further text.
class GlyphCollector {
public:
    GlyphCollector(fz_context* ctx, const PageFonts& fonts)
        : ctx_(ctx)
        , fonts_(fonts)
    {
    }

    void text(const fz_text* text, fz_matrix ctm, TextCall call)
    {
        if (hidden > 0 || failure)
            return;
        // The same text drawn again by its next mode (fill, then stroke, then clip) is one text.
        const Signature signature = signatureOf(text, ctm);
        // Relies on the order of the TextCall values. A skipped call does not update lastCall_, so
        // in a fill, stroke, clip sequence both later calls are compared with the fill and
        // dropped. Two fills of the same text are both kept, since the second call is not greater
        // than the first.
        if (call != TextCall::Ignore && lastCall_ != TextCall::Ignore && call > lastCall_
            && signature == lastSignature_)
            return;
        lastCall_ = call;
        lastSignature_ = signature;
        // An exception must not travel through MuPDF's C frames, so it is parked here and
        // runContents rethrows it.
        try {
            collect(text, ctm);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    PdfGlyphs glyphs;
    // A nesting depth, not a flag: a tile inside a mask raises it to two, and text is taken again
    // only at zero.
    int hidden = 0;
    std::exception_ptr failure;

private:
    // The address alone would not do, as a later text may reuse the memory of a freed one. Item
    // count and last position tell the two apart.
    struct Signature {
        const fz_text* text = nullptr;
        fz_matrix ctm{};
        int items = 0;
        float lastX = 0, lastY = 0;
        bool operator==(const Signature& o) const
        {
            // The matrices are compared bit by bit: the same text drawn again comes with an
            // identical matrix.
            return text == o.text && std::memcmp(&ctm, &o.ctm, sizeof ctm) == 0 && items == o.items
                && lastX == o.lastX && lastY == o.lastY;
        }
    };

    static Signature signatureOf(const fz_text* text, fz_matrix ctm)
    {
        Signature s{text, ctm, 0, 0, 0};
        for (const fz_text_span* span = text->head; span; span = span->next) {
            s.items += span->len;
            if (span->len > 0) {
                s.lastX = span->items[span->len - 1].x;
                s.lastY = span->items[span->len - 1].y;
            }
        }
        return s;
    }

    // Gives each MuPDF font one slot in glyphs.fonts, filled on first use; the measuring of the
    // space is thus done once for each font.
    int fontIndex(fz_font* font)
    {
        const auto it = fontIndex_.find(font);
        if (it != fontIndex_.end())
            return it->second;
        PdfGlyphFont entry;
        entry.font = fonts_.find(font);
        // A font that PageFonts did not find is described by its MuPDF name alone, with the other
        // two values zero.
        if (!entry.font)
            entry.font = std::make_shared<const PdfFont>(PdfFont{QString::fromUtf8(fz_font_name(ctx_, font)), 0, 0});
        entry.spaceAdvance = spaceAdvance(ctx_, font);
        glyphs.fonts.push_back(std::move(entry));
        const int index = static_cast<int>(glyphs.fonts.size()) - 1;
        fontIndex_.emplace(font, index);
        return index;
    }

    void collect(const fz_text* text, fz_matrix ctm)
    {
        for (const fz_text_span* span = text->head; span; span = span->next) {
            const int font = fontIndex(span->font);
            // Numbers run on over the whole page, so the span test below cannot match a glyph from
            // an earlier text.
            const int spanId = nextSpan_++;
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item& item = span->items[i];
                // For an ffi ligature, the first item carries the glyph and f; the next two have a
                // negative gid and carry f and i. They are appended to the same glyph, whose
                // unicode becomes ffi.
                if (item.gid < 0) {
                    // One character drawn with several code points: the rest follow the glyph.
                    if (item.ucs >= 0 && !glyphs.glyphs.empty() && glyphs.glyphs.back().span == spanId)
                        glyphs.glyphs.back().unicode.push_back(static_cast<char32_t>(item.ucs));
                    continue;
                }
                fz_matrix trm = span->trm;
                // The span's matrix holds size and slant only for all its items; the position
                // comes from each item and has to be put in before combining.
                trm.e = item.x;
                trm.f = item.y;
                const fz_matrix m = fz_concat(trm, ctm);
                // Plain 12-point text gives a matrix of 12, 0, 0, 12: a baseline length of 12 and
                // a determinant of 144. Text squeezed to a line or a point comes near zero in one
                // of the two and is skipped, as it has no usable direction or area.
                const double det = double(m.a) * m.d - double(m.b) * m.c;
                if (!isFinite(m) || std::hypot(m.a, m.b) < 1e-6 || std::abs(det) < 1e-12)
                    continue;
                PdfGlyph glyph;
                glyph.font = font;
                glyph.gid = item.gid;
                glyph.span = spanId;
                if (item.ucs >= 0)
                    glyph.unicode.push_back(static_cast<char32_t>(item.ucs));
                glyph.origin = {m.e, m.f};
                glyph.a = m.a;
                glyph.b = m.b;
                glyph.c = m.c;
                glyph.d = m.d;
                const fz_rect ink = boundGlyph(ctx_, span->font, item.gid, m);
                // A space has an empty box and ends up without ink, as does a box with infinite or
                // undefined edges. The ink field is then left at its initial value, so hasInk has
                // to be tested first.
                glyph.hasInk = std::isfinite(ink.x0) && std::isfinite(ink.y0) && std::isfinite(ink.x1)
                    && std::isfinite(ink.y1) && ink.x1 - ink.x0 > 1e-6 && ink.y1 - ink.y0 > 1e-6;
                if (glyph.hasInk)
                    glyph.ink = {ink.x0, ink.y0, ink.x1, ink.y1};
                // The writing mode is passed on, so vertical text gets its vertical advance.
                glyph.advance = advanceGlyph(ctx_, span->font, item.gid, span->wmode);
                if (!std::isfinite(glyph.advance))
                    glyph.advance = 0;
                glyphs.glyphs.push_back(std::move(glyph));
            }
        }
    }

    fz_context* ctx_;
    const PageFonts& fonts_;
    std::unordered_map<fz_font*, int> fontIndex_;
    int nextSpan_ = 0;
    // Starting at Ignore switches the repeat test off for the first text.
    TextCall lastCall_ = TextCall::Ignore;
    Signature lastSignature_;
};

// The MuPDF device must stay the first member: MuPDF hands back a pointer to it, and glyphsOf
// casts that same address to the whole struct.
struct GlyphDevice {
    fz_device super;
    GlyphCollector* collector;
};

GlyphCollector& glyphsOf(fz_device* device)
{
    return *reinterpret_cast<GlyphDevice*>(device)->collector;
}

// Colour and opacity are not looked at, so white or fully transparent text is collected like any
// other.
void fillText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*, float,
              fz_color_params)
{
    glyphsOf(dev).text(text, ctm, TextCall::Fill);
}

void strokeText(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params)
{
    glyphsOf(dev).text(text, ctm, TextCall::Stroke);
}

void clipText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect)
{
    glyphsOf(dev).text(text, ctm, TextCall::Clip);
}

void clipStrokeText(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm, fz_rect)
{
    glyphsOf(dev).text(text, ctm, TextCall::Clip);
}

// MuPDF reports invisible text here, such as the recognised text laid under a scanned page. It is
// collected too.
void ignoreText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    glyphsOf(dev).text(text, ctm, TextCall::Ignore);
}

template <typename Device>
void hideFrom(Device& d)
{
    ++d.hidden;
}

template <typename Device>
void showAgain(Device& d)
{
    // An end without a matching begin must not take the depth below zero, or the next mask would
    // no longer hide anything.
    if (d.hidden > 0)
        --d.hidden;
}

// ---- The path device ---------------------------------------------------------------------------------------------

class PathCollector {
public:
    void fill(fz_context* ctx, const fz_path* path, bool evenOdd, fz_matrix ctm)
    {
        if (hidden > 0 || failure)
            return;
        PdfPathObject object;
        object.fill = evenOdd ? PdfFillRule::EvenOdd : PdfFillRule::NonZero;
        // A path MuPDF cannot walk is left out and the page goes on; running out of memory is
        // recorded in failure by walk.
        if (!walk(ctx, path, ctm, object.segments))
            return;
        objects.push_back(std::move(object));
        // Set only after the push, so a stroke that follows can take objects.back() for this fill.
        lastFill_ = {path, ctm, true};
    }

    void stroke(fz_context* ctx, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm)
    {
        if (hidden > 0 || failure)
            return;
        // Scales the line width by the square root of the area factor. A matrix scaling by 2 and 8
        // has determinant 16, so a width of 1 becomes 4, a middle value when the two directions
        // differ.
        const double thickness = stroke->linewidth * std::sqrt(std::abs(double(ctm.a) * ctm.d - double(ctm.b) * ctm.c));
        PdfPathObject object;
        object.stroked = true;
        object.strokeThickness = std::isfinite(thickness) ? thickness : 0;
        if (!walk(ctx, path, ctm, object.segments))
            return;
        // "B": the path just filled, stroked too, is one object; its stroke adds nothing of its own.
        const bool sameAsFill = lastFill_.valid && lastFill_.path == path
            && std::memcmp(&lastFill_.ctm, &ctm, sizeof ctm) == 0 && !objects.empty()
            && objects.back().segments == object.segments;
        // Cleared whether or not the stroke matches: a second stroke of the same path becomes an
        // object of its own.
        lastFill_.valid = false;
        if (sameAsFill) {
            objects.back().stroked = true;
            objects.back().strokeThickness = object.strokeThickness;
            return;
        }
        objects.push_back(std::move(object));
    }

    // Anything drawn in between ends a fill-then-stroke pair.
    void other() { lastFill_.valid = false; }

    std::vector<PdfPathObject> objects;
    int hidden = 0;
    std::exception_ptr failure;

private:
    // What the callbacks share during one walk, passed through MuPDF as an untyped pointer. The
    // current point stays untransformed because quadTo and curveToV compute with it before add
    // applies the matrix.
    struct Walk {
        fz_matrix ctm;
        std::vector<PdfSegment>* segments;
        fz_point current;  // in the path's own space
        bool failed;
    };

    static void add(Walk& w, PdfSegmentKind kind, float x, float y)
    {
        const fz_point p = fz_transform_point(fz_make_point(x, y), w.ctm);
        // Points that overflow are left out, and after a failed allocation nothing more is added.
        if (!isFinite(p) || w.failed)
            return;
        // The callback is called from MuPDF's C code, so a failed allocation becomes a flag that
        // walk turns back into an exception.
        try {
            w.segments->push_back({kind, {p.x, p.y}});
        } catch (...) {
            w.failed = true;
        }
    }

    static Walk& walkOf(void* arg) { return *static_cast<Walk*>(arg); }

    static void moveTo(fz_context*, void* arg, float x, float y)
    {
        add(walkOf(arg), PdfSegmentKind::Move, x, y);
        walkOf(arg).current = {x, y};
    }
    static void lineTo(fz_context*, void* arg, float x, float y)
    {
        add(walkOf(arg), PdfSegmentKind::Line, x, y);
        walkOf(arg).current = {x, y};
    }
    // One curve adds three Bezier segments in order: first control, second control, end point.
    static void curveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3)
    {
        Walk& w = walkOf(arg);
        add(w, PdfSegmentKind::Bezier, x1, y1);
        add(w, PdfSegmentKind::Bezier, x2, y2);
        add(w, PdfSegmentKind::Bezier, x3, y3);
        w.current = {x3, y3};
    }
    // Closing adds no segment, so an open and a closed outline with the same points give the same
    // list.
    static void closePath(fz_context*, void*) {}
    // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls become (2, 2) and (4,
    // 2).
    static void quadTo(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2)
    {
        // The cubic of the same curve: each control two thirds of the way to the quadratic's.
        const fz_point p0 = walkOf(arg).current;
        curveTo(ctx, arg, p0.x + 2.0f / 3 * (x1 - p0.x), p0.y + 2.0f / 3 * (y1 - p0.y), x2 + 2.0f / 3 * (x1 - x2),
                y2 + 2.0f / 3 * (y1 - y2), x2, y2);
    }
    // The first control is the current point, which is why each callback that moves the pen has to
    // keep it up to date.
    static void curveToV(fz_context* ctx, void* arg, float x2, float y2, float x3, float y3)
    {
        const fz_point p0 = walkOf(arg).current;
        curveTo(ctx, arg, p0.x, p0.y, x2, y2, x3, y3);
    }
    // The second control coincides with the end point.
    static void curveToY(fz_context* ctx, void* arg, float x1, float y1, float x3, float y3)
    {
        curveTo(ctx, arg, x1, y1, x3, y3, x3, y3);
    }
    // Gives four segments without a line back to the start; the pen returns to the first corner.
    static void rectTo(fz_context*, void* arg, float x1, float y1, float x2, float y2)
    {
        Walk& w = walkOf(arg);
        add(w, PdfSegmentKind::Move, x1, y1);
        add(w, PdfSegmentKind::Line, x2, y1);
        add(w, PdfSegmentKind::Line, x2, y2);
        add(w, PdfSegmentKind::Line, x1, y2);
        w.current = {x1, y1};
    }

    static bool walkPath(fz_context* ctx, const fz_path* path, Walk* walk)
    {
        // The entries are matched by position, so their order must follow the fields of
        // fz_path_walker.
        static const fz_path_walker walker = {moveTo, lineTo, curveTo, closePath, quadTo, curveToV, curveToY, rectTo};
        volatile bool ok = true;
        fz_try(ctx) { fz_walk_path(ctx, path, &walker, walk); }
        fz_catch(ctx) { ok = false; }
        return ok;
    }

    // On false the segments may be partly filled, and both callers throw the object away.
    bool walk(fz_context* ctx, const fz_path* path, fz_matrix ctm, std::vector<PdfSegment>& segments)
    {
        Walk w{ctm, &segments, {0, 0}, false};
        if (!walkPath(ctx, path, &w))
            return false;
        if (w.failed)
            failure = std::make_exception_ptr(std::bad_alloc());
        return !w.failed;
    }

    struct LastFill {
        // Only compared, not followed: the path may be freed by the time the stroke comes.
        const fz_path* path = nullptr;
        fz_matrix ctm{};
        bool valid = false;
    } lastFill_;
};

// Laid out like GlyphDevice, with the MuPDF device first, for the cast in pathsOf.
struct PathDevice {
    fz_device super;
    PathCollector* collector;
};

PathCollector& pathsOf(fz_device* device)
{
    return *reinterpret_cast<PathDevice*>(device)->collector;
}

void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace*,
              const float*, float, fz_color_params)
{
    pathsOf(dev).fill(ctx, path, evenOdd != 0, ctm);
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params)
{
    pathsOf(dev).stroke(ctx, path, stroke, ctm);
}

void pathOther(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
               fz_color_params)
{
    pathsOf(dev).other();
}

template <typename Device, typename Collector>
fz_device* newDevice(fz_context* ctx, Collector* collector, Failure& failure)
{
    Device* volatile device = nullptr;
    // The new device starts with empty callbacks, and MuPDF skips whatever has none; setUp then
    // fills in those the collector needs.
    fz_try(ctx) { device = fz_new_derived_device(ctx, Device); }
    fz_catch(ctx)
    {
        device = nullptr;
        keepMessage(ctx, failure);
    }
    if (device)
        device->collector = collector;
    return reinterpret_cast<fz_device*>(device);
}

// Masks and tiling cells are drawn between these calls; nothing of theirs is taken.
template <typename Collector, Collector& (*of)(fz_device*)>
void hideDuringMasksAndTiles(fz_device* device)
{
    // The lambdas must capture nothing to convert to C function pointers; they reach the collector
    // through the template argument instead.
    device->begin_mask = [](fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*,
                            fz_color_params) { hideFrom(of(dev)); };
    device->end_mask = [](fz_context*, fz_device* dev) { showAgain(of(dev)); };
    // Answering "already drawn" lets MuPDF skip the cell's content.
    device->begin_tile = [](fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
        hideFrom(of(dev));
        return 1;
    };
    device->end_tile = [](fz_context*, fz_device* dev) { showAgain(of(dev)); };
}

// Runs the page's content stream (annotations left out) through a device of ours that feeds `collector`; its
// callbacks are set by `setUp`, masks and tiling cells hidden from it.
template <typename DeviceType, typename Collector, Collector& (*of)(fz_device*), typename SetUp>
void runContents(fz_context* ctx, const Page& page, Collector& collector, SetUp setUp)
{
    Failure failure;
    fz_device* raw = newDevice<DeviceType>(ctx, &collector, failure);
    if (!raw)
        raise(failure);
    const Device device{ctx, raw};
    setUp(raw);
    hideDuringMasksAndTiles<Collector, of>(raw);
    // The matrix moves the origin to the lower-left corner: on a page with bounds 0, 0, 595, 842
    // the point (100, 42) from the top becomes (100, 800).
    if (!runPageContents(ctx, page.page, raw, page.toFrame(), failure))
        raise(failure);
    // MuPDF knows nothing of an exception caught in a callback and finishes normally, so the
    // collector has to be asked afterwards.
    if (collector.failure)
        std::rethrow_exception(collector.failure);
}

// ---- Rendering ---------------------------------------------------------------------------------------------------

bool renderPage(fz_context* ctx, fz_page* page, fz_matrix ctm, bool annotations, fz_pixmap* pixmap,
                Failure& failure)
{
    // Assigned inside the try and read after a possible longjmp: without volatile, fz_always could
    // see a stale value and leave the device undropped.
    fz_device* volatile device = nullptr;
    volatile bool ok = true;
    fz_try(ctx)
    {
        // The scaling matrix is given to the device, so the page itself is run with the identity;
        // passing it in both places would apply it twice.
        device = fz_new_draw_device(ctx, ctm, pixmap);
        if (annotations)
            fz_run_page(ctx, page, device, fz_identity, nullptr);
        else
            fz_run_page_contents(ctx, page, device, fz_identity, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) { fz_drop_device(ctx, device); }
    fz_catch(ctx)
    {
        ok = false;
        keepMessage(ctx, failure);
    }
    return ok;
}

fz_pixmap* newWhitePixmap(fz_context* ctx, int width, int height, Failure& failure)
{
    fz_pixmap* volatile pixmap = nullptr;
    fz_try(ctx)
    {
        // The final 1 asks for an alpha channel, giving four bytes a pixel, the layout that render
        // copies.
        pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 1);
        // Sets alpha to 255 as well, so empty areas of the page come out opaque white instead of
        // transparent.
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
    }
    fz_catch(ctx)
    {
        // Covers the case where the pixmap was made but the clearing failed.
        fz_drop_pixmap(ctx, pixmap);
        pixmap = nullptr;
        keepMessage(ctx, failure);
    }
    return pixmap;
}

} // namespace

struct PdfDocument::Handle {
    // Using a document off the PDF thread is a programming mistake, so it is a logic_error and not
    // a PdfError about the file.
    static void onPdfThread()
    {
        if (!PdfEngine::isCurrentThread())
            throw std::logic_error("PDF document used outside the PDF thread");
    }

    // Borrowed from the PDF thread; the handle does not drop it.
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    int pages = 0;

    ~Handle()
    {
        if (!doc)
            return;
        // A document that reached another thread is still dropped on the PDF thread, where its context lives.
        if (PdfEngine::isCurrentThread()) {
            pdf_drop_document(ctx, doc);
            return;
        }
        // The pointers are copied into the job, so that it does not refer to a handle being
        // destroyed.
        PdfEngine::shared().run([c = ctx, d = doc] { pdf_drop_document(c, d); });
    }

    std::unique_ptr<Page> page(int index) const
    {
        onPdfThread();
        // Indexes start at zero but the message counts from one: index 3 in a three-page document
        // reports page 4.
        if (index < 0 || index >= pages)
            throw PdfError::unreadable(QStringLiteral("la page %1 n'existe pas").arg(index + 1));
        auto page = std::make_unique<Page>(ctx);
        Failure failure;
        // The page pointer is stored before the bounds are asked for, so a page that loads but
        // cannot be measured is still dropped by its owner.
        if (!attempt(ctx, failure, [&] {
                page->page = fz_load_page(ctx, &doc->super, index);
                page->bounds = fz_bound_page(ctx, page->page);
            }))
            raise(failure);
        return page;
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Handle> handle)
    : d_(std::move(handle))
{
}

PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::open(const QString& path)
{
    // The handle exists before the document is opened, so each throw below drops whatever was
    // opened so far.
    auto handle = std::make_unique<Handle>();
    handle->ctx = detail::pdfContext();
    if (!QFile::exists(path))
        throw PdfError::unreadable(QStringLiteral("fichier introuvable"));
    const QByteArray name = QFile::encodeName(path);
    Failure failure;
    fz_context* ctx = handle->ctx;
    Handle* h = handle.get();
    if (!attempt(ctx, failure, [&] { h->doc = pdf_open_document(ctx, name.constData()); }))
        raise(failure);
    // Tested before the pages are counted, so that a locked document gets its own error and not a
    // general reading failure.
    if (pdf_needs_password(ctx, h->doc))
        throw PdfError::passwordProtected();
    if (!attempt(ctx, failure, [&] { h->pages = pdf_count_pages(ctx, h->doc); }))
        raise(failure);
    if (handle->pages <= 0)
        throw PdfError::unreadable(QStringLiteral("aucune page"));
    return PdfDocument(std::move(handle));
}

int PdfDocument::pageCount() const
{
    // Checked even though the stored count needs no MuPDF call: the thread rule is the same for
    // the whole interface.
    Handle::onPdfThread();
    return d_->pages;
}

PdfPageSize PdfDocument::pageSize(int index) const
{
    // The page is loaded for this one question and dropped again, so asking for each page's size
    // costs a load each time.
    const auto page = d_->page(index);
    return {page->width(), page->height()};
}

PdfTextPage PdfDocument::textPage(int index) const
{
    const auto page = d_->page(index);
    fz_context* ctx = d_->ctx;
    // Declared before the collector, which keeps a reference to it, and alive during the whole
    // run, so the font addresses used as keys stay valid.
    PageFonts fonts(ctx, d_->doc);
    fonts.collect(pdf_page_resources(ctx, pdf_page_from_fz_page(ctx, page->page)));
    GlyphCollector collector(ctx, fonts);
    runContents<GlyphDevice, GlyphCollector, glyphsOf>(ctx, *page, collector, [](fz_device* device) {
        device->fill_text = fillText;
        device->stroke_text = strokeText;
        device->clip_text = clipText;
        device->clip_stroke_text = clipStrokeText;
        device->ignore_text = ignoreText;
    });
    return detail::layOutText(collector.glyphs);
}

std::vector<PdfPathObject> PdfDocument::pathObjects(int index) const
{
    const auto page = d_->page(index);
    fz_context* ctx = d_->ctx;
    PathCollector collector;
    runContents<PathDevice, PathCollector, pathsOf>(ctx, *page, collector, [](fz_device* device) {
        device->fill_path = fillPath;
        device->stroke_path = strokePath;
        // Filled text and clip paths count as drawing in between and end a pending
        // fill-then-stroke pair.
        device->fill_text = pathOther;
        device->clip_path = [](fz_context*, fz_device* dev, const fz_path*, int, fz_matrix, fz_rect) {
            pathsOf(dev).other();
        };
    });
    // The objects are a member of a local, which a plain return would copy.
    return std::move(collector.objects);
}

std::optional<PdfRaster> PdfDocument::render(int index, double pixelsPerPoint, PdfRenderContent content) const
{
    const auto page = d_->page(index);
    fz_context* ctx = d_->ctx;
    // Rounded to whole pixels: a page of 595 by 842 points at 1.5 pixels a point gives 893 by
    // 1263.
    const double width = std::round(pixelsPerPoint * page->width());
    const double height = std::round(pixelsPerPoint * page->height());
    // Written with a negation so that an undefined size is refused as well. The product is taken
    // in double, so it cannot overflow before the comparison.
    if (!(width >= 1 && height >= 1) || width * height > pdfRenderMaxPixels)
        return std::nullopt;
    PdfRaster raster;
    raster.width = static_cast<int>(width);
    raster.height = static_cast<int>(height);
    // Allocated before the pixmap exists: if this throws, no MuPDF object is lost. The first
    // factor is widened so the product is not computed in int.
    raster.rgba.resize(qsizetype(raster.width) * raster.height * 4);

    Failure failure;
    fz_pixmap* pixmap = newWhitePixmap(ctx, raster.width, raster.height, failure);
    if (!pixmap)
        raise(failure);
    // Moves the page's corner to zero first, then scales. Unlike the extraction frame, y keeps
    // running down, so the first row is the top of the page.
    const fz_matrix ctm = fz_concat(fz_translate(-page->bounds.x0, -page->bounds.y0),
                                    fz_scale(float(pixelsPerPoint), float(pixelsPerPoint)));
    const bool ok = renderPage(ctx, page->page, ctm, content == PdfRenderContent::WithAnnotations, pixmap, failure);
    if (ok) {
        const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
        const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap);
        const std::size_t row = std::size_t(raster.width) * 4;
        // Copied row by row because the pixmap's stride may be longer than the row itself.
        for (int y = 0; y < raster.height; ++y)
            std::memcpy(raster.rgba.data() + std::ptrdiff_t(row) * y, samples + stride * y, row);
    }
    // The pixmap has no owning object here, so it must be dropped before the failure is raised.
    fz_drop_pixmap(ctx, pixmap);
    if (!ok)
        raise(failure);
    return raster;
}

} // namespace sorel
