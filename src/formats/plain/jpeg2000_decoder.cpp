/*
 * Chooses the JP2 or raw code stream codec from the leading bytes, feeds OpenJPEG from memory
 * through callbacks and exposes the component planes it produces. The constructor goes as far as
 * the header, Decode fills the samples, and Components describes whichever stage has been reached.
 * Codec, stream, image and error text share one State on the heap, so the pointers given to
 * OpenJPEG stay valid, and what was already created is released even when the constructor throws.
 */
#include "formats/plain/jpeg2000_decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/format.h"
#include "image/image_exception.h"

namespace {

// ISO/IEC 15444-1 annex I.5.1: the signature box of a JP2 file; a raw code stream opens with
// SOC and SIZ (annex A.4.1, A.5.1).
constexpr std::array<uint8_t, 12> kJp2Signature{0,   0,   0,    12,   'j',  'P',
                                                ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::array<uint8_t, 4> kCodeStreamStart{0xFF, 0x4F, 0xFF, 0x51};

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The stream's view of the bytes: OpenJPEG pulls, skips and seeks through these callbacks.
struct MemorySource {
  std::span<const uint8_t> bytes;
  // Stays within 0..bytes.size(): reads advance by at most the rest, skips are clamped and seeks
  // past the end are refused. The unsigned subtraction in ReadBytes relies on this, as it would
  // wrap otherwise.
  uint64_t position = 0;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto& source = *static_cast<MemorySource*>(user);
  const uint64_t rest = source.bytes.size() - source.position;
  // OpenJPEG takes -1 from a read callback as the end of the stream. With 10 bytes left, a request
  // for 64 copies 10, and the next request gets -1.
  if (rest == 0) return static_cast<OPJ_SIZE_T>(-1);
  const uint64_t n = std::min<uint64_t>(count, rest);
  std::memcpy(buffer, source.bytes.data() + source.position, n);
  source.position += n;
  return static_cast<OPJ_SIZE_T>(n);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto& source = *static_cast<MemorySource*>(user);
  const auto size = static_cast<OPJ_OFF_T>(source.bytes.size());
  const auto from = static_cast<OPJ_OFF_T>(source.position);
  // A count above the size goes straight to the end, so that from + count cannot overflow;
  // negative counts move back, at most to 0. With 100 bytes and position 90, skipping 20 lands on
  // 100 and returns 10.
  const OPJ_OFF_T to = std::clamp<OPJ_OFF_T>(count > size ? size : from + count, 0, size);
  source.position = static_cast<uint64_t>(to);
  return to - from;
}

OPJ_BOOL SeekBytes(OPJ_OFF_T position, void* user) {
  auto& source = *static_cast<MemorySource*>(user);
  if (position < 0 || static_cast<uint64_t>(position) > source.bytes.size()) return OPJ_FALSE;
  source.position = static_cast<uint64_t>(position);
  return OPJ_TRUE;
}

void KeepMessage(const char* message, void* user) {
  auto& text = *static_cast<std::string*>(user);
  // The first message is kept and later ones are dropped; the line end is cut because the text
  // goes into the middle of an exception message.
  if (text.empty()) text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

void IgnoreMessage(const char*, void*) {}

}  // namespace

struct qvxJpeg2000Decoder::State {
  std::string name;
  std::string message;
  MemorySource source;
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;

  // Each pointer is tested because construction may stop after any of the creation steps.
  ~State() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

qvxJpeg2000Decoder::qvxJpeg2000Decoder(std::span<const uint8_t> bytes, std::string name)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.name = std::move(name);
  s.source.bytes = bytes;
  OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K;
  if (StartsWith(bytes, kJp2Signature)) {
    format = OPJ_CODEC_JP2;
  } else if (!StartsWith(bytes, kCodeStreamStart)) {
    // No codec exists yet to report an error, so the text is set by hand before Fail reads it.
    s.message = "no JPEG 2000 signature";
    Fail("open");
  }
  s.codec = opj_create_decompress(format);
  s.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!s.codec || !s.stream) Fail("open");
  opj_set_error_handler(s.codec, KeepMessage, &s.message);
  opj_set_warning_handler(s.codec, IgnoreMessage, nullptr);
  opj_set_info_handler(s.codec, IgnoreMessage, nullptr);
  // The null free function leaves the source to State, which owns it.
  opj_stream_set_user_data(s.stream, &s.source, nullptr);
  opj_stream_set_user_data_length(s.stream, bytes.size());
  opj_stream_set_read_function(s.stream, ReadBytes);
  opj_stream_set_skip_function(s.stream, SkipBytes);
  opj_stream_set_seek_function(s.stream, SeekBytes);

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(s.codec, &parameters)) Fail("setup");
  if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image) Fail("header");
}

qvxJpeg2000Decoder::~qvxJpeg2000Decoder() = default;

std::vector<qvxJpeg2000Component> qvxJpeg2000Decoder::Components() const {
  const opj_image_t& image = *state_->image;
  std::vector<qvxJpeg2000Component> components;
  for (uint32_t i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    qvxJpeg2000Component component{c.w, c.h, c.dx, c.dy, c.prec, c.sgnd != 0, {}};
    // The span points into OpenJPEG's image, so it must not be used after the decoder is gone.
    // Widening to size_t first keeps a plane of 70000 x 70000 samples from overflowing 32 bits.
    if (c.data) component.samples = {c.data, size_t{c.w} * c.h};
    components.push_back(component);
  }
  return components;
}

void qvxJpeg2000Decoder::Decode() {
  State& s = *state_;
  if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream)) {
    Fail("decode");
  }
  // A successful return alone is not enough: a component without data would reach callers as an
  // empty span with a non-zero size.
  for (uint32_t i = 0; i < s.image->numcomps; ++i) {
    if (!s.image->comps[i].data) {
      s.message = "a component was not decoded";
      Fail("decode");
    }
  }
}

void qvxJpeg2000Decoder::Fail(const char* step) const {
  // The conditional yields a temporary string in both cases, and binding it to the reference keeps
  // it alive until the exception text is built.
  const std::string& message = state_->message.empty() ? "failed" : state_->message;
  throw qvxImageException(
      qvxImageErrorCode::kInvalidFile,
      qvxFormat("JPEG 2000 %s of '%s': %s", step, state_->name.c_str(), message.c_str()));
}
