// OpenJPEG behind a small interface: a code stream (ISO/IEC 15444-1, raw or in a JP2 file) held
// in memory, its header, then its component planes of 32-bit samples. Every failure of the
// library is code 1037 with OpenJPEG's own message.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct qvxJpeg2000Component {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t dx = 1;  // sampling factors on the reference grid
  uint32_t dy = 1;
  uint32_t precision = 0;  // bits per sample
  bool is_signed = false;
  // Rows of `width` samples; empty until Decode.
  std::span<const int32_t> samples;
};

class qvxJpeg2000Decoder {
 public:
  // Reads the header of the bytes, which must outlive the decoder. `name` names the stream in
  // failure texts.
  qvxJpeg2000Decoder(std::span<const uint8_t> bytes, std::string name);
  ~qvxJpeg2000Decoder();
  qvxJpeg2000Decoder(const qvxJpeg2000Decoder&) = delete;
  qvxJpeg2000Decoder& operator=(const qvxJpeg2000Decoder&) = delete;

  // The header's components, or the decoded ones (a JP2 palette may add components).
  std::vector<qvxJpeg2000Component> Components() const;
  // Decodes the whole image.
  void Decode();

  struct State;

 private:
  [[noreturn]] void Fail(const char* step) const;

  std::unique_ptr<State> state_;
};
