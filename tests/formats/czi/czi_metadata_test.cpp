/*
 * Feeds small pieces of CZI metadata XML to the readers and checks the scaling, channel list,
 * gamma and image properties they return. Distance and Document wrap a fragment in the elements
 * around it, and Parse sends the text through a temporary file, so the readers work on a document
 * loaded through a file accessor. The expected values settle which source wins when two give the
 * same value, and what is returned when a value is absent or zero.
 */
#include "formats/czi/czi_metadata.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/error_matchers.h"
#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "support/czi_writer.h"
#include "support/tiff_fixture.h"

namespace {

// The document parsed from the text, as the loader parses the metadata segment.
std::unique_ptr<rapidxml::XmlDocument> Parse(const std::string& text) {
  const std::string path = TemporaryPath("metadata.xml");
  WriteBytes(path, Bytes(text.begin(), text.end()));
  // Declared outside the block because the document is used after the accessor and file are gone;
  // the readers must find all they need in it.
  std::unique_ptr<rapidxml::XmlDocument> document;
  {
    // Closed before the removal, which an open file would block on Windows.
    qvxLocalFile file(path);
    qvxFileAccessor accessor = file.OpenRead();
    document =
        std::make_unique<rapidxml::XmlDocument>(accessor, static_cast<uint32_t>(text.size()));
  }
  std::filesystem::remove(path);
  return document;
}

std::string Document(const std::string& metadata) {
  return "<ImageDocument><Metadata>" + metadata + "</Metadata></ImageDocument>";
}

// A null value leaves out the Value element altogether, which the scaling cases tell apart from a
// Value of 0.
std::string Distance(const char* id, const char* value) {
  return std::string("<Distance Id=\"") + id + "\">" +
         (value ? std::string("<Value>") + value + "</Value>" : "") + "</Distance>";
}

TEST(CziMetadata, ReadsTheScaling) {
  // X alone serves both axes, in either order of items, and a Y of 0 also falls back to X. A Y
  // without a Value spoils the whole scaling: both axes become 1e-5 although X is valid.
  const struct {
    std::string items;
    double x;
    double y;
  } cases[] = {
      {Distance("X", "2.5e-7"), 2.5e-7, 2.5e-7},
      {Distance("X", "2.5e-7") + Distance("Y", "3e-7"), 2.5e-7, 3e-7},
      {Distance("Y", "3e-7") + Distance("X", "2.5e-7"), 2.5e-7, 3e-7},
      {Distance("X", "2.5e-7") + Distance("Y", "0"), 2.5e-7, 2.5e-7},
      {Distance("X", "2.5e-7") + Distance("Y", nullptr), 1e-5, 1e-5},
      {Distance("Z", "4e-6"), 1e-5, 1e-5},
  };
  for (const auto& c : cases) {
    const auto document = Parse(Document("<Scaling><Items>" + c.items + "</Items></Scaling>"));
    const qvxCziScaling scaling = qvxReadCziScaling(*document);
    EXPECT_DOUBLE_EQ(scaling.x, c.x) << c.items;
    EXPECT_DOUBLE_EQ(scaling.y, c.y) << c.items;
  }
  const qvxCziScaling none = qvxReadCziScaling(*Parse(Document("")));
  EXPECT_DOUBLE_EQ(none.x, 1e-5);
}

TEST(CziMetadata, MergesTheTwoChannelDescriptions) {
  // The two lists are paired by position. The name in Information wins ("Bright" over "B"), and
  // the display setting's ShortName fills in where there is none ("FITC").
  const auto document = Parse(
      Document("<Information><Image><Dimensions><Channels>"
               "<Channel Name=\"Bright\"><ContrastMethod>Brightfield</ContrastMethod>"
               "<EmissionWavelength>0</EmissionWavelength></Channel>"
               "<Channel><ComponentBitCount>12</ComponentBitCount>"
               "<EmissionWavelength>520</EmissionWavelength></Channel>"
               "</Channels></Dimensions><AcquisitionDuration>12345</AcquisitionDuration></Image>"
               "</Information><DisplaySetting><Channels>"
               "<Channel><ShortName>B</ShortName><DyeMaxEmission>600</DyeMaxEmission></Channel>"
               "<Channel><ShortName>FITC</ShortName><Gamma>0.45</Gamma></Channel>"
               "</Channels></DisplaySetting>"));
  const qvxCziChannelList channels = qvxReadCziChannels(*document);
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].name, "Bright");
  EXPECT_EQ(channels[0].illumination_mode, 0);
  EXPECT_EQ(channels[0].bits_per_channel, -1);
  // An emission wavelength of 0 counts as not given, so the display setting's 600 is used.
  EXPECT_FLOAT_EQ(channels[0].emission_wavelength, 600);
  EXPECT_EQ(channels[1].name, "FITC");
  EXPECT_EQ(channels[1].illumination_mode, 1);
  EXPECT_EQ(channels[1].bits_per_channel, 12);
  EXPECT_FLOAT_EQ(channels[1].emission_wavelength, 520);
  // Only the second display channel has a Gamma, so the search must go on past the first.
  EXPECT_DOUBLE_EQ(qvxReadCziDisplayGamma(*document), 0.45);
  EXPECT_EQ(qvxReadCziBitsPerChannel(*document), -1);  // the first channel gives none

  qvxRawBufferImage sink(1, 1);
  qvxReadCziDocumentMetadata(sink, *document);
  // The duration of 12345 is divided by 1000.
  EXPECT_DOUBLE_EQ(sink.GetMetadata(qvxImageKey::kScanTime, {}).ToDouble(), 12.345);
  // The stored gamma is the inverse of the one in the document: 1 / 0.45 = 2.2222.
  EXPECT_NEAR(sink.GetMetadata(qvxImageKey::kDefaultGamma, {}).ToDouble(), 2.2222, 1e-4);
}

TEST(CziMetadata, RefusesChannelDescriptionsThatDisagree) {
  const std::string three =
      "<Information><Image><Dimensions><Channels><Channel/><Channel/><Channel/>"
      "</Channels></Dimensions></Image></Information>";
  const std::string two =
      "<DisplaySetting><Channels><Channel/><Channel/></Channels></DisplaySetting>";
  EXPECT_QVX_ERROR(qvxReadCziChannels(*Parse(Document(three + two))),
                   qvxImageErrorCode::kInvalidFile,
                   "Information channel and display setting channel count mismatch. Information "
                   "channels: 3; Display setting channels: 2");
  // Without channels in Information the error is a missing value, not a count mismatch of 0
  // against 2.
  EXPECT_QVX_ERROR(qvxReadCziChannels(*Parse(Document(two))), qvxErrorCode::kValueNotFound,
                   "No channels info");
}

}  // namespace
