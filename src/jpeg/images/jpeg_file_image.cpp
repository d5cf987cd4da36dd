#include "jpeg/images/jpeg_file_image.h"

#include <exception>

#include "foundation/io/file_region.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "jpeg/indexed/jpeg_index.h"
#include "jpeg/zdc/byte_source.h"

namespace {

// Tiles and strips up to this length are read whole; tiles of slides are a few hundred kilobytes
// at most.
constexpr int64_t kWholeStreamLimit = 8 << 20;

// The codec's bytes come through the file object, never past its size. The source outlives the
// reads of one codec record, since the record's row entries belong to it; each read opens the
// file for itself. A failed read keeps its exception, so that the decode reports the file's own
// error (a network code, say) rather than the codec's, or rather than a success over missing
// bytes.
class FileSource final : public ZdcByteSource {
 public:
  void Open(qvxFile& file) {
    failure_ = nullptr;
    reader_ = file.OpenRead(qvxFileMode::kRandomAccess);
    size_ = static_cast<uint64_t>(reader_.GetSize());
  }
  void Close() { reader_ = qvxFileAccessor(); }
  uint64_t Size() const override { return size_; }
  int64_t Read(uint64_t offset, std::span<uint8_t> out) override {
    if (offset > size_) return -1;
    const uint64_t count = std::min<uint64_t>(out.size(), size_ - offset);
    try {
      reader_.Seek(static_cast<int64_t>(offset));
      reader_.ReadExact(out.first(static_cast<size_t>(count)), "JPEG Stream");
    } catch (const qvxException&) {
      if (!failure_) failure_ = std::current_exception();
      return -1;
    }
    return static_cast<int64_t>(count);
  }
  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  qvxFileAccessor reader_;
  uint64_t size_ = 0;
  std::exception_ptr failure_;
};

// Holds the file open for one read.
class OpenSource {
 public:
  OpenSource(FileSource& source, qvxFile& file, JPEG_PROPERTIES& record)
      : source_(source), record_(record) {
    source_.Open(file);
    record_.jpeg_source = &source_;
  }
  ~OpenSource() {
    record_.jpeg_source = nullptr;
    source_.Close();
  }
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;

 private:
  FileSource& source_;
  JPEG_PROPERTIES& record_;
};

class FileSink final : public ZdcByteSink {
 public:
  explicit FileSink(qvxFile& file) : writer_(file.OpenWrite()) { writer_.Seek(int64_t{0}); }
  bool Write(std::span<const uint8_t> bytes) override {
    try {
      while (!bytes.empty()) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(bytes.size(), 1u << 30));
        if (writer_.Write(bytes.data(), count, "JPEG Stream") != count) return false;
        bytes = bytes.subspan(count);
      }
    } catch (const qvxException&) {
      return false;
    }
    return true;
  }
  bool Close() override {
    try {
      writer_.SetEof();
      writer_.Close();
    } catch (const qvxException&) {
      return false;
    }
    return true;
  }

 private:
  qvxFileAccessor writer_;
};

uint64_t DataSizeOf(qvxFile& file) {
  if (const auto* region = dynamic_cast<const qvxFileRegion*>(&file)) {
    return static_cast<uint64_t>(std::max<int64_t>(region->GetLength(), 0));
  }
  // A file about to be written may not exist yet.
  qvxFileAccessor reader = file.OpenRead(qvxFileMode::kTolerant);
  return reader.IsOpen() ? static_cast<uint64_t>(reader.GetSize()) : 0;
}

}  // namespace

void qvxJpegFileImage::RequireFile(std::string_view operation) const {
  if (GetFile() == nullptr) {
    throw qvxImageException(qvxImageErrorCode::kUninitialised,
                            std::string(GetClassName()) + "::" + std::string(operation));
  }
}

