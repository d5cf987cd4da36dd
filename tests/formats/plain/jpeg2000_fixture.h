// JPEG 2000 code streams written by OpenJPEG's encoder, losslessly, and OpenJPEG's own decode of
// them: the fixtures and the reference of the JPEG 2000 tests.

#pragma once

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/picture.h"

// One component, with samples row by row and width * height of them. dx and dy are its spacing on
// the image grid: a dx of 2 means one sample for two columns.
struct J2kPlane {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t dx = 1;
  uint32_t dy = 1;
  std::vector<int32_t> samples;
};

// A growing output buffer with a cursor. The cursor can move back, but the bytes never shrink.
struct J2kSink {
  Bytes bytes;
  size_t position = 0;
};

// Writes at the cursor, not at the end, because the encoder seeks back to fill in lengths it
// learns late, such as those of JP2 boxes. Writing 4 bytes at position 10 of 100 overwrites them
// and leaves the size at 100.
inline OPJ_SIZE_T J2kWrite(void* buffer, OPJ_SIZE_T count, void* user) {
  auto& sink = *static_cast<J2kSink*>(user);
  if (sink.bytes.size() < sink.position + count) sink.bytes.resize(sink.position + count);
  std::memcpy(sink.bytes.data() + sink.position, buffer, count);
  sink.position += count;
  return count;
}

inline OPJ_OFF_T J2kSkip(OPJ_OFF_T count, void* user) {
  auto& sink = *static_cast<J2kSink*>(user);
  // Skipping past the end fills the gap with zeros, so the buffer reaches at least to the cursor.
  sink.position += static_cast<size_t>(count);
  if (sink.bytes.size() < sink.position) sink.bytes.resize(sink.position);
  return count;
}

inline OPJ_BOOL J2kSeek(OPJ_OFF_T position, void* user) {
  auto& sink = *static_cast<J2kSink*>(user);
  sink.position = static_cast<size_t>(position);
  if (sink.bytes.size() < sink.position) sink.bytes.resize(sink.position);
  return OPJ_TRUE;
}

// Lossless (reversible 5/3, no component transform), as a raw code stream or a JP2 file.
inline Bytes EncodeJ2k(const std::vector<J2kPlane>& planes, uint32_t precision, bool jp2 = false) {
  std::vector<opj_image_cmptparm_t> parameters(planes.size());
  for (size_t i = 0; i < planes.size(); ++i) {
    opj_image_cmptparm_t& p = parameters[i];
    std::memset(&p, 0, sizeof(p));
    p.dx = planes[i].dx;
    p.dy = planes[i].dy;
    p.w = planes[i].width;
    p.h = planes[i].height;
    p.prec = precision;
    p.sgnd = 0;
  }
  // Three planes are labelled sRGB and other counts grey, four included; the label does not change
  // the samples.
  const OPJ_COLOR_SPACE space = planes.size() == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
  opj_image_t* image =
      opj_image_create(static_cast<OPJ_UINT32>(planes.size()), parameters.data(), space);
  image->x0 = 0;
  image->y0 = 0;
  // The extent is given on the image grid, so plane 0 must be at full resolution. The encoder
  // derives the other planes from it by dividing by dx and dy, rounding up.
  image->x1 = planes[0].width;
  image->y1 = planes[0].height;
  for (size_t i = 0; i < planes.size(); ++i) {
    // OpenJPEG allocated w * h samples for the component; checking the count first keeps the copy
    // within them.
    if (image->comps[i].w * image->comps[i].h != planes[i].samples.size()) {
      throw std::runtime_error("plane size");
    }
    std::copy(planes[i].samples.begin(), planes[i].samples.end(), image->comps[i].data);
  }
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  // A rate of 0 asks for no compression limit, which keeps the single layer lossless.
  cp.tcp_rates[0] = 0;
  cp.cp_disto_alloc = 1;
  // Each resolution halves the smallest plane; it must keep a sample.
  uint32_t smallest = planes[0].width;
  for (const J2kPlane& plane : planes) smallest = std::min({smallest, plane.width, plane.height});
  // Starts at one resolution and stops at three: a smallest side of 1 stays at 1, a side of 2 gets
  // 2, and 4 or more gets 3.
  cp.numresolution = 1;
  while (cp.numresolution < 3 && (smallest >> cp.numresolution) >= 1) ++cp.numresolution;
  // Without the transform each plane is coded on its own, so planes of different widths can share
  // a stream and YCbCr samples come back unchanged.
  cp.tcp_mct = 0;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  J2kSink sink;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // The sink lives on this stack frame, so the stream gets no function to free it.
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, J2kWrite);
  opj_stream_set_skip_function(stream, J2kSkip);
  opj_stream_set_seek_function(stream, J2kSeek);
  // The calls must run in this order, and the first failure skips the rest. The result is kept
  // until the codec, stream and image are released, so a failed encode frees them before it
  // throws.
  const bool ok = opj_setup_encoder(codec, &cp, image) &&
                  opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                  opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) throw std::runtime_error("OpenJPEG encode failed");
  return sink.bytes;
}

