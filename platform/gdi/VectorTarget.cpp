/*
 * Draws a page through cairo into a PDF, PS or SVG byte stream or a pixel image, with coordinates
 * in device units scaled once in the constructor. The stream formats hand their output to Write,
 * which gathers it in bytes_ until the surface is finished. SVG text takes a detour: PlaceSvgText
 * draws a box in a marker colour and keeps the element, and ReplaceSvgMarkers swaps the two in the
 * finished bytes. Drawing must come before Finish or FinishImage, because both go through End,
 * which destroys the cairo context.
 */
#include "platform/gdi/VectorTarget.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/PixelSurface.h"

namespace {
// An SVG text marker is a fill whose colour components are k + 1/2 of 255: no colour a device
// draws with (whole steps of 1/255) looks like that.
constexpr int kMarkerBase = 254;

// Writes the index in base 254 with red as the lowest digit: 300 gives digits 46, 1, 0, so the
// components are 46.5, 1.5 and 0.5 over 255. MarkerAt reads them back in the same order.
void MarkerColour(std::size_t index, double* r, double* g, double* b) {
    *r = (double(index % kMarkerBase) + 0.5) / 255.0;
    *g = (double(index / kMarkerBase % kMarkerBase) + 0.5) / 255.0;
    *b = (double(index / kMarkerBase / kMarkerBase) + 0.5) / 255.0;
}

// A percentage of cairo's SVG colours back to a marker digit; -1 for a plain colour.
int MarkerDigit(double percent) {
    // For digit 46 the percentage is about 18.2353, and times 2.55 that is 46.5, so the floor is
    // the digit. A plain 128/255 gives 128.0, half a step off, and is refused. The 0.01 absorbs
    // the rounding of printed decimals.
    double v = percent * 2.55;
    double whole = std::floor(v);
    if (std::fabs(v - whole - 0.5) > 0.01 || whole < 0 || whole >= kMarkerBase)
        return -1;
    return static_cast<int>(whole);
}

// The marker index of a "fill:rgb(a%,b%,c%)" at `at` in text; -1 when it is no marker.
long MarkerAt(const std::string& text, std::size_t at, std::size_t* end) {
    const char* p = text.c_str() + at;
    char* next = nullptr;
    long index = 0, scale = 1;
    for (int i = 0; i < 3; ++i) {
        double percent = std::strtod(p, &next);
        if (next == p || *next != '%')
            return -1;
        int digit = MarkerDigit(percent);
        if (digit < 0)
            return -1;
        index += digit * scale;
        scale *= kMarkerBase;
        p = next + 1;
        if (i < 2) {
            if (*p != ',')
                return -1;
            ++p;
        }
    }
    *end = static_cast<std::size_t>(p - text.c_str());
    return index;
}

// Output units per device unit: points for PDF and PS, CSS pixels for SVG, dots for an image. At
// 600 units per inch a PDF scales by 0.12, so 6000 units become 720 points.
double OutputScale(VectorTarget::Format format, int unitsPerInch, double dotsPerInch) {
    switch (format) {
    case VectorTarget::Format::Pdf:
    case VectorTarget::Format::Ps:
        return 72.0 / unitsPerInch;
    case VectorTarget::Format::Svg:
        return 96.0 / unitsPerInch;
    default:
        return dotsPerInch / unitsPerInch;
    }
}
} // namespace

VectorTarget::VectorTarget(Format format, double width, double height, int unitsPerInch,
                           double dotsPerInch)
    : format_(format), width_(width), height_(height), unitsPerInch_(std::max(unitsPerInch, 1)),
      dotsPerInch_(std::max(dotsPerInch, 1.0)) {
    // Written as a negation so that NaN is turned away along with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        return;
    double scale = OutputScale(format, unitsPerInch_, dotsPerInch_);
    double w = width * scale, h = height * scale;
    switch (format) {
    case Format::Pdf:
        surface_ = cairo_pdf_surface_create_for_stream(Write, this, w, h);
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Plotvia");
        break;
    case Format::Ps:
        surface_ = cairo_ps_surface_create_for_stream(Write, this, w, h);
        cairo_ps_surface_dsc_comment(surface_, "%%Creator: Plotvia");
        break;
    case Format::Svg:
        surface_ = cairo_svg_surface_create_for_stream(Write, this, w, h);
        cairo_svg_surface_set_document_unit(surface_, CAIRO_SVG_UNIT_PX);
        break;
    case Format::Image: {
        // Part of a pixel still needs a whole one, but without the small allowance a width of
        // 800.0000000001 from rounding would become 801.
        double pw = std::ceil(w - 1e-6), ph = std::ceil(h - 1e-6);
        if (pw > kMaxImageSide || ph > kMaxImageSide)
            return;
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pw),
                                              static_cast<int>(ph));
        break;
    }
    }
    // Cairo reports a failed creation through an error surface, not a null pointer, so the status
    // has to be asked for.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    cr_ = cairo_create(surface_);
    if (format == Format::Image) { // an image starts white, as paper does
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    }
    cairo_scale(cr_, scale, scale);
}

