// The barcode on an SVS slide's label, as a host reads it: the label drawn by ZXing's writer,
// the slide opened through the callback and the symbol's text asked for as metadata.

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/barcode/barcode_label.h"
#include "support/slide_host.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace {

SlideDirectory Directory(const Picture& picture, const std::string& description,
                         SlideCompression compression, uint32_t tile) {
  SlideDirectory d;
  d.picture = picture;
  d.description = description;
  d.compression = compression;
  d.tile = tile;
  return d;
}

TEST(SvsBarcode, TheLabelsSymbolIsTheReference) {
  const struct {
    ZXing::BarcodeFormat format;
    std::string text;
    int width;
    int height;
  } cases[] = {
      {ZXing::BarcodeFormat::Code128, "S-2026-00417", 330, 60},
      {ZXing::BarcodeFormat::DataMatrix, "QVX slide 42", 120, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ZXing::ToString(c.format));
    const std::string path = TemporaryPath("barcode.svs");
    const Picture label = BarcodeLabel(c.format, c.text, c.width, c.height);
    const Picture level = TissuePicture(512, 384, 3, 5);
    WriteSlideTiff(
        path,
        {Directory(level, "Aperio Image Library v10.0.51\r\n512x384 (256x256)|AppMag = 20",
                   SlideCompression::kJpeg, 256),
         Directory(Shrink(level, 4), "Aperio Image Library|AppMag = 20", SlideCompression::kJpeg,
                   0),
         Directory(label,
                   "label " + std::to_string(label.width) + "x" + std::to_string(label.height),
                   SlideCompression::kLzw, 0),
         Directory(TissuePicture(150, 50, 3, 6), "macro 150x50", SlideCompression::kJpeg, 0)});
    slide_host::Slide slide("slide.svs", ReadFileBytes(path));
    std::filesystem::remove(path);
    ASSERT_GT(slide.Id(), 0) << slide.Error();
    EXPECT_EQ(slide.Metadata("qvxImage.Reference"), c.text);
    // The label itself reaches the host unchanged.
    EXPECT_EQ(slide.Associated("qvxImage.LabelImage"), label);
  }
}

}  // namespace
