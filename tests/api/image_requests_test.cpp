// Opening, closing, information, metadata and unit conversion on the test image, through the C
// functions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/context.h"
#include "api/host.h"
#include "image/raw_buffer_image.h"
#include "image/zstack_image.h"
#include "qvxread.h"

namespace {

// Opens without width or height, so the sizes below are the defaults. Both axes have the same
// scale: 3000000 / 1048576 and 2250000 / 786432 are each about 2.86 nm per pixel.
TEST(ImageRequests, TheTestImageDescribesItself) {
  Request open(QVXR_REQUEST_OPEN_TEST_IMAGE);
  const int32_t id = open.Execute();
  ASSERT_GT(id, 0) << open.LastText();
  Request info(QVXR_REQUEST_IMAGE_INFO);
  ASSERT_EQ(info.Set("ImageID", id).Execute(), 0) << info.LastText();
  EXPECT_EQ(info.Int("width"), 1048576);
  EXPECT_EQ(info.Int("height"), 786432);
  EXPECT_EQ(info.Int("nochannels"), 3);
  EXPECT_EQ(info.Int("bitsperchannel"), 8);
  EXPECT_EQ(info.Int("physicalx"), 0);
  EXPECT_EQ(info.Int("physicaly"), 0);
  EXPECT_EQ(info.Int("physicalwidth"), 3000000);
  EXPECT_EQ(info.Int("physicalheight"), 2250000);
  EXPECT_EQ(info.Float("lens"), 160.0f);
  EXPECT_EQ(info.Int("nozlayers"), 6);
  EXPECT_EQ(info.Int("zmin"), 0);
  EXPECT_EQ(info.Int("zmax"), 5000);
  // Planes are addressed by an index from 0 in the parameter's name. They lie 1000 apart, so index
  // 3 is at 3000 and the last, index 5, at zmax.
  EXPECT_EQ(info.Int("zpos(3)"), 3000);
  EXPECT_EQ(info.String("zlayers"), "0,1000,2000,3000,4000,5000");
  // The list is sorted by name and holds what the request wrote; the input ImageID is not in it.
  EXPECT_EQ(info.String("allparams"),
            "bitsperchannel,height,lens,nochannels,nozlayers,physicalheight,physicalwidth,"
            "physicalx,physicaly,width,zlayers,zmax,zmin,zpos(0),zpos(1),zpos(2),zpos(3),"
            "zpos(4),zpos(5)");
  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  // Written in lower case on purpose of the check: parameter names match whatever their case.
  EXPECT_EQ(close.Set("imageid", id).Execute(), 0);
  // The request keeps its parameters after running, so this closes the same ID again. The first
  // close removed the image, and the ID is now unknown.
  EXPECT_EQ(close.Execute(), QVXR_ERROR_INVALID_IMAGE_ID);
  EXPECT_EQ(close.LastText(), "Invalid image ID (" + std::to_string(id) + ")");
}

// A picture with focal planes whose list is empty.
class PlanelessStack : public qvxRawBufferImage, public qvxZStackImage {
 public:
  // Only the pixel buffer is set up; no plane is added to the stack.
  PlanelessStack() : qvxRawBufferImage(qvxSize{4, 4}, kDefaultPixelFormat) {}
};

TEST(ImageRequests, AnImageWithoutPlanesReportsOneAtZero) {
  // Two ways to have no planes: the first picture offers the stack interface with an empty list,
  // the second lacks the interface. Both must report the same single plane, so that a host can
  // read zpos(0) either way.
  std::unique_ptr<qvxImage> images[] = {
      std::make_unique<PlanelessStack>(),
      std::make_unique<qvxRawBufferImage>(qvxSize{4, 4}, kDefaultPixelFormat)};
  for (std::unique_ptr<qvxImage>& image : images) {
    // Puts the picture straight into the library's table, which takes over ownership and gives an
    // ID that requests accept. The array element is null afterwards, and the close request below
    // ends the image's life.
    const int32_t id = qvxrGetContext().images.Add(std::move(image));
    Request info(QVXR_REQUEST_IMAGE_INFO);
    ASSERT_EQ(info.Set("ImageID", id).Execute(), 0) << info.LastText();
    EXPECT_EQ(info.Int("nozlayers"), 1);
    EXPECT_EQ(info.Int("zmin"), 0);
    EXPECT_EQ(info.Int("zmax"), 0);
    EXPECT_EQ(info.Int("zpos(0)"), 0);
    EXPECT_EQ(info.String("zlayers"), "0");
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    EXPECT_EQ(close.Set("ImageID", id).Execute(), 0);
  }
}

TEST(ImageRequests, MetadataByKeyText) {
  TestImage image(100, 50);
  struct Case {
    const char* key;
    std::string value;
  };
  // The key in mixed case shows that case does not matter. An unknown name and a name without its
  // prefix both succeed with an empty value instead of an error.
  const Case cases[] = {
      {"qvxImage.Title", "Mandelbrot Set"},
      {"qvxImage.Creator", "QVX.view 2"},
      {"QVXIMAGE.hardwaremake", "Quillon"},
      {"qvxImage.HardwareModel", "Mandelbrot Set"},
      {"qvxImage.HardwareSerial", "Z = z\u00b2 + c"},
      {"qvxImage.CompressionType", "Fractal"},
      {"qvxImage.BackgroundColor", "0"},
      {"qvxImage.NoChannels", "3"},
      {"qvxImage.NoSuchValue", ""},
      {"Title", ""},
  };
  Request request(QVXR_REQUEST_METADATA);
  request.Set("ImageID", image.Id()).Set("SubImage", 1);
  for (const Case& c : cases) {
    // One request serves all cases, so each run must replace the previous value: the empty results
    // come after "3" and would show a stale one.
    request.Set("metadataname", c.key);
    ASSERT_EQ(request.Execute(), 0) << c.key << ": " << request.LastText();
    EXPECT_EQ(request.String("value"), c.value) << c.key;
  }
  request.Set("metadataname", "qvxImage.Lens");
  ASSERT_EQ(request.Execute(), 0);
  // The same parameter that gave texts above is read as a number here.
  EXPECT_EQ(request.Float("value"), 160.0f);
}

TEST(ImageRequests, UnitsConvertBothWays) {
  // 1000 x 500 pixels over 3 mm x 1.5 mm, centred on 0: 3000 nm per pixel.
  TestImage image(1000, 500);
  struct Case {
    const char* input;
    int32_t value;
    const char* output;
    int32_t expected;
  };
  // Positions are measured from the image's centre, pixel (500, 250): pixelx 0 gives (0 - 500) *
  // 3000 = -1500000, and physicalx 3000 gives 3000 / 3000 + 500 = 501. Positions outside the image
  // are not clamped: 4500000 gives 2000 on a width of 1000. Widths and heights only scale, without
  // the offset, and round: 4500 / 3000 = 1.5 gives 2.
  const Case cases[] = {
      {"pixelx", 500, "physicalx", 0},
      {"pixely", 250, "physicaly", 0},
      {"pixelx", 0, "physicalx", -1500000},
      {"pixely", 500, "physicaly", 750000},
      {"physicalx", 0, "pixelx", 500},
      {"physicaly", -750000, "pixely", 0},
      {"physicalx", 3000, "pixelx", 501},
      {"physicalx", 4500000, "pixelx", 2000},
      {"pixelwidth", 10, "physicalwidth", 30000},
      {"pixelheight", 3, "physicalheight", 9000},
      {"physicalwidth", 30000, "pixelwidth", 10},
      {"physicalheight", 4500, "pixelheight", 2},
  };
  for (const Case& c : cases) {
    // A new request for each case, since outputs of an earlier case would otherwise still be
    // listed in allparams.
    Request request(QVXR_REQUEST_CONVERT_UNITS);
    request.Set("ImageID", image.Id()).Set(c.input, c.value);
    ASSERT_EQ(request.Execute(), 0) << c.input << ": " << request.LastText();
    EXPECT_EQ(request.Int(c.output), c.expected) << c.input << " " << c.value;
    // Only the counterpart of the given input is written.
    EXPECT_EQ(request.String("allparams"), c.output);
  }
}

TEST(ImageRequests, OpeningByPathChecksTheExtension) {
  struct Case {
    const char* name;
    int32_t code;
    std::string text;
  };
  // The extension is reported without its dot, and the parentheses are dropped when there is none.
  // The upper-case QVXI shows that case does not matter.
  const Case cases[] = {
      {"/slides/a.tif", QVXR_ERROR_UNSUPPORTED_FILETYPE, "Unsupported filetype (tif)"},
      {"/slides/noextension", QVXR_ERROR_UNSUPPORTED_FILETYPE, "Unsupported filetype"},
      // Accepted by name; the factory has the last word.
      {"/slides/missing.QVXI", QVXR_ERROR_EXCEPTION, ""},
      {"/slides/missing.vms", QVXR_ERROR_EXCEPTION, ""},
  };
  for (const Case& c : cases) {
    Request open(QVXR_REQUEST_OPEN_FILE);
    EXPECT_EQ(open.Set("filename", c.name).Execute(), c.code) << c.name;
    // An empty text stands for a message that is not compared; only the code counts there.
    if (!c.text.empty()) {
      EXPECT_EQ(open.LastText(), c.text);
    }
  }
  Request open(QVXR_REQUEST_OPEN_FILE);
  // Without a filename the request names the missing parameter and does not get as far as the
  // extension.
  EXPECT_EQ(open.Execute(), QVXR_ERROR_MISSING_PARAMETER);
  EXPECT_EQ(open.LastText(), "Missing parameter (filename)");
}

TEST(ImageRequests, ImageRequestsNeedAKnownImage) {
  for (int32_t type :
       {QVXR_REQUEST_IMAGE_INFO, QVXR_REQUEST_METADATA, QVXR_REQUEST_REGION,
        QVXR_REQUEST_CONVERT_UNITS, QVXR_REQUEST_ASSOCIATED_IMAGE, QVXR_REQUEST_CLOSE_IMAGE}) {
    // No ImageID is set, and the message shows that it then reads as 0. Some of these requests
    // lack other parameters too, such as metadataname, so the image is checked first.
    Request request(type);
    EXPECT_EQ(request.Execute(), QVXR_ERROR_INVALID_IMAGE_ID) << type;
    EXPECT_EQ(request.LastText(), "Invalid image ID (0)");
  }
  Request open(QVXR_REQUEST_OPEN_TEST_IMAGE);
  EXPECT_EQ(open.Set("width", 0).Execute(), QVXR_ERROR_EXCEPTION);
  // Replaces the 0 set before. 2^40 does not fit the 32 bits of a width, and the failed conversion
  // comes back as an error code with a text.
  open.Set64("width", int64_t{1} << 40);
  EXPECT_EQ(open.Execute(), QVXR_ERROR_EXCEPTION);
  // rfind from position 0 can match only at the start, so this compares the beginning of the
  // message and leaves its end open.
  EXPECT_EQ(open.LastText().rfind("Exception detected (Type conversion out of range", 0), 0u)
      << open.LastText();
}

TEST(ImageRequests, AssociatedImagesThatAreAbsent) {
  TestImage image(16, 16);
  Request meta(QVXR_REQUEST_ASSOCIATED_IMAGE);
  // The image is valid here, so the checks that follow it are reached: first that a name is given,
  // then that the image has such a picture.
  meta.Set("ImageID", image.Id());
  EXPECT_EQ(meta.Execute(), QVXR_ERROR_MISSING_PARAMETER);
  EXPECT_EQ(meta.LastText(), "Missing parameter (metaimagename)");
  // Completes the same request; its next run replaces the earlier error code and text.
  meta.Set("metaimagename", "qvxImage.LabelImage").Set("format", "PNG");
  EXPECT_EQ(meta.Execute(), QVXR_ERROR_META_IMAGE_NOT_PRESENT);
  EXPECT_EQ(meta.LastText(), "Meta image not present (qvxImage.LabelImage)");
}

}  // namespace
