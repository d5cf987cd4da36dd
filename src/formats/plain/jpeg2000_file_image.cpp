/*
 * Turns one compressed stream into 8-bit colour pixels in a raw region of the destination.
 * ConvertTo reads the bytes under a process-wide lock, checks the component layout on the header,
 * decodes, checks again, reduces the planes to bytes and interleaves them into the region. The
 * second check is the one the pixel loops depend on, since they do no bounds checks of their own.
 * Scaling takes the same way through a complete raw buffer.
 */
#include "formats/plain/jpeg2000_file_image.h"

#include <vector>

#include "formats/plain/jpeg2000_decoder.h"
#include "formats/plain/jpeg2000_pixels.h"
#include "foundation/buffer.h"
#include "foundation/format.h"
#include "foundation/lock.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

// Reading code streams from their files is serialised across the process, as slides that many
// threads read at once are often remote; the decoding is not.
qvxCriticalSection& StreamReadLock() {
  // Built on first use, which the language makes thread-safe, and shared by all images of this
  // class.
  static qvxCriticalSection section;
  return section;
}

// The lock covers opening and reading and is released on return, so a slow decode in one thread
// does not hold up another thread's read.
qvxBuffer ReadStream(qvxFile& file) {
  qvxLock lock(StreamReadLock());
  return file.OpenRead().ReadBuffer("JP2K Buffer");
}

[[noreturn]] void Unsupported(const std::string& name, const char* what) {
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                          qvxFormat("JPEG 2000 stream of '%s': %s", name.c_str(), what));
}

bool SameSize(const qvxJpeg2000Component& a, const qvxJpeg2000Component& b) {
  return a.width == b.width && a.height == b.height;
}

// The layout the components allow, or 1028 for what the conversion cannot show. Run on the
// header and again on the decoded image, which a JP2 palette may have widened.
qvxJpeg2000Layout ChooseLayout(const std::vector<qvxJpeg2000Component>& c, uint32_t compression,
                               qvxSize size, const std::string& name) {
  // An empty list is refused here as well, so c[0] exists for the checks that follow.
  if (c.empty() || c.size() > 3) Unsupported(name, "more than three components");
  // A first component smaller than the declared size passes; only the pixels it has are written
  // later.
  if (c[0].width < 1 || c[0].height < 1 || c[0].width > static_cast<uint32_t>(size.width) ||
      c[0].height > static_cast<uint32_t>(size.height)) {
    Unsupported(name, "larger than its tile");
  }
  // The lower bound matters to ConvertTo, which subtracts one from the unsigned precision: 1..32
  // become codes 0..31, while 0 would wrap.
  if (c[0].precision < 1 || c[0].precision > 32) Unsupported(name, "sample precision");
  // One or two components both show as grey, and ConvertTo then uses only the first plane.
  if (c.size() != 3) return qvxJpeg2000Layout::kGrey;
  const bool ycbcr = compression == qvxJpeg2000FileImage::kYCbCrCompression;
  if (SameSize(c[0], c[1]) && SameSize(c[0], c[2])) {
    return ycbcr ? qvxJpeg2000Layout::kYCbCr : qvxJpeg2000Layout::kRgb;
  }
  // Chroma at half width and full height; an odd width keeps its last half sample.
  const uint32_t half = c[0].width / 2 + c[0].width % 2;
  // For a width of 5, half is 2 + 1 = 3: the last pixel, x = 4, reads chroma sample 4 >> 1 = 2,
  // the third and last. Without the rounding up it would read beyond the row.
  if (ycbcr && SameSize(c[1], c[2]) && c[1].height == c[0].height && c[1].width == half) {
    return qvxJpeg2000Layout::kYCbCr422;
  }
  Unsupported(name, "component sampling");
}

}  // namespace

// The image counts as initialised before a byte of the stream is read, so a damaged stream shows
// up in ConvertTo and not here.
qvxJpeg2000FileImage::qvxJpeg2000FileImage(std::unique_ptr<qvxFile> file, uint32_t compression,
                                           uint64_t data_size, qvxSize pixel_size)
    : compression_(compression) {
  SetFile(std::move(file));
  SetDataSize(data_size);
  SetPixelSize(pixel_size);
  SetInitialised();
}

