// JPEG output of the region request on every format, as a host sees it: the stream that "format"
// "JPEG" returns, decoded by libjpeg-turbo, shows the picture that the same request returns as raw
// rows, within the loss of the default quality, and it is one complete stream, encoded once.

#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/plain/jpeg_xr_fixture.h"
#include "formats/scanner/slide_host.h"
#include "support/czi_writer.h"
#include "support/jpeg_fixture.h"
#include "support/mrxs_writer.h"
#include "support/optimisation_file_fixture.h"
#include "support/plain_files.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace {

using slide_host::AsText;
using slide_host::Slide;

// The default quality keeps 40 to 48 dB of the smooth tissue pictures below; a misplaced block, a
// channel swapped or a window shifted by a pixel costs far more.
constexpr double kMinimumPsnr = 38.0;

// Tissue seen through a lens: the tissue picture enlarged eight times, bilinearly. At the default
// quality JPEG keeps over 40 dB of it, also reduced; the sensor noise of the tissue
// picture itself costs JPEG 35 dB whoever encodes it.
Picture Tissue(int width, int height, uint32_t seed, int channels = 3) {
  constexpr int kFactor = 8;
  const Picture small = TissuePicture(width / kFactor + 2, height / kFactor + 2, channels, seed);
  Picture out(width, height, channels);
  for (int y = 0; y < height; ++y) {
    const int y0 = y / kFactor;
    const int fy = y % kFactor;
    for (int x = 0; x < width; ++x) {
      const int x0 = x / kFactor;
      const int fx = x % kFactor;
      for (int c = 0; c < channels; ++c) {
        const int top = small.At(x0, y0)[c] * (kFactor - fx) + small.At(x0 + 1, y0)[c] * fx;
        const int bottom =
            small.At(x0, y0 + 1)[c] * (kFactor - fx) + small.At(x0 + 1, y0 + 1)[c] * fx;
        const int sum = top * (kFactor - fy) + bottom * fy;
        out.At(x, y)[c] = static_cast<uint8_t>((sum + kFactor * kFactor / 2) / (kFactor * kFactor));
      }
    }
  }
  return out;
}

SlideDirectory Directory(const Picture& picture, const std::string& description,
                         SlideCompression compression, uint32_t tile) {
  SlideDirectory d;
  d.picture = picture;
  d.description = description;
  d.compression = compression;
  d.tile = tile;
  return d;
}

// A slide of tiled levels whose tiles third-party encoders wrote, with a label and an overview.
Bytes SvsSlide(const std::string& path, SlideCompression compression) {
  const Picture full = Tissue(600, 420, 21);
  WriteSlideTiff(path,
                 {Directory(full, "Aperio Image Library v10.0.51\r\n600x420 (256x256)|AppMag = 20",
                            compression, 256),
                  Directory(Shrink(full, 4), "Aperio Image Library|AppMag = 20", compression, 128),
                  Directory(NoisePicture(60, 40, 3, 22), "label 60x40", SlideCompression::kLzw, 0),
                  Directory(Tissue(150, 50, 23), "macro 150x50", SlideCompression::kJpeg, 0)});
  return ReadFileBytes(path);
}

// An overview and one region of two levels, 500 nm a pixel, 1000 pixels from the collection's
// corner.
Bytes ScnSlide(const std::string& path) {
  const Picture region = Tissue(384, 256, 31);
  const std::string image =
      "<image><device model=\"Leica SCN400\" version=\"1.4\"/><view sizeX=\"%d\" sizeY=\"%d\" "
      "offsetX=\"%d\" offsetY=\"%d\" spacingZ=\"0\"/><scanSettings><objectiveSettings>"
      "<objective>%s</objective></objectiveSettings></scanSettings><pixels>%s</pixels></image>";
  auto element = [&](int w, int h, int x, int y, const char* objective, const std::string& dims) {
    std::vector<char> text(image.size() + dims.size() + 64);
    std::snprintf(text.data(), text.size(), image.c_str(), w, h, x, y, objective, dims.c_str());
    return std::string(text.data());
  };
  const std::string description =
      "<?xml version=\"1.0\"?><scn xmlns=\"http://www.leica-microsystems.com/scn/2010/10/01\">"
      "<collection name=\"SCN_1\" uuid=\"x\" sizeX=\"1000000\" sizeY=\"500000\">" +
      element(1000000, 500000, 0, 0, "0.5",
              "<dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" z=\"0\" ifd=\"0\"/>") +
      element(192000, 128000, 500000, 250000, "20",
              "<dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" z=\"0\" ifd=\"1\"/>"
              "<dimension sizeX=\"1\" sizeY=\"1\" r=\"1\" c=\"0\" z=\"0\" ifd=\"2\"/>") +
      "</collection></scn>";
  WriteSlideTiff(path, {Directory(Tissue(200, 100, 32), description, SlideCompression::kNone, 64),
                        Directory(region, "", SlideCompression::kJpeg, 64),
                        Directory(Shrink(region, 2), "", SlideCompression::kJpeg, 64),
                        Directory(NoisePicture(60, 40, 3, 33), "", SlideCompression::kNone, 0)});
  return ReadFileBytes(path);
}

