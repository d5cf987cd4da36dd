/*
 * Moves pixels between JPEG streams and raw buffers, leaving the storage of the stream to derived
 * classes through DecodeJpeg and EncodeJpeg. A read goes through ReadHeader, which settles size,
 * colour and MCU rows under lock_, then takes a codec record from LeaseRecord, aims it at the
 * output rows and decodes; the lease is told of success only once the decode has returned. A write
 * goes through ConvertFrom, which replaces the stream as a whole and sets the header state itself.
 * Release puts that state back to unread, so that the next use reads the header again.
 */
#include "jpeg/images/jpeg_image.h"

#include <cmath>
#include <cstring>

#include "foundation/format.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "jpeg/images/jpeg_buffer_image.h"
#include "jpeg/images/jpeg_file_image.h"

namespace {

constexpr uint32_t kDefaultQuality = 80;

// An order that is neither grey nor RGB counts as BGR.
ZdcColor ColourOfOrder(uint32_t order) {
  if (order == qvxChannelOrder::kGrey) return ZdcColor::kGrey;
  if (order == qvxChannelOrder::kRgb) return ZdcColor::kRgb;
  return ZdcColor::kBgr;
}

// Rounds down to a scale the codec can decode at: 3.9 gives 2 and anything from 8 upwards gives 8.
// What remains of the ratio is left to the scaling that follows the decode.
uint32_t ReductionOfRatio(double ratio) {
  if (ratio < 2.0) return 1;
  if (ratio < 4.0) return 2;
  if (ratio < 8.0) return 4;
  return 8;
}

// Reduced pixels that a side of `source` pixels leaves at `reduction`, a partial one included.
int64_t ReducedSide(int64_t source, uint32_t reduction) {
  // Rounds up: 1001 pixels at 4 leave 251.
  return (source + reduction - 1) / reduction;
}

// The side that shrinks least decides, so that neither is reduced too far. For 1000 x 1000 pixels
// drawn into 251 x 251 the quotient is 1000 / 250 = 4, but a reduction of 4 leaves only 250
// pixels, so the loop halves it to 2 and 500 pixels are scaled down to 251.
uint32_t ChooseReduction(const qvxRect& source, const qvxRect& target) {
  // Over one pixel fewer than the destination side has; a side of 1 is divided by 1, since an
  // infinite quotient would read a single pixel as the mean of its block.
  auto quotient = [](int64_t from, int64_t to) {
    return static_cast<double>(from) / static_cast<double>(to > 1 ? to - 1 : 1);
  };
  uint32_t reduction = ReductionOfRatio(std::min(quotient(source.Height(), target.Height()),
                                                 quotient(source.Width(), target.Width())));
  // Nor may a reduction leave fewer pixels than the destination has: it would be enlarged again.
  while (reduction > 1 && (ReducedSide(source.Width(), reduction) < target.Width() ||
                           ReducedSide(source.Height(), reduction) < target.Height())) {
    reduction /= 2;
  }
  return reduction;
}

// Where a decode writes: rows of `width` pixels, `pad` bytes apart.
void AimAt(JPEG_PROPERTIES& record, qvxRawBufferImage& buffer, qvxPoint at, int32_t width,
           int32_t height) {
  // The padding skips from the end of one written row to the start of the next, so a rectangle
  // inside a wider buffer works as well: 100 pixels of 3 channels in lines of 3000 bytes give
  // 2700. One byte per channel is assumed, which the 8-bit formats asked for in this file provide.
  const qvxPixelFormat format = buffer.GetPixelFormat();
  record.image_buffer = buffer.GetPixelAddress(at);
  record.image_width = width;
  record.image_height = height;
  record.image_pad_bytes =
      static_cast<int32_t>(buffer.GetBytesPerLine() - int64_t{format.channels} * width);
  record.image_color = ColourOfOrder(format.channel_order);
  record.image_channels = static_cast<int32_t>(format.channels);
}

}  // namespace

