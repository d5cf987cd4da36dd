// SCN slides written by libtiff with descriptions built in code: the description's readers,
// regions placed by their views, fluorescence channels by wavelength, overview and label.

#include "formats/scn/scn_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "formats/scn/scn_description.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "support/slide_host.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace {

// Builds SCN descriptions as XML, writes them with matching directories into TIFF files and checks
// what the library makes of them. The first tests use the description reader alone; the slide
// tests open whole files, through the host's Slide helper or through the image factory, where
// properties and exceptions can be seen directly. Each description refers to pictures by directory
// number, so the ifd values and the order of the directories passed to WriteSlideTiff must agree.
// Expected pixels are the pictures the file was written from, their shrunken levels or crops of
// them.
constexpr qvxPixelFormat kRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};

// One image element: its view in nanometres, objective and dimensions {ifd, c, z}.
struct ScnImage {
  qvxRect view;
  float objective;
  // The order inside each array is ifd, c, z, though the XML below writes c and z ahead of ifd.
  std::vector<std::array<int, 3>> dimensions;
  std::string settings;  // the inside of scanSettings beyond the objective
};

// The collection argument must hold an opening collection tag, with child elements if wanted, and
// must not close it: the images are added inside and the closing tags come at the end.
std::string Description(const std::vector<ScnImage>& images, const std::string& collection) {
  std::string xml =
      "<?xml version=\"1.0\"?><scn xmlns=\"http://www.leica-microsystems.com/scn/2010/10/01\">" +
      collection;
  for (const ScnImage& image : images) {
    xml +=
        "<image><creationDate>2012-01-02T03:04:05Z</creationDate>"
        "<device model=\"Leica SCN400\" version=\"1.4\"/>";
    // The rectangle is turned into size and offset: left 2000000 and right 2256000 become sizeX
    // 256000 and offsetX 2000000.
    xml +=
        qvxFormat("<view sizeX=\"%d\" sizeY=\"%d\" offsetX=\"%d\" offsetY=\"%d\" spacingZ=\"0\"/>",
                  image.view.right - image.view.left, image.view.bottom - image.view.top,
                  image.view.left, image.view.top);
    xml += "<scanSettings><objectiveSettings><objective>" + qvxFormat("%g", image.objective) +
           "</objective></objectiveSettings>" + image.settings + "</scanSettings><pixels>";
    for (const auto& [ifd, c, z] : image.dimensions) {
      // The sizes are fixed at 1, yet the slides below open at their full size, so the pixel size
      // has to come from the TIFF directories.
      xml += qvxFormat("<dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"%d\" z=\"%d\" ifd=\"%d\"/>",
                       c, z, ifd);
    }
    xml += "</pixels></image>";
  }
  return xml + "</collection></scn>";
}

// Left open for Description to finish. The digits of the name return as the collection number 1234
// and the barcode as the slide's reference.
const char kCollection[] =
    "<collection name=\"SCN_1234\" uuid=\"x\" sizeX=\"20000000\" sizeY=\"10000000\">"
    "<barcode>BC-77</barcode>";

// Pictures at least 128 pixels wide get 64-pixel tiles, narrower ones a tile size of 0. The levels
// of 512 and 256 pixels are therefore tiled, while the 60-pixel label and the 64-pixel half levels
// are not.
SlideDirectory Directory(const Picture& picture, const std::string& description = "") {
  SlideDirectory d;
  d.picture = picture;
  d.description = description;
  d.tile = picture.width >= 128 ? 64 : 0;
  return d;
}

// Goes past the C functions, so a failed open arrives as a qvxException that a test can catch.
std::unique_ptr<qvxImage> Open(const std::string& path) {
  return OpenImageFromPath(qvxFilename(path), true);
}

// Scales the source rectangle, in full-resolution pixels, to fill the whole output; equal sizes
// therefore give an unscaled crop.
Picture Render(qvxImage& image, qvxRect source, qvxSize size, const qvxOptions& options = {}) {
  qvxRawBufferImage out(size, kRgb);
  image.ScaleFromROIToROI(out, source, out.GetBounds(), options);
  return PictureOf(out);
}