// 64-pixel sub-blocks of raw BGR over the picture.
std::vector<CziSubBlock> RawMosaicOf(const Picture& picture, int tile) {
  std::vector<CziSubBlock> blocks;
  int m = 0;
  for (int y = 0; y < picture.height; y += tile) {
    for (int x = 0; x < picture.width; x += tile) {
      CziSubBlock b;
      b.x = x;
      b.y = y;
      b.width = b.height = tile;
      b.m = m++;
      b.data = CziRawPixels(Crop(picture, x, y, tile, tile));
      blocks.push_back(std::move(b));
    }
  }
  return blocks;
}

// Two tiles by two of libjpeg-turbo streams with their optimisation file and a map.
void WriteVmsSlide(const ScratchFolder& folder) {
  std::string keys =
      "[Virtual Microscope Specimen]\nNoLayers=1\nNoJpegColumns=2\nNoJpegRows=2\nSourceLens=20\n"
      "PhysicalWidth=128000\nPhysicalHeight=96000\nMapPhysicalWidth=128000\n"
      "MapPhysicalHeight=96000\nOptimisationFile=slide.opt\nMapFile=map.jpg\n";
  Bytes optimisation;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      const Bytes tile =
          EncodeJpegFixture(Tissue(128, 96, static_cast<uint32_t>(50 + 2 * r + c)), {90, 1});
      const Bytes records = OptimisationRecords(tile);
      optimisation.insert(optimisation.end(), records.begin(), records.end());
      const std::string name = "tile" + std::to_string(c) + std::to_string(r) + ".jpg";
      folder.Write(name, AsText(tile));
      keys +=
          (c == 0 && r == 0 ? std::string("ImageFile")
                            : "ImageFile(" + std::to_string(c) + "," + std::to_string(r) + ")") +
          "=" + name + "\n";
    }
  }
  folder.Write("slide.opt", AsText(optimisation));
  folder.Write("map.jpg", AsText(EncodeJpegFixture(Tissue(64, 48, 55))));
  folder.Write("slide.vms", keys);
}

// One layer of raw RGB rows and its map at a quarter.
void WriteVmuSlide(const ScratchFolder& folder, const std::string& name, int bits) {
  const int channels = bits / 8;
  folder.Write(name + ".raw", AsText(Tissue(160, 96, 60, channels).samples));
  folder.Write(name + "map.raw", AsText(Tissue(40, 24, 61, channels).samples));
  folder.Write(name + ".vmu",
               "[Uncompressed Virtual Microscope Specimen]\nNoLayers=1\nBitsPerPixel=" +
                   std::to_string(bits) + "\nPixelWidth=160\nPixelHeight=96\nImageFile(0)=" + name +
                   ".raw\nMapFile=" + name +
                   "map.raw\nMapScale=4\nSourceLens=20\nPhysicalWidth=160000\n"
                   "PhysicalHeight=96000\nWavelength=" +
                   (name == "blue" ? "460" : "520") + "\n");
}

struct FormatCase {
  const char* name;
  // Writes the fixture into the folder and opens it.
  std::function<std::unique_ptr<Slide>(const ScratchFolder&)> open;
  // Mosaics show hard edges against their background (fields no camera saw, the rows that a
  // scene's mask trims), on which JPEG loses more: libjpeg-turbo keeps 33 to 37 dB of them.
  double minimum_psnr = kMinimumPsnr;
};