// Strips the start marker (FF D8) and the end marker (FF D9) where present, so that the segments
// can be put inside another stream. The span points into `stream` and is valid only as long as
// that is.
std::span<const uint8_t> qvxJpegTables::Segments() const {
  std::span<const uint8_t> bytes = stream.Bytes();
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) bytes = bytes.subspan(2);
  if (bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9) {
    bytes = bytes.first(bytes.size() - 2);
  }
  return bytes;
}

// The tables go directly behind the start marker, ahead of the frame and scan that refer to them.
// A stream of 1000 bytes with 300 bytes of segments becomes 1300: 2 bytes of marker, 300 of
// tables, then the other 998. Without segments, or when the stream does not begin with the start
// marker, the result is a plain copy.
qvxBuffer qvxCompleteJpegStream(std::span<const uint8_t> stream, const qvxJpegTables* tables,
                                const std::string& name) {
  const std::span<const uint8_t> segments =
      tables != nullptr ? tables->Segments() : std::span<const uint8_t>{};
  const bool starts = stream.size() >= 2 && stream[0] == 0xFF && stream[1] == 0xD8;
  if (segments.empty() || !starts) {
    qvxBuffer copy(uint64_t{stream.size()}, name);
    if (!stream.empty()) std::memcpy(copy.GetPointer().Get(), stream.data(), stream.size());
    return copy;
  }
  qvxBuffer complete(uint64_t{stream.size()} + segments.size(), name);
  uint8_t* out = complete.GetPointer().Get();
  std::memcpy(out, stream.data(), 2);
  std::memcpy(out + 2, segments.data(), segments.size());
  std::memcpy(out + 2 + segments.size(), stream.data() + 2, stream.size() - 2);
  return complete;
}

// Only negative codes are errors; zero and positive ones pass.
void qvxJpegImage::CheckZdcStatus(std::string_view operation, int32_t status) const {
  if (status >= 0) return;
  throw qvxImageException(qvxImageErrorCode::kJpeg,
                          std::string(GetClassName()) + "::" + std::string(operation) +
                              " generated a '" + zdcGetErrorText(status) + "' error");
}

void qvxJpegImage::InitRecord(JPEG_PROPERTIES& record) const {
  CheckZdcStatus("ConvertFrom(zdcInit)", zdcInit(record));
}

// Called by ReadHeader with lock_ held, which is what allows a const method to change the size and
// colour here.
void qvxJpegImage::TakeHeader(const JPEG_PROPERTIES& record) const {
  const int32_t width = static_cast<int32_t>(record.jpeg_width);
  const int32_t height = static_cast<int32_t>(record.jpeg_height);
  auto& self = const_cast<qvxJpegImage&>(*this);
  // A size known beforehand can only shrink to what the header says: 256 with a header of 240
  // becomes 240, while 200 stays 200. A side of 0 takes the header's value.
  const qvxSize size{width_ == 0 ? width : std::min(width_, width),
                     height_ == 0 ? height : std::min(height_, height)};
  if (size != GetPixelSize()) self.SetPixelSize(size);
  // One channel is grey whatever was known before. Otherwise a colour already set, such as the one
  // a container gave, wins over the header's.
  if (record.jpeg_channels == 1) {
    colour_ = ZdcColor::kGrey;
  } else if (colour_ == ZdcColor::kOther) {
    colour_ = record.jpeg_color;
  }
  sampling_ = record.jpeg_subsampling;
}

// Reads the header only, through reduction 0. The codec still gets a valid one-pixel target, and
// the pointer to it is cleared afterwards because the array ends with this call while the record
// goes back to a pool.
void qvxJpegImage::ReadParameters(qvxJpegReadRecord& read) const {
  JPEG_PROPERTIES& record = read.record;
  qvxResetJpegRecord(record);
  uint8_t scratch[4] = {};
  record.image_buffer = scratch;
  record.image_width = 1;
  record.image_height = 1;
  record.image_channels = 1;
  record.image_color = ZdcColor::kGrey;
  record.roi = {0, 0, 1, 1};
  record.jpeg_width = static_cast<uint32_t>(width_);
  record.jpeg_height = static_cast<uint32_t>(height_);
  DecodeJpeg(read, 0);
  record.image_buffer = nullptr;
}