// Copies an image at its own size, without scaling, so that associated pictures can be compared
// sample by sample.
Picture AsRgb(qvxImage& image) {
  qvxRawBufferImage copy(image.GetPixelSize(), kRgb);
  copy.Paste(image, qvxEmptyOptions());
  return PictureOf(copy);
}

qvxVariant Metadata(qvxImage& image, const qvxPropertyKey& key) {
  return image.GetMetadata(key, qvxEmptyOptions());
}

// Sets the attribute on a copy, since the shared key constants are passed in by const reference.
qvxVariant Channel(qvxImage& image, const qvxPropertyKey& key, int index) {
  qvxPropertyKey keyed = key;
  keyed.SetAttribute("SubImage", index);
  return image.GetMetadata(keyed, qvxEmptyOptions());
}

TEST(ScnDescription, ReadsTheCollectionAndTheImageUnderTheCursor) {
  // Without a collection the getters answer with empty values, and even text that is no XML
  // constructs without an exception.
  qvxScnDescription none("<scn><nothing/></scn>");
  EXPECT_TRUE(none.GetBarcode().IsEmpty());
  EXPECT_EQ(none.GetOCR(), "");
  EXPECT_FALSE(none.FirstImage());
  EXPECT_EQ(none.GetNoChannels(), 0);
  EXPECT_EQ(none.GetViewRect(), qvxRect{});
  EXPECT_FALSE(qvxScnDescription("not xml").HasCollection());

  // Index 1 appears twice: the first element holds gain and exposure but no cube, the second the
  // cube. The filter texts cover a prefix, a leading slash and no number at all.
  const std::string channels =
      "<channelSettings>"
      "<channel index=\"0\" rgb=\"#0000ff\"><ccdGain>3</ccdGain>"
      "<fluorescenceCube><name>DAPI</name><suppressionFilter>BP460/50x</suppressionFilter>"
      "</fluorescenceCube></channel>"
      "<channel index=\"1\" "
      "rgb=\"#00ff00\"><ccdGain>5</ccdGain><exposureTime>12345678901</exposureTime></channel>"
      "<channel index=\"1\" rgb=\"#ff0000\"><fluorescenceCube><name>FITC</name>"
      "<suppressionFilter>/525</suppressionFilter></fluorescenceCube></channel>"
      "<channel index=\"2\" rgb=\"#ff0000\"><fluorescenceCube><name>Cy0</name>"
      "<suppressionFilter>none</suppressionFilter></fluorescenceCube></channel>"
      "</channelSettings>";
  qvxScnDescription d(Description(
      {{{100, 200, 1100, 2200}, 20, {{1, 0, 0}, {2, 2, 3}, {3, 1, 0}}, channels}},
      "<collection name=\"n\" OCR=\"label text\" barcode=\"attr\"><barcode></barcode>"));
  // An empty element gives way to the attribute.
  EXPECT_EQ(d.GetBarcode().ToString(), "attr");
  EXPECT_EQ(d.GetOCR(), "label text");
  ASSERT_TRUE(d.FirstImage());
  EXPECT_EQ(d.GetViewRect(), (qvxRect{100, 200, 1100, 2200}));
  EXPECT_FLOAT_EQ(d.GetObjective(), 20);
  EXPECT_EQ(d.GetNoChannels(), 3);
  // Planes 0 and 3 are the two in use, so the 4 is the highest z plus one, not a count of distinct
  // values.
  EXPECT_EQ(d.GetNoPlanes(), 4);
  // Decided by the first and third channel elements: blue, then red.
  EXPECT_EQ(d.GetRgbOrder(), 2);
  // A channel without a cube is passed by for the name, not for the gain.
  EXPECT_EQ(d.GetChannelName(1), "FITC");
  EXPECT_EQ(d.GetCcdGain(1), 5);
  // Larger than 32 bits can hold, so a narrowing on the way would show.
  EXPECT_EQ(d.GetExposureTime(1), 12345678901);
  EXPECT_EQ(d.GetCcdGain(7), 0);
  // The dimensions are visited as listed, not by channel number. The wavelength is the first
  // number of the filter text: BP460/50x gives 460, /525 gives 525, and none gives 0.
  const float wavelengths[] = {460, 0, 525};  // by dimension: c 0, 2, 1
  // The cursor has to be placed on the first dimension before its ifd or wavelength is read.
  ASSERT_TRUE(d.FirstDimension());
  for (float wavelength : wavelengths) {
    EXPECT_FLOAT_EQ(d.GetEmissionWavelength(), wavelength) << d.GetDimensionIfd();
    d.NextDimension();
  }
  EXPECT_FALSE(d.NextImage());
}

