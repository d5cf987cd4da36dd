/*
 * Builds a synthetic Mirax slide on disk and computes the picture that each of its zoom levels
 * should give. MakeMrxsScan lays out the cameras and the scene; WriteMrxsSlide cuts the scene into
 * stored images, gathers their JPEG streams in one data string and their places in an
 * IndexBuilder, and writes the files last. ExpectedMrxsLevel starts from the same reduced scene
 * but pastes whole cameras, without going through tiles or JPEG. The order of the index's lists
 * must match the order in which the key file names the layers.
 */
#include "support/mrxs_writer.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/jpeg_fixture.h"

namespace {

constexpr char kSlideId[] = "0123456789abcdef0123456789abcdef";

// Little-endian whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Fills in a field that PutU32 wrote earlier as a placeholder. The string does not grow, so all
// four bytes must already be there.
void SetU32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// 5 bytes of version and 32 of slide id make 37. A shorter version is padded with NUL and a longer
// one cut. The index's root fields follow at 37 and 41, so a change of this length must be carried
// into IndexBuilder::Finish.
std::string FileHeader(const std::string& version) {
  std::string header(37, '\0');
  std::copy(version.begin(), version.begin() + std::min<size_t>(5, version.size()), header.begin());
  std::copy(kSlideId, kSlideId + 32, header.begin() + 5);
  return header;
}

struct DataRecord {
  uint32_t offset;
  uint32_t length;
};

// Appends bytes to the data file and returns where they went.
DataRecord Store(std::string& data, const std::string& bytes) {
  // The offset is taken before the append and counts from the start of the file, header included.
  // Both fields are 32 bits wide, so the data must stay below 4 GiB.
  const DataRecord record{static_cast<uint32_t>(data.size()), static_cast<uint32_t>(bytes.size())};
  data += bytes;
  return record;
}

void Fill(Picture& picture, const uint8_t* colour) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) std::copy(colour, colour + 3, picture.At(x, y));
  }
}

// Nothing is clipped: all of `from` must fit at the given place.
void Paste(Picture& into, const Picture& from, int left, int top) {
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) {
      std::copy(from.At(x, y), from.At(x, y) + 3, into.At(left + x, top + y));
    }
  }
}

// The stored image of the block of 2^L x 2^L grid images whose first one is (x_first, y_first).
// Cells of missing cameras, and beyond the grid, hold magenta so that showing them is visible.
Picture StoredImage(const MrxsSlideSpec& spec, const Picture& reduced, int level, int x_first,
                    int y_first, bool& any) {
  const int s = 1 << level;
  const int d = spec.divisions;
  const int images_x = spec.cameras_x * d;
  const int images_y = spec.cameras_y * d;
  const uint8_t junk[3] = {255, 0, 255};
  Picture stored(spec.tile_width, spec.tile_height);
  Fill(stored, junk);
  any = false;
  // Cameras per side that one stored image reaches, rounded up. With d = 4, level 3 has s = 8 and
  // reaches 2; levels 0 to 2 reach 1.
  const int steps = (s + d - 1) / d;
  for (int a = 0; a < steps; ++a) {
    for (int b = 0; b < steps; ++b) {
      const int x0 = x_first + d * b;
      const int y0 = y_first + d * a;
      // At the right and bottom edges a block can run past the grid: 12 images across at level 3
      // make blocks at 0 and 8, and the second one's other half starts at 12, where there is no
      // camera.
      if (x0 >= images_x || y0 >= images_y) continue;
      const MrxsCamera& camera = spec.cameras[(y0 / d) * spec.cameras_x + x0 / d];
      if (!camera.present) continue;
      any = true;
      // The image spans whole cameras, each shrunk into its own part of it. With d = 4, tiles of
      // 32 and s = 8, a camera takes 4 * 32 / 8 = 16 pixels a side, so two fill the tile.
      if (s >= d) {
        const int w = d * spec.tile_width / s;
        const int h = d * spec.tile_height / s;
        Paste(stored, Crop(reduced, camera.x / s, camera.y / s, w, h), b * w, a * h);
      } else {
        // The image shows a part of one camera. The part's place is summed in level-0 pixels and
        // only then divided: camera.x = 16, x0 = 6, d = 4, s = 2 and tiles of 32 give (16 + 2 *
        // 32) / 2 = 40.
        const int left = (camera.x + (x0 % d) * spec.tile_width) / s;
        const int top = (camera.y + (y0 % d) * spec.tile_height) / s;
        Paste(stored, Crop(reduced, left, top, spec.tile_width, spec.tile_height), 0, 0);
      }
    }
  }
  return stored;
}