// Decodes one pixel at full scale, so that ReadHeader also meets errors that show only in the
// compressed data. It runs after TakeHeader, since colour_ decides between one channel and three;
// the four scratch bytes hold either.
void qvxJpegImage::DecodeFirstPixel(qvxJpegReadRecord& read) const {
  JPEG_PROPERTIES& record = read.record;
  qvxResetJpegRecord(record);
  uint8_t scratch[4] = {};
  const bool grey = colour_ == ZdcColor::kGrey;
  record.image_buffer = scratch;
  record.image_width = 1;
  record.image_height = 1;
  record.image_channels = grey ? 1 : 3;
  record.image_color = grey ? ZdcColor::kGrey : ZdcColor::kBgr;
  record.roi = {0, 0, 1, 1};
  record.jpeg_width = static_cast<uint32_t>(width_);
  record.jpeg_height = static_cast<uint32_t>(height_);
  DecodeJpeg(read, 1);
  record.image_buffer = nullptr;
}

// Takes a record from the shared pool if one is set, else from the image's own, and makes a new
// one when the pool has none to give. The caller receives it reset, and must aim it at a buffer
// before decoding.
qvxJpegRecordLease qvxJpegImage::LeaseRecord() const {
  qvxJpegRecordPool& pool = shared_records_ != nullptr ? *shared_records_ : records_;
  std::vector<uint64_t> offsets;
  uint64_t generation = 0;
  std::unique_ptr<qvxJpegReadRecord> read = pool.Take(offsets, generation);
  // A shared pool serves many streams, and row offsets are positions within one of them. Left in
  // place, they would send the codec to the wrong bytes of this stream.
  if (read && shared_records_ != nullptr && read->stream != shared_stream_ &&
      zdcSetRowOffsets(read->record, {}) != 0) {
    // Entries of another stream that cannot be forgotten go with their record.
    zdcFree(read->record);
    read.reset();
  }
  if (!read) {
    read = std::make_unique<qvxJpegReadRecord>();
    InitRecord(read->record);
    // Take reported this generation together with the offsets, so the new record is marked as
    // belonging to the same state of the pool.
    read->generation = generation;
  }
  read->stream = shared_stream_;
  // The lease owns the record from here on, so the calls below may throw without losing it.
  qvxJpegRecordLease lease(pool, std::move(read));
  // Known row offsets go into a record once, and only after it has read this stream's parameters.
  if (!lease.Read().primed && !offsets.empty()) {
    ReadParameters(lease.Read());
    CheckZdcStatus("DecodeJpeg(zdcRead)", zdcSetRowOffsets(lease.Record(), offsets));
  }
  lease.Read().primed = true;
  // ReadParameters may have left a region of one pixel in the record. ConvertTo sets no region of
  // its own and depends on this reset to decode the whole image.
  qvxResetJpegRecord(lease.Record());
  return lease;
}

// The pool is kept by address and must outlive its use here. `stream` serves as an identity that
// is only compared, never read through.
void qvxJpegImage::ShareRecords(qvxJpegRecordPool& pool, const void* stream) {
  shared_records_ = &pool;
  shared_stream_ = stream;
}

// The first check avoids the lock once the header is known; the second catches a thread that
// waited while another did the reading. If a step throws, header_read_ stays false and the next
// call tries again.
void qvxJpegImage::ReadHeader() const {
  if (header_read_.load(std::memory_order_acquire)) return;
  qvxLock lock(lock_);
  if (header_read_.load(std::memory_order_relaxed)) return;
  qvxJpegRecordLease lease = LeaseRecord();
  ReadParameters(lease.Read());
  TakeHeader(lease.Record());
  mcu_rows_.store(zdcMcuRows(lease.Record()), std::memory_order_relaxed);
  if (!HasHeaderInfo()) DecodeFirstPixel(lease.Read());
  lease.Succeeded();
  // Stored last and with release order: a thread that sees true in the first check also sees the
  // size, colour and row count written before it, which is why mcu_rows_ can be stored relaxed.
  header_read_.store(true, std::memory_order_release);
}