TEST(ScnDescription, RefusesNestingBeyondTheParsersReach) {
  std::string deep;
  // Three hundred elements nested in one another; the constructor must give up with code 1037
  // instead of following them down.
  for (int i = 0; i < 300; ++i) deep += "<a>";
  try {
    qvxScnDescription d(deep);
    // FAIL returns from the test and throws nothing, so the catch below does not swallow it.
    FAIL() << "parsed";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), 1037);
  }
}

// Two brightfield regions at 500 nm a pixel, B 1024 pixels right of A, each of two levels, with
// an overview and a label.
struct Brightfield {
  Picture overview = TissuePicture(200, 100, 3, 1);
  Picture a = TissuePicture(512, 384, 3, 2);
  // Half of A in each direction, so the joined slide has an empty area beneath B as well as the
  // gap between the two.
  Picture b = TissuePicture(256, 192, 3, 3);
  Picture label = NoisePicture(60, 40, 3, 4);

  void Write(const std::string& path) const {
    // A's view of 256000 nm over 512 pixels gives 500 nm a pixel; B begins 512000 nm further
    // right, which is 1024 pixels. B also names directory 9, while the file has 0 to 5, and the
    // slide must open all the same.
    const std::string text = Description(
        {{{0, 0, 20000000, 10000000}, 0.5f, {{0, 0, 0}}, ""},
         {{2000000, 3000000, 2256000, 3192000}, 20, {{1, 0, 0}, {2, 0, 0}}, ""},
         {{2512000, 3000000, 2640000, 3096000}, 20, {{3, 0, 0}, {4, 0, 0}, {9, 0, 0}}, ""}},
        kCollection);
    // The label is the last directory of the chain.
    WriteSlideTiff(path, {Directory(overview, text), Directory(a), Directory(Shrink(a, 2)),
                          Directory(b), Directory(Shrink(b, 2)), Directory(label)});
  }
};

TEST(ScnSlide, BrightfieldRegionsArePlacedByTheirViews) {
  TemporaryFile file("brightfield.scn");
  const Brightfield fixture;
  fixture.Write(file.path);
  const Picture& overview = fixture.overview;
  const Picture& a = fixture.a;
  const Picture& b = fixture.b;
  const Picture& label = fixture.label;

  // The upper-case ending checks that the file type is recognised whatever the case of its name.
  slide_host::Slide slide("slide.SCN", ReadFileBytes(file.path));
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Region(0, 0, 512, 384, 512, 384), a);
  EXPECT_EQ(slide.Region(1024, 0, 256, 192, 256, 192), b);
  // Half size must give the stored second level sample for sample.
  EXPECT_EQ(slide.Region(0, 0, 512, 384, 256, 192), Shrink(a, 2));
  EXPECT_EQ(slide.Associated("qvxImage.SlideImage"), overview);
  EXPECT_EQ(slide.Associated("qvxImage.LabelImage"), label);
  EXPECT_EQ(slide.Metadata("qvxImage.Format"), "Leica SCN Image (scn)");
  EXPECT_EQ(slide.Metadata("qvxScnImage.CollectionNumber"), "1234");
  EXPECT_EQ(slide.Metadata("qvxImage.Reference"), "BC-77");
  EXPECT_EQ(slide.Metadata("qvxImage.HardwareMake"), "Leica");
  EXPECT_EQ(slide.Metadata("qvxImage.HardwareModel"), "Leica SCN400");
  EXPECT_EQ(slide.Metadata("qvxImage.DefaultViewingAngle"), "90");
  // Reading the slide must not have asked the host for bytes it could not give.
  EXPECT_EQ(slide.Refused(), 0);

  std::unique_ptr<qvxImage> image = Open(file.path);
  // B ends at 1024 + 256 = 1280, and A is the taller with 384 rows. The overview's view takes no
  // part in these bounds.
  EXPECT_EQ(image->GetPixelSize(), (qvxSize{1280, 384}));
  EXPECT_EQ(image->GetPhysicalBounds(), (qvxRect{2000000, 3000000, 2640000, 3192000}));
  EXPECT_FLOAT_EQ(Metadata(*image, qvxImageKey::kLens).ToFloat(), 20);
}

