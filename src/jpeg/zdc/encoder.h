// The writing half of the codec: header segments, the baseline scan and the progressive script.
// Internal to the codec.

#pragma once

#include "jpeg/zdc/codec.h"
#include "jpeg/zdc/codec_state.h"

ZdcStatus zdcEncode(JPEG_PROPERTIES& properties, ZdcCodecState& state, ZdcByteSink& sink,
                    bool memory);