std::string Compress(const std::string& bytes) {
  // Goes in as the room available and comes back as the length used, to which the output is then
  // cut.
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 6);
  out.resize(size);
  return out;
}

// Record lists: each root entry points at a head {0, first page}; pages hold up to `per_page`
// records.
class IndexBuilder {
 public:
  // The two zeros hold the places of the root tables' offsets, which are known only in Finish.
  explicit IndexBuilder(const std::string& version) : bytes_(FileHeader(version)) {
    PutU32(bytes_, 0);
    PutU32(bytes_, 0);
  }
  // A list of records (each already encoded); returns the head's offset.
  uint32_t AddList(const std::vector<std::string>& records, int per_page, bool loop) {
    // Holds the place of the previous page's link, which can be filled only once the next page's
    // offset is known. 15 records at 7 a page give pages of 7, 7 and 1, the last with link 0.
    std::vector<size_t> next_fields;
    uint32_t first = 0;
    for (size_t i = 0; i < records.size(); i += static_cast<size_t>(per_page)) {
      const size_t end = std::min(records.size(), i + static_cast<size_t>(per_page));
      const auto page = static_cast<uint32_t>(bytes_.size());
      // Zero can stand for "no page yet" because the header keeps any page from starting there. An
      // empty list keeps it, and its head then points to no page.
      if (first == 0) first = page;
      for (size_t field : next_fields) SetU32(bytes_, field, page);
      next_fields.clear();
      PutU32(bytes_, static_cast<uint32_t>(end - i));
      next_fields.push_back(bytes_.size());
      PutU32(bytes_, 0);
      for (size_t r = i; r < end; ++r) bytes_ += records[r];
    }
    // Makes the chain endless, for testing that a reader of the index notices.
    if (loop && first != 0) SetU32(bytes_, next_fields.back(), first);
    const auto head = static_cast<uint32_t>(bytes_.size());
    PutU32(bytes_, 0);
    PutU32(bytes_, first);
    return head;
  }
  std::string Finish(const std::vector<uint32_t>& hierarchical,
                     const std::vector<uint32_t>& non_hierarchical) {
    // Each root field gets the offset at which its table of heads is about to be appended. Finish
    // adds to the bytes, so it is called once, after the last AddList.
    SetU32(bytes_, 37, static_cast<uint32_t>(bytes_.size()));
    for (uint32_t head : hierarchical) PutU32(bytes_, head);
    SetU32(bytes_, 41, static_cast<uint32_t>(bytes_.size()));
    for (uint32_t head : non_hierarchical) PutU32(bytes_, head);
    return bytes_;
  }

 private:
  std::string bytes_;
};

std::string TileRecord(int32_t image_index, DataRecord data) {
  std::string record;
  PutU32(record, static_cast<uint32_t>(image_index));
  PutU32(record, data.offset);
  PutU32(record, data.length);
  PutU32(record, 0);
  return record;
}

// Laid out differently from a tile record: two zero words come before the offset and there is no
// image index, 20 bytes against 16.
std::string DataRecordBytes(DataRecord data) {
  std::string record;
  PutU32(record, 0);
  PutU32(record, 0);
  PutU32(record, data.offset);
  PutU32(record, data.length);
  PutU32(record, 0);
  return record;
}

