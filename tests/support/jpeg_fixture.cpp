/*
 * Wraps libjpeg-turbo for in-memory encoding and decoding of test pictures, turning the library's
 * fatal errors into exceptions. Encoding applies the settings in the order the library demands,
 * then feeds it one row at a time; decoding writes rows straight into a Picture. The wide encoder
 * builds on both: it encodes bands with a restart marker after each MCU, locates the MCUs with
 * FindRestartOffsets and splices them into one stream under the first band's headers.
 */
#include "support/jpeg_fixture.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Replaces the library's own handler, which ends the process. An error_exit handler must not
// return to the library, and the exception sees to that.
[[noreturn]] void Throw(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  throw std::runtime_error(std::string("libjpeg-turbo: ") + message);
}

// Warnings about damaged data go unprinted; the decode goes on, as it would without them.
void IgnoreWarning(j_common_ptr, int) {}

// libjpeg-turbo's compressor writing into memory, destroyed however the encoding ends.
class Compressor {
 public:
  Compressor() {
    // The error manager is set before jpeg_create_compress, which may already report errors
    // through it. The override follows jpeg_std_error, which fills in all the default handlers.
    info.err = jpeg_std_error(&error_);
    error_.error_exit = Throw;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out_, &size_);
  }
  // The library keeps the addresses of error_, out_ and size_, so a copy would still point into
  // the original.
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    jpeg_destroy_compress(&info);
    std::free(out_);
  }
  // After jpeg_finish_compress.
  Bytes Stream() const { return Bytes(out_, out_ + size_); }

  jpeg_compress_struct info{};

 private:
  jpeg_error_mgr error_{};
  // Allocated by libjpeg-turbo with malloc, hence std::free in the destructor. Pointer and size
  // are final only once the compression has finished.
  unsigned char* out_ = nullptr;
  unsigned long size_ = 0;
};

class Decompressor {
 public:
  Decompressor(std::span<const uint8_t> stream, const JpegFixtureDecoding& how) {
    info.err = jpeg_std_error(&error_);
    error_.error_exit = Throw;
    error_.emit_message = IgnoreWarning;
    jpeg_create_decompress(&info);
    // The library reads from the caller's bytes without copying them, so the stream must outlive
    // this object.
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&info, TRUE);
    // These choices belong between the two calls: jpeg_read_header sets the defaults they replace,
    // and jpeg_start_decompress fixes the output size from them. With a denominator of 8, a width
    // of 17 becomes 3, rounded up.
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = how.fancy_upsampling ? TRUE : FALSE;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(how.scale_denominator);
    // Grey and four-component streams keep the output space that the header reading chose.
    if (info.num_components == 3) info.out_color_space = how.ycbcr ? JCS_YCbCr : JCS_RGB;
    jpeg_start_decompress(&info);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() { jpeg_destroy_decompress(&info); }

  int Width() const { return static_cast<int>(info.output_width); }
  int Height() const { return static_cast<int>(info.output_height); }
  int Channels() const { return info.output_components; }

  // Works once per object, as it consumes the whole stream. The check comes first because the
  // library writes each row straight into the picture's memory.
  void ReadInto(Picture& picture, int left, int top) {
    if (picture.channels != Channels() || left < 0 || top < 0 || left + Width() > picture.width ||
        top + Height() > picture.height) {
      throw std::runtime_error("the decoded rows do not fit the picture");
    }
    // jpeg_read_scanlines advances output_scanline, which ends the loop.
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = picture.At(left, top + static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }

  jpeg_decompress_struct info{};

 private:
  jpeg_error_mgr error_{};
};

// Each component in scans of its own (T.81 G.1.1.1 for the progressive order of DC and AC).
std::vector<jpeg_scan_info> SeparateScans(bool progressive) {
  std::vector<jpeg_scan_info> scans;
  for (int c = 0; c < 3; ++c) {
    if (progressive) {
      // The DC value goes first without its lowest bit, then coefficients 1 to 63 in full, then
      // the missing DC bit. A DC value of 5 is sent as 2, then as the bit 1. Three components make
      // nine scans, against three sequential ones.
      scans.push_back({1, {c}, 0, 0, 0, 1});
      scans.push_back({1, {c}, 1, 63, 0, 0});
      scans.push_back({1, {c}, 0, 0, 1, 0});
    } else {
      scans.push_back({1, {c}, 0, 63, 0, 0});
    }
  }
  return scans;
}

// Only the luma factors are written, with chroma left at 1 x 1, so luma 2 x 2 means 4:2:0.
// Explicit factors override `subsample` one by one: with it set and luma_v at 1, the result is 2 x
// 1, which is 4:2:2. RGB samples override both.
void SetSampling(jpeg_compress_struct& info, const JpegFixtureSettings& settings) {
  int h = settings.subsample ? 2 : 1;
  int v = h;
  if (settings.luma_h > 0) h = settings.luma_h;
  if (settings.luma_v > 0) v = settings.luma_v;
  if (settings.rgb_samples) h = v = 1;
  info.comp_info[0].h_samp_factor = h;
  info.comp_info[0].v_samp_factor = v;
}

}  // namespace

