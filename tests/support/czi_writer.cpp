/*
 * Builds a CZI file in memory by appending segments to one growing buffer: header, metadata,
 * sub-blocks, attachments, then the two directories. The positions of sub-blocks and attachments
 * are noted as they are written, because the directories repeat them. The header comes first but
 * points to segments further on, so it is written as zeros and patched at the end. Segment sizes
 * are worked out before the contents are appended, so a change to a layout must be made in both
 * places.
 */
#include "support/czi_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

class Writer {
 public:
  size_t Size() const { return bytes_.size(); }
  Bytes Take() { return std::move(bytes_); }

  template <typename T>
  void Put(T value) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));  // the tests run on little-endian machines
    bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
  }
  // Fills exactly width bytes: shorter text is padded with zeros and longer text is cut. "CZI" at
  // width 8 becomes three letters and five zeros.
  void PutText(const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_.push_back(i < text.size() ? text[i] : 0);
  }
  void PutBytes(const Bytes& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Overwrites eight bytes that must already be in the buffer; it never extends it.
  void PatchI64(size_t at, int64_t value) { std::memcpy(&bytes_[at], &value, 8); }
  // Writes the 32 bytes that open a segment: a 16-byte Id and the size twice. The size leaves out
  // these 32 bytes, and the caller must append exactly that many afterwards.
  void Segment(const std::string& id, int64_t size) {
    PutText(id, 16);
    Put<int64_t>(size);
    Put<int64_t>(size);
  }

 private:
  Bytes bytes_;
};

std::string Xml(const CziFixture& f) {
  if (f.xml) return *f.xml;
  std::ostringstream x;
  x << "<?xml version=\"1.0\"?>\n<ImageDocument><Metadata>";
  if (f.scaling_x != 0) {
    x << "<Scaling><Items><Distance Id=\"X\"><Value>" << f.scaling_x
      << "</Value></Distance><Distance Id=\"Y\"><Value>" << f.scaling_y
      << "</Value></Distance></Items></Scaling>";
  }
  x << "<Information><Image><Dimensions><Channels>";
  for (const CziChannel& c : f.channels) {
    x << "<Channel Name=\"" << c.name << "\"><ContrastMethod>" << c.contrast << "</ContrastMethod>";
    if (c.bits) x << "<ComponentBitCount>" << c.bits << "</ComponentBitCount>";
    x << "<EmissionWavelength>" << c.emission << "</EmissionWavelength></Channel>";
  }
  x << "</Channels></Dimensions></Image></Information><DisplaySetting><Channels>";
  const size_t shown = f.display_channels.value_or(f.channels.size());
  for (size_t i = 0; i < shown; ++i) {
    // More displayed channels than real ones are filled with defaults: one channel with
    // display_channels at 3 gives two further entries with empty names.
    const CziChannel c = i < f.channels.size() ? f.channels[i] : CziChannel{};
    x << "<Channel><ShortName>" << c.name << "</ShortName><DyeMaxEmission>" << c.dye_emission
      << "</DyeMaxEmission><Gamma>" << f.gamma << "</Gamma></Channel>";
  }
  x << "</Channels></DisplaySetting>" << f.inner_metadata << "</Metadata></ImageDocument>";
  return x.str();
}

struct Dimension {
  char letter;
  int32_t start;
  int32_t size;
  int32_t stored;
};

std::vector<Dimension> DimensionsOf(const CziSubBlock& b) {
  std::vector<Dimension> d;
  // A stored size differs from the logical one on reduced levels: width 512 with stored_width 256
  // writes size 512 and stored 256, while stored_width 0 writes 512 twice.
  if (!b.omit_x) d.push_back({'X', b.x, b.width, b.stored_width ? b.stored_width : b.width});
  if (!b.omit_y) d.push_back({'Y', b.y, b.height, b.stored_height ? b.stored_height : b.height});
  d.push_back({'C', b.c, 1, 1});
  d.push_back({'Z', b.z, 1, 1});
  d.push_back({'S', b.s, 1, 1});
  d.push_back({'M', b.m, 1, 1});
  for (const auto& [letter, start] : b.extra) d.push_back({letter, start, 1, 1});
  return d;
}

// Used both inside the sub-block and in the directory, so that the two copies agree. The fixed
// part takes 2+4+8+4+4+1+5+4 = 32 bytes, and each dimension 20.
void PutDirectoryEntry(Writer& w, const CziSubBlock& b, int64_t position) {
  const std::vector<Dimension> dims = DimensionsOf(b);
  w.PutText("DV", 2);
  w.Put<int32_t>(b.pixel_type);
  w.Put<int64_t>(position);
  w.Put<int32_t>(0);
  w.Put<int32_t>(b.compression);
  w.Put<uint8_t>(0);
  w.Zeros(5);
  w.Put<int32_t>(static_cast<int32_t>(dims.size()));
  for (const Dimension& d : dims) {
    w.PutText(std::string(1, d.letter), 4);
    w.Put<int32_t>(d.start);
    w.Put<int32_t>(d.size);
    w.Put<float>(0.0f);
    w.Put<int32_t>(d.stored);
  }
}