constexpr double kMosaicPsnr = 32.0;

std::unique_ptr<Slide> ByCallback(const std::string& name, Bytes bytes) {
  return std::make_unique<Slide>(name, std::move(bytes));
}

const FormatCase kFormats[] = {
    {"qvxi",
     [](const ScratchFolder& folder) {
       const Picture full = Tissue(640, 480, 11);
       std::vector<QvxiDirectory> directories(2);
       directories[0].picture = full;
       directories[1].picture = Shrink(full, 4);
       directories[1].lens = 10;
       directories[1].nm_per_pixel = 1000;
       WriteQvxiFixture(folder / "slide.qvxi", directories);
       return std::make_unique<Slide>(folder / "slide.qvxi");
     }},
    {"qvxis",
     [](const ScratchFolder& folder) {
       WriteVmuSlide(folder, "blue", 8);
       WriteVmuSlide(folder, "green", 8);
       folder.Write("set.qvxis", "[Set]\nNoImages=2\nImage0=blue.vmu\nImage1=green.vmu\n");
       return std::make_unique<Slide>(folder / "set.qvxis");
     }},
    {"vms",
     [](const ScratchFolder& folder) {
       WriteVmsSlide(folder);
       return std::make_unique<Slide>(folder / "slide.vms");
     }},
    {"vmu",
     [](const ScratchFolder& folder) {
       WriteVmuSlide(folder, "layer", 24);
       return std::make_unique<Slide>(folder / "layer.vmu");
     }},
    {"ngr",
     [](const ScratchFolder&) {
       return ByCallback("slide.ngr", NgrFile(Tissue(256, 120, 70), 64));
     }},
    {"jpeg",
     [](const ScratchFolder&) {
       return ByCallback("picture.jpg", EncodeJpegFixture(Tissue(300, 200, 80)));
     }},
    {"png",
     [](const ScratchFolder&) { return ByCallback("picture.png", PngFile(Tissue(300, 200, 81))); }},
    {"jpeg_xr",
     [](const ScratchFolder&) {
       const Picture picture = Tissue(200, 150, 82);
       return ByCallback("picture.jxr",
                         EncodeJxr(GUID_PKPixelFormat24bppRGB, picture.width, picture.height,
                                   picture.samples, picture.Stride(), false));
     }},
    {"tiff_lzw",
     [](const ScratchFolder& folder) {
       TiffLayout layout;
       layout.tile_width = layout.tile_height = 64;
       layout.compression = 5;
       WriteTiffFixture(folder / "plain.tif", Tissue(300, 200, 90), layout);
       return ByCallback("plain.tif", ReadFileBytes(folder / "plain.tif"));
     }},
    {"svs_jpeg",
     [](const ScratchFolder& folder) {
       return ByCallback("slide.svs", SvsSlide(folder / "jpeg.svs", SlideCompression::kJpeg));
     }},
    {"svs_jpeg_streams",
     [](const ScratchFolder& folder) {
       return ByCallback("slide.svs",
                         SvsSlide(folder / "streams.svs", SlideCompression::kJpegStreams));
     }},
    {"svs_jpeg2000",
     [](const ScratchFolder& folder) {
       return ByCallback("slide.svs", SvsSlide(folder / "j2k.svs", SlideCompression::kJpeg2000));
     }},
    {"scn",
     [](const ScratchFolder& folder) {
       return ByCallback("slide.scn", ScnSlide(folder / "slide.scn"));
     }},
    {"mrxs",
     [](const ScratchFolder& folder) {
       MrxsSlideSpec spec = MakeMrxsScan(4, 3, -1);
       spec.scene = Tissue(spec.scene.width, spec.scene.height, 7);
       const std::string path = WriteMrxsSlide(folder.Path(), "slide", spec);
       // The data files beside it are read by the path that the host names.
       return ByCallback(path, slide_host::ReadFile(path));
     },
     kMosaicPsnr},
    {"czi_raw",
     [](const ScratchFolder&) {
       CziFixture fixture;
       fixture.sub_blocks = RawMosaicOf(Tissue(512, 384, 41), 64);
       return ByCallback("slide.czi", WriteCzi(fixture));
     },
     kMosaicPsnr},
    {"czi_jpeg",
     [](const ScratchFolder&) {
       const Picture full = Tissue(512, 384, 42);
       CziFixture fixture;
       fixture.sub_blocks = RawMosaicOf(full, 64);
       for (CziSubBlock& block : fixture.sub_blocks) {
         block.compression = 1;
         block.data = EncodeJpegFixture(Crop(full, block.x, block.y, 64, 64), {.quality = 90});
       }
       return ByCallback("slide.czi", WriteCzi(fixture));
     },
     kMosaicPsnr},
};

