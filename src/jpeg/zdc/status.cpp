/*
 * Maps status codes to fixed texts through a table built at compile time, and defines the version
 * record. The texts are string literals, so callers must not free them.
 */
#include "jpeg/zdc/status.h"

#include <array>

namespace {

// Indexed by code + 99, for codes -99 to 2.
constexpr std::array<const char*, 102> MakeTexts() {
  std::array<const char*, 102> texts{};
  for (auto& text : texts) text = nullptr;
  // Code -21 lands in slot 78 and code 2 in slot 101, the last. A code outside -99 to 2 would miss
  // the array and fail to compile, since kTexts is constexpr.
  auto set = [&](int code, const char* text) { texts[code + 99] = text; };
  set(0, "Success");
  set(1, "Interrupt Success");
  set(2, "ROI Success");
  set(-1, "Exception detected");
  set(-2, "Invalid Encoder");
  set(-3, "Unsupported subsampling");
  set(-4, "Unsupported bytes per pixel");
  set(-5, "Memory error");
  set(-6, "Bad Huffman table");
  set(-7, "Bad Quantization table");
  set(-8, "Invalid JPEG_PROPERTIES");
  set(-9, "Error close file");
  set(-10, "Invalid file name");
  set(-11, "Error EOF");
  set(-12, "Not supported");
  set(-13, "Not JPEG");
  set(-14, "Error COMP");
  set(-15, "Error SOF");
  set(-16, "Error DNL");
  set(-17, "No Huffman table");
  set(-18, "No Quantization table");
  set(-19, "No frame");
  set(-20, "Multiply frame");
  set(-21, "Data error");
  set(-22, "No image");
  set(-23, "File error");
  set(-24, "Internal error");
  set(-25, "Bad RST marker");
  set(-26, "Thumbnail too small");
  set(-27, "Thumbnail has wrong color");
  set(-28, "Output buffer too small");
  set(-29, "Unsupported frame was found");
  set(-30, "Error access to jpeg_comment buffer");
  set(-99, "Reserved");
  return texts;
}

constexpr std::array<const char*, 102> kTexts = MakeTexts();

}  // namespace

const char* zdcGetErrorText(int32_t status) {
  // The range test must come first, as it guards the index; codes -98 to -31 pass it but meet a
  // null slot.
  if (status < -99 || status > 2 || kTexts[status + 99] == nullptr) return "Unknown error code";
  return kTexts[status + 99];
}

const ZdcVersion kZdcVersion = {2,        0,        18, "libQVXread2.so", "2.0.18", "[2.0.18.50]",
                                __DATE__, "GNU C++"};
