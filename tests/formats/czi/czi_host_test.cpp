// A CZI slide as a host reads it through the C functions: what the information request reports
// of its pixels, its own metadata rather than a sub-block's, and a region asked for as JPEG.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "formats/czi/czi_fixture.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"
#include "support/slide_host.h"

namespace {

using slide_host::Slide;

enum class Stored { kJpeg, kRaw };

// A 128-pixel square of 64-pixel BGR sub-blocks.
Bytes BrightfieldSlide(const Picture& full, Stored stored) {
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(full, 64, 1);
  if (stored == Stored::kJpeg) {
    for (CziSubBlock& block : fixture.sub_blocks) {
      block.compression = 1;
      block.data = EncodeJpegFixture(Crop(full, block.x, block.y, 64, 64), {.quality = 95});
    }
  }
  return WriteCzi(fixture);
}

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(Stored c, std::ostream* out) { *out << (c == Stored::kJpeg ? "Jpeg" : "Raw"); }

class CziHostTest : public ::testing::TestWithParam<Stored> {
 protected:
  const Picture full_ = TissuePicture(128, 128, 3, 5);
  Slide slide_{"slide.czi", BrightfieldSlide(full_, GetParam())};
};

TEST_P(CziHostTest, ReportsThreeChannelsOfEightBits) {
  ASSERT_GT(slide_.Id(), 0) << slide_.Error();
  EXPECT_EQ(slide_.Info("nochannels"), 3);
  EXPECT_EQ(slide_.Info("bitsperchannel"), 8);
}

// Whatever the sub-blocks are stored in.
TEST_P(CziHostTest, FormatIsTheFilesOwn) {
  ASSERT_GT(slide_.Id(), 0) << slide_.Error();
  EXPECT_EQ(slide_.Metadata("qvxImage.Format"), "Zeiss CZI Image (czi)");
}

// The raw output is what the slide holds; its JPEG encoding must decode back to it as closely as
// libjpeg-turbo's own encoding at the library's default quality of 80 does.
TEST_P(CziHostTest, JpegRegionDecodesToTheRawRegion) {
  ASSERT_GT(slide_.Id(), 0) << slide_.Error();
  for (const auto& [left, top, side, size] :
       {std::array{0, 0, 128, 128}, std::array{32, 16, 64, 64}, std::array{0, 0, 128, 64}}) {
    const Picture raw = slide_.Region(left, top, side, side, size, size);
    const Picture jpeg = slide_.Region(left, top, side, side, size, size, {}, "JPEG");
    ASSERT_EQ(raw.width, size);
    ASSERT_EQ(jpeg.width, size) << left << "," << top << " " << side << " at " << size;
    const double reference = Psnr(raw, DecodeJpegFixture(EncodeJpegFixture(raw, {.quality = 80})));
    EXPECT_GT(Psnr(raw, jpeg), reference - 1.0)
        << left << "," << top << " " << side << " at " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Stored, CziHostTest, ::testing::Values(Stored::kJpeg, Stored::kRaw),
                         [](const auto& param_info) {
                           return param_info.param == Stored::kJpeg ? "Jpeg" : "Raw";
                         });

}  // namespace
