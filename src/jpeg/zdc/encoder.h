// The writing half of the codec: header segments, the baseline scan and the progressive script.
// Internal to the codec.

#pragma once

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/codec_state.h"

// Writes to memory, to `sink`, or to `owned` (a file opened by name, closed at the end). Status 1
// (interrupt mode) keeps the write in the state; the next call continues it.
ZdcStatus zdcEncode(JPEG_PROPERTIES& properties, ZdcCodecState& state,
                    std::unique_ptr<ZdcByteSink> owned, ZdcByteSink* sink, bool memory);
