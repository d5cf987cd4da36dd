/*
 * Checks the texts that image error codes turn into, and that a failed load leaves the image's
 * pixels as they were.
 */
#include "image/image_exception.h"

#include <gtest/gtest.h>

#include "image/raw_buffer_image.h"

namespace {

TEST(ImageExceptionTest, ImageCodesHaveTheirOwnTextsAndOthersTheGeneralOnes) {
  // 1043 has no text of its own and falls back to the general one with the code in hex, 0x413; 8
  // takes its general text.
  const std::pair<uint32_t, std::string> cases[] = {
      {1024, "This requested operation is not supported on this type of image"},
      {1029, "Attempt to access uninitialised image"},
      {1044, "Failed to create colour transform"},
      {1043, "An unknown error has occurred (0x413)"},
      {8, "Invalid parameter"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(qvxImageException(code, "").GetErrorText(), text) << code;
  }
  EXPECT_EQ(qvxImageException(1043, "No profile has been loaded").GetMessage(),
            "An unknown error has occurred (0x413) (No profile has been loaded)");
}

TEST(ImageExceptionTest, LoadingAFileOfNoKnownTypeFailsAndChangesNothing) {
  qvxRawBufferImage image(2, 2);
  image.Cls(qvxColor(5, 5, 5, 8));
  try {
    image.LoadFromFile("/nowhere/notes.txt");
    // Reached only if nothing was thrown, which would otherwise pass unnoticed.
    FAIL();
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), 1028u);
  }
  EXPECT_EQ(*image.GetPixelAddress({1, 1}), 5);
}

}  // namespace
