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
  Slide short_file("short.ngr", Bytes(40, 0));
  EXPECT_LT(short_file.Id(), 1);
}

TEST(NgrTest, ColumnsBeyondTheFileAreRefused) {
  // A height that puts the columns gigabytes past the end, which a region would try to read.
  Bytes bytes = NgrFile(TissuePicture(64, 8, 3, 42), 32, 16);
  Put(bytes, 8, 0x02000000, 4);
  Slide huge("huge.ngr", bytes);
  EXPECT_LT(huge.Id(), 1);
  EXPECT_NE(huge.Error().find("The file is invalid"), std::string::npos) << huge.Error();
  bytes = NgrFile(TissuePicture(64, 8, 3, 42), 32, 16);
  bytes.pop_back();
  Slide cut("cut.ngr", bytes);
  EXPECT_LT(cut.Id(), 1);
}

}  // namespace
