// The barcode reader on Windows, against the test module beside this program: the module
// reports what it read back from the GDI bitmap it was handed, and fails when told to.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/barcode/barcode_reader.h"
#include "foundation/module_path.h"
#include "image/image_fixtures.h"
#include "platform/dynamic_library.h"
#include "platform/module.h"
#include "support/scratch_folder.h"

namespace {

// What the test module answers for a label: its size, and the FNV-1a checksum of its samples,
// which ImageOf takes as blue, green, red, top row first.
std::string Facts(const Picture& label) {
  uint32_t checksum = 2166136261u;
  for (uint8_t sample : label.samples) checksum = (checksum ^ sample) * 16777619u;
  char facts[64];
  std::snprintf(facts, sizeof(facts), "%dx%d %08x ", label.width, label.height, checksum);
  return facts;
}

// The settings in the order the reader applies them.
constexpr const char* kSettings =
    "ReadCode128=1,ReadCode39=1,ReadCode25=1,ReadEAN13=1,ReadEAN8=1,ReadUPCA=1,ReadUPCE=1,"
    "ReadCodabar=0,ReadPDF417=1,ReadDataMatrix=1,ReadDatabar=1,ReadMicroPDF417=0,ReadQRCode=1,"
    "DatabarOptions=255,MultipleRead=0,MaxBarcodesPerPage=1,UseFastScan=1,QuietZoneSize=0,"
    "LineJump=1,ScanDirection=15,SkewTolerance=0,SkewedLinear=1,SkewedDatamatrix=1,"
    "ColorProcessingLevel=2,MinLength=4,MaxLength=999,MedianFilter=0,ReportUnreadBarcodes=0,"
    "TimeOut=5000";

// The test module fails a scan whose top-left pixel is pure red.
Picture WithRedCorner(Picture picture) {
  uint8_t* corner = picture.At(0, 0);
  corner[0] = 0;
  corner[1] = 0;
  corner[2] = 255;
  return picture;
}

TEST(BarcodeReaderWithTestModule, HandsTheLabelsPixelsAndSettingsToTheModule) {
  ASSERT_TRUE(LoadBarcodeLibrary());
  // Widths of 3 x 37 and 3 x 64 bytes: rows with and without filler.
  for (const Picture& label : {TissuePicture(37, 23), TissuePicture(64, 5, 3, 7)}) {
    qvxRawBufferImage image = ImageOf(label);
    EXPECT_EQ(ReadBarcode(image), Facts(label) + kSettings) << label.width;
  }
}

TEST(BarcodeReaderWithTestModule, ReadsNothingFromAnEmptyLabel) {
  qvxRawBufferImage blank = ImageOf(Picture(40, 20, 3, 255));
  EXPECT_EQ(ReadBarcode(blank), "");
}

TEST(BarcodeReaderWithTestModule, AFailedScanGivesTheDecodersErrorThenTheSystems) {
  qvxRawBufferImage label = ImageOf(WithRedCorner(TissuePicture(30, 10)));
  EXPECT_EQ(
      Failure([&] { ReadBarcode(label); }),
      std::make_pair(qvxErrorCode::kUnexpected, std::string("Failed to read barcode (-3, 5)")));
}

TEST(BarcodeReaderWithTestModule, NoModuleIsLoadedFromTheCurrentFolder) {
  const std::string beside =
      qvxPathCombine(qvxFilename(qvxOsApplicationPath()).GetDirectory(), "SoftekBarcode.dll");
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::filesystem::copy_file(beside, folder / "QVXcurrentfolder.dll");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const bool by_name = qvxOsLibrary::Load("QVXcurrentfolder.dll").IsLoaded();
  const bool by_path = qvxOsLibrary::Load(folder / "QVXcurrentfolder.dll").IsLoaded();
  std::filesystem::current_path(previous);
  EXPECT_FALSE(by_name);
  EXPECT_TRUE(by_path);
}

}  // namespace