// Windows of odd and even sides at odd and even offsets, inside a region, across its edge and
// over the gap between the regions, are the same crops of the whole picture.
TEST(ScnSlide, WindowsOfEveryParityAndOffsetAreCropsOfTheWhole) {
  TemporaryFile file("windows.scn");
  Brightfield().Write(file.path);
  std::unique_ptr<qvxImage> image = Open(file.path);
  // The reference is the library's own full-size drawing; the test above ties that drawing to the
  // source pictures.
  const Picture whole = Render(*image, image->GetBounds(), image->GetPixelSize());
  for (const qvxSize size : {qvxSize{333, 211}, qvxSize{64, 64}, qvxSize{65, 64}, qvxSize{64, 65},
                             qvxSize{1, 1}, qvxSize{2, 3}, qvxSize{127, 129}}) {
    // A ends before column 512 and B starts at 1024. The largest window at the last offset ends at
    // 947 + 333 = 1280 and 173 + 211 = 384, exactly the slide's corner; larger values would take
    // Crop outside the picture.
    for (const qvxPoint at : {qvxPoint{301, 117}, qvxPoint{0, 0}, qvxPoint{1, 1},
                              qvxPoint{511, 172}, qvxPoint{945, 63}, qvxPoint{947, 173}}) {
      SCOPED_TRACE(qvxFormat("%d x %d at (%d, %d)", size.width, size.height, at.x, at.y));
      const qvxRect window{at.x, at.y, at.x + size.width, at.y + size.height};
      EXPECT_EQ(Render(*image, window, size), Crop(whole, at.x, at.y, size.width, size.height));
    }
  }
}

