// A decoder module for the Windows tests of the barcode reader, under the vendor decoder's file
// name. It decodes nothing: it reads back the GDI bitmap it is handed and reports what it found
// there, so that the tests see the pixels and the settings that reached the decoder.
//
// The label's top-left pixel chooses the answer:
//   white        no barcode;
//   pure red     a failed scan, decoder error -3 and system error 5;
//   otherwise    two barcodes, the last one "<width>x<height> <checksum> <settings>", where the
//                checksum (FNV-1a) runs over each row's pixel bytes, top row first, without
//                the row's filler, and the settings are "name=value" in the order applied.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#define QVX_EXPORT extern "C" __declspec(dllexport)

namespace {

struct Instance {
  std::string settings;
  std::string text;
  int16_t error = 0;
  int16_t system_error = 0;
};

Instance& Of(void* instance) { return *static_cast<Instance*>(instance); }

void Record(void* instance, const char* name, int32_t value) {
  std::string& settings = Of(instance).settings;
  if (!settings.empty()) settings += ',';
  settings += name;
  settings += '=';
  settings += std::to_string(value);
}

// Reads the bits of a 24-bit DIB section back through GDI, top row first whichever way the
// section stores them; false when the handle is no such bitmap.
bool ReadBack(HBITMAP bitmap, int64_t& width, int64_t& height, std::vector<uint8_t>& bits) {
  DIBSECTION section{};
  if (::GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
      section.dsBm.bmBits == nullptr || section.dsBmih.biBitCount != 24 ||
      section.dsBmih.biCompression != BI_RGB) {
    return false;
  }
  width = section.dsBm.bmWidth;
  height = section.dsBm.bmHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  bits.assign(static_cast<size_t>((width * 3 + 3) / 4 * 4 * height), 0);
  HDC context = ::CreateCompatibleDC(nullptr);
  const int rows = ::GetDIBits(context, bitmap, 0, static_cast<UINT>(height), bits.data(), &info,
                               DIB_RGB_COLORS);
  ::DeleteDC(context);
  return rows == height;
}

int16_t Scan(Instance& instance, HBITMAP bitmap) {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> bits;
  if (!ReadBack(bitmap, width, height, bits)) {
    instance.error = -1;
    return -1;
  }
  const int64_t stride = (width * 3 + 3) / 4 * 4;
  auto row = [&](int64_t y) { return bits.data() + y * stride; };

  const uint8_t* first = row(0);
  if (first[0] == 255 && first[1] == 255 && first[2] == 255) return 0;
  if (first[0] == 0 && first[1] == 0 && first[2] == 255) {
    instance.error = -3;
    instance.system_error = 5;
    return -3;
  }
  uint32_t checksum = 2166136261u;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t i = 0; i < width * 3; ++i) checksum = (checksum ^ row(y)[i]) * 16777619u;
  }
  char facts[64];
  std::snprintf(facts, sizeof(facts), "%lldx%lld %08x ", static_cast<long long>(width),
                static_cast<long long>(height), checksum);
  instance.text = facts + instance.settings;
  return 2;
}

}  // namespace

#define QVX_SETTING(name) \
  QVX_EXPORT void mtSet##name(void* instance, int32_t value) { Record(instance, #name, value); }

