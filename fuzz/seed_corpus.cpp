// Writes the fuzzers' seeds, made by the tests' fixture writers, into a corpus folder:
//   qvx_fuzz_seeds FOLDER
// gives FOLDER/open_callback, FOLDER/multi_file, FOLDER/codec and FOLDER/side_file.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/czi/czi_fixture.h"
#include "formats/plain/jpeg_xr_files.h"
#include "fuzz/file_set.h"
#include "support/czi_writer.h"
#include "support/jpeg_fixture.h"
#include "support/mrxs_writer.h"
#include "support/optimisation_file_fixture.h"
#include "support/picture.h"
#include "support/plain_files.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_tiff_fixture.h"
#include "support/tiff_fixture.h"

namespace fs = std::filesystem;

namespace {

// One numbered series of seed files in one folder. Numbering starts at seed-0 in each run, so a
// second run into the same folder overwrites the earlier files of those numbers and leaves higher
// ones from a longer run in place.
class Corpus {
 public:
  // Makes missing parent folders too, and throws if it cannot. The body has to use folder_,
  // because the parameter has already been moved from.
  explicit Corpus(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
  void Add(const Bytes& bytes) {
    std::ofstream(folder_ / ("seed-" + std::to_string(count_++)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // With the open fuzzer's extension byte in front.
  void Add(uint8_t extension, const Bytes& bytes) {
    // Braces give a one-element list holding the extension byte, so kTif starts the seed with the
    // byte 1. Parentheses would read the value as a length and give that many zero bytes.
    Bytes seed{extension};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    Add(seed);
  }

 private:
  fs::path folder_;
  int count_ = 0;
};

// Returns the raw bytes, white space and zeros included. A file that cannot be opened gives an
// empty result, not an exception.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both conversions copy by range, not by terminator, so zero bytes survive. ScratchFolder::Write
// is handed binary JPEG and raw samples as text, and one side-file seed begins with a zero byte.
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The open fuzzer's extension bytes, as its table orders them.
enum Extension : uint8_t {
  // Each value is an index into kExtensions of the open callback fuzzer, which takes the seed's
  // first byte modulo the table size. Nothing ties the two lists together at compile time:
  // reordering that table without changing these values would send seeds to the wrong reader.
  kJpg = 0,
  kTif = 1,
  kSvs = 2,
  kScn = 3,
  kPng = 4,
  kBmp = 5,
  kCzi = 6,
  kNgr = 7,
  kMrxs = 8,
  kQvxi = 9,
  // Indices 10 to 12 are the further spellings jpeg, tiff and dib, which have no seeds of their
  // own, so the value jumps from 9 to 13.
  kJxr = 13
};

// The same stream serves two fuzzers in two shapes: behind an extension byte for the open fuzzer,
// bare for the codec corpus.
void SeedJpegStreams(Corpus& open, Corpus& codec) {
  const Picture tissue = TissuePicture(80, 56, 3, 3);
  for (const JpegFixtureSettings& settings :
       {JpegFixtureSettings{}, JpegFixtureSettings{75, 1, true}, JpegFixtureSettings{90, 0, false},
        JpegFixtureSettings{60, 0, true, 3}}) {
    const Bytes stream = EncodeJpegFixture(tissue, settings);
    open.Add(kJpg, stream);
    codec.Add(stream);
  }
  codec.Add(EncodeJpegFixture(TissuePicture(40, 24, 1, 4)));
  // Covers baseline with a restart interval of 2 MCUs and progressive without restarts, both with
  // luma sampled 2 by 1.
  for (const bool progressive : {false, true}) {
    codec.Add(EncodeJpegFixture(TissuePicture(48, 40, 3, 5), {.restart_mcus = progressive ? 0 : 2,
                                                              .luma_h = 2,
                                                              .luma_v = 1,
                                                              .progressive = progressive}));
  }
}

// Writers that return bytes are added directly. The TIFF and QVXI writers only write to a path, so
// their output goes through a temporary file that is read back and removed.
void SeedSingleFiles(Corpus& open) {
  const Picture tissue = TissuePicture(64, 48, 3, 6);
  const Picture grey = TissuePicture(40, 30, 1, 7);
  for (const auto& [picture, layout] :
       {std::pair{tissue, TiffLayout{false, false, 16, 0, 0, 1, 1}},
        std::pair{tissue, TiffLayout{false, true, 0, 32, 32, 5, 2}},
        std::pair{grey, TiffLayout{true, false, 8, 0, 0, 5, 1}},
        std::pair{tissue, TiffLayout{false, false, 0, 16, 16, 7, 1}}}) {
    const std::string path = TemporaryPath("seed.tif");
    WriteTiffFixture(path, picture, layout);
    const Bytes bytes = ReadFile(path);
    // ReadFile gives nothing when the fixture was not written. Without this test such a layout
    // would leave a seed of the extension byte alone.
    if (!bytes.empty()) open.Add(kTif, bytes);
    fs::remove(path);
  }
  open.Add(kPng, PngFile(tissue));
  open.Add(kPng, PngFile(grey, true));
  open.Add(kBmp, BitmapFile(tissue));
  open.Add(kNgr, NgrFile(TissuePicture(100, 20, 3, 8), 32));

  // Only the first directory keeps its default lens and index setting. The other two have negative
  // lens values and are not indexed, so one seed holds both kinds of directory.
  std::vector<QvxiDirectory> directories(3);
  directories[0].picture = TissuePicture(96, 64, 3, 9);
  directories[0].focus_points = {{1, 2, 3}};
  directories[1].picture = TissuePicture(32, 16, 3, 10);
  directories[1].lens = -1;
  directories[1].indexed = false;
  directories[2].picture = TissuePicture(24, 16, 3, 11);
  directories[2].lens = -2;
  directories[2].indexed = false;
  const std::string path = TemporaryPath("seed.qvxi");
  WriteQvxiFixture(path, directories);
  open.Add(kQvxi, ReadFile(path));
  fs::remove(path);
}

// Fills the four fields that the slide seeds vary and leaves the rest at their defaults. A tile of
// 0 means no tiles: the picture is stored in strips. A tile of 64 cuts a 128x96 picture into 2 by
// 2 tiles, the lower two only half filled.
SlideDirectory Directory(const Picture& picture, const std::string& description, uint32_t tile,
                         SlideCompression compression) {
  SlideDirectory directory;
  directory.picture = picture;
  directory.description = description;
  directory.tile = tile;
  directory.compression = compression;
  return directory;
}

// The order of the vector is the order of the directories in the file, which matters to SCN slides
// because their XML refers to directories by number.
Bytes SlideTiff(const std::vector<SlideDirectory>& directories) {
  const std::string path = TemporaryPath("seed-slide.tif");
  WriteSlideTiff(path, directories);
  Bytes bytes = ReadFile(path);
  fs::remove(path);
  return bytes;
}

// Pyramids of two tiled levels with a thumbnail, a label and a macro picture, in each of the
// tile codecs; the JPEG 2000 one also as a plain TIFF file.
void SeedSvs(Corpus& open) {
  const Picture full = TissuePicture(128, 96, 3, 40);
  // The sizes in the text describe the first directory: a 128x96 picture in 64x64 tiles. They need
  // to change together with the picture and the tile argument below.
  const std::string text =
      "Aperio Image Library v10.0.51\r\n128x96 (64x64) JPEG/RGB Q=70|AppMag = 20|MPP = 0.5";
  for (const SlideCompression compression :
       {SlideCompression::kJpegStreams, SlideCompression::kJpeg, SlideCompression::kJpeg2000,
        SlideCompression::kLzw}) {
    // The levels are 128x96 in tiles of 64 and 64x48 in tiles of 32, so each has 2 by 2 tiles. The
    // 32x24 thumbnail stands between them, and its description repeats both sizes.
    const Bytes slide = SlideTiff(
        {Directory(full, text, 64, compression),
         Directory(Shrink(full, 4), "128x96 -> 32x24 - ;Aperio", 0, SlideCompression::kNone),
         Directory(Shrink(full, 2), "Aperio Image Library|AppMag = 20", 32, compression),
         Directory(NoisePicture(24, 16, 3, 41), "label 24x16", 0, SlideCompression::kLzw),
         Directory(TissuePicture(40, 16, 3, 42), "macro 40x16", 0, SlideCompression::kJpeg)});
    open.Add(kSvs, slide);
    // The bytes are the same; only the extension byte differs, and that alone sends the slide to
    // the plain TIFF reader.
    if (compression == SlideCompression::kJpeg2000) open.Add(kTif, slide);
  }
  // Strips of YCbCr JPEG at full chroma resolution, a single level.
  SlideDirectory strips =
      Directory(full, "Aperio Image Library|MPP = 0.25", 0, SlideCompression::kJpeg);
  // With tile 0 this sets the strip height: 96 rows give three strips of 32.
  strips.rows_per_strip = 32;
  open.Add(kSvs, SlideTiff({strips}));
}

// An overview and one brightfield region of two levels with the label last, and a region of
// two fluorescence channels.
void SeedScn(Corpus& open) {
  // Shared start of both documents. It stops inside the second image's open scanSettings element,
  // so each variant has to close that element itself, after adding channel settings if it has any.
  // The views fit the pictures: 20000000 across 40 pixels is 500000 a pixel for the overview, and
  // 64000 across 128 pixels is 500 for the region.
  const std::string head =
      "<?xml version=\"1.0\"?><scn xmlns=\"http://www.leica-microsystems.com/scn/2010/10/01\">"
      "<collection name=\"SCN_1\" uuid=\"x\" sizeX=\"20000000\" sizeY=\"10000000\">"
      "<barcode>BC-7</barcode><image><creationDate>2012-01-02T03:04:05Z</creationDate>"
      "<device model=\"Leica SCN400\" version=\"1.4\"/><view sizeX=\"20000000\" "
      "sizeY=\"10000000\" offsetX=\"0\" offsetY=\"0\" spacingZ=\"0\"/><scanSettings>"
      "<objectiveSettings><objective>0.5</objective></objectiveSettings></scanSettings><pixels>"
      "<dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" z=\"0\" ifd=\"0\"/></pixels></image>"
      "<image><view sizeX=\"64000\" sizeY=\"48000\" offsetX=\"2000000\" offsetY=\"3000000\" "
      "spacingZ=\"0\"/><scanSettings><objectiveSettings><objective>20</objective>"
      "</objectiveSettings>";
  // The ifd numbers are positions in the directory list passed to SlideTiff below: 0 the overview,
  // 1 and 2 the region's levels. The label at position 3 is named by no dimension element.
  const std::string brightfield =
      head +
      "</scanSettings><pixels><dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" z=\"0\" "
      "ifd=\"1\"/><dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" z=\"0\" ifd=\"2\"/>"
      "</pixels></image></collection></scn>";
  // Here directories 1 and 2 are two channels of equal size, told apart by the c attribute, which
  // matches the channel index.
  const std::string fluorescence =
      head +
      "<illuminationSettings><illuminationSource>fluorescence</illuminationSource>"
      "</illuminationSettings><channelSettings><channel index=\"0\" rgb=\"#0000ff\">"
      "<ccdGain>3</ccdGain><exposureTime>100</exposureTime><fluorescenceCube><name>DAPI</name>"
      "<suppressionFilter>BP460/50</suppressionFilter></fluorescenceCube></channel>"
      "<channel index=\"1\" rgb=\"#00ff00\"><fluorescenceCube><name>FITC</name>"
      "<suppressionFilter>525/50</suppressionFilter></fluorescenceCube></channel>"
      "</channelSettings></scanSettings><pixels>"
      "<dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"0\" z=\"0\" ifd=\"1\"/>"
      "<dimension sizeX=\"1\" sizeY=\"1\" r=\"0\" c=\"1\" z=\"0\" ifd=\"2\"/>"
      "</pixels></image></collection></scn>";
  const Picture region = TissuePicture(128, 96, 3, 43);
  // The XML travels as the description of the first directory; the other directories have an empty
  // one.
  open.Add(
      kScn,
      SlideTiff({Directory(TissuePicture(40, 20, 3, 44), brightfield, 0, SlideCompression::kNone),
                 Directory(region, "", 64, SlideCompression::kJpeg),
                 Directory(Shrink(region, 2), "", 32, SlideCompression::kJpeg),
                 Directory(NoisePicture(24, 16, 3, 45), "", 0, SlideCompression::kNone)}));
  open.Add(
      kScn,
      SlideTiff({Directory(TissuePicture(40, 20, 3, 46), fluorescence, 0, SlideCompression::kNone),
                 Directory(TissuePicture(128, 96, 1, 47), "", 64, SlideCompression::kLzw),
                 Directory(TissuePicture(128, 96, 1, 48), "", 64, SlideCompression::kLzw)}));
}

// A mosaic of JPEG sub-blocks on level 1 and raw ones on level 2, with a label and a preview;
// two grey channels on two planes; and a mosaic whose sub-blocks overlap and one is deleted.
void SeedCzi(Corpus& open) {
  const Picture full = TissuePicture(64, 64, 3, 50);
  CziFixture mosaic;
  mosaic.sub_blocks = JpegAndRawMosaic(full, 32);
  // Two attachments are built by CziPicture, while the thumbnail is a bare JPEG stream, so two
  // kinds of attachment content are covered.
  mosaic.attachments = {
      CziPicture("Label", TissuePicture(20, 10, 3, 51)),
      CziPicture("SlidePreview", TissuePicture(12, 24, 3, 52)),
      CziAttachment{"Thumbnail", EncodeJpegFixture(TissuePicture(16, 16, 3, 53))}};
  open.Add(kCzi, WriteCzi(mosaic));

  CziFixture channels;
  channels.channels = {CziChannel{"DAPI", "Fluorescence", 8, 461, 0},
                       CziChannel{"FITC", "Fluorescence", 16, 0, 520}};
  // Each plane gets the blocks of the 8-bit channel 0 and one block of the 16-bit channel 1.
  for (int32_t z = 0; z < 2; ++z) {
    for (CziSubBlock& block : RawMosaic(TissuePicture(32, 32, 1, 54 + z), 32, 1, 0, z)) {
      channels.sub_blocks.push_back(std::move(block));
    }
    // The 32x64 picture is cut into two blocks of 32x32, and only the first is kept.
    CziSubBlock wide = RawMosaic(TissuePicture(32, 64, 1, 56 + z), 32, 1, 1, z)[0];
    wide.pixel_type = 1;
    // Two-byte samples need twice the data: 32x32 is 1024 bytes at 8 bits and 2048 at 16. The
    // picture's bytes now pair up as the first 512 samples, and the added bytes make each of the
    // other 512 equal 0x4040.
    wide.data.resize(wide.data.size() * 2, 0x40);
    channels.sub_blocks.push_back(std::move(wide));
  }
  open.Add(kCzi, WriteCzi(channels));

  CziFixture overlapping;
  overlapping.sub_blocks = RawMosaic(TissuePicture(48, 48, 3, 58), 24, 1);
  // The 48x48 picture is four blocks of 24x24. Moving this one 8 pixels to the left lays it over
  // part of its neighbour.
  overlapping.sub_blocks[1].x -= 8;
  overlapping.sub_blocks[2].deleted = true;
  overlapping.scrambled_ids = true;
  overlapping.short_attachment_directory = true;
  open.Add(kCzi, WriteCzi(overlapping));
}

// JPEG XR streams of every pixel format that the library shows, lossless and lossy, in both
// orders, with each overlap, 4:2:0 and 4:2:2 inside and two tiles; and the same codec's tiles of
// a TIFF file and sub-blocks of a CZI file.
void SeedJpegXr(Corpus& open) {
  // Fields not named keep their defaults. The second entry is used again by index for a CZI seed
  // below, so inserting an entry before it changes that seed too.
  const JxrSettings settings[] = {
      {},
      {.quantiser = 30, .order = SPATIAL, .overlap = OL_TWO},
      {.quantiser = 8, .overlap = OL_NONE, .internal = YUV_420, .tile_columns = 1},
      {.quantiser = 4, .order = SPATIAL, .internal = YUV_422},
  };
  for (const JxrSettings& setting : settings) {
    // Every setting meets every pixel format, so one more setting adds a seed for each format.
    for (const JxrRows& rows : JxrRowsOfEveryFormat(40, 24, 60)) {
      open.Add(kJxr, EncodeJxrRows(rows, 40, 24, setting));
    }
  }
  open.Add(kCzi, JpegXrCzi(TissuePicture(32, 32, 3, 61), 16));
  open.Add(kCzi, JpegXrCzi(TissuePicture(32, 32, 3, 62), 16, settings[1]));
  open.Add(kTif, JpegXrTiff(TissuePicture(32, 32, 3, 63), 16));
}

// Every file of the folder, the key file first.
Bytes PackFolder(uint8_t format, const fs::path& folder, const std::string& key_file) {
  // The first byte is the index that the multi-file fuzzer uses in fuzz::kSetExtensions, and it
  // has to agree with the key file's extension. The callers pass 0 for vms, 1 for vmu, 2 for qvxis
  // and 3 for mrxs.
  Bytes seed{format};
  // The key file has to come first: the fuzzer writes the first packed file as "slide." plus the
  // extension, whatever its packed name, and the others under their own names.
  fuzz::PackFile(seed, key_file, ReadFile(folder / key_file));
  // Recursive because a Mirax slide keeps its data in a subfolder. The iteration order is
  // unspecified, so seeds may differ in byte order between machines, which does no harm as the
  // other files are found by name.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    // Folders themselves are not packed, and the key file is skipped here because it is already in
    // the seed. Names use forward slashes, as in slide/Slidedat.ini.
    if (entry.is_regular_file() && name != key_file) fuzz::PackFile(seed, name, ReadFile(entry));
  }
  return seed;
}

void SeedFileSets(Corpus& sets, Corpus& open) {
  {
    ScratchFolder folder;
    // Two layers of two columns and one row need four tiles, a to d. Tiles of 32x16 make a layer
    // 64x16 pixels, so the physical size of 64000 by 16000 is 1000 a pixel both ways. The 16x4 map
    // is a quarter of that size, and both layers share it.
    std::string keys =
        "[Virtual Microscope Specimen]\nNoLayers=2\nLayerSpacing=500\nNoJpegColumns=2\n"
        "NoJpegRows=1\nSourceLens=20\nPhysicalWidth=64000\nPhysicalHeight=16000\n"
        "MapPhysicalWidth=64000\nMapPhysicalHeight=16000\nMacroImage=macro.jpg\n"
        "ImageFile=a.jpg\nImageFile(1,0)=b.jpg\nImageFile(1,0,0)=c.jpg\nImageFile(1,1,0)=d.jpg\n"
        "MapFile=map.jpg\nMapFile(1)=map.jpg\n";
    // Counts on through the tiles, the map and the macro picture, 20 to 25, so that no two
    // pictures share a seed number.
    uint32_t seed = 20;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
      folder.Write(name, AsText(EncodeJpegFixture(TissuePicture(32, 16, 3, seed++))));
    }
    folder.Write("map.jpg", AsText(EncodeJpegFixture(TissuePicture(16, 4, 3, seed++))));
    folder.Write("macro.jpg", AsText(EncodeJpegFixture(TissuePicture(24, 8, 3, seed++))));
    folder.Write("slide.vms", keys);
    sets.Add(PackFolder(0, folder.Path(), "slide.vms"));
  }
  {
    ScratchFolder folder;
    // Raw files have no header, so these keys alone give their shape: 24x16 pixels at 24 bits is
    // 1152 bytes for each layer. MapScale 4 makes the map 6x4, and the blob map is 4x4 with one
    // byte a pixel. The layers are numbered 0, 1 and -1.
    folder.Write("slide.vmu",
                 "[Uncompressed Virtual Microscope Specimen]\nNoLayers=3\nLayerSpacing=500\n"
                 "BitsPerPixel=24\nPixelWidth=24\nPixelHeight=16\nImageFile(0)=middle.raw\n"
                 "ImageFile(1)=above.raw\nImageFile(-1)=below.raw\nMapFile=map.raw\nMapScale="
                 "4\nSourceLens=20\n"
                 "PhysicalWidth=24000\nPhysicalHeight=16000\nNoFocusPoints=1\nFocusPoint1X=7\n"
                 "FocusPoint1Y=8\nFocusPoint1Z=-9\nBlobMapImage=blob.raw\nBlobMapWidth=4\n"
                 "BlobMapHeight=4\n");
    folder.Write("middle.raw", AsText(TissuePicture(24, 16, 3, 30).samples));
    folder.Write("above.raw", AsText(TissuePicture(24, 16, 3, 31).samples));
    folder.Write("below.raw", AsText(TissuePicture(24, 16, 3, 29).samples));
    folder.Write("map.raw", AsText(TissuePicture(6, 4, 3, 32).samples));
    folder.Write("blob.raw", AsText(TissuePicture(4, 4, 1, 33).samples));
    sets.Add(PackFolder(1, folder.Path(), "slide.vmu"));

    // Written only after the first slide has been packed, because PackFolder takes whatever the
    // folder holds. The vmu seed thus has just its own files, while the qvxis seed below carries
    // both slides that it lists.
    folder.Write("grey.vmu",
                 "[S]\nNoLayers=1\nBitsPerPixel=8\nPixelWidth=24\nPixelHeight=16\n"
                 "ImageFile(0)=grey.raw\nMapFile=greymap.raw\nMapScale=4\nWavelength=520\n");
    folder.Write("grey.raw", AsText(TissuePicture(24, 16, 1, 34).samples));
    folder.Write("greymap.raw", AsText(TissuePicture(6, 4, 1, 35).samples));
    folder.Write("slide.qvxis", "[Set]\nNoImages=2\nImage0=slide.vmu\nImage1=grey.vmu\n");
    sets.Add(PackFolder(2, folder.Path(), "slide.qvxis"));
  }
  {
    // One tile whose MCU rows start restart intervals, with the optimisation file of them.
    ScratchFolder folder;
    const Bytes tile = EncodeJpegFixture(TissuePicture(32, 48, 3, 36), {90, 1});
    folder.Write("tile.jpg", AsText(tile));
    folder.Write("map.jpg", AsText(EncodeJpegFixture(TissuePicture(8, 12, 3, 37))));
    // Made from the very bytes stored as tile.jpg. Encoding the tile again with other settings
    // would leave records that belong to a different stream.
    folder.Write("slide.opt", AsText(OptimisationRecords(tile)));
    folder.Write("slide.vms",
                 "[Virtual Microscope Specimen]\nImageFile=tile.jpg\nMapFile=map.jpg\n"
                 "OptimisationFile=slide.opt\n");
    sets.Add(PackFolder(0, folder.Path(), "slide.vms"));
  }
  {
    // A set whose members are a scanner slide and a pyramid TIFF.
    ScratchFolder folder;
    QvxiDirectory level;
    level.picture = TissuePicture(48, 32, 3, 38);
    // These writers take a path, so the members go straight into the scratch folder under the
    // names that the set file lists.
    WriteQvxiFixture(folder / "member.qvxi", {level});
    const Picture full = TissuePicture(64, 64, 3, 39);
    WriteSlideTiff(
        folder / "member.svs",
        {Directory(full, "Aperio Image Library|AppMag = 20|MPP = 0.5", 32,
                   SlideCompression::kJpegStreams),
         Directory(Shrink(full, 2), "Aperio Image Library", 32, SlideCompression::kJpegStreams)});
    folder.Write("slide.qvxis", "[Set]\nNoImages=2\nImage0=member.qvxi\nImage1=member.svs\n");
    sets.Add(PackFolder(2, folder.Path(), "slide.qvxis"));
  }
  {
    ScratchFolder folder;
    const MrxsSlideSpec spec = MakeMrxsScan(2, 2, 1, false, 16);
    WriteMrxsSlide(folder.Path(), "slide", spec);
    sets.Add(PackFolder(3, folder.Path(), "slide.mrxs"));
    // The open fuzzer supplies one file and no folder beside it, so it gets the key file alone,
    // and then the slide's ini text as if that were the key file.
    open.Add(kMrxs, ReadFile(folder / "slide.mrxs"));
    open.Add(kMrxs, ReadFile(folder / "slide/Slidedat.ini"));
  }
}

void SeedSideFiles(Corpus& side) {
  const std::string head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)";
  // Small round figures keep the results easy to check by hand: the line from 0,0 to 30,40 is 50
  // long, and the closed freehand triangle has an area of 800 square units.
  const char* annotations[] = {
      R"(<annotation type="freehand" color="#ff8000"><measuretype>3</measuretype><closed>1</closed><pointlist><point><x>0</x><y>0</y></point><point><x>40</x><y>0</y></point><point><x>40</x><y>40</y></point></pointlist></annotation>)",
      R"(<annotation type="rectangle" color="green"><x1>0</x1><y1>0</y1><x2>40</x2><y2>20</y2></annotation>)",
      R"(<annotation type="circle" color="#0000ff"><x>10</x><y>20</y><radius>4</radius></annotation>)",
      R"(<annotation type="linearmeasure"><x1>0</x1><y1>0</y1><x2>30</x2><y2>40</y2></annotation>)",
      R"(<annotation type="pointer"><x1>10</x1><y1>10</y1><x2>110</x2><y2>10</y2></annotation>)",
      R"(<annotation type="pin"><x>3500</x><y>3000</y><icon>placeblue</icon></annotation>)",
      R"(<annotation type="counter" color="#0000ff"><x>3500</x><y>3000</y><icon>pinred</icon></annotation>)",
  };
  // Runs on over all seeds: the first annotation gets id 1 in pixels and 2 in nanometres, the last
  // 13 and 14. Each seed holds a single record.
  int id = 1;
  for (const char* annotation : annotations) {
    for (const bool pixels : {true, false}) {
      const std::string record = "<qvxviewstate id=\"" + std::to_string(id++) +
                                 "\"><title>t</title><coordformat>" +
                                 (pixels ? "pixels</coordformat><scale>0.5</scale>"
                                         : "nanometers</coordformat><lens>40</lens>") +
                                 "<x>12</x><y>-3</y><z>-200</z>" + annotation + "</qvxviewstate>";
      // Bit 0 of this byte gives the fuzzer's image a lens, so a record in nanometres meets an
      // image with a lens and one in pixels an image without. Bit 1, the second viewer's lens,
      // stays 0 in these seeds.
      Bytes seed{static_cast<uint8_t>(pixels ? 0 : 1)};
      const Bytes text = AsBytes(head + "<annotations>" + record + "</annotations>");
      seed.insert(seed.end(), text.begin(), text.end());
      side.Add(seed);
    }
  }
  // A file with no records. The frame byte is built as a one-character string because a zero at
  // the start of a literal would end the text there.
  side.Add(AsBytes(std::string(1, '\0') + head + "<annotations/>"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The constructors create the four folders before a single seed is made, so a fixture that
  // throws leaves folders that are empty or partly filled.
  Corpus open(root / "open_callback");
  Corpus sets(root / "multi_file");
  Corpus codec(root / "codec");
  Corpus side(root / "side_file");
  // Seed numbers follow the order of these calls. Moving or inserting one renumbers the later
  // seeds of the same corpus.
  SeedJpegStreams(open, codec);
  SeedSingleFiles(open);
  SeedSvs(open);
  SeedScn(open);
  SeedCzi(open);
  SeedJpegXr(open);
  SeedFileSets(sets, open);
  SeedSideFiles(side);
  return 0;
}
