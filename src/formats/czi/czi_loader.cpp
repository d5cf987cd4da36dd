// Loading a CZI file: header, metadata, directories, layers, attachments and background, in
// that order. Every structure is read through the bounded cursor, and every position and size
// from the file is checked against the file before it is used or allocated.

#include <array>
#include <limits>

#include "formats/czi/czi_image.h"
#include "formats/czi/czi_metadata.h"
#include "formats/czi/czi_subblock_index.h"
#include "foundation/format.h"
#include "foundation/io/file_region.h"
#include "foundation/log.h"
#include "foundation/open_depth.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

namespace {

// The file's size and an accessor on it. A structure that the file's end cuts is a failed read
// naming what was being read, found before any byte past the end is asked for.
struct CziReader {
  qvxFileAccessor& accessor;
  int64_t size;

  // Whether `count` bytes from the position lie in the file.
  bool Holds(int64_t position, int64_t count) const {
    return position >= 0 && position <= size && count <= size - position;
  }

  [[noreturn]] void FailShort(const std::string& context) const {
    throw qvxException(qvxErrorCode::kFileRead,
                       qvxFormat("Reading %s#%s failed: the data lies beyond the end of the file",
                                 accessor.GetName().c_str(), context.c_str()));
  }

  // A position before the file's start is no place at all.
  void SeekSegment(int64_t position, const char* what) const {
    if (position < 0) qvxCziFail(qvxFormat("CZI %s segment outside the file", what));
    accessor.Seek(position);
  }

  template <size_t N>
  std::array<uint8_t, N> Read(const std::string& context) const {
    if (!Holds(accessor.Tell(), N)) FailShort(context);
    std::array<uint8_t, N> bytes{};
    accessor.ReadExact(bytes, context);
    return bytes;
  }

  qvxCziSegmentHeader ReadSegmentHeader(const std::string& context) const {
    const auto bytes = Read<kCziSegmentHeaderSize>(context);
    qvxByteCursor cursor(bytes, qvxByteOrder::kLittle, qvxCziFail);
    return qvxReadCziSegmentHeader(cursor);
  }