TEST(ScnSlide, FluorescenceChannelsBecomeOneImageEachByWavelength) {
  TemporaryFile file("fluorescence.scn");
  // A format text for qvxFormat: index, colour, gain, exposure time, name and filter, in that
  // order.
  const std::string cube =
      "<channel index=\"%d\" rgb=\"%s\"><ccdGain>%d</ccdGain><exposureTime>%d</exposureTime>"
      "<fluorescenceCube><name>%s</name><suppressionFilter>%s</suppressionFilter>"
      "</fluorescenceCube></channel>";
  const std::string settings =
      "<illuminationSettings><illuminationSource>fluorescence</illuminationSource>"
      "</illuminationSettings><channelSettings>" +
      qvxFormat(cube.c_str(), 0, "#ff0000", 10, 100, "Cy5", "xx620/60m") +
      qvxFormat(cube.c_str(), 1, "#00ff00", 11, 200, "FITC", "525/50") +
      qvxFormat(cube.c_str(), 2, "#0000ff", 12, 300, "DAPI", "BP460/50") + "</channelSettings>";
  std::vector<Picture> planes;
  for (uint32_t c = 0; c < 3; ++c) planes.push_back(TissuePicture(128, 96, 1, 20 + c));
  const Picture overview = TissuePicture(200, 90, 3, 5);
  // Directories 1 to 3 are the full-size planes of channels 0 to 2, and 4 to 6 the same channels
  // at half size. The view of 128000 nm over 128 pixels makes 1000 nm a pixel.
  const std::string text =
      Description({{{0, 0, 20000000, 10000000}, 1.25f, {{0, 0, 0}}, ""},
                   {{1000000, 1000000, 1128000, 1096000},
                    40,
                    {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 0}, {5, 1, 0}, {6, 2, 0}},
                    settings}},
                  kCollection);
  // Overview, full planes, then half planes: the order that the ifd numbers above count on.
  std::vector<SlideDirectory> directories{Directory(overview, text)};
  for (const Picture& plane : planes) directories.push_back(Directory(plane));
  for (const Picture& plane : planes) directories.push_back(Directory(Shrink(plane, 2)));
  WriteSlideTiff(file.path, directories);

  std::unique_ptr<qvxImage> image = Open(file.path);
  EXPECT_EQ(Metadata(*image, qvxImageKey::kNoSubImages).ToInt(), 3);
  // In ascending wavelength: DAPI 460, FITC 525, Cy5 620.
  const char* names[] = {"DAPI", "FITC", "Cy5"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Channel(*image, qvxImageKey::kFilterSetName, i).ToString(), names[i]);
    EXPECT_EQ(Channel(*image, qvxImageKey::kIlluminationMode, i).ToInt(), 1);
    // The channels list red, green and blue in that order: their gains as listed.
    EXPECT_EQ(Channel(*image, qvxImageKey::kGainRed, i).ToInt(), 10);
    EXPECT_EQ(Channel(*image, qvxImageKey::kGainGreen, i).ToInt(), 11);
    EXPECT_EQ(Channel(*image, qvxImageKey::kGainBlue, i).ToInt(), 12);
  }
  // Sub-image 0 is DAPI, listed last with an exposure time of 300, so the value has to follow the
  // reordering.
  EXPECT_EQ(Channel(*image, qvxImageKey::kExposureTime, 0).ToInt(), 300);

  // Each channel alone, coloured grey, is its plane; at half size its second level.
  for (int i = 0; i < 3; ++i) {
    qvxOptions options;
    // Switches on sub-image i and turns the other two off, so that one channel alone is drawn.
    for (int j = 0; j < 3; ++j) options[qvxFormat("subimage%d", j)] = qvxVariant(j == i ? 1 : 0);
    // The planes were written as Cy5, FITC, DAPI and the sub-images run the other way: sub-image 0
    // is planes[2].
    const Picture& plane = planes[static_cast<size_t>(2 - i)];
    const Picture drawn = Render(*image, image->GetBounds(), {128, 96}, options);
    Picture grey(128, 96, 1);
    for (size_t p = 0; p < grey.samples.size(); ++p) {
      const uint8_t* rgb = drawn.samples.data() + p * 3;
      // The channel may be drawn in a colour, so its brightness is taken from the strongest of the
      // three components.
      grey.samples[p] = *std::max_element(rgb, rgb + 3);
    }
    // A loose bound: the drawn channel has to resemble its plane, not to repeat its samples.
    EXPECT_GT(Psnr(grey, plane), 20.0) << names[i];
  }

  // No label directory: the lower third of the whole-slide overview.
  qvxImage* label = image->SubImage(qvxImageKey::kLabelImage);
  // Stops the test here, because the next line dereferences the pointer.
  ASSERT_NE(label, nullptr);
  // A third of the overview's 90 rows is 30, so the label starts at row 60.
  EXPECT_EQ(AsRgb(*label), Crop(overview, 0, 60, 200, 30));
  EXPECT_EQ(AsRgb(*image->SubImage(qvxImageKey::kSlideImage)), overview);
}

TEST(ScnSlide, WithoutRegionsTheOverviewIsTheImage) {
  TemporaryFile file("overview.scn");
  const Picture overview = TissuePicture(200, 100, 3, 1);
  // One image with two levels and nothing else: it becomes the main picture, so it is not offered
  // a second time as the slide image, and no label is cut from it.
  const std::string text =
      Description({{{0, 0, 5000, 5000}, 5, {{0, 0, 0}, {1, 0, 0}}, ""}}, kCollection);
  WriteSlideTiff(file.path, {Directory(overview, text), Directory(Shrink(overview, 2))});
  std::unique_ptr<qvxImage> image = Open(file.path);
  EXPECT_EQ(AsRgb(*image), overview);
  EXPECT_EQ(image->SubImage(qvxImageKey::kSlideImage), nullptr);
  EXPECT_EQ(image->SubImage(qvxImageKey::kLabelImage), nullptr);
}

TEST(ScnSlide, NothingToShowIsAFileError) {
  TemporaryFile file("empty.scn");
  // The directory holds a valid picture, but the description has neither collection nor image, so
  // the open must fail.
  WriteSlideTiff(file.path, {Directory(TissuePicture(3000, 20, 3, 1), "<scn/>")});
  try {
    Open(file.path);
    FAIL() << "opened";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), 6);
    EXPECT_EQ(e.GetInfo(), "No images found in SCN file");
  }
}

}  // namespace
