// The label decoder module: the entry points that the barcode reader resolves, answered by
// ZXing-C++. Settings that ZXing has (symbologies, fast scan, directions, number of symbols,
// lengths, check digits) steer the scan; the others are kept and have no effect.

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "formats/barcode/barcode_module_interface.h"

namespace {

// Each value is an index into Decoder::options and kCount gives that array its size, so kCount has
// to stay last and a new setting goes before it.
enum class Option : size_t {
  kReadCode39,
  kReadCode93,
  kReadEan13,
  kReadEan8,
  kReadUpca,
  kReadUpce,
  kReadCode128,
  kReadCode25,
  kReadCodabar,
  kReadPdf417,
  kReadDataMatrix,
  kReadQrCode,
  kReadDatabar,
  kMultipleRead,
  kMaxBarcodesPerPage,
  kUseFastScan,
  kScanDirection,
  kMinLength,
  kMaxLength,
  kCode25Checksum,
  kShowCodabarStartStop,
  kOther,  // settings without a counterpart in ZXing
  kCount,
};

// Errors that mtGetLastError reports.
enum class Failure : int16_t {
  kNone = 0,
  kBadBitmap = 1,
  kDecoder = 2,
  kNotSupported = 3,
};

// One barcode, copied out of the ZXing result so that the strings handed to the caller outlive the
// scan. The corners are stored as x, y pairs: corner i is at 2 * i and 2 * i + 1.
struct Found {
  std::string text;
  std::string raw;
  std::string type;
  std::array<int32_t, 8> corners{};
};

// The state behind one instance handle: the settings, which persist from scan to scan, and the
// outcome of the latest scan, which Scan resets.
struct Decoder {
  std::array<int32_t, static_cast<size_t>(Option::kCount)> options{};
  std::vector<Found> results;
  Failure failure = Failure::kNone;
  int16_t system_error = 0;