// A region request in the image's pixels, as RGB rows without padding or as a JPEG stream.
struct Rectangle {
  const char* name;
  int32_t left, top, source_width, source_height, width, height;
};

Bytes Execute(int32_t image, const Rectangle& r, const char* format) {
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", image)
      .Set("left", r.left)
      .Set("top", r.top)
      .Set("sourcewidth", r.source_width)
      .Set("sourceheight", r.source_height)
      .Set("width", r.width)
      .Set("height", r.height)
      .Set("format", format)
      .Set("rowalignment", 1);
  if (region.Execute() != QVXR_SUCCESS) {
    ADD_FAILURE() << format << ": " << region.LastText();
    return {};
  }
  EXPECT_EQ(region.Int("width"), r.width);
  EXPECT_EQ(region.Int("height"), r.height);
  const auto* start = static_cast<const uint8_t*>(region.Pointer("imagebuffer"));
  return Bytes(start, start + region.Int64("buffersize"));
}

size_t CountMarker(const Bytes& stream, uint8_t marker) {
  size_t count = 0;
  for (size_t i = 0; i + 1 < stream.size(); ++i)
    count += stream[i] == 0xFF && stream[i + 1] == marker;
  return count;
}

// One stream: it opens with its only SOI and closes with its only EOI. Entropy-coded bytes stuff
// every 0xFF, so a second stream, whole or in part, would show a second marker.
void ExpectEncodedOnce(const Bytes& stream) {
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(stream[0], 0xFF);
  EXPECT_EQ(stream[1], 0xD8);
  EXPECT_EQ(stream[stream.size() - 2], 0xFF);
  EXPECT_EQ(stream.back(), 0xD9);
  EXPECT_EQ(CountMarker(stream, 0xD8), 1u);
  EXPECT_EQ(CountMarker(stream, 0xD9), 1u);
}

// Names the case where a test's parameter is printed, in place of its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class JpegOutput : public testing::TestWithParam<FormatCase> {};

TEST_P(JpegOutput, ShowsTheRawPictureAndIsEncodedOnce) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::unique_ptr<Slide> slide = GetParam().open(folder);
  ASSERT_GT(slide->Id(), 0) << slide->Error();
  const int32_t w = slide->Info("width");
  const int32_t h = slide->Info("height");
  ASSERT_GT(w, 16);
  ASSERT_GT(h, 16);
  const Rectangle rectangles[] = {
      {"whole", 0, 0, w, h, w, h},
      {"window", w / 5 + 3, h / 7 + 5, w / 2, h / 2, w / 2, h / 2},
      {"reduced", 0, 0, w, h, (w + 2) / 3, (h + 2) / 3},
      {"partly outside", -w / 4, h / 3, w / 2, h, w / 2, h},
  };
  for (const Rectangle& r : rectangles) {
    SCOPED_TRACE(r.name);
    const Bytes raw = Execute(slide->Id(), r, "RGB");
    const Bytes stream = Execute(slide->Id(), r, "JPEG");
    ASSERT_EQ(raw.size(), static_cast<size_t>(r.width) * r.height * 3);
    ExpectEncodedOnce(stream);
    Picture expected(r.width, r.height, 3);
    expected.samples = raw;
    const Picture decoded = DecodeJpegFixture(stream);
    ASSERT_EQ(decoded.width, r.width);
    ASSERT_EQ(decoded.height, r.height);
    ASSERT_EQ(decoded.channels, 3);
    EXPECT_GE(Psnr(decoded, expected), GetParam().minimum_psnr);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, JpegOutput, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
