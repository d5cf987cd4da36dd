// Resampling, rotation and copying of raw buffer images through the imaging kit, and the
// wavelength colouring of single-wavelength images.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/buffer.h"
#include "image/image_exception.h"
#include "image/kit_adapter.h"
#include "image/raw_buffer_image.h"
#include "image/sample_access.h"

namespace {

constexpr int32_t kDefaultScaling = static_cast<int32_t>(kit::Interpolation::kSupersample);
constexpr int32_t kDefaultRotation = static_cast<int32_t>(kit::Interpolation::kNearest);

// Supersampling only shrinks: an axis that keeps or grows its size takes cubic instead.
int32_t ResizeInterpolation(int32_t requested, bool grows) {
  // An explicit request for supersampling cannot be told from the default here and is replaced as
  // well; other modes pass unchanged. The callers set `grows` when either axis keeps or grows its
  // size, so 200 x 100 to 100 x 100 uses cubic for both axes.
  if (requested == kDefaultScaling && grows)
    return static_cast<int32_t>(kit::Interpolation::kCubic);
  return requested;
}

// The view owns nothing: it is valid as long as the image keeps its present buffer, so it is built
// right where the kit is called.
kit::ConstView WholeView(const qvxRawBufferImage& image) {
  return {image.GetBuffer().GetPointer().Get(), static_cast<ptrdiff_t>(image.GetBytesPerLine()),
          image.GetPixelWidth(), image.GetPixelHeight()};
}

// The rectangle of `image`, which must lie inside it.
kit::View ViewAt(qvxRawBufferImage& image, const qvxRect& rect) {
  // Right and bottom are exclusive, so an edge equal to the width or height still fits.
  // GetPixelAddress checks the first pixel alone, and the view carries just an address and
  // extents, so the far edges have to be tested here.
  if (!qvxRectOfSize(image.GetPixelSize()).Contains(rect.TopLeft()) ||
      rect.right > image.GetPixelWidth() || rect.bottom > image.GetPixelHeight()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "qvxRawBufferImage::GetPixelAddress");
  }
  return {image.GetPixelAddress(rect.TopLeft()), static_cast<ptrdiff_t>(image.GetBytesPerLine()),
          static_cast<int>(rect.Width()), static_cast<int>(rect.Height())};
}

qvxBuffer WorkingBuffer(const qvxIppInterface& adapter, std::string_view operation,
                        kit::Window window, int width, int height, int32_t interpolation) {
  // The size depends on window, target size and interpolation. Callers must pass the values they
  // later give to IppResize, which means after ResizeInterpolation has made its choice.
  size_t size = 0;
  qvxIppInterface::CheckStatus(
      "qvxRawBufferImage", operation,
      kit::ResizeBufferSize(adapter.GetPixelType(), window, width, height,
                            static_cast<kit::Interpolation>(interpolation), size));
  return qvxBuffer(uint64_t{size}, "working buffer for IppResize");
}

// The option "wavelength", or the image's own; 0 asks for no colouring.
float RequestedWavelength(const qvxOptions& options, float own) {
  // Without the option the image's own wavelength answers, so an image that has one is coloured by
  // default, and passing 0 turns that off.
  const qvxVariant requested = options.Get("wavelength", qvxVariant(own));
  return requested.ToInt64() != 0 ? requested.ToFloat() : 0.0f;
}

}  // namespace

void qvxRawBufferImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                          qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  int32_t interpolation = options.Get("interpolation", qvxVariant(kDefaultScaling)).ToInt();
  // Both rectangles may be altered here, so the emptiness test, the target size and the choice of
  // interpolation all have to follow.
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  const int dst_width = static_cast<int>(destination_rect.Width());
  const int dst_height = static_cast<int>(destination_rect.Height());
  interpolation =
      ResizeInterpolation(interpolation, destination_rect.Width() >= source.Width() ||
                                             destination_rect.Height() >= source.Height());

  // The adapter lookup and the working buffer come before GetRawRegion, so a format the kit has no
  // type for fails before the destination is involved.
  const qvxIppInterface& adapter = GetIppInterface();
  const kit::Window window{source.left, source.top, static_cast<int>(source.Width()),
                           static_cast<int>(source.Height())};
  qvxBuffer work = WorkingBuffer(adapter, "ScaleFromROIToROI(ippiResizeGetBufSize)", window,
                                 dst_width, dst_height, interpolation);
  // Exactly this image's format is requested because one adapter, picked from format_, handles
  // both sides. The size {0, 0} keeps the destination's own dimensions, so destination_rect is
  // valid in the region's buffer too, whether that is a temporary or the destination itself.
  qvxRawRegion region = destination.GetRawRegion(qvxExactFormat(format_), destination_rect,
                                                 GetColourManager(), {0, 0}, options);
  qvxRawBufferImage& out = region.Buffer();
  adapter.IppResize(WholeView(*this), window, ViewAt(out, destination_rect), interpolation,
                    work.Bytes());
  const float wavelength = RequestedWavelength(options, wavelength_);
  // ColourByWavelength throws for other channel counts, so a one-channel result is left as
  // resampled.
  if (wavelength != 0 && out.GetNoChannels() == 3) {
    out.ColourByWavelength(wavelength, wavelength_, destination_rect);
  }
  // Needed on the successful path: destroying the region does not write a temporary back.
  region.Finish();
}

void qvxRawBufferImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("Resize", destination.IsInitialised());
  int32_t interpolation = options.Get("interpolation", qvxVariant(kDefaultScaling)).ToInt();
  const qvxSize size = destination.GetPixelSize();
  // The rectangle covers the whole destination, so a temporary is not first filled with the old
  // pixels, which the resize replaces anyway.
  qvxRawRegion region = destination.GetRawRegion(qvxExactFormat(format_), qvxRectOfSize(size),
                                                 GetColourManager(), size, options);
  qvxRawBufferImage& out = region.Buffer();
  const qvxSize out_size = out.GetPixelSize();
  CheckInitialised("GetIPPFullRoi");
  interpolation =
      ResizeInterpolation(interpolation, out_size.width >= width_ || out_size.height >= height_);
  const qvxIppInterface& adapter = GetIppInterface();
  const kit::Window window{0, 0, width_, height_};
  qvxBuffer work = WorkingBuffer(adapter, "Resize(ippiResizeGetBufSize)", window, out_size.width,
                                 out_size.height, interpolation);
  adapter.IppResize(WholeView(*this), window, ViewAt(out, qvxRectOfSize(out_size)), interpolation,
                    work.Bytes());
  const float wavelength = RequestedWavelength(options, wavelength_);
  if (wavelength != 0) out.ColourByWavelength(wavelength, wavelength_, {});
  destination.CopyPhysicalBounds(*this);
  region.Finish();
}

void qvxRawBufferImage::Rotate(qvxWritableImage& destination, double degrees,
                               const qvxOptions& options) {
  CheckInitialised("Rotate", destination.IsInitialised());
  const qvxSize size = destination.GetPixelSize();
  qvxRawRegion region = destination.GetRawRegion(qvxExactFormat(format_), qvxRectOfSize(size),
                                                 GetColourManager(), size, options);
  qvxRawBufferImage& out = region.Buffer();
  const qvxSize out_size = out.GetPixelSize();
  // The source centre lands on the destination centre, on whole pixels.
  const double cx = (width_ - 1) * 0.5;
  // Centres are in pixel indices: a width of 101 has its centre at 50, a width of 4 at 1.5,
  // between two pixels.
  const double cy = (height_ - 1) * 0.5;
  // Rows count downwards, so the negated angle makes a positive rotation counter-clockwise on
  // screen. The formulas turn the source centre about the origin, and the shifts then carry it to
  // the destination centre. For a 101 x 51 source turned by 90 degrees into 51 x 101, the centre
  // (50, 25) goes to (25, -50), which gives shifts of 0 and 100.
  const double t = -degrees * std::numbers::pi / 180.0;
  const double rotated_x = cx * std::cos(t) - cy * std::sin(t);
  const double rotated_y = cx * std::sin(t) + cy * std::cos(t);
  const double x_shift = qvxRound((out_size.width - 1) * 0.5 - rotated_x);
  const double y_shift = qvxRound((out_size.height - 1) * 0.5 - rotated_y);
  // The flag is added to whatever mode was requested; the unsigned cast keeps the OR a plain bit
  // operation.
  const int32_t interpolation = static_cast<int32_t>(
      static_cast<uint32_t>(options.Get("interpolation", qvxVariant(kDefaultRotation)).ToInt()) |
      kSmoothEdgeFlag);
  GetIppInterface().IppRotate(WholeView(*this), ViewAt(out, qvxRectOfSize(out_size)), degrees,
                              x_shift, y_shift, interpolation);
  region.Finish();
}

