// One page drawn with cairo for the drawing device's vector devices: a PDF, SVG or PostScript
// document, or a raster image at any resolution. Devices draw in device units (unitsPerInch of
// them to the inch); the target scales those to the output's own units (points, SVG pixels,
// image pixels). A document keeps its text as text: glyph runs with the fonts embedded as subsets
// in PDF and PostScript, <text> elements in SVG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/GdiDefs.h"

#include <cairo.h>

class PixelSurface;

class VectorTarget {
public:
    enum class Format { Pdf, Svg, Ps, Image };

    // ---- construction ----
    // A page of width x height device units. dotsPerInch is the resolution of the output: the
    // pixels per inch of an image, and for a document the finest detail it keeps (a trend is
    // reduced to what one such dot can show); it need not be whole (an image for a screen of
    // 1.25 device pixels to a pixel). A page cairo cannot make leaves the target not Ok.
    VectorTarget(Format format, double width, double height, int unitsPerInch, double dotsPerInch);
    ~VectorTarget();
    VectorTarget(const VectorTarget&) = delete;
    VectorTarget& operator=(const VectorTarget&) = delete;
    bool Ok() const;
    // The largest image side, in pixels, an image target is made with.
    static constexpr int kMaxImageSide = 16384;

    // ---- what devices read ----
    Format GetFormat() const { return format_; }
    bool IsDocument() const { return format_ != Format::Image; }
    double Width() const { return width_; } // device units
    double Height() const { return height_; }
    int UnitsPerInch() const { return unitsPerInch_; }
    double DotsPerUnit() const { return dotsPerInch_ / unitsPerInch_; }
    // The drawing context, its user space in device units (with no transformation of a device's
    // own on top: devices draw with the identity the target set up).
    cairo_t* Cairo() { return cr_; }

    // ---- clip ----
    // Makes `box` (device units, half-open) the clip of what is drawn next; an empty optional
    // clip (clipped false) is the whole page. Cheap when the clip is unchanged.
    void UseClip(bool clipped, const RECT& box);

    // ---- text in SVG documents ----
    // Holds a <text> element for the place the next call draws: a marker covering `box` (device
    // units) is painted now, under the current clip, and replaced by the element when the
    // document ends. Text whose marker cairo leaves out (wholly clipped) is left out with it.
    void PlaceSvgText(double left, double top, double right, double bottom, std::string element);
    // SVG user units (pixels) per device unit.
    double SvgScale() const;

    // ---- ending ----
    // Ends the page and starts another of the same size (documents).
    void NextPage();
    // Ends a document and answers its bytes; false with a reason when cairo failed.
    bool Finish(std::vector<std::uint8_t>* bytes, std::string* error);
    // Ends an image and answers its pixels; false with a reason when cairo failed.
    bool FinishImage(PixelSurface* out, std::string* error);

private:
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
    bool End(std::string* error);
    void ReplaceSvgMarkers();

    Format format_;
    double width_, height_;
    int unitsPerInch_;
    double dotsPerInch_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<std::uint8_t> bytes_;
    bool clipped_ = false;
    RECT clip_{};
    std::vector<std::string> svgTexts_;
    bool ended_ = false;
};
