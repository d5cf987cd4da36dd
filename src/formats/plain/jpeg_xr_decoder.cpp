/*
 * Decodes a rectangle of a JPEG XR stream held in memory, using jxrlib. The constructor opens the
 * stream and refuses it unless its size and pixel format match what the caller expects; Decode
 * then sets the region, attaches a format converter and writes the rows. Library results go
 * through qvxCheckJxrResult, which turns a non-zero code into an exception naming the operation,
 * the call and the file. The library objects sit in one Session, which has room for a single
 * converter, so a stream object is meant for one Decode.
 */
#include "formats/plain/jpeg_xr_decoder.h"

#include <JXRGlue.h>

#include <cstring>
#include <vector>

#include "foundation/format.h"
#include "image/image_exception.h"

// JXRGlue.h defines these words as macros, which the rest of the library must not see.
#undef max
#undef min

namespace {

constexpr uint32_t kJpegXrErrorCode = 1045;

struct ResultText {
  long result;
  const char* text;
};

constexpr ResultText kResultTexts[] = {
    {-1, "Fail"},
    {-2, "Not yet implemented"},
    {-3, "Abstract method"},
    {-101, "Out of memory"},
    {-102, "File IO"},
    {-103, "Buffer overflow"},
    {-104, "Invalid parameter"},
    {-105, "Invalid argument"},
    {-106, "Unsupported format"},
    {-107, "Incorrect codec version"},
    {-108, "Index not found"},
    {-109, "Out of sequence"},
    {-110, "Not initialised"},
    {-111, "Must be multiple of 16 lines until last call"},
    {-112, "Planar alpha banded enc requires temp file"},
    {-113, "Alpha mode cannot be transcoded"},
    {-114, "Incorrect codec sub version"},
};

const char* TextOf(long result) {
  for (const auto& entry : kResultTexts) {
    if (entry.result == result) return entry.text;
  }
  return "Unknown error";
}

// GUIDs are compared as raw bytes in their memory layout. The copy length comes from the array,
// which must therefore have the 16 bytes of a GUID.
qvxJpegXrGuid Bytes(const GUID& guid) {
  qvxJpegXrGuid bytes;
  std::memcpy(bytes.data(), &guid, bytes.size());
  return bytes;
}

GUID Guid(const qvxJpegXrGuid& bytes) {
  GUID guid;
  std::memcpy(&guid, bytes.data(), bytes.size());
  return guid;
}

using Format = qvxPixelFormat;
constexpr uint32_t kWhole = qvxPacking::kWholeBytes;

// Each entry gives the stream's pixel format, the format to convert to, the resulting image format
// and the bytes per pixel in the stream. The last differs from the output only for 32-bit BGR,
// where 4 bytes come in and 3 are kept.
std::vector<qvxJpegXrFormat> BuildFormats() {
  return {
      {Bytes(GUID_PKPixelFormat8bppGray), Bytes(GUID_PKPixelFormat8bppGray),
       Format{8, 1, kWhole, 4, qvxChannelOrder::kGrey}, 1},
      {Bytes(GUID_PKPixelFormat16bppGray), Bytes(GUID_PKPixelFormat16bppGray),
       Format{16, 1, kWhole, 4, qvxChannelOrder::kGrey}, 2},
      {Bytes(GUID_PKPixelFormat24bppRGB), Bytes(GUID_PKPixelFormat24bppRGB),
       Format{8, 3, kWhole, 4, qvxChannelOrder::kRgb}, 3},
      {Bytes(GUID_PKPixelFormat24bppBGR), Bytes(GUID_PKPixelFormat24bppBGR),
       Format{8, 3, kWhole, 4, qvxChannelOrder::kBgr}, 3},
      {Bytes(GUID_PKPixelFormat32bppBGR), Bytes(GUID_PKPixelFormat24bppBGR),
       Format{8, 3, kWhole, 4, qvxChannelOrder::kBgr}, 4},
      {Bytes(GUID_PKPixelFormat48bppRGB), Bytes(GUID_PKPixelFormat48bppRGB),
       Format{16, 3, kWhole, 4, qvxChannelOrder::kRgb}, 6},
  };
}

std::string Step(const char* operation, const char* call) {
  return qvxFormat("%s(%s)", operation, call);
}

}  // namespace

std::optional<qvxJpegXrFormat> qvxFindJpegXrFormat(const qvxJpegXrGuid& stream) {
  // Built once, at the first call, and only read afterwards, so threads can search it together.
  static const std::vector<qvxJpegXrFormat> formats = BuildFormats();
  for (const qvxJpegXrFormat& format : formats) {
    if (format.stream == stream) return format;
  }
  // No value means that the pixel format is not one this decoder handles.
  return std::nullopt;
}

void qvxCheckJxrResult(long result, const char* operation, const std::string& file_name) {
  if (result == 0) return;
  throw qvxImageException(kJpegXrErrorCode,
                          qvxFormat("qvxJpegXrFileImage::%s generated a '%s' error from file '%s'",
                                    operation, TextOf(result), file_name.c_str()));
}

// jxrlib's objects of one decode, released in reverse order however it ends.
struct qvxJpegXrStream::Session {
  WMPStream* stream = nullptr;
  PKImageDecode* decoder = nullptr;
  PKFormatConverter* converter = nullptr;

