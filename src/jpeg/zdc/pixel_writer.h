// The output end of the decoder. Transformed blocks (at the decode scale) are gathered per MCU row
// in one strip per component; a finished strip is up-sampled, converted and clipped into the
// caller's image buffer, or into coefficient planes. Chroma replication and colour conversion
// run over whole rows of MCUs at once.

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/frame.h"

enum class ZdcOutputKind {
  kGrey,      // One component into one channel.
  kYccToRgb,  // YCbCr into RGB, BGR, or RGB with a fourth byte; 16-bit formula on samples.
  kYccBytes,  // The same with the byte formula of the in-place conversion (reduced scales,
              // smooth up-sampling).
  kYcckToCmyk,
  kInkToRgb,   // CMYK or YCCK into RGB, BGR or grey: each colour's ink times the black ink.
  kPacked422,  // Y0 Cb Y1 Cr.
  kCopy,       // Components to channels as they are.
};

// What the decode set-up settles for one frame and one image buffer.
struct ZdcOutputPlan {
  ZdcOutputKind kind = ZdcOutputKind::kCopy;
  ZdcColor stream_color = ZdcColor::kYCbCr;
  ZdcColor image_color = ZdcColor::kBgr;
  int channels = 3;
  bool reverse = false;       // An RGB stream into a BGR buffer: channels counted from 2 down.
  bool byte_formula = false;  // YCCK through the byte formula at full scale too.
  // CMYK samples stored inverted, as an Adobe APP14 marker declares: 255 is no ink.
  bool inverted_inks = false;
};

class ZdcPixelWriter {
 public:
  // `region` is in pixels of the scale and already clipped; empty for the whole image.
  ZdcStatus Prepare(const JPEG_PROPERTIES& properties, const ZdcFrame& frame,
                    const ZdcOutputPlan& plan, int scale, ZdcRect region);

  // MCUs whose blocks the output needs, the extra ones of smooth up-sampling included.
  int first_column = 0;
  int end_column = 0;
  int first_row = 0;
  int end_row = 0;

  // Dequantised, transposed coefficients of block (h, v) of MCU `column` of component `c`.
  // `last` is 1 for a block with only a DC coefficient.
  void PutBlock(int c, int column, int h, int v, const int16_t* coefficients, int last);
  // Quantised coefficients for planes of mode 0.
  void PutQuantised(int c, int column, int h, int v, const int16_t* coefficients);
  bool WantsQuantised() const {
    return coefficient_planes_ != nullptr && coefficient_planes_->mode == 0;
  }

  void BeginRow(int row);
  // Writes the MCU row's pixels (or, with smooth vertical up-sampling, those of the row before);
  // the MCU row written, or -1 when no pixel of the region was.
  int EndRow(int row);
  // Writes the pixels of one MCU only (interrupt mode); false when none of them lies in the
  // region. With smooth up-sampling the MCU's neighbours must be in already: the one to its right,
  // and for vertical smoothing the row below.
  bool WriteMcu(int row, int column);
  // Smooth up-sampling holds each MCU back until its right neighbour, and for vertical smoothing
  // the row below, is in: the delay in MCU columns and rows.
  int DelayColumns() const { return smooth_ ? 1 : 0; }
  int DelayRows() const { return smooth_vertical_ ? 1 : 0; }
  // The MCU that holds the region's last pixel.
  int LastColumn() const { return (region_.right - 1) / mcu_width_; }
  int LastRow() const { return (region_.bottom - 1) / mcu_height_; }
  // Writes what smooth up-sampling still holds.
  void Finish();

 private:
  struct Plane {
    int h = 1, v = 1;
    int block = 8;           // Samples per block side at this scale.
    int up_x = 1, up_y = 1;  // Replication to output resolution.
    int width = 0;           // Valid samples at this scale, for clamping neighbours.
    int height = 0;
    int stride = 0;
    int rows = 0;                                // Rows of one strip.
    std::array<std::vector<int16_t>, 3> strips;  // Ring of strips by MCU row modulo 3.
  };

  void Transform(const Plane& plane, int block_row, const int16_t* coefficients, int last,
                 int16_t* target, ptrdiff_t stride);
  bool Convert(int row, int x_begin, int x_end);
  void WriteRow(int y, int x_begin, int x_end);
  // Rows y_begin to y_end of YCbCr with box-sampled chroma of half the width: each pair of rows
  // that shares a chroma row in one pass.
  void WriteHalfChromaRows(int y_begin, int y_end, int x_begin, int x_end);
  // CMYK or YCCK samples of n pixels as light, from `pixel` on.
  void WriteInks(const int16_t* const* samples, uint8_t* pixel, int n) const;
  const int16_t* SampleRow(int c, int y);  // Component row for output row y, at its resolution.
  void UpsampleRow(int c, int y, int x_begin, int x_end, int16_t* out);

  ZdcOutputPlan plan_;
  std::vector<Plane> components_;
  ZdcCoefficientPlanes* coefficient_planes_ = nullptr;
  int scale_ = 1;
  bool reduce_per_component_ = false;
  bool smooth_ = false;
  bool smooth_vertical_ = false;
  bool half_chroma_ = false;  // YCbCr to RGB with chroma replicated across pairs of pixels.
  int mcu_width_ = 8;         // Output pixels of one MCU at the scale.
  int mcu_height_ = 8;
  int out_width_ = 0;  // The image at the scale.
  int out_height_ = 0;
  ZdcRect region_;  // Clipped output rectangle.
  uint8_t* image_ = nullptr;
  int64_t line_bytes_ = 0;
  int image_width_ = 0;
  int image_rows_ = 0;
  int frame_height_ = 0;
  int current_row_ = 0;
  std::vector<int> full_heights_;
  int pending_row_ = -1;  // Smooth vertical: the decoded row not yet written.
  std::vector<int16_t> rows_[4];
  std::array<int, 4> cached_row_{-1, -1, -1, -1};  // Sample row that rows_ holds, or -1.
  std::array<int, 4> cached_begin_{};
  std::array<int, 4> cached_end_{};
};