// Borrows the bytes, which must outlive the decode.
struct J2kSource {
  const Bytes* bytes;
  size_t position = 0;
};

inline OPJ_SIZE_T J2kRead(void* buffer, OPJ_SIZE_T count, void* user) {
  auto& source = *static_cast<J2kSource*>(user);
  // The last read may be shorter than asked for: with 10 bytes left, a request for 64 returns 10.
  const size_t n = std::min(count, source.bytes->size() - source.position);
  // OpenJPEG takes -1, not 0, as the end of the stream.
  if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(buffer, source.bytes->data() + source.position, n);
  source.position += n;
  return n;
}

inline OPJ_OFF_T J2kReadSkip(OPJ_OFF_T count, void* user) {
  auto& source = *static_cast<J2kSource*>(user);
  source.position += static_cast<size_t>(count);
  return count;
}

inline OPJ_BOOL J2kReadSeek(OPJ_OFF_T position, void* user) {
  static_cast<J2kSource*>(user)->position = static_cast<size_t>(position);
  return OPJ_TRUE;
}

// OpenJPEG's own decode: one plane per component.
inline std::vector<J2kPlane> DecodeJ2k(const Bytes& bytes, bool jp2 = false) {
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_setup_decoder(codec, &parameters);
  J2kSource source{&bytes};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_stream_set_user_data(stream, &source, nullptr);
  // OpenJPEG needs the total length to know how many bytes are left, since the callbacks do not
  // tell it.
  opj_stream_set_user_data_length(stream, bytes.size());
  opj_stream_set_read_function(stream, J2kRead);
  opj_stream_set_skip_function(stream, J2kReadSkip);
  opj_stream_set_seek_function(stream, J2kReadSeek);
  // Stays null if the header cannot be read, which the clean-up below tests for.
  opj_image_t* image = nullptr;
  const bool ok = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image);
  std::vector<J2kPlane> planes;
  // Testing `ok` first keeps the loop from touching an image that may be null or half decoded.
  for (uint32_t i = 0; ok && i < image->numcomps; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    // The samples are copied, because the component's data goes away with the image.
    planes.push_back({c.w, c.h, c.dx, c.dy, std::vector<int32_t>(c.data, c.data + c.w * c.h)});
  }
  if (image) opj_image_destroy(image);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  if (!ok) throw std::runtime_error("OpenJPEG decode failed");
  return planes;
}

// The picture's channels as planes; a plane with dx 2 keeps every second column.
inline std::vector<J2kPlane> PlanesOf(const Picture& picture, std::vector<uint32_t> dx = {}) {
  std::vector<J2kPlane> planes;
  for (int c = 0; c < picture.channels; ++c) {
    J2kPlane plane;
    // An empty list means full width for every channel; otherwise it needs one entry per channel.
    plane.dx = dx.empty() ? 1 : dx[static_cast<size_t>(c)];
    // Rounds up so that an odd last column keeps its sample: 33 columns at dx 2 give 17 samples,
    // the last from column 32. This matches the width the encoder expects. The height stays whole,
    // so dy remains 1.
    plane.width = (static_cast<uint32_t>(picture.width) + plane.dx - 1) / plane.dx;
    plane.height = static_cast<uint32_t>(picture.height);
    for (int y = 0; y < picture.height; ++y) {
      for (uint32_t x = 0; x < plane.width; ++x) {
        plane.samples.push_back(picture.At(static_cast<int>(x * plane.dx), y)[c]);
      }
    }
    planes.push_back(std::move(plane));
  }
  if (!planes.empty()) planes[0].width = static_cast<uint32_t>(picture.width);
  return planes;
}
