// Regions of the test image through the C functions: every raw format, depth and alignment
// against a reference picture, the source forms, background, angles, colour parameters and the
// errors of the request.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/host.h"
#include "qvxread.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The outcome of one request. After a failure only code and error are filled: the sizes stay 0 and
// bytes stays empty.
struct Region {
  int32_t code = 0;
  int32_t width = 0;
  int32_t height = 0;
  Bytes bytes;
  std::string error;
};

// Sets the parameters, runs the request and copies its output.
Region Read(Request& request) {
  Region region;
  region.code = request.Execute();
  region.error = request.LastText();
  if (region.code != 0) return region;
  region.width = request.Int("width");
  region.height = request.Int("height");
  const auto* start = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
  // The bytes are copied because a Region outlives its request: reference_ is used after the
  // request in SetUp is gone, and a second execution replaces the buffer.
  region.bytes.assign(start, start + request.Int64("buffersize"));
  return region;
}

// GoogleTest builds a new fixture for every test, so each one opens its own image and reads its
// own reference before its body runs.
class RegionTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 256;
  static constexpr int32_t kHeight = 192;

  void SetUp() override {
    ASSERT_GT(image_.Id(), 0);
    // The whole picture, BGR without padding, as the reference every region is checked against.
    Request whole(QVXR_REQUEST_REGION);
    // Alignment 0 makes the rows follow each other without filler, which the index in Reference
    // relies on.
    Corner(whole, 0, 0, kWidth, kHeight).Set("rowalignment", 0);
    reference_ = Read(whole);
    ASSERT_EQ(reference_.code, 0) << reference_.error;
    ASSERT_EQ(reference_.bytes.size(), size_t{kWidth} * kHeight * 3);
  }

  // A one-to-one region by its corner.
  Request& Corner(Request& request, int32_t left, int32_t top, int32_t width, int32_t height) {
    // Source and output get the same size, so nothing is scaled. The request is returned so that a
    // caller can chain further parameters, and a later Set of width or height replaces the one
    // made here.
    return request.Set("ImageID", image_.Id())
        .Set("left", left)
        .Set("top", top)
        .Set("sourcewidth", width)
        .Set("sourceheight", height)
        .Set("width", width)
        .Set("height", height);
  }

  // The reference's BGR sample, or the background 0 outside the picture.
  uint8_t Reference(int32_t x, int32_t y, int channel) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    // Channel runs from 0 for blue to 2 for red. Pixel (2, 1), channel 2, is byte (1 * 256 + 2) *
    // 3 + 2 = 776.
    return reference_.bytes[(size_t{static_cast<size_t>(y)} * kWidth + x) * 3 + channel];
  }

  TestImage image_{kWidth, kHeight};
  Region reference_;
};

// One raw output layout to request. bits counts per channel, and alignment is the multiple of
// bytes to which rows are filled up, with 0 for none.
struct Layout {
  const char* format;
  int channels;
  int32_t bits;
  int32_t alignment;
};

// The sample a format holds for an 8-bit BGR pixel: channels reordered or made grey, then the
// depth changed by a plain shift, as the raw buffer's paste does.
uint32_t Expected(const Layout& layout, uint8_t b, uint8_t g, uint8_t r, int channel) {
  uint32_t value;
  if (layout.channels == 1) {
    // The cast drops the fraction: b = 10, g = 20, r = 31 gives 12 + 1 + 9.3 = 22.3, so 22. The
    // grey is formed from 8-bit samples before the depth changes.
    value = static_cast<uint32_t>(0.6f * g + 0.1f * b + 0.3f * r);
  } else {
    const uint8_t bgr[3] = {b, g, r};
    // The comparison is case-sensitive, and the layouts spell it RGB; there channel 0 takes
    // bgr[2], the red sample.
    value = std::string(layout.format) == "RGB" ? bgr[2 - channel] : bgr[channel];
  }
  // A sample of 200 becomes 200 >> 3 = 25 at 5 bits and 200 << 4 = 3200 at 12 bits. Full white at
  // 16 bits is therefore 65280, not 65535.
  return layout.bits <= 8 ? value >> (8 - layout.bits) : value << (layout.bits - 8);
}