  // Options not set here start at 0, so Code 93, Codabar, the 2D symbologies and DataBar are off
  // until a setter turns them on.
  Decoder() {
    for (Option o :
         {Option::kReadCode39, Option::kReadEan13, Option::kReadEan8, Option::kReadUpca,
          Option::kReadUpce, Option::kReadCode128, Option::kReadCode25, Option::kMultipleRead}) {
      Set(o, 1);
    }
    Set(Option::kScanDirection, 15);
    Set(Option::kMinLength, 4);
    Set(Option::kMaxLength, 999);
  }
  void Set(Option option, int32_t value) { options[static_cast<size_t>(option)] = value; }
  int32_t Get(Option option) const { return options[static_cast<size_t>(option)]; }
  bool On(Option option) const { return Get(option) != 0; }
  // Barcodes are numbered from 1, so with two results 1 and 2 are valid while 0, 3 and negative
  // numbers give null. Testing for less than 1 first keeps a negative index from turning into a
  // huge size_t. The pointer lasts until the next scan clears the results.
  const Found* At(int32_t index) const {
    if (index < 1 || static_cast<size_t>(index) > results.size()) return nullptr;
    return &results[static_cast<size_t>(index) - 1];
  }
};

// Dereferences the handle without a test, so every entry point checks for null before calling it.
Decoder& Of(void* instance) { return *static_cast<Decoder*>(instance); }

// Builds the set of symbologies to look for from the options that are on. One option may stand for
// several ZXing formats, as the QR code option also brings in Micro QR.
ZXing::BarcodeFormats FormatsOf(const Decoder& d) {
  using F = ZXing::BarcodeFormat;
  const std::array<std::pair<Option, ZXing::BarcodeFormats>, 13> table{{
      {Option::kReadCode39, F::Code39},
      {Option::kReadCode93, F::Code93},
      {Option::kReadEan13, F::EAN13},
      {Option::kReadEan8, F::EAN8},
      {Option::kReadUpca, F::UPCA},
      {Option::kReadUpce, F::UPCE},
      {Option::kReadCode128, F::Code128},
      {Option::kReadCode25, F::ITF},
      {Option::kReadCodabar, F::Codabar},
      {Option::kReadPdf417, F::PDF417},
      {Option::kReadDataMatrix, F::DataMatrix},
      {Option::kReadQrCode, F::QRCode | F::MicroQRCode},
      {Option::kReadDatabar, F::DataBar | F::DataBarExpanded},
  }};
  ZXing::BarcodeFormats formats;
  for (const auto& [option, format] : table) {
    if (d.On(option)) formats |= format;
  }
  return formats;
}

ZXing::DecodeHints HintsOf(const Decoder& d) {
  ZXing::DecodeHints hints;
  hints.setFormats(FormatsOf(d));
  // The options ask for speed where ZXing asks for effort, hence the negation: with fast scan at
  // its default of 0, ZXing tries harder.
  hints.setTryHarder(!d.On(Option::kUseFastScan));
  // Directions 2 (top to bottom) and 8 (bottom to top) read symbols standing upright.
  hints.setTryRotate((d.Get(Option::kScanDirection) & (2 | 8)) != 0);
  // Without multiple read the limit is 1, whatever the page limit says. With it, a page limit of 0
  // or less means 255.
  const int32_t per_page = d.Get(Option::kMaxBarcodesPerPage);
  const int32_t most = d.On(Option::kMultipleRead) ? (per_page > 0 ? per_page : 255) : 1;
  // The clamp has to come before the cast: a page limit of 300 becomes 255, where the cast alone
  // would wrap it to 44.
  hints.setMaxNumberOfSymbols(static_cast<uint8_t>(std::clamp(most, 1, 255)));
  hints.setValidateITFCheckSum(d.On(Option::kCode25Checksum));
  hints.setReturnCodabarStartEnd(d.On(Option::kShowCodabarStartStop));
  return hints;
}

// Returns the number of barcodes kept, 0 when none is found, or -1 with the reason in d.failure.
// Accepted are uncompressed bitmaps of 24 bits per pixel; the height may be negative, which marks
// rows stored top first.
int16_t Scan(Decoder& d, const qvxBarcodeBitmap* bitmap) {
  // The old outcome is dropped before the bitmap is checked, so after a refused bitmap the getters
  // find nothing rather than the previous label's barcodes.
  d.results.clear();
  d.failure = Failure::kNone;
  d.system_error = 0;
  if (!bitmap || !bitmap->bits || bitmap->header_size < 40 || bitmap->bits_per_pixel != 24 ||
      bitmap->compression != 0 || bitmap->width < 1 || bitmap->height == 0) {
    d.failure = Failure::kBadBitmap;
    return -1;
  }
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes of pixels and a
  // stride of 16. The 64-bit arithmetic keeps wide images from overflowing.
  const int64_t stride = (int64_t{bitmap->width} * 3 + 3) / 4 * 4;
  // Widened before abs, because the lowest 32-bit height has no positive counterpart in 32 bits.
  const int64_t rows = std::abs(int64_t{bitmap->height});
  // Top row first, as the decoder reads it.
  std::vector<uint8_t> pixels(static_cast<size_t>(stride * rows));
  for (int64_t y = 0; y < rows; ++y) {
    // A positive height means that the bottom row is stored first: of 3 rows, output row 0 is
    // taken from stored row 2. The padding is copied along, so the stride stays the same.
    const int64_t from = bitmap->height < 0 ? y : rows - 1 - y;
    std::copy_n(bitmap->bits + from * stride, stride, pixels.data() + y * stride);
  }
  try {
    // The view only refers to the pixels, so the vector has to live until ReadBarcodes returns.
    const ZXing::ImageView view(pixels.data(), bitmap->width, static_cast<int>(rows),
                                ZXing::ImageFormat::BGR, static_cast<int>(stride));
    const ZXing::Results found = ZXing::ReadBarcodes(view, HintsOf(d));
    for (const ZXing::Result& result : found) {
      if (!result.isValid()) continue;
      const std::string text = result.text();
      const auto length = static_cast<int64_t>(text.size());
      // The limits are inclusive and count bytes of the text. With the defaults of 4 and 999,
      // "123" is dropped and "1234" is kept.
      if (length < d.Get(Option::kMinLength) || length > d.Get(Option::kMaxLength)) continue;
      Found item{text,
                 std::string(result.bytes().begin(), result.bytes().end()),
                 ZXing::ToString(result.format()),
                 {}};
      const ZXing::Position& p = result.position();
      for (size_t i = 0; i < 4; ++i) {
        item.corners[2 * i] = p[static_cast<int>(i)].x;
        item.corners[2 * i + 1] = p[static_cast<int>(i)].y;
      }
      d.results.push_back(std::move(item));
    }
  } catch (const std::exception&) {
    // A failure midway may leave some results behind; they are cleared so that a scan returning -1
    // never has barcodes to offer. Catching here also keeps ZXing's exceptions from crossing the C
    // interface.
    d.results.clear();
    d.failure = Failure::kDecoder;
    return -1;
  }
  return static_cast<int16_t>(std::min<size_t>(d.results.size(), INT16_MAX));
}

}  // namespace

