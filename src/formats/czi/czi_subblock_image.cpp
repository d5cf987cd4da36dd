/*
 * Opens one tile of the file on demand and passes drawing and format questions to an inner image
 * over its pixel data. The constructor settles size, bounds and metadata without reading;
 * EnsureSubBlockOpen later reads the segment header, locates the pixel data and builds that inner
 * image. Methods that need it go through Inner(), which yields null for a deleted segment, so each
 * has an answer for that case. deleted_ and inner_ are written under open_mutex_ before open_ is
 * released, so code that has seen open_ true reads them without the lock.
 */
#include "formats/czi/czi_subblock_image.h"

#include <algorithm>
#include <array>

#include "foundation/format.h"
#include "foundation/io/file_region.h"
#include "image/composite/thumbnail_background.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/writable_image.h"

namespace {

// The segment header and the first 16 bytes of its data: MetadataSize, AttachmentSize and
// DataSize.
constexpr size_t kSubBlockPrefixSize = kCziSegmentHeaderSize + 16;

struct PixelTypeFormat {
  int32_t pixel_type;
  qvxPixelFormat format;
};

// Stored rows are not padded.
constexpr std::array<PixelTypeFormat, 4> kPixelTypes{{
    {0, {8, 1, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kGrey}},
    {1, {16, 1, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kGrey}},
    {3, {8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr}},
    {4, {16, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr}},
}};

std::optional<qvxPixelFormat> FormatOfPixelType(int32_t pixel_type) {
  for (const PixelTypeFormat& row : kPixelTypes) {
    if (row.pixel_type == pixel_type) return row.format;
  }
  return std::nullopt;
}

// A missing dimension counts as 0 instead of failing; entries filed by qvxCziSubBlockIndex::Add
// have an X and a Y of at least 1.
int32_t StoredSize(const qvxCziDirectoryEntry& entry, char letter) {
  const qvxCziDimensionEntry* dimension = entry.Find(letter);
  return dimension ? dimension->stored_size : 0;
}

void CheckCompression(int32_t compression) {
  if (compression == static_cast<int32_t>(qvxCziCompression::kLzw)) {
    throw qvxImageException(qvxImageErrorCode::kUnsupportedFile, "LZW compression not supported");
  }
  if (!qvxCziCompressionSupported(compression)) {
    throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                            qvxFormat("Compression %d not supported", compression));
  }
}

}  // namespace

qvxCziSubBlockImage::qvxCziSubBlockImage(qvxFile* file, qvxCziDirectoryEntry entry,
                                         const qvxCziChannelInfo& channel,
                                         int32_t image_bits_per_channel,
                                         const qvxRect& physical_bounds)
    : file_(file), entry_(std::move(entry)) {
  // The body reads entry_, as the parameter has been moved from by now.
  CheckCompression(entry_.compression);
  // For compressed entries pixel_format_ keeps its initial value, which is why EntryFormat looks
  // their pixel type up again.
  if (entry_.compression == static_cast<int32_t>(qvxCziCompression::kUncompressed)) {
    const std::optional<qvxPixelFormat> format = FormatOfPixelType(entry_.pixel_type);
    if (!format) {
      throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                              qvxFormat("Pixel type %d no supported", entry_.pixel_type));
    }
    pixel_format_ = *format;
    // A 16-bit sample of a 12-bit channel keeps its two bytes.
    if (channel.bits_per_channel > 0) {
      // The channel's own depth wins over the image's, and 0 or less means not given. Pixel type 1
      // with a 12-bit channel becomes 12 bits in whole bytes; with neither depth given it stays at
      // 16.
      pixel_format_.bits_per_channel = static_cast<uint32_t>(channel.bits_per_channel);
    } else if (image_bits_per_channel > 0) {
      pixel_format_.bits_per_channel = static_cast<uint32_t>(image_bits_per_channel);
    }
  }
  // This is the stored size, not the logical one: an X of size 2048 stored as 512 gives a width of
  // 512, while physical_bounds carries the tile's place.
  SetPixelSize({StoredSize(entry_, 'X'), StoredSize(entry_, 'Y')});
  physical_bounds_ = physical_bounds;
  SetMetadata(qvxImageKey::kFilterSetName, channel.name);
  SetMetadata(qvxImageKey::kBitsPerChannel, channel.bits_per_channel);
  SetMetadata(qvxImageKey::kIlluminationMode, channel.illumination_mode);
  SetMetadata(qvxImageKey::kWaveLength, channel.emission_wavelength);
  SetInitialised();
}