TEST_F(RegionTest, EveryRawLayoutHoldsTheReferencePixels) {
  std::vector<Layout> layouts;
  for (const char* format : {"RGB", "bgr", "Y"}) {
    for (int32_t bits : {1, 2, 5, 8, 9, 12, 16}) {
      for (int32_t alignment : {0, 1, 2, 4, 8, 16}) {
        layouts.push_back({format, std::string(format) == "Y" ? 1 : 3, bits, alignment});
      }
    }
  }
  // The odd width gives rows of 13, 26, 39 or 78 bytes, none a multiple of 4, so alignments of 4
  // and more always need filler.
  constexpr int32_t kLeft = 20, kTop = 30, kW = 13, kH = 7;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(std::string(layout.format) + " " + std::to_string(layout.bits) + " bits, " +
                 std::to_string(layout.alignment));
    Request request(QVXR_REQUEST_REGION);
    Corner(request, kLeft, kTop, kW, kH)
        .Set("format", layout.format)
        .Set("bitsperchannel", layout.bits)
        .Set("rowalignment", layout.alignment);
    const Region region = Read(request);
    ASSERT_EQ(region.code, 0) << region.error;
    EXPECT_EQ(request.Int("nochannels"), layout.channels);
    EXPECT_EQ(request.Int("bitsperchannel"), layout.bits);

    // Samples are not packed: even a 1-bit sample fills a whole byte.
    const size_t sample_bytes = layout.bits > 8 ? 2 : 1;
    const size_t used = sample_bytes * layout.channels * kW;
    // Rounds up to the next multiple: 39 bytes at alignment 16 give (39 + 15) / 16 * 16 = 48.
    // Alignment 0 has to be handled apart, as it would divide by zero.
    const size_t row = layout.alignment == 0
                           ? used
                           : (used + layout.alignment - 1) / layout.alignment * layout.alignment;
    // The last row is filled up too. This must hold before the loops below index into the buffer.
    ASSERT_EQ(region.bytes.size(), row * kH);
    for (int32_t y = 0; y < kH; ++y) {
      const uint8_t* line = region.bytes.data() + row * y;
      for (int32_t x = 0; x < kW; ++x) {
        for (int c = 0; c < layout.channels; ++c) {
          const uint8_t* at = line + (x * layout.channels + c) * sample_bytes;
          // Two-byte samples have their low byte first: 128 and 12 read as 128 | 12 << 8 = 3200.
          const uint32_t sample = sample_bytes == 1 ? at[0] : at[0] | at[1] << 8;
          ASSERT_EQ(sample, Expected(layout, Reference(kLeft + x, kTop + y, 0),
                                     Reference(kLeft + x, kTop + y, 1),
                                     Reference(kLeft + x, kTop + y, 2), c))
              << "at " << x << ", " << y << " channel " << c;
        }
      }
      for (size_t pad = used; pad < row; ++pad) ASSERT_EQ(line[pad], 0) << "padding of row " << y;
    }
  }
}

TEST_F(RegionTest, TheCentreFormAndTheCornerFormAgree) {
  Request centre(QVXR_REQUEST_REGION);
  centre.Set("ImageID", image_.Id())
      .Set("x", 10)
      .Set("y", 10)
      .Set("sourcewidth", 5)
      .Set("sourceheight", 4)
      .Set("width", 5)
      .Set("height", 4);
  Request corner(QVXR_REQUEST_REGION);
  // The centre less half the size gives the corner: 10 - 4 / 2 = 8 from the top, and 10 - 2.5 =
  // 7.5 from the left, which has to round down to 7.
  Corner(corner, 7, 8, 5, 4);
  const Region a = Read(centre);
  const Region b = Read(corner);
  ASSERT_EQ(a.code, 0) << a.error;
  EXPECT_EQ(a.bytes, b.bytes);
}

TEST_F(RegionTest, OutsideThePictureIsBackground) {
  // Reaching 10 pixels past the left and 5 past the bottom.
  constexpr int32_t kLeft = -10, kTop = kHeight - 15, kW = 40, kH = 20;
  Request request(QVXR_REQUEST_REGION);
  Corner(request, kLeft, kTop, kW, kH).Set("rowalignment", 0);
  const Region region = Read(request);
  ASSERT_EQ(region.code, 0) << region.error;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Reference yields 0 for x below 10 and for y from 15 on, so the same comparison covers
        // the picture and the background.
        ASSERT_EQ(region.bytes[(size_t{static_cast<size_t>(y)} * kW + x) * 3 + c],
                  Reference(kLeft + x, kTop + y, c))
            << x << ", " << y;
      }
    }
  }
}

TEST_F(RegionTest, TheFocalPlaneChoosesTheColouring) {
  struct Case {
    int32_t zindex;
    uint8_t b, g, r;
  };
  // The top-left pixel escapes at once (n = 0).
  for (const Case& c : {Case{2, 1, 1, 1}, Case{3, 1, 0, 0}, Case{4, 0, 1, 0}, Case{5, 0, 0, 1}}) {
    Request request(QVXR_REQUEST_REGION);
    Corner(request, 0, 0, 1, 1).Set("zindex", c.zindex);
    const Region region = Read(request);
    ASSERT_EQ(region.code, 0) << region.error;
    EXPECT_EQ(region.bytes[0], c.b) << c.zindex;
    EXPECT_EQ(region.bytes[1], c.g) << c.zindex;
    EXPECT_EQ(region.bytes[2], c.r) << c.zindex;
  }
}

