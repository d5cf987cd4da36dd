// A tile that holds no pixels: it paints the part of a request that lies on it in one colour and
// can log what it was asked, so that tests see how a composite cut a request and benchmarks
// measure the cutting rather than the drawing.

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/composite/scaling_clip.h"
#include "image/composite/whole_image.h"
#include "image/raw_buffer_image.h"
#include "image/writable_image.h"
#include "image/zstack_image.h"

struct TileCall {
  int id = 0;
  qvxRect source;
  qvxRect destination;
  qvxOptions options;
};

using TileLog = std::vector<TileCall>;

class SolidTile : public qvxZStackImage {
 public:
  SolidTile(qvxSize size, qvxColor colour, int id = 0, TileLog* log = nullptr)
      : colour_(colour), id_(id), log_(log) {
    SetPixelSize(size);
    SetInitialised();
  }

  int32_t GetNoChannels() const override { return 3; }
  uint64_t GetDataSize() const override { return 100; }
  std::string_view GetClassName() const override { return "SolidTile"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override {
    return qvxExactFormat(kDefaultPixelFormat);
  }
  qvxPixelFormat GetPixelFormat() const override { return kDefaultPixelFormat; }
  int32_t GetBitsPerChannel() const override { return bits_; }
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override {
    qvxDrawWholeImage(*this, destination, options);
  }
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override {
    if (log_) log_->push_back({id_, source, destination_rect, options});
    if (!qvxClipScaling(source, GetBounds(), destination_rect, destination.GetBounds())) return;
    destination.Cls(colour_, destination_rect);
  }

  int bits_ = 8;

 private:
  qvxColor colour_;
  int id_;
  TileLog* log_;
};

inline std::unique_ptr<SolidTile> Tile(qvxSize size, uint8_t grey, int id = 0,
                                       TileLog* log = nullptr) {
  return std::make_unique<SolidTile>(size, qvxColor(grey, grey, grey, 8), id, log);
}
