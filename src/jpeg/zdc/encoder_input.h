// The encoder's colour conversion and down-sampling: one MCU row of the caller's pixels becomes,
// per component, a strip of level-shifted samples (value - 128) at the component's resolution,
// the image's right and bottom edges repeated into the MCUs that overhang them.

#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/frame.h"

class ZdcEncoderInput {
 public:
  ZdcStatus Prepare(const JPEG_PROPERTIES& properties, const ZdcFrame& frame, bool conversion);
  // Fills the strips of MCU row `row`.
  void FillRow(int row);

  const int16_t* Strip(int c) const { return strips_[c].data(); }
  int Stride(int c) const { return strides_[c]; }

 private:
  enum class Kind {
    kRgbToYcc,   // 16-bit equations, chroma from sums of R, G and B.
    kRgbxToYcc,  // 8-bit equations with rounded means.
    kToGrey,     // 8-bit luminance.
    kCmykToYcck,
    kPacked422,
    kCopy,  // Channels as they are; chroma means truncated (three bytes, not BGR) or rounded.
  };
  void Gather(int row);

  Kind kind_ = Kind::kCopy;
  const uint8_t* image_ = nullptr;
  int64_t line_bytes_ = 0;
  int width_ = 0;
  int height_ = 0;
  int channels_ = 3;
  bool bgr_ = false;
  bool grey_to_ycc_ = false;
  bool reverse_ = false;  // BGR buffer, RGB stream.
  bool truncate_means_ = false;
  const ZdcFrame* frame_ = nullptr;
  int mcu_width_ = 8;
  int mcu_height_ = 8;
  int padded_width_ = 0;
  std::vector<std::vector<int32_t>> full_;  // Per component, full resolution, one MCU row.
  std::vector<std::vector<int16_t>> strips_;
  std::vector<int> strides_;
};