VectorTarget::~VectorTarget() {
    // The context goes first as it draws on the surface. Destroying an unfinished document surface
    // can still call Write, which works here because bytes_ outlives the destructor body.
    if (cr_)
        cairo_destroy(cr_);
    if (surface_)
        cairo_surface_destroy(surface_);
}

bool VectorTarget::Ok() const {
    return cr_ != nullptr && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

cairo_status_t VectorTarget::Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<VectorTarget*>(closure);
    // An exception must not unwind through cairo's C frames, so a failed allocation becomes a
    // status that End can report.
    try {
        self->bytes_.insert(self->bytes_.end(), data, data + length);
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

void VectorTarget::UseClip(bool clipped, const RECT& box) {
    if (!cr_ || (clipped == clipped_ &&
                 (!clipped || (box.left == clip_.left && box.top == clip_.top &&
                               box.right == clip_.right && box.bottom == clip_.bottom))))
        return;
    // cairo_clip only intersects with the clip in force, so without the reset a new box could
    // never be larger than the last.
    cairo_reset_clip(cr_);
    if (clipped) {
        cairo_rectangle(cr_, box.left, box.top, double(box.right) - box.left,
                        double(box.bottom) - box.top);
        cairo_clip(cr_);
    }
    clipped_ = clipped;
    clip_ = box;
}

double VectorTarget::SvgScale() const {
    return 96.0 / unitsPerInch_;
}

void VectorTarget::PlaceSvgText(double left, double top, double right, double bottom,
                                std::string element) {
    if (!cr_ || format_ != Format::Svg)
        return;
    double r, g, b;
    // The colour encodes the position the element is about to take in svgTexts_, so it must be
    // computed before the push.
    MarkerColour(svgTexts_.size(), &r, &g, &b);
    svgTexts_.push_back(std::move(element));
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr_, r, g, b);
    // The minimum size keeps an empty text box from being dropped as a fill with no area, which
    // would lose its text.
    cairo_rectangle(cr_, left, top, std::max(right - left, 0.01), std::max(bottom - top, 0.01));
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Every marker fill cairo wrote becomes its text element, in place, so the text keeps its order
// among the other shapes and the clip group around it.
void VectorTarget::ReplaceSvgMarkers() {
    if (svgTexts_.empty())
        return;
    std::string text(bytes_.begin(), bytes_.end()), out;
    out.reserve(text.size());
    const std::string key = "fill:rgb(";
    std::size_t copied = 0, at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        std::size_t end = 0;
        long index = MarkerAt(text, at + key.size(), &end);
        // The whole element around the colour is replaced, from its opening bracket to its
        // self-closing end. An opening before `copied` belongs to output already handled, so such
        // a match is skipped and stays as it is.
        std::size_t open = text.rfind('<', at), close = text.find("/>", at);
        if (index < 0 || static_cast<std::size_t>(index) >= svgTexts_.size() ||
            open == std::string::npos || open < copied || close == std::string::npos) {
            at += key.size();
            continue;
        }
        out.append(text, copied, open - copied);
        out += svgTexts_[static_cast<std::size_t>(index)];
        copied = at = close + 2;
    }
    out.append(text, copied, std::string::npos);
    bytes_.assign(out.begin(), out.end());
}

void VectorTarget::NextPage() {
    if (cr_ && IsDocument())
        cairo_show_page(cr_);
}

bool VectorTarget::End(std::string* error) {
    if (!cr_) {
        if (error)
            *error = "the page could not be made";
        return false;
    }
    if (ended_) {
        if (error)
            *error = "the page has ended already";
        return false;
    }
    ended_ = true;
    // Read before the context is destroyed, since drawing errors are kept there; they take
    // precedence over the surface's own status below.
    cairo_status_t drawn = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_flush(surface_);
    // Finishing sends the remaining bytes through Write. An image is only flushed, because
    // FinishImage still reads its pixels.
    if (IsDocument())
        cairo_surface_finish(surface_);
    cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(surface_);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool VectorTarget::Finish(std::vector<std::uint8_t>* bytes, std::string* error) {
    if (!IsDocument()) {
        if (error)
            *error = "an image has no document";
        return false;
    }
    if (!End(error))
        return false;
    // Only after End are the bytes complete enough to search.
    if (format_ == Format::Svg)
        ReplaceSvgMarkers();
    *bytes = std::move(bytes_);
    bytes_.clear();
    return true;
}

bool VectorTarget::FinishImage(PixelSurface* out, std::string* error) {
    if (IsDocument()) {
        if (error)
            *error = "a document has no pixels";
        return false;
    }
    if (!End(error))
        return false;
    int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    out->Resize(w, h);
    for (int y = 0; y < h; ++y) {
        // The stride is in bytes and may exceed four times the width, so each row is located by it
        // and not by the pixel count.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        std::uint32_t* to = out->Row(y);
        for (int x = 0; x < w; ++x)
            to[x] = row[x] & 0xFFFFFF; // RGB24 holds 0x00RRGGBB as the surfaces do
    }
    return true;
}
