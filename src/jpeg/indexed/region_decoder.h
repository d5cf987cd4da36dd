// The library's own decoder for rectangles of one large baseline JPEG stream. It reads only the
// restart intervals that hold each MCU row's covered MCUs (through a qvxJpegIndex), entropy-decodes
// the MCUs left of the rectangle without transforming them, and turns the covered ones into 8-bit
// RGB or BGR at full, half, quarter or eighth scale, writing each pixel once into the output. In
// passthrough mode it copies the rectangle as JPEG instead (passthrough_encoder.h).
//
// A decoder serves one region decode on one thread; several may read one stream at once.

#pragma once

#include <cstdint>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/io/file.h"
#include "image/geometry.h"
#include "jpeg/indexed/block_decoder.h"
#include "jpeg/indexed/frame_info.h"
#include "kit/jpeg/bit_reader.h"
#include "kit/jpeg/block_decoder.h"

class qvxJpegIndex;
class qvxPassthroughEncoder;

class qvxJpegDecoder {
 public:
  qvxJpegDecoder(const qvxJpegFrameInfo& frame, qvxFile& stream);
  virtual ~qvxJpegDecoder() = default;
  qvxJpegDecoder(const qvxJpegDecoder&) = delete;
  qvxJpegDecoder& operator=(const qvxJpegDecoder&) = delete;

  virtual void Decode() = 0;

  // 1, 2, 4 or 8. Builds the block decoders; a layout without them fails here with 1025.
  void SetScale(uint32_t scale);
  // Codes the covered MCUs into the encoder instead of producing pixels.
  void SetPassthrough(qvxPassthroughEncoder& encoder);
  // The source rectangle in full-scale pixels, inside the image.
  void SetRegion(const qvxRect& rect);
  // The region in output pixels at the scale.
  const qvxRect& GetRegion() const { return region_; }
  // Three-byte pixels; the region's top-left pixel lands on `landing`.
  void SetOutput(uint8_t* first_byte, int64_t stride, bool bgr, qvxPoint landing);

 protected:
  struct McuRange {
    int32_t first_column = 0;
    int32_t first_row = 0;
    int32_t last_column = 0;
    int32_t last_row = 0;
  };

  // One MCU: `store` false only entropy-decodes it, so that the bit position and the DC
  // predictors arrive right at the region.
  void DecodeMcu(kit::jpeg::BitReader& reader, int32_t column, bool store);
  void ResetPredictors() { predictors_.fill(0); }
  // Steps over the RSTn marker that ends an interval (T.81 E.1.4), with any fill bytes before it.
  void Restart(kit::jpeg::BitReader& reader);
  // Converts the decoded MCU row's covered pixels into the output.
  void OutputRow(int32_t mcu_row);
  [[noreturn]] static void Fail(const char* text);

  const qvxJpegFrameInfo& frame_;
  qvxFileAccessor reader_;
  int64_t stream_size_ = 0;
  uint32_t scale_ = 1;
  qvxPassthroughEncoder* encoder_ = nullptr;
  qvxJpegLayout layout_ = qvxJpegLayout::k444;
  std::vector<qvxBlockDecoder> blocks_;
  std::vector<qvxPlaneGeometry> geometry_;
  int32_t mcu_width_ = 0;  // Scaled.
  int32_t mcu_height_ = 0;
  qvxRect region_;
  McuRange range_;
  uint8_t* output_ = nullptr;
  int64_t output_stride_ = 0;
  bool bgr_ = false;
  qvxPoint landing_;
  std::array<int32_t, 4> predictors_{};

 private:
  // One zeroed coefficient block per block of the MCU; each is cleared again once it is used.
  struct alignas(32) Coefficients {
    int16_t values[64];
  };

  void AllocatePlanes();
  void ListBlocks(const int16_t* dequantise_all);
  // Turns the decoded blocks of an MCU into samples (or passes them to the encoder).
  void PutMcu(int32_t local);

  std::vector<Coefficients> coefficients_;
  std::vector<int> lasts_;
  std::vector<kit::jpeg::BlockToDecode> to_decode_;

  // The MCU row's samples, one plane per component, and a row for grey output.
  std::vector<int16_t> samples_;
  std::array<int16_t*, 3> planes_{};
  std::array<int64_t, 3> plane_strides_{};
  std::vector<uint8_t> grey_row_;
};

// Reads through an index: one seek and one read per MCU row, of the intervals that hold the
// row's covered MCUs; consecutive rows inside the same intervals reuse what was read.
class qvxIndexedJpegDecoder final : public qvxJpegDecoder {
 public:
  qvxIndexedJpegDecoder(const qvxJpegFrameInfo& frame, qvxFile& stream, qvxJpegIndex& index)
      : qvxJpegDecoder(frame, stream), index_(index) {}
  void Decode() override;

 private:
  qvxJpegIndex& index_;
};
