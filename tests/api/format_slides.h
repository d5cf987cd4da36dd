// A small slide of every format that the library reads, each written into a folder of its own
// by the fixture writers, for the tests that run one case per format through the C functions.

#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/czi/czi_fixture.h"
#include "formats/plain/jpeg2000_fixture.h"
#include "formats/plain/jpeg_xr_fixture.h"
#include "formats/scanner/slide_host.h"
#include "support/jpeg_fixture.h"
#include "support/mrxs_writer.h"
#include "support/optimisation_file_fixture.h"
#include "support/picture.h"
#include "support/plain_files.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace format_slides {

using slide_host::AsText;

// Appends the low `size` bytes of the value, least significant first, whatever the byte order of
// the machine: Put(bytes, 8, 4) adds 08 00 00 00. The size must not pass 4, since a shift of a
// 32-bit value by 32 or more is undefined.
inline void Put(Bytes& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Returns the full path rather than the name, because the writers below pass it on as the path
// that a test opens.
inline std::string WriteFile(const ScratchFolder& folder, const std::string& name,
                             const Bytes& bytes) {
  folder.Write(name, AsText(bytes));
  return folder / name;
}

inline std::string Qvxi(const ScratchFolder& folder) {
  std::vector<QvxiDirectory> directories(4);
  directories[0].picture = TissuePicture(320, 256, 3, 1);
  directories[0].focus_points = {{10, 20, -30}, {40, 50, 60}};
  directories[0].jpeg.restart_rows = 1;
  // The second level is made from the first, so both show the same content: 320 x 256 becomes 80 x
  // 64.
  directories[1].picture = Shrink(directories[0].picture, 4);
  directories[1].lens = 10;
  directories[1].nm_per_pixel = 1000;
  directories[2].picture = TissuePicture(120, 40, 3, 2);
  // The two directories with a negative lens, -1 here and -2 below, are separate pictures and not
  // levels, and both are kept out of the index.
  directories[2].lens = -1;
  directories[2].indexed = false;
  directories[3].picture = TissuePicture(40, 32, 3, 3);
  directories[3].lens = -2;
  directories[3].indexed = false;
  WriteQvxiFixture(folder / "slide.qvxi", directories);
  return folder / "slide.qvxi";
}

// Two grey layer sets of three planes, the second a plane higher.
inline std::string ImageSet(const ScratchFolder& folder) {
  // NoImages must equal the number of turns of the loop below, which adds one Image key for each
  // member.
  std::string set = "[Set]\nNoImages=2\n";
  for (int member = 0; member < 2; ++member) {
    const std::string name = "member" + std::to_string(member);
    std::string keys = "[S]\nNoLayers=3\nLayerSpacing=500\nLayerOffset=" + std::to_string(member) +
                       "\nBitsPerPixel=8\nPixelWidth=64\nPixelHeight=48\nMapScale=4\n"
                       "SourceLens=20\nPhysicalWidth=64000\nPhysicalHeight=48000\nMapFile=" +
                       name + "map.raw\n";
    // The planes are numbered around a middle plane 0, while the file names count from 0: plane -1
    // of member 0 is member0_0.raw.
    for (int z = -1; z <= 1; ++z) {
      const std::string layer = name + "_" + std::to_string(z + 1) + ".raw";
      // The seeds are 9 to 11 for member 0 and 12 to 14 for member 1, so no two planes share a
      // seed and a mixed-up plane can show. The file has no header; its size comes from the keys
      // alone: 64 x 48 at 8 bits is 3072 bytes.
      folder.Write(layer, AsText(TissuePicture(64, 48, 1, 10 + member * 3 + z).samples));
      keys += "ImageFile(" + std::to_string(z) + ")=" + layer + "\n";
    }
    // The map is the plane divided by MapScale=4, so 64 x 48 gives 16 x 12; change the three
    // together.
    folder.Write(name + "map.raw", AsText(TissuePicture(16, 12, 1, 20).samples));
    folder.Write(name + ".vmu", keys);
    set += "Image" + std::to_string(member) + "=" + name + ".vmu\n";
  }
  folder.Write("set.qvxis", set);
  return folder / "set.qvxis";
}

// Two planes of 2 x 2 JPEG tiles with an optimisation file, a map each and a macro picture.
inline std::string Vms(const ScratchFolder& folder) {
  // The sizes agree with the tiles written below: 2 columns of 64 pixels are 128 across, which
  // makes 1000 physical units a pixel, and 2 rows of 48 give the same. A map of 32 pixels over the
  // same width has 4000 units a pixel.
  std::string keys =
      "[Virtual Microscope Specimen]\nNoLayers=2\nLayerSpacing=500\nNoJpegColumns=2\n"
      "NoJpegRows=2\nSourceLens=20\nPhysicalWidth=128000\nPhysicalHeight=96000\n"
      "MapPhysicalWidth=128000\nMapPhysicalHeight=96000\nMacroImage=macro.jpg\n"
      "OptimisationFile=slide.opt\n";
  // Goes up with every picture: 30 to 33 for the tiles of plane 0, 34 for its map, 35 to 39 for
  // plane 1 and 40 for the macro picture.
  uint32_t seed = 30;
  Bytes optimisation;
  for (int z = 0; z < 2; ++z) {
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        const std::string name = "tile" + std::to_string(z * 4 + r * 2 + c) + ".jpg";
        const Bytes tile = EncodeJpegFixture(TissuePicture(64, 48, 3, seed++), {90, 1});
        // The records are computed from the encoded bytes, so they must come from the very tile
        // that is written below. They are joined in the order plane, row, column.
        const Bytes records = OptimisationRecords(tile);
        optimisation.insert(optimisation.end(), records.begin(), records.end());
        folder.Write(name, AsText(tile));
        const std::string at = std::to_string(c) + "," + std::to_string(r);
        // Three spellings of the key occur. The first tile of plane 0 is plain ImageFile, its
        // other tiles carry column then row, as in ImageFile(1,0), and plane 1 puts its number in
        // front, as in ImageFile(1,1,0).
        const std::string key = z == 1       ? "ImageFile(1," + at + ")"
                                : c + r == 0 ? std::string("ImageFile")
                                             : "ImageFile(" + at + ")";
        keys += key + "=" + name + "\n";
      }
    }
    const std::string map = "map" + std::to_string(z) + ".jpg";
    folder.Write(map, AsText(EncodeJpegFixture(TissuePicture(32, 24, 3, seed++))));
    keys += (z == 0 ? std::string("MapFile") : "MapFile(1)") + "=" + map + "\n";
  }
  folder.Write("macro.jpg", AsText(EncodeJpegFixture(TissuePicture(90, 30, 3, seed))));
  folder.Write("slide.opt", AsText(optimisation));
  folder.Write("slide.vms", keys);
  return folder / "slide.vms";
}