uint32_t qvxJpegImage::GetNoMCURows() const {
  CheckInitialised("GetNoMCURows");
  ReadHeader();
  return mcu_rows_.load(std::memory_order_relaxed);
}

void qvxJpegImage::SetRowOffsets(std::span<const uint64_t> offsets) {
  CheckInitialised("SetRowOffsets");
  // Sets mcu_rows_, which limits the number of offsets below.
  ReadHeader();
  // A position that does not rise, or lies outside the stream, is no MCU row's; neither it nor
  // those after it are trusted.
  const uint64_t size = GetDataSize();
  const size_t rows = mcu_rows_.load(std::memory_order_relaxed);
  size_t trusted = 0;
  // A data size of 0 counts as unknown and sets no upper limit. Of {600, 900, 900, 1200} the first
  // two are kept, since the third does not rise; the 1200 behind it is dropped too.
  while (trusted < offsets.size() && trusted < rows && (size == 0 || offsets[trusted] < size) &&
         (trusted == 0 || offsets[trusted] > offsets[trusted - 1])) {
    ++trusted;
  }
  records_.SetRowOffsets(offsets.first(trusted));
}

// Also forgets colour and tables that came from a container, so these have to be set after a Close
// and not before it. The pixel size and the shared pool are left alone.
void qvxJpegImage::Release() {
  header_read_.store(false);
  mcu_rows_.store(0);
  records_.Clear();
  colour_ = ZdcColor::kOther;
  sampling_ = 0;
  tables_.reset();
}

int32_t qvxJpegImage::GetNoChannels() const {
  if (!IsInitialised()) return 0;
  ReadHeader();
  // Everything but grey is delivered as three channels, whatever the stream itself holds.
  return colour_ == ZdcColor::kGrey ? 1 : 3;
}

qvxPixelFormatRanges qvxJpegImage::GetCompatiblePixelFormats() const {
  const uint32_t channels = static_cast<uint32_t>(GetNoChannels());
  qvxPixelFormatRanges ranges;
  // Each pair gives the lower and upper end of a range: the format is fixed, and any row alignment
  // will do.
  auto add = [&](uint32_t order) {
    ranges.push_back({{8, channels, qvxPacking::kWholeBytes, 0, order},
                      {8, channels, qvxPacking::kWholeBytes, kAnyRowAlignment, order}});
  };
  if (channels == 1) {
    add(qvxChannelOrder::kGrey);
  } else {
    // BGR stands first, which matters to a destination that takes the front range, as GetRawRegion
    // below does.
    add(qvxChannelOrder::kBgr);
    add(qvxChannelOrder::kRgb);
  }
  return ranges;
}

qvxPixelFormat qvxJpegImage::GetPixelFormat() const {
  // Comes before the tests of colour_, because GetNoChannels is what reads the header. A YCbCr
  // stream matches none of them and reports kOther.
  const uint32_t channels = static_cast<uint32_t>(GetNoChannels());
  uint32_t order = qvxChannelOrder::kOther;
  if (colour_ == ZdcColor::kRgb) order = qvxChannelOrder::kRgb;
  if (colour_ == ZdcColor::kBgr) order = qvxChannelOrder::kBgr;
  if (colour_ == ZdcColor::kGrey) order = qvxChannelOrder::kGrey;
  return {8, channels, qvxPacking::kBits, 0, order};
}

qvxVariant qvxJpegImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kCompressionType) return qvxVariant("JPEG");
  return qvxWritableImage::GetMetadata(key, options);
}

void qvxJpegImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  // The header must be read before the region is requested, since the bounds, size and channel
  // count passed on come from it.
  ReadHeader();
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), GetBounds(),
                                                 GetColourManager(), GetPixelSize(), options);
  qvxJpegRecordLease lease = LeaseRecord();
  AimAt(lease.Record(), region.Buffer(), {0, 0}, width_, height_);
  DecodeJpeg(lease.Read(), 1);
  lease.Succeeded();
  destination.CopyPhysicalBounds(*this);
  // Finish comes after the decode, when the region's buffer holds the pixels.
  region.Finish();
}

// Lets the codec do the coarse part of the scaling and a raw image the rest. A source 1000 pixels
// wide drawn to 250 gives 1000 / 249, so a reduction of 4, and is decoded straight into place;
// drawn to 300 it is decoded at 2 into a temporary 500 wide and scaled from there.
void qvxJpegImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                     qvxRect destination_rect, const qvxOptions& options) {
  ReadHeader();
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  // Mapping to the bounds of both images may leave nothing to draw; returning here also keeps
  // empty sides out of the reduction arithmetic.
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), destination_rect,
                                                 GetColourManager(), {0, 0}, options);
  const uint32_t reduction = ChooseReduction(source, destination_rect);
  const int32_t r = static_cast<int32_t>(reduction);
  const int32_t width = static_cast<int32_t>((source.Width() + r - 1) / r);
  const int32_t height = static_cast<int32_t>((source.Height() + r - 1) / r);
  qvxRawBufferImage& out = region.Buffer();
  std::unique_ptr<qvxRawBufferImage> temporary;
  qvxRawBufferImage* canvas = &out;
  qvxPoint at = destination_rect.TopLeft();
  if (width != destination_rect.Width() || height != destination_rect.Height()) {
    // Has the output's pixel format, so the final scaling changes only the size.
    temporary = std::make_unique<qvxRawBufferImage>(qvxSize{width, height}, out.GetPixelFormat());
    canvas = temporary.get();
    at = {0, 0};
  }
  {
    // The inner scope ends the lease before colouring and scaling, so the record is not held while
    // only raw pixels are worked on.
    qvxJpegRecordLease lease = LeaseRecord();
    JPEG_PROPERTIES& record = lease.Record();
    // The region is given in reduced pixels: at a reduction of 4, a source from 100 to 1100
    // becomes 25 to 275. The left and top edges round down, so a source starting at 101 also
    // begins at 25.
    record.roi = {source.left / r, source.top / r, source.left / r + width,
                  source.top / r + height};
    AimAt(record, *canvas, at, width, height);
    DecodeJpeg(lease.Read(), reduction);
    lease.Succeeded();
  }
  // The option takes precedence over the image's own wavelength. Colouring is done on the canvas
  // before it is scaled, over just the pixels decoded, and needs three channels.
  const qvxVariant wavelength = options.Get("wavelength", qvxVariant(GetWavelength()));
  if (wavelength.ToBool() && canvas->GetNoChannels() == 3) {
    canvas->ColourByWavelength(wavelength.ToFloat(), GetWavelength(),
                               {at.x, at.y, at.x + width, at.y + height});
  }
  if (temporary)
    temporary->ScaleFromROIToROI(out, temporary->GetBounds(), destination_rect, options);
  region.Finish();
}

qvxRawRegion qvxJpegImage::GetRawRegion(const qvxPixelFormatRanges& ranges, qvxRect rect,
                                        qvxColourManager* colour_manager, qvxSize size,
                                        const qvxOptions&) {
  if (ranges.empty()) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string(GetClassName()) + "::GetRawRegion");
  }
  // {0, 0} stands for the image's own size. If that is empty as well, the canvas reaches from the
  // origin to the far corner of the rectangle: {10, 20, 110, 220} gives 110 x 220.
  if (size.width == 0 && size.height == 0) size = GetPixelSize();
  if (size.width < 1 || size.height < 1) size = {rect.right, rect.bottom};
  auto temporary = std::make_unique<qvxRawBufferImage>(size, ranges.front().Preferred());
  temporary->AttachColourManager(colour_manager);
  // Pixels around the rectangle keep what the stream holds.
  if (header_read_.load() && rect != qvxRectOfSize(size)) ConvertTo(*temporary, qvxEmptyOptions());
  return qvxRawRegion(*this, rect, std::move(temporary));
}