QVX_SETTING(BitmapResolution)
QVX_SETTING(LineJump)
QVX_SETTING(LowerRatio)
QVX_SETTING(MinOccurrence)
QVX_SETTING(MultipleRead)
QVX_SETTING(NoiseReduction)
QVX_SETTING(PageNo)
QVX_SETTING(PrefOccurrence)
QVX_SETTING(QuietZoneSize)
QVX_SETTING(Rotation)
QVX_SETTING(UpperRatio)
QVX_SETTING(ReadCode39)
QVX_SETTING(ReadCode93)
QVX_SETTING(ReadEAN13)
QVX_SETTING(ReadEAN8)
QVX_SETTING(ReadUPCA)
QVX_SETTING(ReadUPCE)
QVX_SETTING(ShowCheckDigit)
QVX_SETTING(ReadCode128)
QVX_SETTING(ReadShortCode128)
QVX_SETTING(Code39NeedStartStop)
QVX_SETTING(ReadCode25)
QVX_SETTING(ColorThreshold)
QVX_SETTING(ReadPatchCodes)
QVX_SETTING(UseOverSampling)
QVX_SETTING(ScanDirection)
QVX_SETTING(MinLength)
QVX_SETTING(ShortCode128MinLength)
QVX_SETTING(MaxLength)
QVX_SETTING(ReadCodabar)
QVX_SETTING(ConvertUPCEToEAN13)
QVX_SETTING(SkewTolerance)
QVX_SETTING(ReadCode25ni)
QVX_SETTING(Photometric)
QVX_SETTING(AllowDuplicateValues)
QVX_SETTING(Despeckle)
QVX_SETTING(MinSeparation)
QVX_SETTING(ExtendedCode39)
QVX_SETTING(Code39Checksum)
QVX_SETTING(ErrorCorrection)
QVX_SETTING(ReadNumeric)
QVX_SETTING(MinSpaceBarWidth)
QVX_SETTING(ReadPDF417)
QVX_SETTING(ReadMicroPDF417)
QVX_SETTING(MedianFilter)
QVX_SETTING(Code25Checksum)
QVX_SETTING(Encoding)
QVX_SETTING(GammaCorrection)
QVX_SETTING(SkewLineJump)
QVX_SETTING(ReadDataMatrix)
QVX_SETTING(ReadQRCode)
QVX_SETTING(ReadDatabar)
QVX_SETTING(ColorProcessingLevel)
QVX_SETTING(DatabarOptions)
QVX_SETTING(UseFastScan)
QVX_SETTING(BarcodesAtTopOfPage)
QVX_SETTING(FastScanLineJump)
QVX_SETTING(MaxBarcodesPerPage)
QVX_SETTING(SkewedDatamatrix)
QVX_SETTING(TimeOut)
QVX_SETTING(SkewedLinear)
QVX_SETTING(ReportUnreadBarcodes)
QVX_SETTING(ShowCodabarStartStop)

#undef QVX_SETTING

QVX_EXPORT void* mtCreateBarcodeInstance() { return new (std::nothrow) Instance; }

QVX_EXPORT void mtDestroyBarcodeInstance(void* instance) { delete &Of(instance); }

QVX_EXPORT int16_t mtScanBarCodeFromBitmap(void* instance, HBITMAP bitmap) {
  return Scan(Of(instance), bitmap);
}

// Barcode 1 is there only to be passed over: the reader keeps the last one.
QVX_EXPORT const char* mtGetBarString(void* instance, int32_t index) {
  if (index == 1) return "not the last barcode";
  return index == 2 ? Of(instance).text.c_str() : nullptr;
}

QVX_EXPORT int16_t mtGetLastError(void* instance) { return Of(instance).error; }

QVX_EXPORT int16_t mtGetLastWinError(void* instance) { return Of(instance).system_error; }

// The rest are resolved by the reader and never called.
QVX_EXPORT void mtSetDebugTraceFile() {}
QVX_EXPORT void mtScanBarCode() {}
QVX_EXPORT void mtGetBarStringType() {}
QVX_EXPORT void mtGetBarStringPos() {}
QVX_EXPORT void mtSetScanRect() {}
QVX_EXPORT void mtGetBarStringDirection() {}
QVX_EXPORT void mtGetBarStringA() {}
QVX_EXPORT void mtGetRawBarString() {}
QVX_EXPORT void mtScanBarCodeFromDIB() {}
QVX_EXPORT void mtGetBarCodeConfidence() {}
QVX_EXPORT void mtSetPattern() {}
QVX_EXPORT void mtSaveResults() {}
QVX_EXPORT void mtLoadXMLSettings() {}
QVX_EXPORT void mtExportXMLSettings() {}
QVX_EXPORT void mtProcessXML() {}
