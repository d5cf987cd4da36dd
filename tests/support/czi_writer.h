// A small writer of CZI containers for the tests: a file header, the XML metadata, sub-blocks
// (raw pixels or any stream the test supplies), the sub-block directory and attachments, laid
// out as the container's published description says.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/file_bytes.h"
#include "support/picture.h"

struct CziSubBlock {
  int32_t x = 0;  // X.Start and Y.Start, global pixels
  int32_t y = 0;
  int32_t width = 0;  // logical size: X.Size and Y.Size
  int32_t height = 0;
  int32_t stored_width = 0;  // 0: the logical size
  int32_t stored_height = 0;
  int32_t c = 0;
  int32_t z = 0;
  int32_t s = 0;
  int32_t m = 0;
  int32_t pixel_type = 3;   // 0 grey 8, 1 grey 16, 3 BGR 24
  int32_t compression = 0;  // 0 raw, 1 JPEG, 4 JPEG XR
  Bytes data;               // the stored pixel bytes or stream
  bool deleted = false;     // the segment's Id reads "DELETED"
  // Further dimensions (T, H, ...) with their starts; the letters X and Y can be left out by
  // setting omit_x or omit_y.
  std::vector<std::pair<char, int32_t>> extra;
  bool omit_x = false;
  bool omit_y = false;
};

struct CziChannel {
  std::string name;
  std::string contrast = "Brightfield";
  int32_t bits = 8;  // 0 leaves ComponentBitCount out
  float emission = 0;
  float dye_emission = 0;
};

struct CziAttachment {
  std::string name;  // "Label", "SlidePreview", "Thumbnail" ...
  Bytes data;        // for Label and SlidePreview a CZI file of its own
  bool deleted = false;
};

struct CziFixture {
  std::vector<CziSubBlock> sub_blocks;
  std::vector<CziChannel> channels = {CziChannel{}};
  // Displayed channels; by default as many as channels.
  std::optional<size_t> display_channels;
  double scaling_x = 2.5e-7;  // metres per pixel; 0 leaves the Scaling element out
  double scaling_y = 2.5e-7;
  double gamma = 1.0;
  std::string inner_metadata;      // more XML inside <Metadata>
  std::optional<std::string> xml;  // replaces the generated document
  std::vector<CziAttachment> attachments;
  // Entries after 124 bytes of the attachment directory instead of 252.
  bool short_attachment_directory = false;
  bool no_attachment_directory = false;
  // Segment Ids that name nothing, which a reader must not rely on.
  bool scrambled_ids = false;
};

Bytes WriteCzi(const CziFixture& fixture);
// The picture as a raw sub-block of pixel type 3 or 0: BGR or grey rows without padding.
Bytes CziRawPixels(const Picture& picture);