TEST_F(RegionTest, ScalingDownKeepsTheOutputSize) {
  Request request(QVXR_REQUEST_REGION);
  // Both calls replace the output size set by Corner and leave the source whole; the two scales
  // differ, as 100 / 256 is not 37 / 192.
  Corner(request, 0, 0, kWidth, kHeight).Set("width", 100).Set("height", 37);
  const Region region = Read(request);
  ASSERT_EQ(region.code, 0) << region.error;
  EXPECT_EQ(region.width, 100);
  EXPECT_EQ(region.height, 37);
  EXPECT_EQ(region.bytes.size(), size_t{300} * 37);
  // The output buffer carries no physical extent.
  EXPECT_EQ(request.Int("physicalwidth"), 0);
  EXPECT_EQ(request.Int("physicalx"), 0);
}

TEST_F(RegionTest, AnglesTurnTheOutputButKeepItsSize) {
  Request plain(QVXR_REQUEST_REGION);
  Corner(plain, 10, 10, 200, 100);
  const Region unturned = Read(plain);
  ASSERT_EQ(unturned.code, 0) << unturned.error;
  struct Case {
    float angle;
    bool same_as_unturned;
  };
  // Whole turns must give the very bytes of the unturned region. At 90 and 270 degrees the
  // picture's sides swap, yet the output has to stay 200 x 100.
  for (const Case& c : {Case{90, false}, Case{180, false}, Case{270, false}, Case{45, false},
                        Case{-30.5f, false}, Case{360, true}, Case{720, true}, Case{0, true}}) {
    Request request(QVXR_REQUEST_REGION);
    Corner(request, 10, 10, 200, 100).SetFloat("angle", c.angle);
    const Region region = Read(request);
    ASSERT_EQ(region.code, 0) << c.angle << ": " << region.error;
    EXPECT_EQ(region.width, 200) << c.angle;
    EXPECT_EQ(region.height, 100) << c.angle;
    EXPECT_EQ(region.bytes.size(), unturned.bytes.size()) << c.angle;
    // Compares the equality itself with the flag, so a turn that changes nothing fails as much as
    // a whole turn that changes something.
    EXPECT_EQ(region.bytes == unturned.bytes, c.same_as_unturned) << c.angle;
  }
  Request by_default(QVXR_REQUEST_REGION);
  Corner(by_default, 10, 10, 200, 100).Set("angle", "default");
  EXPECT_EQ(Read(by_default).bytes, unturned.bytes);
}

TEST_F(RegionTest, ColourParametersChangeOnlyWhenTheyAreNotNeutral) {
  Request plain(QVXR_REQUEST_REGION);
  Corner(plain, 40, 40, 64, 48);
  const Region unchanged = Read(plain);
  ASSERT_EQ(unchanged.code, 0);
  struct Case {
    const char* name;
    float value;
    bool changes;
  };
  // Each case sets one parameter and leaves the other colour parameters unset. Gamma and blue are
  // neutral at 1, brightness and sharpen at 0.
  for (const Case& c :
       {Case{"gamma", 2.0f, true}, Case{"brightness", 0.25f, true}, Case{"contrast", 1.5f, true},
        Case{"red", 0.5f, true}, Case{"green", 0.5f, true}, Case{"blue", 0.5f, true},
        Case{"sharpen", 1, true}, Case{"gamma", 1.0f, false}, Case{"brightness", 0.0f, false},
        Case{"blue", 1.0f, false}, Case{"sharpen", 0, false},
        // The number 0 reads as "default": the test image's own gamma, which is neutral.
        Case{"gamma", 0.0f, false}}) {
    Request request(QVXR_REQUEST_REGION);
    Corner(request, 40, 40, 64, 48).SetFloat(c.name, c.value);
    const Region region = Read(request);
    ASSERT_EQ(region.code, 0) << c.name << ": " << region.error;
    EXPECT_EQ(region.bytes != unchanged.bytes, c.changes) << c.name << " " << c.value;
  }
  Request by_default(QVXR_REQUEST_REGION);
  Corner(by_default, 40, 40, 64, 48).Set("gamma", "default");
  EXPECT_EQ(Read(by_default).bytes, unchanged.bytes);
}

