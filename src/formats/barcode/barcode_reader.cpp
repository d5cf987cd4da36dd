/*
 * Reads the text of a barcode from a label image through a decoder module loaded at run time. The
 * first ReadBarcode call loads the module under a lock and fills a table of entry points, which
 * later calls read without locking. Each scan then creates its own decoder instance, converts the
 * label to a bitmap, applies the fixed settings, scans and copies out the text.
 */
#include "formats/barcode/barcode_reader.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/barcode/barcode_module_interface.h"
#include "foundation/format.h"
#include "foundation/lock.h"
#include "foundation/module_path.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"
#include "platform/bitmap.h"
#include "platform/dynamic_library.h"
#include "platform/module.h"

namespace {

// The process-wide record: written only under the lock, before `loaded` is set; never freed, so
// the module stays loaded for the life of the process.
struct qvxBarcodeLibrary {
  std::atomic<bool> loaded{false};
  qvxCriticalSection lock;
  qvxOsLibrary module;
  std::array<void*, kBarcodeEntryPoints.size()> entry_points{};
};

qvxBarcodeLibrary& Library() {
  static auto* library = new qvxBarcodeLibrary;
  return *library;
}

// Yields null for a name that is not in kBarcodeEntryPoints, and callers here call the result
// unchecked, so names must match that table exactly. The table must also be loaded first.
template <typename Function>
Function EntryPoint(std::string_view name) {
  for (size_t i = 0; i < kBarcodeEntryPoints.size(); ++i) {
    if (name == kBarcodeEntryPoints[i]) {
      return reinterpret_cast<Function>(Library().entry_points[i]);
    }
  }
  return nullptr;
}

// The settings of a scan, in the order they are applied.
struct Setting {
  const char* entry_point;
  int32_t value;
};
// The size must equal the number of entries: a larger one would leave trailing entries with a null
// name, which EntryPoint cannot compare.
constexpr std::array<Setting, 29> kScanSettings{{
    {"mtSetReadCode128", 1},      {"mtSetReadCode39", 1},
    {"mtSetReadCode25", 1},       {"mtSetReadEAN13", 1},
    {"mtSetReadEAN8", 1},         {"mtSetReadUPCA", 1},
    {"mtSetReadUPCE", 1},         {"mtSetReadCodabar", 0},
    {"mtSetReadPDF417", 1},       {"mtSetReadDataMatrix", 1},
    {"mtSetReadDatabar", 1},      {"mtSetReadMicroPDF417", 0},
    {"mtSetReadQRCode", 1},       {"mtSetDatabarOptions", 255},
    {"mtSetMultipleRead", 0},     {"mtSetMaxBarcodesPerPage", 1},
    {"mtSetUseFastScan", 1},      {"mtSetQuietZoneSize", 0},
    {"mtSetLineJump", 1},         {"mtSetScanDirection", 15},
    {"mtSetSkewTolerance", 0},    {"mtSetSkewedLinear", 1},
    {"mtSetSkewedDatamatrix", 1}, {"mtSetColorProcessingLevel", 2},
    {"mtSetMinLength", 4},        {"mtSetMaxLength", 999},
    {"mtSetMedianFilter", 0},     {"mtSetReportUnreadBarcodes", 0},
    {"mtSetTimeOut", 5000},
}};

// Beside the library, beside the program, then the system's folders; never the current folder,
// where anyone could leave a module of that name.
std::vector<std::string> ModuleCandidates() {
  const std::string name(kBarcodeModuleName);
  std::vector<std::string> candidates;
  const qvxFilename module = qvxGetModulePath();
  if (!module.GetDirectory().empty()) candidates.push_back(qvxGetPathBesideModule(name));
  const qvxFilename program(qvxOsApplicationPath());
  if (!program.GetDirectory().empty()) {
    const std::string beside = qvxPathCombine(program.GetDirectory(), name);
    // When library and program share a folder, both paths are equal and the module is tried there
    // only once.
    if (candidates.empty() || candidates.front() != beside) candidates.push_back(beside);
  }
  candidates.push_back(name);
  return candidates;
}

// Destroys the decoder's instance on every way out of a scan.
class Instance {
 public:
  // Create this only after the library has loaded, as both constructor and destructor call through
  // the table.
  Instance() : handle_(EntryPoint<qvxBarcodeCreate>("mtCreateBarcodeInstance")()) {}
  ~Instance() { EntryPoint<qvxBarcodeDestroy>("mtDestroyBarcodeInstance")(handle_); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  qvxBarcodeInstance Get() const { return handle_; }

 private:
  qvxBarcodeInstance handle_;
};

}  // namespace

// Runs with the record's lock held by ReadBarcode. False means no candidate could be loaded; a
// module lacking an entry point throws instead. Either way `loaded` stays false, so the next call
// searches again.
bool LoadBarcodeLibrary() {
  qvxBarcodeLibrary& library = Library();
  qvxOsLibrary module;
  for (const std::string& candidate : ModuleCandidates()) {
    module = qvxOsLibrary::Load(candidate);
    // The first module that loads is final: if it lacks an entry point, later candidates are not
    // tried.
    if (module.IsLoaded()) break;
  }
  if (!module.IsLoaded()) return false;
  // Filled locally and copied to the record only when complete, so the record never holds a
  // partial table.
  std::array<void*, kBarcodeEntryPoints.size()> entry_points{};
  for (size_t i = 0; i < kBarcodeEntryPoints.size(); ++i) {
    entry_points[i] = module.Symbol(kBarcodeEntryPoints[i]);
    if (!entry_points[i]) {
      // The module stays loaded, as the record keeps every module it has opened.
      library.module = std::move(module);
      throw qvxImageException(qvxErrorCode::kFile,
                              "Missing functions in " + std::string(kBarcodeModuleName));
    }
  }
  library.module = std::move(module);
  library.entry_points = entry_points;
  // The release store comes last and pairs with the acquire load in ReadBarcode: a thread that
  // sees true also sees the whole table.
  library.loaded.store(true, std::memory_order_release);
  return true;
}

std::string ReadBarcode(qvxImage& label) {
  qvxBarcodeLibrary& library = Library();
  if (!library.loaded.load(std::memory_order_acquire)) {
    qvxLock lock(library.lock);
    // Checked again under the lock, as another thread may have loaded the module while this one
    // waited. Without a module the answer is an empty text, not an error.
    if (!library.loaded.load(std::memory_order_relaxed) && !LoadBarcodeLibrary()) return {};
  }
  const Instance instance;

  std::unique_ptr<qvxOsBitmap> bitmap;
  {
    // The converted picture lives only in this block, so its pixel buffer is released before the
    // scan.
    qvxRawBufferImage picture(label.GetPixelSize(), kDefaultPixelFormat);
    label.ConvertTo(picture, qvxEmptyOptions());
    bitmap = qvxOsBitmap::Create(picture.GetPixelWidth(), picture.GetPixelHeight(),
                                 picture.GetBuffer().Bytes());
  }
  if (!bitmap) {
    throw qvxImageException(qvxErrorCode::kUnexpected, "Failed to create the label's bitmap");
  }

  for (const Setting& setting : kScanSettings) {
    EntryPoint<qvxBarcodeSetting>(setting.entry_point)(instance.Get(), setting.value);
  }
  const int16_t count =
      EntryPoint<qvxBarcodeScan>("mtScanBarCodeFromBitmap")(instance.Get(), bitmap->Handle());
  bitmap.reset();
  if (count < 0) {
    // Both codes are fetched while the instance still exists. The message gives the decoder's code
    // first, then the system's.
    const int16_t system_error = EntryPoint<qvxBarcodeError>("mtGetLastWinError")(instance.Get());
    const int16_t decoder_error = EntryPoint<qvxBarcodeError>("mtGetLastError")(instance.Get());
    throw qvxImageException(qvxErrorCode::kUnexpected, qvxFormat("Failed to read barcode (%d, %d)",
                                                                 decoder_error, system_error));
  }
  std::string result;
  const auto text = EntryPoint<qvxBarcodeText>("mtGetBarString");
  // Indexes start at 1 and the last barcode wins. With a count of 2, texts "A" and null give "",
  // as the null overwrites "A"; a count of 0 also gives "". The assignment copies the characters
  // before the instance is destroyed.
  for (int32_t i = 1; i <= count; ++i) {
    const char* found = text(instance.Get(), i);
    result = found ? found : "";
  }
  return result;
}
