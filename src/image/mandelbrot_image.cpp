/*
 * Computes a picture of the Mandelbrot set on request instead of storing pixels. The constructor
 * fixes the size, metadata, physical bounds and focal planes. Drawing then maps each destination
 * pixel to a point of the complex plane, counts the steps until it escapes and colours it by
 * plane. Resize uses the same path.
 */
#include "image/mandelbrot_image.h"

#include <limits>

#include "foundation/color.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

constexpr qvxPixelFormat kMandelbrotFormat{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr};
constexpr int32_t kHalfWidthNm = 1500000;  // the set is shown 3 mm wide
constexpr int32_t kPlaneCount = 6;
constexpr int32_t kPlaneStepNm = 1000;
// With 254 the counts of escaping points run from 0 to 253, so count plus 1 fits a byte and 0
// stays free for bounded points.
constexpr int kIterations = 254;

// The number of steps after which the point escapes, or kIterations when it stays bounded.
int EscapeCount(double re_c, double im_c) {
  double re = re_c;
  double im = im_c;
  for (int n = 0; n < kIterations; ++n) {
    // Compares the squared modulus with 4, which is radius 2 without a square root. For c = 2 the
    // first test sees exactly 4 and goes on; the next value is 6, so the result is 1.
    if (re * re + im * im > 4.0) return n;
    // Held apart because the imaginary part below still needs the old real part.
    const double next_re = re * re - im * im + re_c;
    im = 2 * re * im + im_c;
    re = next_re;
  }
  return kIterations;
}

// Writes blue, green, red for one point; false leaves the pixel as it was.
bool Colour(int zindex, int n, uint8_t* bgr) {
  // Tested before the plane, so bounded points are black for every zindex, 6 and above included.
  if (n == kIterations) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    return true;
  }
  const uint8_t level = static_cast<uint8_t>(n + 1);
  switch (zindex) {
    case 2:
      bgr[0] = bgr[1] = bgr[2] = level;
      return true;
    case 3:
      bgr[0] = level, bgr[1] = 0, bgr[2] = 0;
      return true;
    case 4:
      bgr[0] = 0, bgr[1] = level, bgr[2] = 0;
      return true;
    case 5:
      bgr[0] = 0, bgr[1] = 0, bgr[2] = level;
      return true;
    default:
      break;
  }
  if (zindex >= 6) return false;
  // Planes 0 and 1 (and below): the escape count as a visible wavelength, 380 to 630 nm.
  const float steps = static_cast<float>(zindex == 0 ? kIterations - n : n);
  // A count of 127 gives 505 nm. Plane 0 runs the scale backwards: count 0 gives 630 nm there and
  // 380 nm on plane 1.
  const float nm = steps * 250.0f / 254.0f + 380.0f;
  qvxColor colour(255, 255, 255, 8);
  colour.ApplyWavelength(nm);
  colour.GetRGB8(bgr[2], bgr[1], bgr[0]);
  return true;
}

}  // namespace

qvxMandelbrotImage::qvxMandelbrotImage(qvxSize size) {
  // Worked out in 64 bits and checked before narrowing; the width test here prevents a division by
  // zero. An image of 300 by 200 pixels gets a height of 2000000 nm.
  const int64_t physical_height =
      size.width > 0 ? int64_t{size.height} * (2 * kHalfWidthNm) / size.width : 0;
  if (size.width <= 0 || size.height <= 0 ||
      physical_height > std::numeric_limits<int32_t>::max()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            "qvxMandelbrotImage::qvxMandelbrotImage");
  }
  SetPixelSize(size);
  SetInitialised();
  SetMetadata(qvxImageKey::kLens, qvxVariant(160.0f));
  SetMetadata(qvxImageKey::kBackgroundColor, qvxVariant(0));
  SetMetadata(qvxImageKey::kTitle, qvxVariant("Mandelbrot Set"));
  SetMetadata(qvxImageKey::kCreator, qvxVariant("QVX.view 2"));
  SetMetadata(qvxImageKey::kHardwareMake, qvxVariant("Quillon"));
  SetMetadata(qvxImageKey::kHardwareModel, qvxVariant("Mandelbrot Set"));
  SetMetadata(qvxImageKey::kHardwareSerial, qvxVariant("Z = z\xC2\xB2 + c"));
  SetMetadata(qvxImageKey::kCompressionType, qvxVariant("Fractal"));
  const int32_t height_nm = static_cast<int32_t>(physical_height);
  // The bounds are centred on zero. The bottom is derived from the top, so rounding an odd height
  // cannot change the total.
  const int32_t top = -qvxRound(height_nm * 0.5);
  SetPhysicalBounds({-kHalfWidthNm, top, kHalfWidthNm, top + height_nm});
  for (int32_t plane = 0; plane < kPlaneCount; ++plane) AddPlane(plane * kPlaneStepNm);
}

