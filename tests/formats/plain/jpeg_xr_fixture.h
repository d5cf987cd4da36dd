// JPEG XR files written by jxrlib's encoder, losslessly, and jxrlib's own decode of them: the
// fixtures and the reference of the JPEG XR tests.

#pragma once

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/picture.h"

// After the standard headers: it defines min and max as macros.
#include <JXRGlue.h>
#undef max
#undef min

// How jxrlib's encoder is asked to write; the default is lossless, in frequency order.
struct JxrSettings {
  U8 quantiser = 1;  // 1 is lossless, higher loses more
  BITSTREAMFORMAT order = FREQUENCY;
  OVERLAP overlap = OL_ONE;
  COLORFORMAT internal = YUV_444;  // of colour pictures
  U32 tile_columns = 0;            // macroblock columns of a first tile; 0 is one tile
};

// Rows of `stride` bytes in the pixel format's layout.
inline Bytes EncodeJxr(const PKPixelFormatGUID& format, int width, int height, const Bytes& rows,
                       size_t stride, bool grey, const JxrSettings& settings = {}) {
  Bytes out(rows.size() * 2 + 65536, 0);
  WMPStream* stream = nullptr;
  PKImageEncode* encoder = nullptr;
  if (CreateWS_Memory(&stream, out.data(), out.size()) != WMP_errSuccess ||
      PKImageEncode_Create_WMP(&encoder) != WMP_errSuccess) {
    throw std::runtime_error("jxrlib encoder");
  }
  CWMIStrCodecParam parameters;
  std::memset(&parameters, 0, sizeof(parameters));
  parameters.bVerbose = FALSE;
  parameters.cfColorFormat = grey ? Y_ONLY : settings.internal;
  parameters.bdBitDepth = BD_LONG;
  parameters.bfBitstreamFormat = settings.order;
  parameters.bProgressiveMode = TRUE;
  parameters.olOverlap = settings.overlap;
  parameters.sbSubband = SB_ALL;
  parameters.uiDefaultQPIndex = settings.quantiser;
  parameters.uiDefaultQPIndexAlpha = settings.quantiser;
  if (settings.tile_columns != 0) {
    parameters.cNumOfSliceMinus1V = 1;
    parameters.uiTileX[0] = settings.tile_columns;
  }
  std::vector<U8> pixels(rows.begin(), rows.end());
  const bool ok = encoder->Initialize(encoder, stream, &parameters, sizeof(parameters)) == 0 &&
                  encoder->SetPixelFormat(encoder, format) == 0 &&
                  encoder->SetSize(encoder, width, height) == 0 &&
                  encoder->SetResolution(encoder, 96, 96) == 0 &&
                  encoder->WritePixels(encoder, static_cast<U32>(height), pixels.data(),
                                       static_cast<U32>(stride)) == 0;
  encoder->Release(&encoder);  // finishes the file and closes the stream
  if (!ok) throw std::runtime_error("jxrlib encode failed");
  // The file ends where the furthest of its image planes (tags 0xBCC0 to 0xBCC3) ends.
  auto u32 = [&](size_t at) {
    return uint32_t{out[at]} | uint32_t{out[at + 1]} << 8 | uint32_t{out[at + 2]} << 16 |
           uint32_t{out[at + 3]} << 24;
  };
  const size_t directory = u32(4);
  const size_t count = out[directory] | out[directory + 1] << 8;
  uint32_t planes[4] = {};
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    const uint32_t tag = out[entry] | out[entry + 1] << 8;
    if (tag >= 0xBCC0 && tag <= 0xBCC3) planes[tag - 0xBCC0] = u32(entry + 8);
  }
  out.resize(std::max<size_t>(planes[0] + planes[1], planes[2] + planes[3]));
  return out;
}

// jxrlib's own decode of the whole image, in the stream's pixel format.
inline Bytes DecodeJxr(const Bytes& file, size_t stride) {
  WMPStream* stream = nullptr;
  PKImageDecode* decoder = nullptr;
  Bytes copy = file;
  if (CreateWS_Memory(&stream, copy.data(), copy.size()) != WMP_errSuccess ||
      PKImageDecode_Create_WMP(&decoder) != WMP_errSuccess ||
      decoder->Initialize(decoder, stream) != WMP_errSuccess) {
    throw std::runtime_error("jxrlib decoder");
  }
  I32 width = 0, height = 0;
  decoder->GetSize(decoder, &width, &height);
  Bytes rows(stride * static_cast<size_t>(height));
  const PKRect rect{0, 0, width, height};
  const ERR result = decoder->Copy(decoder, &rect, rows.data(), static_cast<U32>(stride));
  decoder->Release(&decoder);
  CloseWS_Memory(&stream);
  if (result != WMP_errSuccess) throw std::runtime_error("jxrlib decode failed");
  return rows;
}