qvxJpegFileImage::qvxJpegFileImage(std::unique_ptr<qvxFile> file) {
  SetMetadata(qvxImageKey::kFormat, qvxVariant("JPEG Image (jpg)"));
  SetFile(std::move(file));
  SetDataSize(DataSizeOf(*GetFile()));
  SetInitialised();
}

qvxJpegFileImage::qvxJpegFileImage(std::unique_ptr<qvxFile> file, const qvxJpegInfo& info) {
  SetMetadata(qvxImageKey::kFormat, qvxVariant("JPEG Image (jpg)"));
  InitFromInfo(std::move(file), info);
}

qvxJpegFileImage::~qvxJpegFileImage() = default;

void qvxJpegFileImage::InitFromInfo(std::unique_ptr<qvxFile> file, const qvxJpegInfo& info) {
  Close();
  SetFile(std::move(file));
  SetPixelSize({info.width, info.height});
  colour_ = info.colour;
  sampling_ = info.sampling;
  tables_ = info.tables;
  // A size from the container vouches for the header, as its common header does for a tile.
  header_known_ = info.header_known || info.width != 0 || info.height != 0;
  SetDataSize(DataSizeOf(*GetFile()));
  SetInitialised();
  if (info.width == 0 && info.height == 0) ReadHeader();
}

qvxJpegInfo qvxJpegFileImage::GetInfo() const {
  qvxLock lock(lock_);
  qvxJpegInfo info;
  info.width = width_;
  info.height = height_;
  info.tables = tables_;
  info.colour = colour_;
  info.sampling = sampling_;
  info.header_known = header_known_;
  return info;
}

void qvxJpegFileImage::SetIndex(std::unique_ptr<qvxRstMarkerIndex> index) {
  index_ = std::move(index);
}

void qvxJpegFileImage::Close() {
  index_.reset();
  {
    std::lock_guard lock(whole_stream_lock_);
    whole_stream_.reset();
  }
  tile_records_.Clear();
  Release();
  header_known_ = false;
  qvxFileImage::Close();
  SetInitialised(false);
}

ZdcIOType qvxJpegFileImage::GetZdcIOType(uint32_t reduction) const {
  switch (reduction) {
    case 0:
      return ZdcIOType::kReadParamsFile;
    case 1:
      return ZdcIOType::kReadFile;
    case 2:
      return ZdcIOType::kReadHalfFile;
    case 4:
      return ZdcIOType::kReadQuarterFile;
    case 8:
      return ZdcIOType::kReadEighthFile;
    default:
      throw qvxImageException(qvxErrorCode::kInvalidParameter,
                              std::string(GetClassName()) + "::GetZdcIOType");
  }
}

qvxBuffer qvxJpegFileImage::ReadStream(const std::string& name) const {
  RequireFile("ReadStream");
  qvxFileAccessor reader = GetFile()->OpenRead();
  qvxBuffer stream = reader.ReadBuffer(name);
  // A complete stream is returned as read, rather than copied.
  if (!tables_) return stream;
  return qvxCompleteJpegStream(stream.Bytes(), tables_.get(), name);
}

void qvxJpegFileImage::DecodeJpeg(qvxJpegReadRecord& read, uint32_t reduction) const {
  JPEG_PROPERTIES& record = read.record;
  const ZdcIOType type = GetZdcIOType(reduction);
  RequireFile("DecodeJpeg");
  // A three-component stream that names no colour space of its own is YCbCr, unless its container
  // says RGB (TIFF PhotometricInterpretation); the codec falls back on the record's colour. A BGR
  // record means something else to the codec (swapped output) and is not passed on.
  if (colour_ == ZdcColor::kRgb) record.jpeg_color = ZdcColor::kRgb;
  if (const std::shared_ptr<const qvxBuffer> stream =
          WholeStream(type == ZdcIOType::kReadParamsFile)) {
    // Still the file's bytes: where they end early, the file does.
    ZdcMemorySource bytes(stream->Bytes());
    record.jpeg_source = &bytes;
    record.start_offset = 0;
    const int32_t status = zdcRead(record, type);
    record.jpeg_source = nullptr;
    CheckZdcStatus("DecodeJpeg(zdcRead)", status);
    return;
  }
  // Only this class puts a source into its records.
  if (!read.source) read.source = std::make_unique<FileSource>();
  auto& source = static_cast<FileSource&>(*read.source);
  int32_t status = 0;
  {
    OpenSource open(source, *GetFile(), record);
    record.start_offset = 0;
    if (index_) record.restart_offsets = index_->GetOffsets();
    status = zdcRead(record, type);
  }
  // The codec takes bytes that do not come as the end of a truncated stream; a file that failed
  // to give them is an error of the file, whatever the codec made of the rest.
  source.RethrowFailure();
  CheckZdcStatus("DecodeJpeg(zdcRead)", status);
}

