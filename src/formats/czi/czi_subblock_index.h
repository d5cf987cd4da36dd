// The sub-block directory grouped for building images: focal plane (Z), scene (S), channel
// (C), pyramid level (zoom = logical over stored width) and mosaic tile (M), each ascending,
// down to the entries in directory order. Other dimensions (T, H, ...) do not separate entries.

#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "formats/czi/czi_records.h"

using qvxCziEntryList = std::vector<qvxCziDirectoryEntry>;
using qvxCziMosaicMap = std::map<int32_t, qvxCziEntryList>;  // by M
using qvxCziZoomMap = std::map<float, qvxCziMosaicMap>;      // 1.0 = full resolution
using qvxCziChannelMap = std::map<int32_t, qvxCziZoomMap>;   // by C
using qvxCziSceneMap = std::map<int32_t, qvxCziChannelMap>;  // by S

class qvxCziSubBlockIndex {
 public:
  // Files the entry under its keys. An entry without an X or a Y dimension, or with a size or
  // stored size below 1, or whose rectangle leaves the 32-bit range, has no place and fails
  // with 1037.
  void Add(qvxCziDirectoryEntry entry);

  const std::map<int32_t, qvxCziSceneMap>& Planes() const { return planes_; }

 private:
  std::map<int32_t, qvxCziSceneMap> planes_;  // by Z
  size_t count_ = 0;
};

// Walks `count` directory entries through the directory's bytes.
qvxCziSubBlockIndex qvxBuildCziSubBlockIndex(std::span<const uint8_t> entries, int32_t count);