// Must match what PutDirectoryEntry writes; the usual six dimensions give 32 + 120 = 152 bytes.
size_t EntrySize(const CziSubBlock& b) { return 32 + 20 * DimensionsOf(b).size(); }

}  // namespace

Bytes WriteCzi(const CziFixture& f) {
  Writer w;
  const auto id = [&](const char* name) { return f.scrambled_ids ? std::string("NOTHING") : name; };
  w.Segment(id("ZISRAWFILE"), 512);
  const size_t header = w.Size();
  w.Zeros(512);

  const size_t metadata_position = w.Size();
  const std::string xml = Xml(f);
  w.Segment(id("ZISRAWMETADATA"), static_cast<int64_t>(256 + xml.size()));
  w.Put<int32_t>(static_cast<int32_t>(xml.size()));
  w.Put<int32_t>(0);
  w.Zeros(248);
  w.PutText(xml, xml.size());

  std::vector<int64_t> positions;
  for (const CziSubBlock& b : f.sub_blocks) {
    positions.push_back(static_cast<int64_t>(w.Size()));
    // The data starts after 256 bytes, or later when the entry needs more room. Six dimensions
    // need 16 + 152 = 168, so 256 holds and 88 zeros follow the entry; eleven need 16 + 252 = 268,
    // and no padding is left.
    const size_t fixed = std::max<size_t>(256, 16 + EntrySize(b));
    // "DELETED" bypasses id(), so a deleted segment keeps its mark even with scrambled Ids. Its
    // entry still goes into the directory.
    w.Segment(b.deleted ? "DELETED" : id("ZISRAWSUBBLOCK"),
              static_cast<int64_t>(fixed + b.data.size()));
    w.Put<int32_t>(0);  // MetadataSize
    w.Put<int32_t>(0);  // AttachmentSize
    w.Put<int64_t>(static_cast<int64_t>(b.data.size()));
    const size_t entry_start = w.Size();
    PutDirectoryEntry(w, b, positions.back());
    w.Zeros(fixed - 16 - (w.Size() - entry_start));
    w.PutBytes(b.data);
  }

  std::vector<int64_t> attachment_positions;
  for (const CziAttachment& a : f.attachments) {
    attachment_positions.push_back(static_cast<int64_t>(w.Size()));
    w.Segment(a.deleted ? "DELETED" : id("ZISRAWATTACH"),
              static_cast<int64_t>(256 + a.data.size()));
    w.Put<int64_t>(static_cast<int64_t>(a.data.size()));
    w.Zeros(8);
    w.Zeros(128);  // the entry's copy
    w.Zeros(112);
    w.PutBytes(a.data);
  }

  const size_t directory_position = w.Size();
  size_t entries_size = 0;
  for (const CziSubBlock& b : f.sub_blocks) entries_size += EntrySize(b);
  w.Segment(id("ZISRAWDIRECTORY"), static_cast<int64_t>(128 + entries_size));
  w.Put<int32_t>(static_cast<int32_t>(f.sub_blocks.size()));
  w.Zeros(124);
  for (size_t i = 0; i < f.sub_blocks.size(); ++i)
    PutDirectoryEntry(w, f.sub_blocks[i], positions[i]);

  // Stays 0 when the directory is left out, and the header then carries 0 as its position.
  size_t attachment_directory = 0;
  if (!f.no_attachment_directory) {
    attachment_directory = w.Size();
    const size_t lead = f.short_attachment_directory ? 128 : 256;
    w.Segment(id("ZISRAWATTDIR"), static_cast<int64_t>(lead + 128 * f.attachments.size()));
    w.Put<int32_t>(static_cast<int32_t>(f.attachments.size()));
    w.Zeros(lead - 4);
    for (size_t i = 0; i < f.attachments.size(); ++i) {
      // Each entry adds up to 128 bytes (2+10+8+4+16+8+80), the figure used for the segment's size
      // above.
      w.PutText("A1", 2);
      w.Zeros(10);
      w.Put<int64_t>(attachment_positions[i]);
      w.Put<int32_t>(0);
      w.Zeros(16);
      w.PutText("CZI", 8);
      w.PutText(f.attachments[i].name, 80);
    }
  }
  // The offsets count from the end of the header segment's first 32 bytes, so 52 is byte 84 of the
  // file.
  w.PatchI64(header + 52, static_cast<int64_t>(directory_position));
  w.PatchI64(header + 60, static_cast<int64_t>(metadata_position));
  w.PatchI64(header + 72, static_cast<int64_t>(attachment_directory));
  return w.Take();
}

Bytes CziRawPixels(const Picture& picture) {
  Bytes bytes = picture.samples;
  if (picture.channels == 3) {
    // Swaps the first and third sample of each pixel, so 10, 20, 30 becomes 30, 20, 10; grey
    // pictures pass unchanged.
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
  }
  return bytes;
}