// Minimum and maximum of each range differ only in row alignment, so depth, channel count and
// packing are fixed. BGR stands first.
qvxPixelFormatRanges qvxJpeg2000FileImage::CompatibleFormats() {
  auto range = [](uint32_t order) {
    return qvxPixelFormatRange{{8, 3, qvxPacking::kWholeBytes, 0, order},
                               {8, 3, qvxPacking::kWholeBytes, kAnyRowAlignment, order}};
  };
  return {range(qvxChannelOrder::kBgr), range(qvxChannelOrder::kRgb)};
}

qvxPixelFormat qvxJpeg2000FileImage::ReportedFormat() {
  return {8, 3, qvxPacking::kBits, 0, qvxChannelOrder::kOther};
}

qvxPixelFormat qvxJpeg2000FileImage::GetPixelFormat() const {
  CheckInitialised("GetPixelFormat");
  return ReportedFormat();
}

int32_t qvxJpeg2000FileImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  return 8;
}

void qvxJpeg2000FileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  const std::string name = GetFilename();
  const qvxBuffer bytes = ReadStream(*file_);

  qvxJpeg2000Decoder decoder(bytes.Bytes(), name);
  // The result is dropped on purpose: this call throws for an unsuitable header before the cost of
  // decoding is paid.
  ChooseLayout(decoder.Components(), compression_, GetPixelSize(), name);
  decoder.Decode();
  // The components have to be fetched anew, as those from the header carry no samples. Their spans
  // point into the decoder, which lives to the end of this method.
  const std::vector<qvxJpeg2000Component> components = decoder.Components();
  const qvxJpeg2000Layout layout = ChooseLayout(components, compression_, GetPixelSize(), name);

  // One depth for all components: the first one's, as the TIFF streams give it.
  const uint32_t depth_code = components[0].precision - 1;
  std::vector<qvxJpeg2000Plane> planes;
  const size_t used = layout == qvxJpeg2000Layout::kGrey ? 1 : 3;
  // Each reduced plane is a copy with its own bytes. Grey takes one plane even if the stream has
  // two components.
  for (size_t i = 0; i < used; ++i) planes.push_back(qvxReduceToBytes(components[i], depth_code));

  qvxRawRegion region = destination.GetRawRegion(CompatibleFormats(), GetBounds(),
                                                 GetColourManager(), GetPixelSize(), options);
  qvxRawBufferImage& out = region.Buffer();
  const qvxPixelFormat format = out.GetPixelFormat();
  // The interleaver writes three bytes per pixel without looking at the format, so the buffer
  // actually received is checked before anything is written.
  if (!out.GetBuffer().IsAllocated() || format.bits_per_channel != 8 || format.channels != 3 ||
      format.packing != qvxPacking::kWholeBytes) {
    throw qvxImageException(qvxImageErrorCode::kNotSupported, "qvxJpeg2000FileImage::ConvertTo");
  }
  // Throws unless the first plane lies within the region's buffer.
  out.GetPixelAddress(
      {static_cast<int32_t>(planes[0].width) - 1, static_cast<int32_t>(planes[0].height) - 1});
  // The channel order comes from the buffer received, because the request offered both.
  qvxInterleaveJpeg2000(layout, planes, format.channel_order == qvxChannelOrder::kBgr,
                        out.GetPixelAddress({0, 0}), out.GetBytesPerLine());
  region.Finish();
  destination.CopyPhysicalBounds(*this);
}

void qvxJpeg2000FileImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                             qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI");
  // The whole stream is decoded even for a small source rectangle, so many small requests on one
  // image each cost a full decode.
  ConvertToRawBuffer(options)->ScaleFromROIToROI(destination, source, destination_rect, options);
}

qvxVariant qvxJpeg2000FileImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kCompressionType) return qvxVariant("JPEG 2000");
  return qvxImage::GetMetadata(key, options);
}