  // `count` bytes from the position, or a failed read when the file ends first.
  qvxBuffer ReadAll(int64_t count, const std::string& name) const {
    if (count < 0 || count > std::numeric_limits<int32_t>::max()) {
      qvxCziFail(qvxFormat("CZI %s too large", name.c_str()));
    }
    if (!Holds(accessor.Tell(), count)) FailShort(name);
    qvxBuffer buffer(static_cast<uint64_t>(count), name);
    if (count > 0) accessor.ReadExact(buffer.Bytes(), name);
    return buffer;
  }
};

qvxCziFileHeader ReadHeader(const CziReader& reader) {
  reader.SeekSegment(0, "file header");
  reader.ReadSegmentHeader("CziFileSegmentHeader");
  const auto data = reader.Read<kCziFileHeaderSize>("CziFileSegment");
  qvxByteCursor cursor(data, qvxByteOrder::kLittle, qvxCziFail);
  return qvxReadCziFileHeader(cursor);
}

std::unique_ptr<rapidxml::XmlDocument> ReadMetadata(const CziReader& reader, int64_t position) {
  // Segment header, XmlSize, AttachmentSize and 248 bytes up to the text.
  constexpr int64_t kTextOffset = kCziSegmentHeaderSize + 256;
  constexpr const char* kTextContext =
      "rapidxml::XmlDocument::XmlDocument(qvxFileAccessor, const unsigned int)";
  reader.SeekSegment(position, "metadata");
  reader.ReadSegmentHeader("CziMetadataSegmentHeader");
  const auto sizes = reader.Read<8>("CziMetadataSegment");
  qvxByteCursor cursor(sizes, qvxByteOrder::kLittle, qvxCziFail);
  const int32_t xml_size = cursor.ReadI32();
  if (xml_size < 0) qvxCziFail("CZI metadata of a negative size");
  if (!reader.Holds(position + kTextOffset, xml_size)) reader.FailShort(kTextContext);
  reader.accessor.Seek(position + kTextOffset);
  return std::make_unique<rapidxml::XmlDocument>(reader.accessor, static_cast<uint32_t>(xml_size));
}

qvxCziSubBlockIndex ReadDirectory(const CziReader& reader, int64_t position) {
  reader.SeekSegment(position, "directory");
  const qvxCziSegmentHeader header = reader.ReadSegmentHeader("CziSubBlockDirectorySegmentHeader");
  const auto data = reader.Read<kCziDirectoryHeaderSize>("CziSubBlockDirectorySegment");
  qvxByteCursor cursor(data, qvxByteOrder::kLittle, qvxCziFail);
  const int32_t count = cursor.ReadI32();
  // The segment's size counts its 128-byte header; the entries follow it.
  const int64_t size = header.used_size != 0 ? header.used_size : header.allocated_size;
  const int64_t rest = std::max<int64_t>(size - int64_t{kCziDirectoryHeaderSize}, 0);
  const qvxBuffer entries = reader.ReadAll(rest, "DirectoryEntryBuffer");
  return qvxBuildCziSubBlockIndex(entries.Bytes(), count);
}

std::vector<qvxCziAttachmentEntry> ReadAttachmentDirectory(const CziReader& reader,
                                                           int64_t position) {
  std::vector<qvxCziAttachmentEntry> entries;
  if (position == 0) return entries;  // no attachments
  reader.SeekSegment(position, "attachment directory");
  reader.ReadSegmentHeader("CziAttachmentSegmentHeader");
  const auto count_bytes = reader.Read<4>("qvxCziAttachmentDirectory nEntryCount");
  qvxByteCursor count_cursor(count_bytes, qvxByteOrder::kLittle, qvxCziFail);
  const int32_t count = count_cursor.ReadI32();
  if (count < 0 || count > reader.size / static_cast<int64_t>(kCziAttachmentEntrySize)) {
    qvxCziFail("CZI attachment directory runs past the file");
  }
  if (count == 0) return entries;
  reader.accessor.Seek(position + static_cast<int64_t>(kCziSegmentHeaderSize));
  // The entries follow a header of 252 bytes or, in some writers' files, 124: the longer form
  // may run past a file that ends with the shorter one's last entry.
  const int64_t wanted =
      int64_t{kCziAttachmentDirectoryHeaderSize} + int64_t{count} * kCziAttachmentEntrySize;
  const int64_t least =
      int64_t{kCziShortAttachmentDirectoryHeaderSize} + int64_t{count} * kCziAttachmentEntrySize;
  const int64_t rest = reader.size - reader.accessor.Tell();
  if (rest < least) reader.FailShort("AttachmentEntryBuffer");
  const qvxBuffer data = reader.ReadAll(std::min(wanted, rest), "AttachmentEntryBuffer");
  qvxByteCursor cursor(data.Bytes(), qvxByteOrder::kLittle, qvxCziFail);
  cursor.Seek(std::min(qvxCziAttachmentEntriesOffset(data.Bytes()), cursor.Size()));
  for (int32_t i = 0; i < count; ++i) entries.push_back(qvxReadCziAttachmentEntry(cursor));
  return entries;
}

int32_t NanometresPerPixel(double metres) {
  const int32_t nm = qvxRound(metres * 1e9);
  if (nm < 1) qvxCziFail("CZI pixel size below one nanometre");
  return nm;
}

// An embedded CZI file (preview or label), or null when its segment is deleted.
std::unique_ptr<qvxImage> LoadAttachment(const CziReader& reader, qvxFile* file,
                                         const qvxCziAttachmentEntry& entry) {
  // An attachment that the file cannot hold is passed by with a warning, like any other that
  // cannot be read.
  if (!reader.Holds(entry.file_position,
                    int64_t{kCziSegmentHeaderSize} + kCziAttachmentSegmentHeaderSize)) {
    qvxCziFail("CZI attachment segment outside the file");
  }
  reader.SeekSegment(entry.file_position, "attachment");
  if (reader.ReadSegmentHeader("").IsDeleted()) return nullptr;
  const auto size_bytes = reader.Read<8>("qvxCziAttachmentSegment nDataSize");
  qvxByteCursor cursor(size_bytes, qvxByteOrder::kLittle, qvxCziFail);
  const int64_t data_size = cursor.ReadI64();
  const int64_t offset = entry.file_position + int64_t{kCziSegmentHeaderSize} +
                         int64_t{kCziAttachmentSegmentHeaderSize};
  // A size of 0 or less, or one past the file, reaches to the end of the file.
  const int64_t length = data_size > 0 && data_size <= reader.size - offset ? data_size : 0;
  return std::make_unique<qvxCziImage>(std::make_unique<qvxFileRegion>(file, offset, length));
}

}  // namespace