// Defines one exported setter, so QVX_SETTING(MinLength, kMinLength) yields mtSetMinLength. A null
// instance is ignored and the value is stored unchecked; ranges are dealt with when a scan reads
// it.
#define QVX_SETTING(name, option)                              \
  extern "C" void mtSet##name(void* instance, int32_t value) { \
    if (instance) Of(instance).Set(Option::option, value);     \
  }

// The names in the first column become exported symbols and must match what the reader resolves.
// All settings mapped to kOther share a single slot, where the last write wins and which no scan
// reads.
QVX_SETTING(ReadCode39, kReadCode39)
QVX_SETTING(ReadCode93, kReadCode93)
QVX_SETTING(ReadEAN13, kReadEan13)
QVX_SETTING(ReadEAN8, kReadEan8)
QVX_SETTING(ReadUPCA, kReadUpca)
QVX_SETTING(ReadUPCE, kReadUpce)
QVX_SETTING(ReadCode128, kReadCode128)
QVX_SETTING(ReadCode25, kReadCode25)
QVX_SETTING(ReadCodabar, kReadCodabar)
QVX_SETTING(ReadPDF417, kReadPdf417)
QVX_SETTING(ReadDataMatrix, kReadDataMatrix)
QVX_SETTING(ReadQRCode, kReadQrCode)
QVX_SETTING(ReadDatabar, kReadDatabar)
QVX_SETTING(MultipleRead, kMultipleRead)
QVX_SETTING(MaxBarcodesPerPage, kMaxBarcodesPerPage)
QVX_SETTING(UseFastScan, kUseFastScan)
QVX_SETTING(ScanDirection, kScanDirection)
QVX_SETTING(MinLength, kMinLength)
QVX_SETTING(MaxLength, kMaxLength)
QVX_SETTING(Code25Checksum, kCode25Checksum)
QVX_SETTING(ShowCodabarStartStop, kShowCodabarStartStop)
QVX_SETTING(BitmapResolution, kOther)
QVX_SETTING(LineJump, kOther)
QVX_SETTING(LowerRatio, kOther)
QVX_SETTING(MinOccurrence, kOther)
QVX_SETTING(NoiseReduction, kOther)
QVX_SETTING(PageNo, kOther)
QVX_SETTING(PrefOccurrence, kOther)
QVX_SETTING(QuietZoneSize, kOther)
QVX_SETTING(Rotation, kOther)
QVX_SETTING(UpperRatio, kOther)
QVX_SETTING(ShowCheckDigit, kOther)
QVX_SETTING(ReadShortCode128, kOther)
QVX_SETTING(Code39NeedStartStop, kOther)
QVX_SETTING(ColorThreshold, kOther)
QVX_SETTING(ReadPatchCodes, kOther)
QVX_SETTING(UseOverSampling, kOther)
QVX_SETTING(ShortCode128MinLength, kOther)
QVX_SETTING(ConvertUPCEToEAN13, kOther)
QVX_SETTING(SkewTolerance, kOther)
QVX_SETTING(ReadCode25ni, kOther)
QVX_SETTING(Photometric, kOther)
QVX_SETTING(AllowDuplicateValues, kOther)
QVX_SETTING(Despeckle, kOther)
QVX_SETTING(MinSeparation, kOther)
QVX_SETTING(ExtendedCode39, kOther)
QVX_SETTING(Code39Checksum, kOther)
QVX_SETTING(ErrorCorrection, kOther)
QVX_SETTING(ReadNumeric, kOther)
QVX_SETTING(MinSpaceBarWidth, kOther)
QVX_SETTING(ReadMicroPDF417, kOther)
QVX_SETTING(MedianFilter, kOther)
QVX_SETTING(Encoding, kOther)
QVX_SETTING(GammaCorrection, kOther)
QVX_SETTING(SkewLineJump, kOther)
QVX_SETTING(ColorProcessingLevel, kOther)
QVX_SETTING(DatabarOptions, kOther)
QVX_SETTING(BarcodesAtTopOfPage, kOther)
QVX_SETTING(FastScanLineJump, kOther)
QVX_SETTING(SkewedDatamatrix, kOther)
QVX_SETTING(TimeOut, kOther)
QVX_SETTING(SkewedLinear, kOther)
QVX_SETTING(ReportUnreadBarcodes, kOther)

