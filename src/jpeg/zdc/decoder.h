// The stages of a read, shared by the codec's files: the marker loop, the decode set-up and the
// scan decoders. Internal to the codec.

#pragma once

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/codec_state.h"

// Parses markers from the input's position on, as far as the read's type asks, decoding scans.
ZdcStatus zdcReadMarkers(JPEG_PROPERTIES& properties, ZdcCodecState& state);

// MCU grid of the frame, stream colour, and the output plan for the image buffer.
ZdcStatus zdcPrepareDecode(JPEG_PROPERTIES& properties, ZdcCodecState& state);

// Decodes the entropy-coded data of the scan in state.scan.
ZdcStatus zdcDecodeScan(JPEG_PROPERTIES& properties, ZdcCodecState& state);

// Writes the pixels of a stream decoded into coefficients.
ZdcStatus zdcOutputCoefficients(JPEG_PROPERTIES& properties, ZdcCodecState& state);

// The colour a stream's markers give it; `fallback` when they give none.
ZdcColor zdcStreamColor(const JPEG_PROPERTIES& properties, const ZdcCodecState& state,
                        ZdcColor fallback);

// Whether a stream of this colour and component count can be read into such an image buffer.
bool zdcReadPairAllowed(ZdcColor stream, int components, ZdcColor image, int channels);

inline bool zdcIsFileType(ZdcIOType type) { return (static_cast<int>(type) & 1) == 0; }
inline int zdcScaleOf(ZdcIOType type) {
  switch (type) {
    case ZdcIOType::kReadHalfFile:
    case ZdcIOType::kReadHalfMemory:
      return 2;
    case ZdcIOType::kReadQuarterFile:
    case ZdcIOType::kReadQuarterMemory:
      return 4;
    case ZdcIOType::kReadEighthFile:
    case ZdcIOType::kReadEighthMemory:
      return 8;
    default:
      return 1;
  }
}