void qvxCziImage::LoadCziFile(std::unique_ptr<qvxFile> file) {
  const qvxOpenDepthGuard depth;
  if (depth.TooDeep()) qvxCziFail("CZI attachments nested too deeply");
  qvxFile* source = file.get();
  qvxFileAccessor accessor = source->OpenRead(qvxFileMode::kShareReadWhileWriting);
  SetFile(std::move(file));
  if (!accessor.IsOpen()) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised, source->GetName());
  }
  const CziReader reader{accessor, accessor.GetSize()};
  SetDataSize(static_cast<uint64_t>(reader.size));

  const qvxCziFileHeader header = ReadHeader(reader);
  const std::unique_ptr<rapidxml::XmlDocument> document =
      ReadMetadata(reader, header.metadata_position);
  const qvxCziScaling scaling = qvxReadCziScaling(*document);
  const int32_t nm_x = NanometresPerPixel(scaling.x);
  const int32_t nm_y = NanometresPerPixel(scaling.y);
  const qvxCziChannelList channels = qvxReadCziChannels(*document);
  const qvxCziSubBlockIndex index = ReadDirectory(reader, header.directory_position);
  const std::vector<qvxCziAttachmentEntry> attachments =
      ReadAttachmentDirectory(reader, header.attachment_directory_position);
  const auto gamma = static_cast<float>(1.0 / qvxReadCziDisplayGamma(*document));
  const int32_t bits = qvxReadCziBitsPerChannel(*document);

  if (index.Planes().empty()) qvxCziFail("CZI file without sub-blocks");
  std::vector<qvxImage*> levels;
  for (const auto& [z, scenes] : index.Planes()) {
    const qvxCziLayerInputs inputs{z, source, bits, gamma, nm_x, nm_y, &channels, &levels};
    auto layer = std::make_unique<qvxCziLayerImage>(scenes, inputs);
    layer->SetMetadata(qvxImageKey::kPhysicalZ, z);
    AddPlane(layer->GetMetadata(qvxImageKey::kPhysicalZ, qvxEmptyOptions()).ToInt());
    layers_.push_back(std::move(layer));
  }

  qvxRect bounds = layers_.front()->GetPhysicalBounds();
  for (const auto& layer : layers_) {
    const qvxRect b = layer->GetPhysicalBounds();
    bounds = {std::min(bounds.left, b.left), std::min(bounds.top, b.top),
              std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)};
  }
  physical_bounds_ = bounds;
  SetPixelSize({qvxRound(static_cast<double>(bounds.Width()) / nm_x),
                qvxRound(static_cast<double>(bounds.Height()) / nm_y)});
  qvxReadCziDocumentMetadata(*this, *document);

  for (const qvxCziAttachmentEntry& entry : attachments) {
    const bool preview = entry.name == "SlidePreview";
    if (!preview && entry.name != "Label") continue;
    try {
      std::unique_ptr<qvxImage> image = LoadAttachment(reader, source, entry);
      if (!image) continue;
      image->SetMetadata(qvxImageKey::kDefaultGamma, gamma);
      AddSubImage(preview ? qvxImageKey::kSlideImage : qvxImageKey::kLabelImage, std::move(image));
    } catch (const qvxException& error) {
      // An embedded file that is damaged or cut short leaves the slide without that picture;
      // other failures (of the file, of the network) end the load.
      const bool unreadable = dynamic_cast<const qvxImageException*>(&error) != nullptr ||
                              error.GetCode() == qvxErrorCode::kFileRead;
      if (!unreadable) throw;
      qvxLog("Attachment '%s' could not be read while loading Zeiss CZI file", entry.name.c_str());
    }
  }
  qvxImage* label = SubImage(qvxImageKey::kLabelImage);
  qvxImage* slide = SubImage(qvxImageKey::kSlideImage);
  if (label && slide) AddSubImage(qvxImageKey::kSlideImage, BuildMacroImage(*label, *slide));
  SetInitialised();

  try {
    const qvxColor background(
        GetMetadata(qvxImageKey::kBackgroundColor, qvxEmptyOptions()).ToDword());
    for (qvxImage* level : levels) level->SetCachedBackground(background);
  } catch (...) {
    SetInitialised(false);
    throw;
  }
}