Bytes EncodeJpegFixture(const Picture& picture, const JpegFixtureSettings& settings) {
  Compressor compressor;
  jpeg_compress_struct& info = compressor.info;
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = picture.channels;
  const bool colour = picture.channels == 3;
  const bool inks = picture.channels == 4;
  info.in_color_space = colour                  ? JCS_RGB
                        : inks                  ? JCS_CMYK
                        : picture.channels == 1 ? JCS_GRAYSCALE
                                                : JCS_UNKNOWN;
  // Needs the input colour space, and overwrites most parameters, so every setting below has to
  // come after it.
  jpeg_set_defaults(&info);
  if (colour && settings.rgb_samples) jpeg_set_colorspace(&info, JCS_RGB);
  if (inks && settings.ycck) {
    jpeg_set_colorspace(&info, JCS_YCCK);
    // Set after jpeg_set_colorspace, which writes sampling factors of its own. Components 0 and 3
    // are Y and K, which keep full resolution while Cb and Cr are reduced.
    const int factor = settings.subsample ? 2 : 1;
    for (int c : {0, 3}) {
      info.comp_info[c].h_samp_factor = factor;
      info.comp_info[c].v_samp_factor = factor;
    }
  }
  // TRUE limits the quantiser steps to 255, the most that a baseline stream can hold.
  jpeg_set_quality(&info, settings.quality, TRUE);
  info.dct_method = JDCT_ISLOW;
  if (colour) SetSampling(info, settings);
  info.restart_in_rows = settings.restart_rows;
  if (settings.restart_mcus > 0)
    info.restart_interval = static_cast<unsigned>(settings.restart_mcus);
  info.optimize_coding = settings.optimise ? TRUE : FALSE;
  // Declared out here because the library keeps only a pointer to the scans, which must stay valid
  // until the compression finishes.
  std::vector<jpeg_scan_info> scans;
  if (colour && settings.separate_scans) {
    scans = SeparateScans(settings.progressive);
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  } else if (settings.progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The library's row type is not const, though the compressor only reads the samples.
    JSAMPROW row = const_cast<uint8_t*>(picture.At(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return compressor.Stream();
}

Picture DecodeJpegFixture(std::span<const uint8_t> stream, int scale_denominator) {
  return DecodeJpegFixture(stream, JpegFixtureDecoding{.scale_denominator = scale_denominator});
}

Picture DecodeJpegFixture(std::span<const uint8_t> stream, const JpegFixtureDecoding& how) {
  Decompressor decompressor(stream, how);
  Picture picture(decompressor.Width(), decompressor.Height(), decompressor.Channels());
  decompressor.ReadInto(picture, 0, 0);
  return picture;
}

void DecodeJpegFixtureInto(std::span<const uint8_t> stream, Picture& picture,
                           const JpegFixtureDecoding& how) {
  Decompressor decompressor(stream, how);
  decompressor.ReadInto(picture, how.left, how.top);
}

std::vector<uint64_t> FindRestartOffsets(std::span<const uint8_t> stream) {
  std::vector<uint64_t> offsets;
  // Skips the two bytes of SOI.
  size_t i = 2;
  // Segments up to and including SOS.
  while (i + 4 <= stream.size()) {
    const uint8_t marker = stream[i + 1];
    const size_t length = size_t{stream[i + 2]} << 8 | stream[i + 3];
    // The length counts its own two bytes but not the marker's two. A segment at 2 with length 16
    // is followed by one at 20.
    i += 2 + length;
    if (marker == 0xDA) break;
  }
  offsets.push_back(i);
  for (; i + 1 < stream.size(); ++i) {
    // A data byte of 0xFF is followed by a stuffed zero in the scan, so this pair can only be a
    // marker. One at offset 700 gives the entry 702.
    if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7) {
      offsets.push_back(i + 2);
      ++i;
    }
  }
  return offsets;
}

namespace {

// A multiple of 8, so bands meet on MCU borders, and below the library's width limit. A full band
// has 4096 MCUs per row.
constexpr int kBandWidth = 32768;

// One encoded vertical strip of the picture. With a restart interval of 1, `mcus` has an entry for
// every MCU, row after row.
struct Band {
  Bytes stream;
  std::vector<uint64_t> mcus;  // where each MCU's data starts
  size_t end = 0;              // the EOI marker
};

}  // namespace

Bytes EncodeWideJpegFixture(const Picture& picture, Picture* decoded) {
  // MCUs are 8 x 8 in 4:4:4, so this width leaves no partly filled MCU at the right edge.
  if (picture.channels != 3 || picture.width % 8 != 0) throw std::runtime_error("wide fixture");
  std::vector<Band> bands;
  if (decoded) *decoded = Picture(picture.width, picture.height, 3);
  for (int left = 0; left < picture.width; left += kBandWidth) {
    const int width = std::min(kBandWidth, picture.width - left);
    const Picture part = Crop(picture, left, 0, width, picture.height);
    Band band;
    // One MCU per restart interval: every MCU stands alone, so MCUs of bands can be joined.
    band.stream = EncodeJpegFixture(part, {.quality = 90, .subsample = false, .restart_mcus = 1});
    band.mcus = FindRestartOffsets(band.stream);
    band.end = band.stream.size() - 2;
    if (decoded) {
      const Picture piece = DecodeJpegFixture(band.stream);
      for (int y = 0; y < picture.height; ++y) {
        std::copy(piece.At(0, y), piece.At(0, y) + piece.Stride(), decoded->At(left, y));
      }
    }
    bands.push_back(std::move(band));
  }
  // Headers of the first band, then MCUs row by row across the bands with fresh markers.
  const Band& first = bands.front();
  // These headers serve all bands, since equal settings and the standard Huffman tables give each
  // band the same tables. The restart interval of 1 they declare also holds for the joined stream.
  Bytes stream(first.stream.begin(), first.stream.begin() + static_cast<long>(first.mcus[0]));
  // A partial last row still has MCUs: a height of 20 gives 3 rows.
  const int rows = (picture.height + 7) / 8;
  int marker = 0;
  bool any = false;
  for (int row = 0; row < rows; ++row) {
    for (const Band& band : bands) {
      // A picture 40000 wide and 16 high has bands of 32768 and 7232 pixels. The second holds 1808
      // MCUs in 2 rows, so 904 per row.
      const size_t per_row = band.mcus.size() / static_cast<size_t>(rows);
      for (size_t i = 0; i < per_row; ++i) {
        const size_t index = static_cast<size_t>(row) * per_row + i;
        const size_t begin = band.mcus[index];
        // Up to the next MCU's marker, or to the end of the scan.
        const size_t end = index + 1 < band.mcus.size() ? band.mcus[index + 1] - 2 : band.end;
        // Markers stand between MCUs, so none precedes the first. They count from 0 to 7 in the
        // joined order, which is why the bands' own markers are left out.
        if (any) {
          stream.push_back(0xFF);
          stream.push_back(static_cast<uint8_t>(0xD0 + marker));
          marker = (marker + 1) % 8;
        }
        any = true;
        stream.insert(stream.end(), band.stream.begin() + static_cast<long>(begin),
                      band.stream.begin() + static_cast<long>(end));
      }
    }
  }
  stream.push_back(0xFF);
  stream.push_back(0xD9);
  // The frame's width, 0 when it does not fit 16 bits.
  for (size_t i = 2; i + 9 < stream.size();) {
    const size_t length = size_t{stream[i + 2]} << 8 | stream[i + 3];
    if (stream[i + 1] == 0xC0) {
      const int width = picture.width > 0xFFFF ? 0 : picture.width;
      stream[i + 7] = static_cast<uint8_t>(width >> 8);
      stream[i + 8] = static_cast<uint8_t>(width);
      break;
    }
    i += 2 + length;
  }
  return stream;
}
