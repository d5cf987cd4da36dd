/*
 * Draws a rectangle of an indexed JPEG into a destination image in one of two ways. If the
 * destination can take the stream's own blocks, they are coded again into a new stream without
 * passing through pixels. Otherwise the region is decoded at a reduced scale into the
 * destination's raw pixels, or into a temporary that is then scaled to fit.
 */
#include <cmath>

#include "image/raw_buffer_image.h"
#include "jpeg/images/jpeg_buffer_image.h"
#include "jpeg/indexed/indexed_jpeg_image.h"
#include "jpeg/indexed/passthrough_encoder.h"
#include "jpeg/indexed/region_decoder.h"

namespace {

// The largest side that a JPEG header can state (T.81 B.2.2).
constexpr int64_t kMaxJpegSide = 65535;

// Without the option, the image's own wavelength decides.
bool WantsWavelength(const qvxOptions& options, float own) {
  return options.Get("wavelength", qvxVariant(own)).ToBool();
}

// The destination receives the stream's own blocks: a JPEG buffer image that asks for the whole of
// itself from an MCU-aligned rectangle of its own size, without colouring, of a stream that the
// passthrough header can describe.
qvxJpegBufferImage* PassthroughTarget(qvxIndexedJpegImage& image, qvxWritableImage& destination,
                                      const qvxRect& source, const qvxRect& target,
                                      const qvxOptions& options) {
  auto* buffer = dynamic_cast<qvxJpegBufferImage*>(&destination);
  if (buffer == nullptr) return nullptr;
  const qvxJpegFrameInfo& frame = image.GetFrameInfo();
  // Blocks can be neither scaled nor split at the left and top, hence the equal sizes and aligned
  // origin. The right and bottom edges may fall inside an MCU: with 16x16 MCUs, 100x50 pixels from
  // (32,16) qualify, but not from (8,0).
  if (target != destination.GetBounds() || source.Width() != target.Width() ||
      source.Height() != target.Height() || source.left % frame.mcu_width != 0 ||
      source.top % frame.mcu_height != 0 || target.Width() > kMaxJpegSide ||
      target.Height() > kMaxJpegSide || WantsWavelength(options, image.GetWavelength()) ||
      !qvxPassthroughEncoder::CanDescribe(frame)) {
    return nullptr;
  }
  return buffer;
}

// T.81 allows the decoder any scale; the one taken is the largest reduction whose result is still
// at least the destination's size, judged with one pixel of slack.
uint32_t ChooseScale(const qvxRect& source, const qvxRect& target) {
  // The smaller ratio decides, so that neither side comes out too small: 1000x1000 into 300x200
  // gives 3.34 and 5.0, hence 1/2 and 500x500 samples. The added pixel lets 1023 into 512 count as
  // 2.0.
  const double ratio = std::min(static_cast<double>(static_cast<float>(source.Width() + 1)) /
                                    static_cast<float>(target.Width()),
                                static_cast<double>(static_cast<float>(source.Height() + 1)) /
                                    static_cast<float>(target.Height()));
  if (static_cast<float>(ratio) < 2.0f) return 1;
  if (static_cast<float>(ratio) < 4.0f) return 2;
  if (static_cast<float>(ratio) < 8.0f) return 4;
  return 8;
}

}  // namespace

void qvxDecodeRegion(qvxIndexedJpegImage& image, qvxWritableImage& destination, qvxRect source,
                     qvxRect destination_rect, const qvxOptions& options) {
  const qvxJpegFrameInfo& frame = image.GetFrameInfo();
  qvxIndexedJpegDecoder decoder(frame, *image.GetFile(), *image.GetIndex());

  // Tried before a raw region is requested, because this path paints no pixels.
  if (qvxJpegBufferImage* buffer =
          PassthroughTarget(image, destination, source, destination_rect, options)) {
    qvxPassthroughEncoder encoder(frame);
    decoder.SetPassthrough(encoder);
    decoder.SetRegion(source);
    decoder.Decode();
    const qvxSize size{static_cast<int32_t>(destination_rect.Width()),
                       static_cast<int32_t>(destination_rect.Height())};
    buffer->SetJpegStream(encoder.Finish(size), size);
    return;
  }

  qvxRawRegion region =
      destination.GetRawRegion(image.GetCompatiblePixelFormats(), destination_rect,
                               image.GetColourManager(), {0, 0}, options);
  qvxRawBufferImage& out = region.Buffer();
  // The region is given in full-resolution pixels and read back in scaled samples, so the scale is
  // set first.
  decoder.SetScale(ChooseScale(source, destination_rect));
  decoder.SetRegion(source);
  const qvxRect scaled = decoder.GetRegion();
  const bool direct =
      scaled.Width() == destination_rect.Width() && scaled.Height() == destination_rect.Height();
  std::unique_ptr<qvxRawBufferImage> temporary;
  qvxRawBufferImage* canvas = &out;
  qvxPoint landing = destination_rect.TopLeft();
  if (!direct) {
    // The temporary shares the destination's pixel format, so the final step changes only the
    // size.
    temporary = std::make_unique<qvxRawBufferImage>(
        qvxSize{static_cast<int32_t>(scaled.Width()), static_cast<int32_t>(scaled.Height())},
        out.GetPixelFormat());
    canvas = temporary.get();
    landing = {0, 0};
  }
  decoder.SetOutput(canvas->GetPixelAddress({0, 0}), canvas->GetBytesPerLine(),
                    canvas->GetPixelFormat().channel_order == qvxChannelOrder::kBgr, landing);
  decoder.Decode();
  const qvxVariant wavelength = options.Get("wavelength", qvxVariant(image.GetWavelength()));
  if (wavelength.ToBool() && canvas->GetNoChannels() == 3) {
    // Colouring is confined to the decoded samples, because the canvas may be the destination's
    // own buffer with other pixels around them.
    const qvxRect painted{landing.x, landing.y, landing.x + static_cast<int32_t>(scaled.Width()),
                          landing.y + static_cast<int32_t>(scaled.Height())};
    canvas->ColourByWavelength(wavelength.ToFloat(), image.GetWavelength(), painted);
  }
  if (temporary) {
    // The caller's options stay behind, so colouring is not requested a second time.
    temporary->ScaleFromROIToROI(out, temporary->GetBounds(), destination_rect, qvxEmptyOptions());
  }
  // Must follow the scaling: a JPEG destination encodes its raw pixels at this point.
  region.Finish();
}
