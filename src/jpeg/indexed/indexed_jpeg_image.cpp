/*
 * Turns region requests on a JPEG stream into calls of qvxDecodeRegion, once the header has been
 * read. ConvertTo obtains a buffer from the destination and goes on through ScaleFromROIToROI.
 * EnsureJpegIndex publishes the frame, the index and the pixel size behind one atomic flag, so
 * they can be read without the lock after it returns. The constructor's size is provisional: the
 * header's may replace it, and rectangles are then fitted again.
 */
#include "jpeg/indexed/indexed_jpeg_image.h"

#include "foundation/io/file_region.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "jpeg/indexed/header_parser.h"

namespace {

// Read for the header of a stream without index: far more than any header needs.
constexpr int32_t kHeaderLimit = 16384;

}  // namespace

qvxIndexedJpegImage::qvxIndexedJpegImage(std::unique_ptr<qvxFile> file,
                                         std::unique_ptr<qvxJpegIndex> index, qvxSize pixel_size)
    : index_(std::move(index)) {
  qvxIndexedJpegImage::Close();
  SetFile(std::move(file));
  // A region knows its length, so the file need not be opened for it; a negative length counts as
  // 0.
  if (const auto* region = dynamic_cast<const qvxFileRegion*>(GetFile())) {
    SetDataSize(static_cast<uint64_t>(std::max<int64_t>(region->GetLength(), 0)));
  } else {
    SetDataSize(static_cast<uint64_t>(GetFile()->OpenRead().GetSize()));
  }
  SetPixelSize(pixel_size);
  SetInitialised();
}

qvxIndexedJpegImage::~qvxIndexedJpegImage() = default;

qvxPixelFormatRanges qvxIndexedJpegImage::GetCompatiblePixelFormats() const {
  qvxPixelFormatRanges ranges;
  for (uint32_t order : {qvxChannelOrder::kBgr, qvxChannelOrder::kRgb}) {
    ranges.push_back({{8, 3, qvxPacking::kWholeBytes, 0, order},
                      {8, 3, qvxPacking::kWholeBytes, kAnyRowAlignment, order}});
  }
  return ranges;
}

qvxVariant qvxIndexedJpegImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kCompressionType) return qvxVariant("JPEG");
  return qvxFileImage::GetMetadata(key, options);
}

// The acquire load pairs with the release store at the end: a thread that sees true also sees the
// frame and the index. The second load, under the lock, stops a thread that waited from parsing
// again.
void qvxIndexedJpegImage::EnsureJpegIndex() {
  if (header_read_.load(std::memory_order_acquire)) return;
  qvxLock lock(lock_);
  if (header_read_.load(std::memory_order_relaxed)) return;
  // Parsed into a local, so that a throw leaves the members untouched. The stored size goes in
  // first, as the fallback for a 0 in SOF0.
  qvxJpegFrameInfo frame;
  frame.width = static_cast<uint32_t>(width_);
  frame.height = static_cast<uint32_t>(height_);
  // With an index the header is everything before entry 0; loading it also checks it.
  const int64_t header_length = index_ ? index_->GetEntryOffset(0) : kHeaderLimit;
  if (header_length < 0 || header_length > 0x7FFFFFFF) qvxThrowJpegError("invalid index entry");
  qvxFileAccessor reader = GetFile()->OpenRead();
  const int64_t stream_size = reader.GetSize();
  const qvxBuffer header =
      reader.ReadBuffer("JPEG Header", static_cast<int32_t>(std::min(header_length, stream_size)));
  qvxJpegHeaderParser(frame, header.Bytes()).Parse();
  std::unique_ptr<qvxJpegIndex> whole;
  if (!index_) {
    // Counted in 64 bits, then held to the int32_t of the whole-stream index. In MCUs of 16, 40000
    // by 30000 pixels make 2500 * 1875 = 4687500.
    const uint64_t mcus = frame.McuCount();
    if (mcus > 0x7FFFFFFF) qvxThrowJpegError("invalid dimensions or missing frame segment");
    whole = std::make_unique<qvxWholeJpegIndex>(static_cast<int32_t>(frame.scan_data_offset),
                                                reader.CheckIntSize(stream_size),
                                                static_cast<int32_t>(mcus));
  }
  frame_ = std::move(frame);
  if (whole) index_ = std::move(whole);
  const qvxSize size{static_cast<int32_t>(frame_.width), static_cast<int32_t>(frame_.height)};
  // Written only when it changes, so that readers of the common case never race a write.
  if (size != GetPixelSize()) SetPixelSize(size);
  header_read_.store(true, std::memory_order_release);
}

void qvxIndexedJpegImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  // Must come before the destination is asked for its buffer, because the bounds and size passed
  // there may change with the header.
  EnsureJpegIndex();
  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), GetBounds(),
                                                 GetColourManager(), GetPixelSize(), options);
  ScaleFromROIToROI(region.Buffer(), GetBounds(), GetBounds(), options);
  region.Finish();
}

void qvxIndexedJpegImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                            qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  // Without a stored size nothing could be mapped: the header gives it.
  if (width_ <= 0 || height_ <= 0) EnsureJpegIndex();
  MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  // Noted before the header can change the size, since a request for the whole image must follow
  // it: if 1000 pixels of width were stored and SOF0 says 1024, the source becomes 1024 wide.
  const bool whole = source == GetBounds() && destination_rect == destination.GetBounds();
  const qvxSize before = GetPixelSize();
  EnsureJpegIndex();
  if (GetPixelSize() != before) {
    if (whole) {
      source = GetBounds();
      destination_rect = destination.GetBounds();
    } else {
      MapRectToRect(source, GetBounds(), destination_rect, destination.GetBounds());
    }
    if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  }
  qvxDecodeRegion(*this, destination, source, destination_rect, options);
}