void qvxRawBufferImage::CopyROIToROI(qvxWritableImage& destination, qvxRect source, qvxPoint point,
                                     const qvxOptions& options) {
  CheckInitialised("CopyROIToROI", destination.IsInitialised());
  // The target starts with the source's full extent: 50 x 40 placed at (80, 10) gives {80, 10,
  // 130, 50}. Fitting it to the destination is left to MapRectToRect.
  qvxRect target{point.x, point.y, static_cast<int32_t>(point.x + source.Width()),
                 static_cast<int32_t>(point.y + source.Height())};
  MapRectToRect(source, GetBounds(), target, destination.GetBounds());
  if (source.IsEmpty() || target.IsEmpty()) return;
  // One to one, so both rectangles have one size; the smaller guards against rounding.
  target.right = static_cast<int32_t>(target.left + std::min(source.Width(), target.Width()));
  target.bottom = static_cast<int32_t>(target.top + std::min(source.Height(), target.Height()));
  qvxRawRegion region = destination.GetRawRegion(qvxExactFormat(format_), target,
                                                 GetColourManager(), {0, 0}, options);
  qvxRawBufferImage& out = region.Buffer();
  const kit::View to = ViewAt(out, target);
  // The extents come from the target view, so the copy reads exactly as many pixels as it writes.
  const kit::ConstView from{GetPixelAddress(source.TopLeft()),
                            static_cast<ptrdiff_t>(GetBytesPerLine()), to.width, to.height};
  GetIppInterface().IppCopy(from, to);
  const float wavelength = RequestedWavelength(options, wavelength_);
  // Limited to the target, so pixels around the copied rectangle keep their colours.
  if (wavelength != 0) out.ColourByWavelength(wavelength, wavelength_, target);
  region.Finish();
}

void qvxRawBufferImage::ColourByWavelength(float target, float source, qvxRect rect) {
  // An empty rectangle is widened before the clipping. One that becomes empty through the clipping
  // lies outside the image, and the loops then do nothing.
  if (rect.IsEmpty()) rect = GetBounds();
  rect = qvxIntersect(rect, GetBounds());
  if (GetNoChannels() != 3) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "not a colour image");
  }
  const int bytes = qvxSampleBytes(format_, "ColourByWavelength");
  const bool bgr = format_.channel_order == qvxChannelOrder::kBgr;
  // Puts the factors in the order of the samples in memory, so the pixel loop needs no case for
  // BGR.
  auto in_memory_order = [bgr](float nm, float out[3]) {
    float red = 0, green = 0, blue = 0;
    qvxWavelengthToRGB(nm, red, green, blue);
    out[0] = bgr ? blue : red;
    out[1] = green;
    out[2] = bgr ? red : blue;
  };
  int channel = -1;  // the largest sample
  if (source != 0) {
    float m[3];
    in_memory_order(source, m);
    // The index is a memory position. Factors {0, 1, 0} pick 1; on ties, {1, 1, 0} picks 1 and {1,
    // 0, 1} picks 2.
    channel = m[0] > m[2] && m[0] > m[1] ? 0 : m[1] > m[2] ? 1 : 2;
  }
  float f[3];
  in_memory_order(target, f);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    // Fetched anew for each row, because stepping on from the previous row's end would run into
    // its padding.
    uint8_t* p = GetPixelAddress({rect.left, y});
    for (int32_t x = rect.left; x < rect.right; ++x, p += 3 * bytes) {
      uint32_t s[3];
      for (int c = 0; c < 3; ++c) s[c] = qvxReadSample(p + c * bytes, bytes);
      // All three samples are read before one is written, since the result replaces them in place.
      // With samples {10, 200, 30}, channel 1 and factors {1, 0.5, 0}, the intensity is 200 and
      // the pixel becomes {200, 100, 0}; fractions are cut off.
      const uint32_t intensity = channel >= 0 ? s[channel] : std::max({s[0], s[1], s[2]});
      for (int c = 0; c < 3; ++c) {
        qvxWriteSample(p + c * bytes, bytes,
                       static_cast<uint32_t>(static_cast<float>(intensity) * f[c]));
      }
    }
  }
}
