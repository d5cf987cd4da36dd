// Raw tile files read through the host's callback: columns side by side, the remainder of the
// width hidden, and headers that describe no picture.

#include <gtest/gtest.h>

#include <cstring>

#include "support/plain_files.h"
#include "support/slide_host.h"

namespace {

using slide_host::Slide;

void Put(Bytes& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(NgrTest, ColumnsFormThePictureWithoutTheRemainder) {
  const Picture picture = TissuePicture(200, 50, 3, 40);
  Slide slide("slide.ngr", NgrFile(picture, 64, 16));
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Info("width"), 192);
  EXPECT_EQ(slide.Whole(), Crop(picture, 0, 0, 192, 50));
  // Across the first two columns.
  EXPECT_EQ(slide.Region(40, 10, 60, 30, 60, 30), Crop(picture, 40, 10, 60, 30));
}

TEST(NgrTest, HeadersThatDescribeNoPictureAreRefused) {
  const Picture picture = TissuePicture(64, 8, 3, 41);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int size;
  };
  const Case cases[] = {{"zero column width", 12, 0, 4},
                        {"zero width", 4, 0, 4},
                        {"zero height", 8, 0, 4},
                        {"huge width", 4, 0x80000000u, 4},
                        {"column wider than image", 12, 65, 4},
                        {"zero bits", 38, 0, 2}};
  for (const Case& c : cases) {
    Bytes bytes = NgrFile(picture, 64, 16);
    Put(bytes, c.at, c.value, c.size);
    Slide slide("bad.ngr", bytes);
    EXPECT_LT(slide.Id(), 1) << c.name;
    EXPECT_NE(slide.Error().find("The file is invalid"), std::string::npos)
        << c.name << ": " << slide.Error();
  }
}

// The text of a region request that is expected to fail with a read error, or what went wrong.
std::string ReadErrorOf(const Slide& slide, int32_t left, int32_t top, int32_t width,
                        int32_t height) {
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", slide.Id())
      .Set("left", left)
      .Set("top", top)
      .Set("sourcewidth", width)
      .Set("sourceheight", height)
      .Set("width", width)
      .Set("height", height)
      .Set("format", "RGB");
  if (region.Execute() != QVXR_ERROR_EXCEPTION) return "no failure: " + region.LastText();
  const std::string text = region.LastText();
  return text.find("An error occurred while reading from a file") != std::string::npos
             ? "read error"
             : text;
}

// A file cut short opens: its intact columns and rows read, and the missing rows fail with a
// read error when they are asked for, without the host being asked for bytes it does not have.
TEST(NgrTest, AFileCutShortKeepsWhatItHolds) {
  const Picture picture = TissuePicture(64, 8, 3, 42);
  Bytes bytes = NgrFile(picture, 32, 16);
  // Five rows of the second column remain.
  bytes.resize(bytes.size() - 3 * 32 * 3 - 1);
  Slide cut("cut.ngr", bytes);
  ASSERT_GT(cut.Id(), 0) << cut.Error();
  EXPECT_EQ(cut.Region(0, 0, 32, 8, 32, 8), Crop(picture, 0, 0, 32, 8));
  EXPECT_EQ(cut.Region(32, 0, 32, 4, 32, 4), Crop(picture, 32, 0, 32, 4));
  EXPECT_EQ(ReadErrorOf(cut, 32, 0, 32, 8), "read error");
  EXPECT_EQ(ReadErrorOf(cut, 0, 0, 64, 8), "read error");

  // A height that puts the second column gigabytes past the end: the first one's rows read.
  bytes = NgrFile(picture, 32, 16);
  Put(bytes, 8, 0x02000000, 4);
  Slide huge("huge.ngr", bytes);
  ASSERT_GT(huge.Id(), 0) << huge.Error();
  EXPECT_EQ(huge.Region(0, 0, 32, 1, 32, 1), Crop(picture, 0, 0, 32, 1));
  EXPECT_EQ(ReadErrorOf(huge, 32, 0, 8, 8), "read error");
  EXPECT_EQ(ReadErrorOf(huge, 0, 100, 8, 8), "read error");
  EXPECT_EQ(cut.Refused() + huge.Refused(), 0);

  // Shorter than its header.
  for (size_t size : {size_t{0}, size_t{40}, size_t{63}}) {
    Slide short_file("short.ngr", Bytes(size, 0));
    EXPECT_LT(short_file.Id(), 1) << size;
    EXPECT_NE(short_file.Error().find("An error occurred while reading from a file"),
              std::string::npos)
        << short_file.Error();
    EXPECT_EQ(short_file.Refused(), 0) << size;
  }
}

}  // namespace