void qvxJpegImage::Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) {
  ConvertFrom(source, rect, options);
}

// Encodes the whole source; the rectangle is not used. Any stream held before is replaced, and the
// state that ReadHeader would find is set from the encode, so the new stream need not be read
// back.
void qvxJpegImage::ConvertFrom(qvxImage& source, qvxRect, const qvxOptions& options) {
  qvxPixelFormatRanges ranges;
  for (uint32_t order : {qvxChannelOrder::kBgr, qvxChannelOrder::kRgb, qvxChannelOrder::kGrey}) {
    ranges.push_back({{8, 1, qvxPacking::kWholeBytes, 0, order},
                      {8, 3, qvxPacking::kWholeBytes, kAnyRowAlignment, order}});
  }
  // Fetched before Close, because the source may be this image and its stream is gone afterwards.
  const qvxRawBufferView view = source.GetCompatibleRawBuffer(ranges, qvxEmptyOptions());
  qvxRawBufferImage& pixels = view.Get();
  if (IsInitialised()) Close();
  SetPixelSize(pixels.GetPixelSize());
  const qvxPixelFormat format = pixels.GetPixelFormat();
  // A record of its own rather than a leased one: it is set up for writing and freed below, and
  // never enters a pool.
  JPEG_PROPERTIES record;
  InitRecord(record);
  AimAt(record, pixels, {0, 0}, width_, height_);
  record.jpeg_width = static_cast<uint32_t>(width_);
  record.jpeg_height = static_cast<uint32_t>(height_);
  // A quality of 0 means not set.
  record.quality = quality_ == 0 ? kDefaultQuality : quality_;
  const qvxVariant* interval = options.Find("restartinterval");
  record.restart_interval = interval != nullptr ? interval->ToDword() : 0;
  if (format.channels == 3) {
    record.jpeg_channels = 3;
    record.jpeg_color = ZdcColor::kYCbCr;
  } else {
    record.image_channels = 1;
    record.image_color = ZdcColor::kGrey;
    record.jpeg_channels = 1;
    record.jpeg_color = ZdcColor::kGrey;
    record.jpeg_subsampling = 0;
  }
  // Entries of a stream that was here before belong to it alone.
  records_.Clear();
  EncodeJpeg(record);
  // Read while the record is still live, before zdcFree.
  mcu_rows_.store(zdcMcuRows(record));
  CheckZdcStatus("ConvertFrom(zdcFree)", zdcFree(record));
  colour_ = format.channels == 3 ? ZdcColor::kYCbCr : ZdcColor::kGrey;
  sampling_ = record.jpeg_subsampling;
  // Release order again, so that a reader passing the first check in ReadHeader sees the size,
  // colour and row count of the new stream.
  header_read_.store(true, std::memory_order_release);
  CopyPhysicalBounds(source);
  SetInitialised();
}

// The reference returned is to the same object, whose ownership does not change; another type of
// image throws, with its class name in the message.
qvxJpegBufferImage& AsJpegBufferImage(qvxImage& image) {
  if (auto* cast = dynamic_cast<qvxJpegBufferImage*>(&image)) return *cast;
  throw qvxImageException(
      qvxImageErrorCode::kIncorrectImageType,
      "attempt to cast between " + std::string(image.GetClassName()) + " and qvxJpegBufferImage");
}

// The counterpart for file images, with the same rule on ownership and the same error code.
qvxJpegFileImage& AsJpegFileImage(qvxImage& image) {
  if (auto* cast = dynamic_cast<qvxJpegFileImage*>(&image)) return *cast;
  throw qvxImageException(
      qvxImageErrorCode::kIncorrectImageType,
      "attempt to cast between " + std::string(image.GetClassName()) + " and qvxJpegFileImage");
}