qvxCziSubBlockImage::~qvxCziSubBlockImage() = default;

// The second look at open_, under the lock, stops a thread that waited from opening the segment
// again. An exception on the way leaves open_ false, so the next call starts over.
void qvxCziSubBlockImage::EnsureSubBlockOpen() const {
  if (open_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(open_mutex_);
  if (open_.load(std::memory_order_relaxed)) return;
  qvxFileAccessor accessor = file_->OpenRead();
  // Both range checks use this size. In a file shorter than the prefix the first limit turns
  // negative, so every position fails.
  const int64_t file_size = accessor.GetSize();
  std::array<uint8_t, kSubBlockPrefixSize> prefix{};
  // A damaged directory entry may point anywhere; the host is never asked for bytes past the end.
  if (entry_.file_position < 0 || entry_.file_position > file_size - int64_t{prefix.size()}) {
    qvxCziFail(qvxFormat("CZI sub-block at %lld lies outside the file",
                         static_cast<long long>(entry_.file_position)));
  }
  accessor.Seek(entry_.file_position);
  accessor.ReadExact(prefix, "qvxCziSubBlock");
  qvxByteCursor cursor(prefix, qvxByteOrder::kLittle, qvxCziFail);
  const qvxCziSegmentHeader header = qvxReadCziSegmentHeader(cursor);
  const int32_t metadata_size = cursor.ReadI32();
  cursor.Skip(4);  // AttachmentSize
  const int64_t data_size = cursor.ReadI64();
  // Tested before the sizes are checked, so a deleted segment is accepted whatever sizes it holds.
  // inner_ stays null.
  if (header.IsDeleted()) {
    deleted_ = true;
    open_.store(true, std::memory_order_release);
    return;
  }
  // The fixed part holds the copy of the directory entry, padded to 256 bytes; a longer entry
  // makes it longer.
  const int64_t entry_size = int64_t{kCziDirectoryEntryFixedSize} +
                             int64_t{kCziDimensionEntrySize} * entry_.dimension_count;
  // The 16 is the three sizes read above (4 + 4 + 8). With the CZI format's 32-byte entry and
  // 20-byte dimensions, 10 dimensions need 248 bytes and stay at 256, while 11 need 268 and move
  // the data by 12.
  const int64_t fixed_size = std::max<int64_t>(kCziSubBlockFixedSize, 16 + entry_size);
  const int64_t data_offset =
      entry_.file_position + int64_t{kCziSegmentHeaderSize} + fixed_size + metadata_size;
  // The offset is compared first so that the subtraction cannot go negative, and data_size is not
  // added to anything, as a huge value would overflow. With a file of 5000 bytes and data at 1000,
  // a size of 4000 passes and 4001 fails.
  if (metadata_size < 0 || data_size < 1 || data_offset > file_size ||
      data_size > file_size - data_offset) {
    qvxCziFail(qvxFormat("CZI sub-block at %lld lies outside the file",
                         static_cast<long long>(entry_.file_position)));
  }
  std::unique_ptr<qvxImage> inner =
      qvxCreateCziPixelImage(static_cast<qvxCziCompression>(entry_.compression),
                             std::make_unique<qvxFileRegion>(file_, data_offset, data_size),
                             GetPixelSize(), pixel_format_);
  // Copied because GetMetadata asks the inner image first, and done before open_ is set, since
  // other threads may use the image from then on.
  for (const qvxPropertyKey* key :
       {&qvxImageKey::kFilterSetName, &qvxImageKey::kIlluminationMode, &qvxImageKey::kWaveLength}) {
    inner->SetMetadata(*key, GetMetadataMap().Get(key->GetText()));
  }
  inner_ = std::move(inner);
  open_.store(true, std::memory_order_release);
}

// The pointer stays valid as long as this object, because inner_ is set once and not replaced.
qvxImage* qvxCziSubBlockImage::Inner() const {
  EnsureSubBlockOpen();
  return inner_.get();
}

bool qvxCziSubBlockImage::IsDeleted() const {
  EnsureSubBlockOpen();
  return deleted_;
}

bool qvxCziSubBlockImage::PaintsWhole() const {
  const qvxImage* inner = Inner();
  if (!inner) return false;
  // Asked first, so that a decoder that reads its header now takes the stream's size.
  static_cast<void>(inner->GetNoChannels());
  // A 1000 x 1000 stream in an entry of 1024 x 1024 gives false.
  return inner->GetPixelSize() == GetPixelSize();
}

qvxPixelFormat qvxCziSubBlockImage::EntryFormat() const {
  if (entry_.compression == static_cast<int32_t>(qvxCziCompression::kUncompressed)) {
    return pixel_format_;
  }
  // The constructor accepts compressed entries of any pixel type, so an unlisted one falls back to
  // the default format here instead of failing.
  return FormatOfPixelType(entry_.pixel_type).value_or(kDefaultPixelFormat);
}

int32_t qvxCziSubBlockImage::GetNoChannels() const {
  const qvxImage* inner = Inner();
  return inner ? inner->GetNoChannels() : static_cast<int32_t>(EntryFormat().channels);
}

uint64_t qvxCziSubBlockImage::GetDataSize() const {
  const qvxImage* inner = Inner();
  return inner ? inner->GetDataSize() : 0;
}

qvxPixelFormatRanges qvxCziSubBlockImage::GetCompatiblePixelFormats() const {
  const qvxImage* inner = Inner();
  return inner ? inner->GetCompatiblePixelFormats() : qvxExactFormat(EntryFormat());
}

qvxPixelFormat qvxCziSubBlockImage::GetPixelFormat() const {
  const qvxImage* inner = Inner();
  return inner ? inner->GetPixelFormat() : EntryFormat();
}

// Does not open the segment, so the answer may change: the channel's metadata value before
// opening, the inner image's depth afterwards. A deleted sub-block keeps the metadata value.
int32_t qvxCziSubBlockImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  if (open_.load(std::memory_order_acquire) && inner_) return inner_->GetBitsPerChannel();
  return GetMetadataMap().Get(qvxImageKey::kBitsPerChannel.GetText()).ToInt();
}

void qvxCziSubBlockImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  if (qvxImage* inner = Inner()) inner->ConvertTo(destination, options);
}

void qvxCziSubBlockImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                            qvxRect destination_rect, const qvxOptions& options) {
  qvxImage* inner = Inner();
  if (!inner) return;
  // The wavelength goes into a copy, which leaves the caller's options unchanged.
  qvxOptions coloured = options;
  if (!coloured.Contains("wavelength")) {
    coloured["wavelength"] = GetMetadataMap().Get(qvxImageKey::kWaveLength.GetText());
  }
  inner->ScaleFromROIToROI(destination, source, destination_rect, coloured);
}

qvxVariant qvxCziSubBlockImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  CheckInitialised("GetMetadata");
  // The glass colour is this sub-block's own estimate, whether or not it has been opened.
  if (!(key == qvxImageKey::kBackgroundColor) && open_.load(std::memory_order_acquire) && inner_) {
    // A key the inner image has no value for falls through to this image's own metadata.
    qvxVariant value = inner_->GetMetadata(key, options);
    if (value.HasValue()) return value;
  }
  return qvxImage::GetMetadata(key, options);
}

void qvxCziSubBlockImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  if (qvxImage* inner = Inner()) inner->Resize(destination, options);
}

// Hands over this image and not inner_, which is null for a deleted sub-block.
qvxColor qvxCziSubBlockImage::CalculateBackground(const qvxOptions& options) {
  return qvxThumbnailBackground(*this, options);
}
