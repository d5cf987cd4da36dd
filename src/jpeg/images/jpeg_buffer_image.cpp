/*
 * Keeps a whole JPEG stream in buffer_ and points the codec at it to decode; an encode is first
 * collected in a sink and then copied over. SetJpegStream, Prepare and TakeJpegStream go through
 * Close, so that the stream, its header state and the initialised flag change together. Pasting
 * from another JPEG buffer image or from a JPEG file image takes over the compressed bytes, while
 * other sources are encoded by the base class's ConvertFrom.
 */
#include "jpeg/images/jpeg_buffer_image.h"

#include <cstring>
#include <vector>

#include "image/image_exception.h"
#include "jpeg/images/jpeg_file_image.h"
#include "jpeg/zdc/byte_source.h"

namespace {

// Grows as the codec writes, so that no stream is too large for its buffer.
class BufferSink final : public ZdcByteSink {
 public:
  bool Write(std::span<const uint8_t> bytes) override {
    // Checked before the insert, so a refused write leaves the bytes collected so far as they
    // were.
    if (bytes_.size() + bytes.size() > qvxBuffer::kMaxSize) return false;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

qvxJpegBufferImage::qvxJpegBufferImage(qvxImage& source, const qvxOptions& options) {
  Paste(source, source.GetBounds(), options);
}

qvxJpegBufferImage::~qvxJpegBufferImage() = default;

// Takes the values that ChooseReduction yields (1, 2, 4, 8) and 0, which reads the parameters
// without pixels; 3, for example, throws.
ZdcIOType qvxJpegBufferImage::GetZdcIOType(uint32_t reduction) const {
  switch (reduction) {
    case 0:
      return ZdcIOType::kReadParamsMemory;
    case 1:
      return ZdcIOType::kReadMemory;
    case 2:
      return ZdcIOType::kReadHalfMemory;
    case 4:
      return ZdcIOType::kReadQuarterMemory;
    case 8:
      return ZdcIOType::kReadEighthMemory;
    default:
      throw qvxImageException(qvxErrorCode::kInvalidParameter,
                              std::string(GetClassName()) + "::GetZdcIOType");
  }
}

int32_t qvxJpegBufferImage::GetNoChannels() const {
  // Composites ask their destination for its formats before they draw; there is no header yet.
  if (IsInitialised() && buffer_.GetSize() == 0 && !header_read_.load()) return 3;
  return qvxJpegImage::GetNoChannels();
}

// Release clears the header state and the pooled codec records, which describe the stream being
// freed here.
void qvxJpegBufferImage::Close() {
  buffer_.Free();
  Release();
  qvxJpegImage::Close();
  SetInitialised(false);
}

void qvxJpegBufferImage::Prepare(qvxSize size) {
  Close();
  SetPixelSize(size);
  SetInitialised();
}

// Close comes first because it frees buffer_ and resets the header state. With {0, 0} the header
// is read at once, so a stream that cannot be read, an empty one included, throws here and not at
// the first draw.
void qvxJpegBufferImage::SetJpegStream(qvxBuffer&& stream, qvxSize size) {
  Close();
  buffer_ = std::move(stream);
  SetPixelSize(size);
  SetInitialised();
  if (size.width == 0 && size.height == 0) ReadHeader();
}

qvxBuffer qvxJpegBufferImage::TakeJpegStream() {
  // Moved out before Close, which would free it.
  qvxBuffer stream = std::move(buffer_);
  Close();
  return stream;
}

void qvxJpegBufferImage::EncodeJpeg(JPEG_PROPERTIES& record) {
  BufferSink sink;
  record.jpeg_sink = &sink;
  CheckZdcStatus("EncodeJpeg(zdcWrite)", zdcWrite(record, ZdcIOType::kWriteFile));
  record.jpeg_sink = nullptr;
  // Replaces the stream only after the codec has succeeded, since CheckZdcStatus throws on a
  // failed write.
  buffer_.Assign(sink.Bytes().data(), static_cast<uint32_t>(sink.Bytes().size()), "JPEG buffer");
}

void qvxJpegBufferImage::DecodeJpeg(qvxJpegReadRecord& read, uint32_t reduction) const {
  JPEG_PROPERTIES& record = read.record;
  const ZdcIOType type = GetZdcIOType(reduction);
  if (buffer_.GetSize() == 0) CheckZdcStatus("DecodeJpeg(zdcRead)", ToInt(ZdcStatus::kNoImage));
  // The codec reads straight from buffer_, without a copy, so the stream must stay in place until
  // zdcRead returns.
  record.jpeg_buffer = buffer_.GetPointer().Get();
  record.jpeg_buffer_size = buffer_.GetSize();
  CheckZdcStatus("DecodeJpeg(zdcRead)", zdcRead(record, type));
}

void qvxJpegBufferImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  if (auto* buffer = dynamic_cast<qvxJpegBufferImage*>(&destination)) {
    CheckInitialised("ConvertTo");
    qvxBuffer copy;
    // Copied before SetJpegStream closes the destination, which may be this very image. The size
    // is passed along, so a known one spares the destination a header read.
    copy.Copy(buffer_, "Clone JPEG Buffer");
    buffer->SetJpegStream(std::move(copy), GetPixelSize());
    buffer->CopyPhysicalBounds(*this);
    return;
  }
  qvxJpegImage::ConvertTo(destination, options);
}

void qvxJpegBufferImage::Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) {
  if (auto* buffer = dynamic_cast<qvxJpegBufferImage*>(&source);
      buffer != nullptr && buffer != this) {
    qvxBuffer copy;
    copy.Copy(buffer->buffer_, "Clone JPEG Buffer");
    SetJpegStream(std::move(copy), {0, 0});
    CopyPhysicalBounds(source);
    return;
  }
  if (auto* file = dynamic_cast<qvxJpegFileImage*>(&source)) {
    // The file's bytes unchanged, with the tables it shares put in.
    SetJpegStream(file->ReadStream("JFIF Stream"), {0, 0});
    CopyPhysicalBounds(source);
    return;
  }
  ConvertFrom(source, rect, options);
}