inline std::string Vmu(const ScratchFolder& folder) {
  // File numbers start at 0 but the keys below number the planes from -1, so layer1.raw is the
  // middle plane.
  for (int z = 0; z < 3; ++z) {
    folder.Write("layer" + std::to_string(z) + ".raw",
                 AsText(TissuePicture(96, 64, 3, 40 + z).samples));
  }
  // 96 x 64 divided by MapScale=4 is 24 x 16.
  folder.Write("map.raw", AsText(TissuePicture(24, 16, 3, 43).samples));
  folder.Write("macro.jpg", AsText(EncodeJpegFixture(TissuePicture(60, 20, 3, 44))));
  folder.Write("slide.vmu",
               "[Uncompressed Virtual Microscope Specimen]\nNoLayers=3\nLayerSpacing=500\n"
               "BitsPerPixel=24\nPixelWidth=96\nPixelHeight=64\nImageFile(-1)=layer0.raw\n"
               "ImageFile(0)=layer1.raw\nImageFile(1)=layer2.raw\nMapFile=map.raw\nMapScale=4\n"
               "SourceLens=20\nPhysicalWidth=96000\nPhysicalHeight=64000\nNoFocusPoints=1\n"
               "FocusPoint1X=7\nFocusPoint1Y=8\nFocusPoint1Z=-9\nMacroImage=macro.jpg\n");
  return folder / "slide.vmu";
}