#undef QVX_SETTING

extern "C" {

// The nothrow form reports a lack of memory as a null handle instead of throwing through the C
// interface.
void* mtCreateBarcodeInstance() { return new (std::nothrow) Decoder; }

// Also frees the strings that the getters returned for this instance. A null handle does nothing.
void mtDestroyBarcodeInstance(void* instance) { delete static_cast<Decoder*>(instance); }

// The handle of a bitmap outside Windows points at its header and bits.
int16_t mtScanBarCodeFromBitmap(void* instance, void* bitmap) {
  return instance ? Scan(Of(instance), static_cast<const qvxBarcodeBitmap*>(bitmap)) : -1;
}

// The string belongs to the instance: it stays valid until the next scan from a bitmap or the
// instance's destruction, and the caller must not free it. Null means no instance or no barcode of
// that number.
const char* mtGetBarString(void* instance, int32_t index) {
  const Found* found = instance ? Of(instance).At(index) : nullptr;
  return found ? found->text.c_str() : nullptr;
}

const char* mtGetBarStringA(void* instance, int32_t index) {
  return mtGetBarString(instance, index);
}

// The bytes as ZXing decoded them, before their conversion to text.
const char* mtGetRawBarString(void* instance, int32_t index) {
  const Found* found = instance ? Of(instance).At(index) : nullptr;
  return found ? found->raw.c_str() : nullptr;
}

// The symbology under ZXing's own name for the format, with the same lifetime as the text.
const char* mtGetBarStringType(void* instance, int32_t index) {
  const Found* found = instance ? Of(instance).At(index) : nullptr;
  return found ? found->type.c_str() : nullptr;
}

// The four corners, clockwise from the top left; 0 when there is no such barcode.
int16_t mtGetBarStringPos(void* instance, int32_t index, int32_t* corners) {
  const Found* found = instance ? Of(instance).At(index) : nullptr;
  if (!found || !corners) return 0;
  std::copy(found->corners.begin(), found->corners.end(), corners);
  return 1;
}

// Tells only whether the barcode exists: 1 for each one found, whatever way it was turned.
int16_t mtGetBarStringDirection(void* instance, int32_t index) {
  return instance && Of(instance).At(index) ? 1 : 0;
}

// A fixed 100 for each barcode found, since no graded score is kept.
int16_t mtGetBarCodeConfidence(void* instance, int32_t index) {
  return instance && Of(instance).At(index) ? 100 : 0;
}

// Files, rectangles, patterns and XML settings are not taken by this decoder.
int16_t mtScanBarCode(void* instance, const char*) {
  // Only the failure code changes here; barcodes from an earlier bitmap scan stay readable.
  if (instance) Of(instance).failure = Failure::kNotSupported;
  return -1;
}

// Refused like a file scan: -1, with kNotSupported as the last error.
int16_t mtScanBarCodeFromDIB(void* instance, const void*) {
  return mtScanBarCode(instance, nullptr);
}

int16_t mtSaveResults(void* instance, const char*) { return mtScanBarCode(instance, nullptr); }

// This and the next three accept their arguments, change nothing in the instance and return 0.
int16_t mtSetDebugTraceFile(void*, const char*) { return 0; }

int16_t mtSetScanRect(void*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

int16_t mtSetPattern(void*, const char*) { return 0; }

int16_t mtLoadXMLSettings(void*, const char*) { return 0; }

const char* mtExportXMLSettings(void*) { return nullptr; }

const char* mtProcessXML(void*, const char*) { return nullptr; }

// The code set by the latest scan or refused call; a new bitmap scan sets it back to 0. A null
// instance also gives 0.
int16_t mtGetLastError(void* instance) {
  return instance ? static_cast<int16_t>(Of(instance).failure) : 0;
}

int16_t mtGetLastWinError(void* instance) { return instance ? Of(instance).system_error : 0; }

}  // extern "C"