// A baseline JPEG of the picture: YCbCr 4:4:4, or its samples stored as they are.
std::string StoredJpeg(const Picture& picture, int quality, bool keep_samples) {
  const Bytes stream = EncodeJpegFixture(
      picture, {.quality = quality, .subsample = false, .rgb_samples = keep_samples});
  return std::string(stream.begin(), stream.end());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened ends here as well, since writing to a failed stream leaves it
  // failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

MrxsSlideSpec MakeMrxsScan(int divisions, int levels, int hole, bool fluorescence, int tile_side) {
  MrxsSlideSpec spec;
  spec.tile_width = tile_side;
  spec.tile_height = tile_side;
  spec.divisions = divisions;
  spec.levels = levels;
  spec.fluorescence = fluorescence;
  // The scale of the smallest zoom level. Camera positions are multiples of it, so that dividing
  // them by any level's scale leaves no remainder. `levels` must be at least 1.
  const int unit = 1 << (levels - 1);
  const int camera_w = divisions * spec.tile_width;
  const int camera_h = divisions * spec.tile_height;
  // Neighbours overlap by about a tenth and are shifted a little across, as stitched fields are.
  const int step_x = std::max(unit, (camera_w - camera_w / 10) / unit * unit);
  // With 4 divisions, tiles of 32 and 4 levels, a camera is 128 wide and the unit 8: 128 - 12 =
  // 116 is rounded down to a step of 112, an overlap of 16.
  const int step_y = std::max(unit, (camera_h - camera_h / 10) / unit * unit);
  for (int row = 0; row < spec.cameras_y; ++row) {
    for (int column = 0; column < spec.cameras_x; ++column) {
      MrxsCamera camera;
      // Missing cameras stay in the list with a position, as cameras are found by row * cameras_x
      // + column.
      camera.present = row * spec.cameras_x + column != hole;
      camera.x = unit * 2 + column * step_x + ((row % 2) * unit);
      camera.y = unit + row * step_y + ((column % 2) * unit);
      spec.cameras.push_back(camera);
    }
  }
  // The spare camera size and units keep the last, shifted camera inside the scene. In the example
  // above the scene is 3 * 112 + 128 + 32 = 496 wide and the rightmost camera ends at 376.
  spec.scene = TissuePicture(spec.cameras_x * step_x + camera_w + 4 * unit,
                             spec.cameras_y * step_y + camera_h + 4 * unit, 3, 7);
  return spec;
}

Picture ExpectedMrxsLevel(const MrxsSlideSpec& spec, int level) {
  const int s = 1 << level;
  const int camera_w = spec.divisions * spec.tile_width;
  const int camera_h = spec.divisions * spec.tile_height;
  // Grows to the box around the cameras that are present; at least one must be, or the box has no
  // size.
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const MrxsCamera& camera : spec.cameras) {
    if (!camera.present) continue;
    left = std::min(left, camera.x);
    top = std::min(top, camera.y);
    right = std::max(right, camera.x + camera_w);
    bottom = std::max(bottom, camera.y + camera_h);
  }
  const Picture reduced = Shrink(spec.scene, s);
  Picture expected((right - left) / s, (bottom - top) / s);
  // The lowest byte goes to the first channel: 0x204080 gives 128, 64, 32.
  const uint8_t fill[3] = {static_cast<uint8_t>(spec.fill_bgr & 0xFF),
                           static_cast<uint8_t>((spec.fill_bgr >> 8) & 0xFF),
                           static_cast<uint8_t>((spec.fill_bgr >> 16) & 0xFF)};
  Fill(expected, fill);
  // Where cameras overlap, the later one is pasted over the earlier. Both are cut from the same
  // reduced scene at exact positions, so the order does not change the result.
  for (const MrxsCamera& camera : spec.cameras) {
    if (!camera.present) continue;
    Paste(expected, Crop(reduced, camera.x / s, camera.y / s, camera_w / s, camera_h / s),
          (camera.x - left) / s, (camera.y - top) / s);
  }
  return expected;
}

