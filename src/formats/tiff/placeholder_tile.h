// Stand-ins for strips and tiles that have no pixels to show: one whose byte count is 0, which
// draws nothing, and one whose layout the reader cannot decode or whose bytes lie outside the
// file, which fails with its error when its pixels are asked for. Either keeps the directory
// open for its size and metadata.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/image.h"

class qvxPlaceholderTile : public qvxImage {
 public:
  struct Failure {
    uint32_t code = 0;
    std::string info;
  };

  // Without a failure the tile is absent and draws nothing.
  qvxPlaceholderTile(qvxSize size, int32_t channels, std::optional<Failure> failure = {});

  int32_t GetNoChannels() const override { return channels_; }
  uint64_t GetDataSize() const override { return 0; }
  std::string_view GetClassName() const override { return "qvxPlaceholderTile"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override { return 8; }
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;

 private:
  void ThrowFailure() const;

  int32_t channels_;
  std::optional<Failure> failure_;
};