// Columns of 64 pixels after a 64-byte header.
inline std::string Ngr(const ScratchFolder& folder) {
  const Picture picture = TissuePicture(192, 80, 3, 50);
  Bytes bytes(64, 0);
  // Overwrites header bytes in place, least significant first, where Put would append. It does not
  // grow the vector, so at + size must stay within the 64 bytes made above.
  auto set = [&](size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  set(4, 192, 4);
  set(8, 80, 4);
  set(12, 64, 4);
  set(24, 64, 4);
  set(36, 4, 2);
  set(38, 24, 2);
  // The pixels are stored column by column, each from its top row to its bottom row, with 64 * 3 =
  // 192 bytes a row. The picture's width must be a multiple of 64, as 192 is, or the last column
  // would read past the end of a row.
  for (int left = 0; left < picture.width; left += 64) {
    for (int y = 0; y < picture.height; ++y) {
      bytes.insert(bytes.end(), picture.At(left, y), picture.At(left, y) + 64 * 3);
    }
  }
  return WriteFile(folder, "slide.ngr", bytes);
}

inline std::string Jpeg(const ScratchFolder& folder) {
  return WriteFile(folder, "picture.jpg",
                   EncodeJpegFixture(TissuePicture(200, 136, 3, 60), {90, 1, true}));
}

inline std::string Bmp(const ScratchFolder& folder) {
  // A width of 75 is no multiple of 4: at 24 bits a row has 225 bytes, which the format pads to
  // 228, so the row padding is tested too.
  return WriteFile(folder, "picture.bmp", BitmapFile(TissuePicture(75, 50, 3, 61)));
}

// The 150 x 100 picture divides evenly into none of the layouts in the table: strips of 16 rows
// leave 4 rows for the seventh.
inline std::string Tiff(const ScratchFolder& folder, const std::string& name,
                        const TiffLayout& layout) {
  WriteTiffFixture(folder / name, TissuePicture(150, 100, 3, 62), layout);
  return folder / name;
}

// JPEG tiles written by libtiff, which converts the RGB samples to YCbCr itself.
inline std::string JpegTiff(const ScratchFolder& folder) {
  const Picture picture = TissuePicture(160, 128, 3, 63);
  const std::string path = folder / "jpeg.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
  // This tag belongs to the JPEG codec, so libtiff knows it only after the compression has been
  // set above. Without it, the samples passed in would be taken as YCbCr already.
  TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 64);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, 64);
  for (int ty = 0; ty < picture.height; ty += 64) {
    for (int tx = 0; tx < picture.width; tx += 64) {
      // TIFFWriteTile takes a whole tile, 64 * 64 * 3 = 12288 bytes, even at the right edge, where
      // only 32 columns of the picture are left at tx = 128. The crop is therefore always asked
      // for the full size.
      Picture tile = Crop(picture, tx, ty, 64, 64);
      TIFFWriteTile(tiff, tile.samples.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty),
                    0, 0);
    }
  }
  // Closing writes the directory and frees the handle, so the file can be read only from here on.
  TIFFClose(tiff);
  return path;
}

// One strip holding a JPEG 2000 code stream of RGB samples, as slide scanners store them.
inline std::string Jpeg2000Tiff(const ScratchFolder& folder) {
  const Picture picture = TissuePicture(96, 72, 3, 64);
  const Bytes stream = EncodeJ2k(PlanesOf(picture), 8);
  // Must equal the number of entry() calls below, because the offsets that follow are worked out
  // from it.
  const uint32_t entries = 10;
  // The 8-byte header, the 2-byte count, ten entries of 12 bytes and the 4-byte link to the next
  // directory put the values at 134. Three 16-bit values take 6 bytes, so the strip starts at 140.
  const uint32_t values = 8 + 2 + entries * 12 + 4;  // the bits per sample, then the stream
  const uint32_t strip = values + 6;
  Bytes file{'I', 'I', 42, 0};
  Put(file, 8, 4);
  Put(file, entries, 2);
  // An entry is always 12 bytes. A single 16-bit value fills the first half of the 4-byte value
  // field and zeros fill the rest; anything else is written as 4 bytes, either the value or the
  // offset where the values lie.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put(file, tag, 2);
    Put(file, type, 2);
    Put(file, count, 4);
    Put(file, value, type == 3 && count == 1 ? 2 : 4);
    if (type == 3 && count == 1) Put(file, 0, 2);
  };
  // TIFF wants the tags in rising order. The 96 and 72 here and the 72 rows per strip below repeat
  // the picture's size and must change with it.
  entry(256, 3, 1, 96);
  entry(257, 3, 1, 72);
  // Three 16-bit values do not fit into 4 bytes, so this entry holds their offset.
  entry(258, 3, 3, values);
  entry(259, 3, 1, 34712);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, strip);
  entry(277, 3, 1, 3);
  entry(278, 3, 1, 72);
  entry(279, 4, 1, static_cast<uint32_t>(stream.size()));
  entry(284, 3, 1, 1);
  // A zero link ends the chain of directories. The three bit depths and the stream must follow in
  // this order to land on the offsets computed above.
  Put(file, 0, 4);
  for (int i = 0; i < 3; ++i) Put(file, 8, 2);
  file.insert(file.end(), stream.begin(), stream.end());
  return WriteFile(folder, "jpeg2000.tif", file);
}