qvxPixelFormatRanges qvxMandelbrotImage::GetCompatiblePixelFormats() const {
  // The two ends differ only in row alignment, so the drawing loop must step rows by the buffer's
  // own line length.
  qvxPixelFormat widest = kMandelbrotFormat;
  widest.row_alignment = kAnyRowAlignment;
  return {{kMandelbrotFormat, widest}};
}

qvxPixelFormat qvxMandelbrotImage::GetPixelFormat() const {
  return {static_cast<uint32_t>(GetBitsPerChannel()), static_cast<uint32_t>(GetNoChannels()),
          qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr};
}

void qvxMandelbrotImage::ConvertTo(qvxWritableImage&, const qvxOptions&) {}

void qvxMandelbrotImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                           qvxRect destination_rect, const qvxOptions& options) {
  const int32_t zindex = options.Get("zindex", qvxVariant(GetPlaneNearestZero())).ToInt();
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), destination_rect,
                                                 GetColourManager(), {0, 0}, options);
  qvxRawBufferImage& out = region.Buffer();
  // Throws unless the whole destination_rect lies in the region's buffer.
  out.GetPixelAddress({destination_rect.right - 1, destination_rect.bottom - 1});
  uint8_t* row = out.GetPixelAddress(destination_rect.TopLeft());
  const int64_t bytes_per_line = out.GetBytesPerLine();

  // Column 0 lies at -2.0 and column W - 1 at 1.0; row 0 at +yTop and row H - 1 at -yTop.
  const double w = width_;
  const double h = height_;
  // Keeps the scale equal on both axes: 300 by 200 pixels span 3.0 by 2.0, so this is 1.0. The
  // steps below fall to 0 for a single column or row, which avoids dividing by zero.
  const double y_top = 1.5 * h / w;
  const double dx = width_ > 1 ? 3.0 / (w - 1) : 0.0;
  const double dy = height_ > 1 ? 2 * y_top / (h - 1) : 0.0;
  // Taken from the rectangles after mapping. A source 100 wide drawn 50 wide gives 2, so every
  // second column is sampled, without averaging.
  const double x_ratio =
      static_cast<double>(source.Width()) / static_cast<double>(destination_rect.Width());
  const double y_ratio =
      static_cast<double>(source.Height()) / static_cast<double>(destination_rect.Height());
  for (int64_t j = 0; j < destination_rect.Height(); ++j, row += bytes_per_line) {
    // Computed from the index rather than summed up, so rounding errors do not build up down the
    // image.
    const double y = source.top + static_cast<double>(j) * y_ratio;
    const double im = y_top - y * dy;
    uint8_t* p = row;
    for (int64_t i = 0; i < destination_rect.Width(); ++i, p += 3) {
      const double x = source.left + static_cast<double>(i) * x_ratio;
      Colour(zindex, EscapeCount(x * dx - 2.0, im), p);
    }
  }
  region.Finish();
}

// Each destination pixel is calculated afresh, so enlarging shows real detail: at four times the
// size, points a quarter of a pixel apart are evaluated.
void qvxMandelbrotImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  ScaleFromROIToROI(destination, GetBounds(), destination.GetBounds(), options);
}