TEST_F(RegionTest, AnExecutionAgainReplacesTheBuffer) {
  Request request(QVXR_REQUEST_REGION);
  Corner(request, 0, 0, 32, 32);
  const Region first = Read(request);
  request.Set("left", 100);
  const Region second = Read(request);
  ASSERT_EQ(second.code, 0);
  EXPECT_NE(first.bytes, second.bytes);
  request.Set("format", "nonsense");
  EXPECT_EQ(request.Execute(), QVXR_ERROR_INVALID_PARAMETER);
  // A failed execution must also drop the output of the earlier success, so that no stale picture
  // can be read.
  EXPECT_EQ(request.Pointer("imagebuffer"), nullptr);
}

TEST_F(RegionTest, BadParametersGetTheirCodes) {
  using Numbers = std::vector<std::pair<const char*, int32_t>>;
  struct Case {
    const char* what;
    bool complete;  // starts from a valid request, else from the image id alone
    // Set after the base request, so a number here replaces the valid one.
    Numbers numbers;
    const char* format;
    int32_t code;
    std::string text;
  };
  // The missing-parameter cases follow the order of the checks: height is reported before width,
  // then sourceheight once top is given. A top of 0 counts as given. An output of 0 x 0 is an
  // invalid parameter, while one empty side surfaces as an exception. In the last case 2147483640
  // + 100 = 2147483740 exceeds the 32-bit maximum of 2147483647, and the text must show the
  // unwrapped sum.
  const Case cases[] = {
      {"no size", false, {}, nullptr, QVXR_ERROR_MISSING_PARAMETER, "Missing parameter (height)"},
      {"no width",
       false,
       {{"height", 8}},
       nullptr,
       QVXR_ERROR_MISSING_PARAMETER,
       "Missing parameter (width)"},
      {"corner form",
       false,
       {{"height", 8}, {"width", 8}, {"top", 0}},
       nullptr,
       QVXR_ERROR_MISSING_PARAMETER,
       "Missing parameter (sourceheight)"},
      {"corner form left",
       false,
       {{"height", 8}, {"width", 8}, {"top", 0}, {"sourceheight", 8}, {"sourcewidth", 8}},
       nullptr,
       QVXR_ERROR_MISSING_PARAMETER,
       "Missing parameter (left)"},
      {"centre form",
       false,
       {{"height", 8}, {"width", 8}, {"sourceheight", 8}, {"sourcewidth", 8}, {"y", 0}},
       nullptr,
       QVXR_ERROR_MISSING_PARAMETER,
       "Missing parameter (x)"},
      {"empty size",
       true,
       {{"height", 0}, {"width", 0}},
       nullptr,
       QVXR_ERROR_INVALID_PARAMETER,
       "Invalid parameter (Size = (0, 0))"},
      {"one side empty",
       true,
       {{"width", 0}},
       nullptr,
       QVXR_ERROR_EXCEPTION,
       "Exception detected (Invalid parameter (qvxRawBufferImage::Init))"},
      {"no bits",
       true,
       {{"bitsperchannel", 0}},
       nullptr,
       QVXR_ERROR_INVALID_PARAMETER,
       "Invalid parameter (bitsperchannel = 0)"},
      {"too many bits",
       true,
       {{"bitsperchannel", 17}},
       nullptr,
       QVXR_ERROR_INVALID_PARAMETER,
       "Invalid parameter (bitsperchannel = 17)"},
      {"negative alignment",
       true,
       {{"rowalignment", -4}},
       nullptr,
       QVXR_ERROR_INVALID_PARAMETER,
       "Invalid parameter (rowalignment = -4)"},
      {"unknown format",
       true,
       {},
       "PNG",
       QVXR_ERROR_INVALID_PARAMETER,
       "Invalid parameter (format = PNG)"},
      {"JPEG with one side empty",
       true,
       {{"height", 0}},
       "JPEG",
       QVXR_ERROR_EXCEPTION,
       "Exception detected (Invalid parameter (Size = (8, 0)))"},
      {"edge beyond the range",
       true,
       {{"left", 2147483640}, {"sourcewidth", 100}},
       nullptr,
       QVXR_ERROR_INVALID_PARAMETER,
       "Invalid parameter (right = 2147483740)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request request(QVXR_REQUEST_REGION);
    request.Set("ImageID", image_.Id());
    if (c.complete) Corner(request, 0, 0, 8, 8);
    for (const auto& [name, value] : c.numbers) request.Set(name, value);
    if (c.format != nullptr) request.Set("format", c.format);
    EXPECT_EQ(request.Execute(), c.code);
    EXPECT_EQ(request.LastText(), c.text);
  }
}

}  // namespace