inline std::string Png(const ScratchFolder& folder) {
  return WriteFile(folder, "picture.png", PngFile(TissuePicture(90, 60, 3, 65)));
}

inline std::string JpegXr(const ScratchFolder& folder) {
  const Picture picture = TissuePicture(80, 56, 3, 66);
  return WriteFile(folder, "picture.jxr",
                   EncodeJxr(GUID_PKPixelFormat24bppRGB, picture.width, picture.height,
                             picture.samples, picture.Stride(), false));
}

inline std::string Mrxs(const ScratchFolder& folder) {
  return WriteMrxsSlide(folder.Path(), "slide", MakeMrxsScan(2, 3, 1));
}

// JPEG tiles on level 1, raw ones on level 2, with a label and a preview.
inline std::string Czi(const ScratchFolder& folder) {
  const Picture full = TissuePicture(128, 128, 3, 67);
  CziFixture fixture;
  // Tiles of 64 cut the 128 x 128 picture into 2 x 2 without a remainder.
  fixture.sub_blocks = JpegAndRawMosaic(full, 64);
  fixture.attachments = {CziPicture("Label", TissuePicture(60, 30, 3, 68)),
                         CziPicture("SlidePreview", TissuePicture(40, 90, 3, 69))};
  return WriteFile(folder, "slide.czi", WriteCzi(fixture));
}

// A tile of 0 is passed for the pictures that have no tiles; fields not set here keep their
// defaults.
inline SlideDirectory Directory(const Picture& picture, const std::string& description,
                                uint32_t tile, SlideCompression compression) {
  SlideDirectory directory;
  directory.picture = picture;
  directory.description = description;
  directory.tile = tile;
  directory.compression = compression;
  return directory;
}

// A pyramid of two tiled levels, a thumbnail, a label and a macro picture.
inline std::string Svs(const ScratchFolder& folder, const std::string& name,
                       SlideCompression compression) {
  const Picture full = TissuePicture(400, 300, 3, 70);
  // The sizes in the text repeat the picture, 400 x 300, and the tile, 128 x 128, of the first
  // directory below.
  const std::string text =
      "Aperio Image Library v10.0.51\r\n400x300 (128x128) JPEG/RGB Q=70|AppMag = 20|MPP = 0.5";
  // The compression asked for goes to the two tiled levels only; the other three pictures keep
  // their own in every variant. The second level is half the first, 200 x 150, and stands after
  // the thumbnail, not next to the first.
  WriteSlideTiff(
      folder / name,
      {Directory(full, text, 128, compression),
       Directory(Shrink(full, 4), "400x300 -> 100x75 - ;Aperio", 0, SlideCompression::kNone),
       Directory(Shrink(full, 2), "Aperio Image Library|AppMag = 20", 64, compression),
       Directory(NoisePicture(60, 40, 3, 71), "label 60x40", 0, SlideCompression::kLzw),
       Directory(TissuePicture(150, 50, 3, 72), "macro 150x50", 0, SlideCompression::kJpeg)});
  return folder / name;
}