std::string WriteMrxsSlide(const std::string& folder, const std::string& name,
                           const MrxsSlideSpec& spec, std::vector<MrxsWrittenTile>* level0) {
  const std::filesystem::path root(folder);
  const std::filesystem::path slide_folder = root / name;
  std::string data = FileHeader(spec.slide_version);
  IndexBuilder index(spec.slide_version);
  const int d = spec.divisions;
  const int images_x = spec.cameras_x * d;
  const int images_y = spec.cameras_y * d;
  // In fluorescence each colour channel carries its own filter, and a conversion to YCbCr would
  // mix them.
  const bool keep = spec.fluorescence;

  // The same top left as in ExpectedMrxsLevel, so that level0's places and the expected picture
  // share one origin.
  int origin_x = INT32_MAX, origin_y = INT32_MAX;
  for (const MrxsCamera& camera : spec.cameras) {
    if (!camera.present) continue;
    origin_x = std::min(origin_x, camera.x);
    origin_y = std::min(origin_y, camera.y);
  }
  DataRecord shared{};
  if (spec.same_stream) {
    Picture flat(spec.tile_width, spec.tile_height, 3, 200);
    shared = Store(data, StoredJpeg(flat, spec.quality, keep));
  }
  std::vector<uint32_t> hierarchical;
  for (int level = 0; level < spec.levels; ++level) {
    const int s = 1 << level;
    const Picture reduced = spec.same_stream ? Picture() : Shrink(spec.scene, s);
    std::vector<std::string> records;
    for (int y = 0; y < images_y; y += s) {
      for (int x = 0; x < images_x; x += s) {
        if (spec.same_stream) {
          // Many records may name one stream, as a record holds only its place and length. The
          // jump also passes over the level0 list, which gets no entries in this mode.
          records.push_back(TileRecord(y * images_x + x, shared));
          continue;
        }
        bool any = false;
        const Picture stored = StoredImage(spec, reduced, level, x, y, any);
        std::string jpeg = StoredJpeg(stored, spec.quality, keep);
        // The index is counted in level-0 grid images on every level: with 12 images across, the
        // level 1 block at (2, 2) is 2 * 12 + 2 = 26. The stream must be stored before it is moved
        // into level0 below.
        records.push_back(TileRecord(y * images_x + x, Store(data, jpeg)));
        const MrxsCamera& camera = spec.cameras[(y / d) * spec.cameras_x + x / d];
        if (level0 != nullptr && level == 0 && camera.present) {
          level0->push_back({camera.x + (x % d) * spec.tile_width - origin_x,
                             camera.y + (y % d) * spec.tile_height - origin_y, std::move(jpeg)});
        }
      }
    }
    hierarchical.push_back(
        index.AddList(records, spec.records_per_page, spec.looping_pages && level == 0));
  }
  const int filters = spec.fluorescence ? 3 : 0;
  // Each filter level has an empty list, so that the root table has an entry for every value of
  // the second hierarchy.
  for (int i = 0; i < filters; ++i) hierarchical.push_back(index.AddList({}, 1, false));

  std::vector<uint32_t> non_hierarchical;
  const Picture thumbnail = Shrink(spec.scene, 8);
  const Picture label = TissuePicture(40, 30, 3, 11);
  non_hierarchical.push_back(
      index.AddList({DataRecordBytes(Store(data, StoredJpeg(thumbnail, 95, false)))}, 1, false));
  non_hierarchical.push_back(
      index.AddList({DataRecordBytes(Store(data, StoredJpeg(label, 95, false)))}, 1, false));
  // 9 bytes a camera, row by row: a flag for presence, then x and y in level-0 pixels.
  std::string positions;
  for (const MrxsCamera& camera : spec.cameras) {
    positions.push_back(camera.present ? 1 : 0);
    PutU32(positions, static_cast<uint32_t>(camera.x));
    PutU32(positions, static_cast<uint32_t>(camera.y));
  }
  non_hierarchical.push_back(index.AddList(
      {DataRecordBytes(Store(data, spec.compressed_positions ? Compress(positions) : positions))},
      1, false));

  // The key file counts layers and values in the order of the root tables: zoom levels then
  // filters, and thumbnail, barcode then positions.
  std::string ini = "[GENERAL]\n";
  ini += "SLIDE_NAME=Fixture slide\nSLIDE_CREATIONDATETIME=05/03/2021 10:20:30\n";
  ini += "OBJECTIVE_MAGNIFICATION=20\nCAMERA_TYPE=Test camera\n";
  ini += "CURRENT_SLIDE_VERSION=" + spec.slide_version + "\n";
  if (spec.fluorescence) ini += "SLIDE_TYPE=SLIDE_TYPE_FLUORESCENCE\n";
  ini += "IMAGENUMBER_X=" + std::to_string(images_x) + "\n";
  ini += "IMAGENUMBER_Y=" + std::to_string(images_y) + "\n";
  ini += "CameraImageDivisionsPerSide=" + std::to_string(d) + "\n";
  ini += "[HIERARCHICAL]\nINDEXFILE=Index.dat\n";
  ini += "HIER_COUNT=" + std::to_string(spec.fluorescence ? 2 : 1) + "\n";
  ini += "HIER_0_NAME=Slide zoom level\nHIER_0_COUNT=" + std::to_string(spec.levels) + "\n";
  for (int level = 0; level < spec.levels; ++level) {
    const std::string key = "HIER_0_VAL_" + std::to_string(level);
    ini += key + "=ZoomLevel_" + std::to_string(level) + "\n";
    ini += key + "_SECTION=LAYER_0_LEVEL_" + std::to_string(level) + "_SECTION\n";
  }
  // Listed out of channel order, so that the channel numbers must be followed.
  struct Filter {
    const char* name;
    const char* colour;
    int channel;
  };
  // DAPI, for instance, is filter 1 but lies in channel 2, the blue samples.
  const Filter kFilters[3] = {{"FITC", "COLOR_R=0\nCOLOR_G=255\nCOLOR_B=0\n", 1},
                              {"DAPI", "COLOR_R=0\nCOLOR_G=0\nCOLOR_B=255\n", 2},
                              {"TRITC", "COLOR_R=255\nCOLOR_G=0\nCOLOR_B=0\n", 0}};
  if (spec.fluorescence) {
    ini += "HIER_1_NAME=Slide filter level\nHIER_1_COUNT=3\n";
    for (int i = 0; i < 3; ++i) {
      ini += "HIER_1_VAL_" + std::to_string(i) + "=FilterLevel_" + std::to_string(i) + "\n";
      ini += "HIER_1_VAL_" + std::to_string(i) + "_SECTION=FILTER_" + std::to_string(i) + "\n";
    }
  }
  ini += "NONHIER_COUNT=2\nNONHIER_0_NAME=Scan data layer\nNONHIER_0_COUNT=2\n";
  ini += "NONHIER_0_VAL_0=ScanDataLayer_SlideThumbnail\nNONHIER_0_VAL_0_SECTION=THUMB\n";
  ini += "NONHIER_0_VAL_1=ScanDataLayer_SlideBarcode\nNONHIER_0_VAL_1_SECTION=BARCODE\n";
  // The layer's name tells the two forms of the position data apart, so it must follow the same
  // flag as the compression above.
  ini += std::string("NONHIER_1_NAME=") +
         (spec.compressed_positions ? "StitchingIntensityLayer" : "VIMSLIDE_POSITION_BUFFER") +
         "\nNONHIER_1_COUNT=1\nNONHIER_1_VAL_0=default\n";
  ini += "[DATAFILE]\nFILE_COUNT=1\nFILE_0=Data0000.dat\n";
  for (int level = 0; level < spec.levels; ++level) {
    char mpp[32];
    // Doubles with each level, as the scale does: 0.25, 0.5, 1, 2.
    std::snprintf(mpp, sizeof mpp, "%g", 0.25 * (1 << level));
    ini += "[LAYER_0_LEVEL_" + std::to_string(level) + "_SECTION]\n";
    ini += "DIGITIZER_WIDTH=" + std::to_string(spec.tile_width) + "\n";
    ini += "DIGITIZER_HEIGHT=" + std::to_string(spec.tile_height) + "\n";
    ini += "IMAGE_FORMAT=JPEG\nIMAGE_COMPRESSION_FACTOR=100\n";
    ini += "IMAGE_FILL_COLOR_BGR=" + std::to_string(spec.fill_bgr) + "\n";
    ini += std::string("MICROMETER_PER_PIXEL_X=") + mpp + "\nMICROMETER_PER_PIXEL_Y=" + mpp + "\n";
  }
  if (spec.fluorescence) {
    for (int i = 0; i < 3; ++i) {
      ini += "[FILTER_" + std::to_string(i) + "]\nFILTER_NAME=" + kFilters[i].name + "\n";
      ini += kFilters[i].colour;
      // Exposure and gain differ for each filter (10 and 5, 20 and 6, 30 and 7), so that values
      // given to the wrong filter show.
      ini += "EXPOSURE_TIME=" + std::to_string(10 * (i + 1)) +
             "\nDIGITALGAIN=" + std::to_string(i + 5) +
             "\nSTORING_CHANNEL_NUMBER=" + std::to_string(kFilters[i].channel) + "\n";
    }
  }
  ini += "[THUMB]\nTHUMBNAIL_IMAGE_TYPE=JPEG\nTHUMBNAIL_IMAGE_WIDTH=" +
         std::to_string(thumbnail.width) +
         "\nTHUMBNAIL_IMAGE_HEIGHT=" + std::to_string(thumbnail.height) + "\n";
  // The size must be that of the label picture made above.
  ini += "[BARCODE]\nBARCODE_IMAGE_TYPE=JPEG\nBARCODE_IMAGE_WIDTH=40\nBARCODE_IMAGE_HEIGHT=30\n";

  WriteFile(slide_folder / "Slidedat.ini", ini);
  WriteFile(slide_folder / "Index.dat", index.Finish(hierarchical, non_hierarchical));
  WriteFile(slide_folder / "Data0000.dat", data);
  const std::filesystem::path slide = root / (name + ".mrxs");
  // The .mrxs file itself is empty; its name leads to the folder beside it, which holds the
  // content.
  WriteFile(slide, "");
  return slide.string();
}