  // The converter was initialised with the decoder and the decoder with the stream, so each goes
  // before what it uses. The tests for null cover a constructor that threw halfway and a stream
  // that was never decoded.
  ~Session() {
    if (converter) converter->Release(&converter);
    if (decoder) decoder->Release(&decoder);
    if (stream) CloseWS_Memory(&stream);
  }
};

qvxJpegXrStream::qvxJpegXrStream(std::span<const uint8_t> bytes, const qvxJpegXrFormat& format,
                                 qvxSize size, const char* operation, const std::string& file_name)
    : session_(std::make_unique<Session>()),
      format_(format),
      operation_(operation),
      file_name_(file_name) {
  Session& s = *session_;
  // The text combines the caller's operation with the library call in parentheses, so a failure
  // shows both what was wanted and where it stopped.
  auto check = [&](long result, const char* call) {
    qvxCheckJxrResult(result, Step(operation_, call).c_str(), file_name_);
  };
  // jxrlib's memory stream only reads from the bytes it is given.
  if (CreateWS_Memory(&s.stream, const_cast<uint8_t*>(bytes.data()), bytes.size()) !=
          WMP_errSuccess ||
      !s.stream) {
    // Either a failure result or a missing stream ends here and is reported as out of memory,
    // whatever the library returned.
    check(WMP_errOutOfMemory, "CreateWS_Memory");
  }
  check(PKImageDecode_Create_WMP(&s.decoder), "PKImageDecode_Create_WMP");
  check(s.decoder->Initialize(s.decoder, s.stream), "PKImageDecode::Initialize");

  I32 width = 0, height = 0;
  check(s.decoder->GetSize(s.decoder, &width, &height), "PKImageDecode::GetSize");
  PKPixelFormatGUID guid;
  check(s.decoder->GetPixelFormat(s.decoder, &guid), "PKImageDecode::GetPixelFormat");
  // The container was checked, but the stream inside must agree with it.
  if (width != size.width || height != size.height || Bytes(guid) != format.stream) {
    check(WMP_errUnsupportedFormat, "PKImageDecode::GetSize");
  }
}

qvxJpegXrStream::~qvxJpegXrStream() = default;

void qvxJpegXrStream::Decode(qvxRect rect, uint8_t* out, int64_t stride) {
  Session& s = *session_;
  auto check = [&](long result, const char* call) {
    qvxCheckJxrResult(result, Step(operation_, call).c_str(), file_name_);
  };
  // The offset of the rectangle is given to the decoder here and nowhere else. Nothing checks it
  // against the image size, so the caller must pass a rectangle inside the image.
  s.decoder->WMP.wmiI.cROILeftX = static_cast<size_t>(rect.left);
  s.decoder->WMP.wmiI.cROITopY = static_cast<size_t>(rect.top);
  s.decoder->WMP.wmiI.cROIWidth = static_cast<size_t>(rect.Width());
  s.decoder->WMP.wmiI.cROIHeight = static_cast<size_t>(rect.Height());

  check(PKCodecFactory_CreateFormatConverter(&s.converter),
        "PKCodecFactory::CreateFormatConverter");
  // A writable array, because the library's parameter is a plain char pointer that a string
  // literal cannot bind to.
  char extension[] = ".jxr";
  check(s.converter->Initialize(s.converter, s.decoder, extension, Guid(format_.decoded)),
        "PKFormatConverter::Initialize");

  // Starts at 0, 0 because it is relative to the region set above. For a rectangle 64 wide and 32
  // high at 100, 50, the decoder gets the offset and this is {0, 0, 64, 32}.
  const PKRect whole{0, 0, static_cast<I32>(rect.Width()), static_cast<I32>(rect.Height())};
  const int64_t row_bytes = rect.Width() * format_.format.GetBytesPerPixel();
  const int64_t decoded_row = rect.Width() * format_.stream_bytes_per_pixel;
  // The converter needs room for rows as wide as the stream's pixels. Ten pixels of 32-bit BGR
  // need 40 bytes though only 30 are kept: a stride of 40 can be written directly, a stride of 32
  // takes the scratch buffer. In the direct case the bytes after the kept ones may be overwritten,
  // in the last row too, so the buffer must extend that far.
  if (decoded_row <= stride) {
    check(s.converter->Copy(s.converter, &whole, out, static_cast<U32>(stride)),
          "PKFormatConverter::Copy");
    return;
  }
  // Wider stream pixels are converted in place, in rows of their own width, then kept.
  const int64_t scratch_stride = (decoded_row + 3) / 4 * 4;
  std::vector<uint8_t> scratch(static_cast<size_t>(scratch_stride * rect.Height()));
  check(s.converter->Copy(s.converter, &whole, scratch.data(), static_cast<U32>(scratch_stride)),
        "PKFormatConverter::Copy");
  // Only the kept bytes of each row are copied, 30 of 40 in the case above, so the padding of the
  // caller's rows stays untouched.
  for (int64_t y = 0; y < rect.Height(); ++y) {
    std::memcpy(out + y * stride, scratch.data() + y * scratch_stride,
                static_cast<size_t>(row_bytes));
  }
}