// An overview and one brightfield region of two levels, with the label last.
inline std::string Scn(const ScratchFolder& folder) {
  const Picture region = TissuePicture(256, 192, 3, 73);
  // Each ifd number is a position in the list of directories below: 0 is the overview, 1 and 2 are
  // the region's levels, and no ifd names the label at 3. The view sizes fit the pictures: 128000
  // / 256 is 500 units a pixel and 20000000 / 200 is 100000, so the region's offset falls on
  // overview pixel (20, 30).
  const std::string text =
      "<?xml version=\"1.0\"?><scn xmlns=\"http://www.leica-microsystems.com/scn/2010/10/01\">"
      "<collection name=\"SCN_1\" uuid=\"x\" sizeX=\"20000000\" sizeY=\"10000000\">"
      "<image><view sizeX=\"20000000\" sizeY=\"10000000\" offsetX=\"0\" offsetY=\"0\" "
      "spacingZ=\"0\"/><scanSettings><objectiveSettings><objective>0.5</objective>"
      "</objectiveSettings></scanSettings><pixels><dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" "
      "c=\"0\" z=\"0\" ifd=\"0\"/></pixels></image>"
      "<image><view sizeX=\"128000\" sizeY=\"96000\" offsetX=\"2000000\" offsetY=\"3000000\" "
      "spacingZ=\"0\"/><scanSettings><objectiveSettings><objective>20</objective>"
      "</objectiveSettings></scanSettings><pixels><dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" "
      "c=\"0\" z=\"0\" ifd=\"1\"/><dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" "
      "z=\"0\" ifd=\"2\"/></pixels></image></collection></scn>";
  // The order must follow the ifd numbers in the text, which only the first directory carries.
  WriteSlideTiff(folder / "slide.scn",
                 {Directory(TissuePicture(200, 100, 3, 74), text, 0, SlideCompression::kNone),
                  Directory(region, "", 64, SlideCompression::kJpeg),
                  Directory(Shrink(region, 2), "", 64, SlideCompression::kJpeg),
                  Directory(NoisePicture(60, 40, 3, 75), "", 0, SlideCompression::kNone)});
  return folder / "slide.scn";
}

struct Format {
  const char* name;
  // True when the tests open the slide by its path, false when they read the returned file through
  // the callback.
  bool by_path;
  // Writes all files of the slide into the folder and returns the one to open.
  std::function<std::string(const ScratchFolder&)> write;
};

// The table is built at the first call, so other files can use it while their own static tables
// are being set up, whatever the order. It lives until the program ends, which keeps references to
// its rows valid.
inline const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"qvxi", true, Qvxi},
      {"qvxis", true, ImageSet},
      {"vms", true, Vms},
      {"vmu", true, Vmu},
      {"ngr", false, Ngr},
      {"jpeg", false, Jpeg},
      {"bmp", false, Bmp},
      {"tiff raw strips", false,
       [](const ScratchFolder& f) { return Tiff(f, "raw.tif", {.rows_per_strip = 16}); }},
      {"tiff lzw tiles", false,
       [](const ScratchFolder& f) {
         // Tiles of 64 x 48 over 150 x 100 make 3 x 3, with the last column and row only partly
         // covered by the picture.
         return Tiff(f, "lzw.tif",
                     {.tile_width = 64, .tile_height = 48, .compression = 5, .predictor = 2});
       }},
      {"tiff jpeg tiles", false, JpegTiff},
      {"tiff jpeg 2000", false, Jpeg2000Tiff},
      {"png", false, Png},
      {"jpeg xr", false, JpegXr},
      {"mrxs", false, Mrxs},
      {"czi", false, Czi},
      {"svs jpeg", false,
       [](const ScratchFolder& f) { return Svs(f, "jpeg.svs", SlideCompression::kJpegStreams); }},
      {"svs jpeg 2000", false,
       [](const ScratchFolder& f) { return Svs(f, "jpeg2000.svs", SlideCompression::kJpeg2000); }},
      {"scn", false, Scn},
  };
  return formats;
}

// The row of that name; the name must be in the table.
inline const Format& FormatNamed(std::string_view name) {
  // The name is a string_view, so this compares the text and not the pointers.
  for (const Format& format : Formats()) {
    if (name == format.name) return format;
  }
  // A misspelt name throws instead of quietly dropping a format from a test; in a static table
  // that ends the program before any test runs.
  throw std::invalid_argument(std::string(name));
}

}  // namespace format_slides