std::shared_ptr<const qvxBuffer> qvxJpegFileImage::WholeStream(bool keep) const {
  const auto* region = dynamic_cast<const qvxFileRegion*>(GetFile());
  const bool keepable =
      region != nullptr && region->GetLength() > 0 && region->GetLength() <= kWholeStreamLimit;
  if (!keepable || index_) {
    // An abbreviated stream is decoded together with the tables it relies on, whatever its size.
    if (tables_) return std::make_shared<const qvxBuffer>(ReadStream("JPEG Stream"));
    return nullptr;
  }
  std::lock_guard lock(whole_stream_lock_);
  std::shared_ptr<const qvxBuffer> stream =
      whole_stream_ ? whole_stream_ : std::make_shared<const qvxBuffer>(ReadStream("JPEG Stream"));
  whole_stream_ = keep ? stream : nullptr;
  return stream;
}

void qvxJpegFileImage::EncodeJpeg(JPEG_PROPERTIES& record) {
  RequireFile("EncodeJpeg");
  FileSink sink(*GetFile());
  record.jpeg_sink = &sink;
  const int32_t status = zdcWrite(record, ZdcIOType::kWriteFile);
  record.jpeg_sink = nullptr;
  CheckZdcStatus("EncodeJpeg(zdcWrite)", status);
  SetDataSize(DataSizeOf(*GetFile()));
}

void qvxJpegFileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  if (auto* file = dynamic_cast<qvxJpegFileImage*>(&destination)) {
    file->Paste(*this, qvxEmptyOptions());
    return;
  }
  qvxJpegImage::ConvertTo(destination, options);
}

void qvxJpegFileImage::Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) {
  auto* file = dynamic_cast<qvxJpegFileImage*>(&source);
  if (file == nullptr || file == this) {
    if (file == this) return;
    // The file object stays; an image that was drawn before is encoded anew.
    std::unique_ptr<qvxFile> kept = std::move(file_);
    Close();
    file_ = std::move(kept);
    ConvertFrom(source, rect, options);
    SetDataSize(DataSizeOf(*GetFile()));
    return;
  }
  // Saving a JPEG file image as JPEG: its stream, made complete, is written as it is.
  file->ReadHeader();
  const qvxBuffer stream = file->ReadStream("JFIF Stream");
  std::unique_ptr<qvxFile> kept = std::move(file_);
  Close();
  file_ = std::move(kept);
  RequireFile("Paste");
  {
    qvxFileAccessor writer = GetFile()->OpenWrite();
    writer.Seek(int64_t{0});
    writer.Write(stream);
    writer.SetEof();
  }
  SetPixelSize(file->GetPixelSize());
  SetDataSize(stream.GetSize());
  CopyPhysicalBounds(source);
  SetInitialised();
}

std::unique_ptr<qvxImage> qvxOpenJpegFile(std::unique_ptr<qvxFile> file) {
  auto image = std::make_unique<qvxJpegFileImage>(std::move(file));
  image->ReadHeader();
  return image;
}
