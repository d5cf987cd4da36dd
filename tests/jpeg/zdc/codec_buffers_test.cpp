// What a read hands back beyond pixels: the tables of its stream, exported into the record's
// given-table entries, and the buffers that a record with `keep_buffers` leaves to its owner.

#include <gtest/gtest.h>

#include <array>

#include "jpeg/zdc/codec.h"
#include "support/jpeg_fixture.h"
#include "support/picture.h"

namespace {

// The stream without its DQT and DHT segments, as streams that share tables are stored.
Bytes Abbreviated(const Bytes& stream) {
  Bytes out(stream.begin(), stream.begin() + 2);
  for (size_t i = 2; i + 3 < stream.size();) {
    const int marker = stream[i + 1];
    const size_t length = static_cast<size_t>(stream[i + 2] << 8 | stream[i + 3]);
    if (marker == 0xDA) {
      out.insert(out.end(), stream.begin() + static_cast<long>(i), stream.end());
      break;
    }
    if (marker != 0xDB && marker != 0xC4) {
      out.insert(out.end(), stream.begin() + static_cast<long>(i),
                 stream.begin() + static_cast<long>(i + 2 + length));
    }
    i += 2 + length;
  }
  return out;
}

void AimAt(JPEG_PROPERTIES& properties, Picture& picture) {
  properties.image_buffer = picture.samples.data();
  properties.image_width = picture.width;
  properties.image_height = picture.height;
  properties.image_channels = picture.channels;
  properties.image_color = ZdcColor::kRgb;
}

TEST(Tables, AReadExportsItsStreamsTablesForAnAbbreviatedStream) {
  JpegFixtureSettings settings;
  settings.optimise = true;  // Tables of this stream's own, not the standard ones.
  const Bytes stream = EncodeJpegFixture(TissuePicture(48, 32, 3, 4), settings);
  Picture expected(48, 32, 3);
  {
    JPEG_PROPERTIES properties;
    zdcInit(properties);
    properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
    properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
    AimAt(properties, expected);
    ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), 0);
    zdcFree(properties);
  }

  std::array<std::array<uint8_t, 64>, 4> quant{};
  std::array<std::array<uint8_t, 16>, 8> counts{};
  std::array<std::array<uint8_t, 256>, 8> symbols{};
  JPEG_PROPERTIES properties;
  zdcInit(properties);
  for (size_t i = 0; i < 4; ++i) properties.given_quant_tables[i].values = quant[i].data();
  for (size_t i = 0; i < 8; ++i) {
    properties.given_huffman_tables[i].bits = counts[i].data();
    properties.given_huffman_tables[i].values = symbols[i].data();
  }
  properties.jpeg_buffer = const_cast<uint8_t*>(stream.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(stream.size());
  Picture probe(1, 1, 3);
  AimAt(properties, probe);
  ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadParamsMemory), 0);
  // Each table as the stream holds it: DQT 0 and 1, DHT DC 0, AC 0, DC 1, AC 1.
  for (size_t i = 0, dqt = 0, dht = 0; i + 4 < stream.size(); ++i) {
    if (stream[i] != 0xFF) continue;
    if (stream[i + 1] == 0xDB) {
      const auto table = stream.begin() + static_cast<long>(i + 5);
      EXPECT_TRUE(std::equal(table, table + 64, quant[stream[i + 4] & 15].begin()))
          << "DQT " << dqt++;
    } else if (stream[i + 1] == 0xC4) {
      const int selector = stream[i + 4];
      const size_t entry =
          static_cast<size_t>(selector >> 4) + 2 * static_cast<size_t>(selector & 15);
      const auto table = stream.begin() + static_cast<long>(i + 5);
      int total = 0;
      for (int k = 0; k < 16; ++k) total += table[k];
      EXPECT_TRUE(std::equal(table, table + 16, counts[entry].begin())) << "DHT " << dht;
      EXPECT_TRUE(std::equal(table + 16, table + 16 + total, symbols[entry].begin()))
          << "DHT " << dht++;
      EXPECT_EQ(properties.given_huffman_tables[entry].table_class,
                static_cast<uint32_t>(selector >> 4));
    } else if (stream[i + 1] == 0xDA) {
      break;
    }
  }

  // The exported tables serve a stream that carries none.
  const Bytes abbreviated = Abbreviated(stream);
  properties.jpeg_buffer = const_cast<uint8_t*>(abbreviated.data());
  properties.jpeg_buffer_size = static_cast<uint32_t>(abbreviated.size());
  properties.use_given_quant_tables = 1;
  properties.use_given_huffman_tables = 1;
  Picture decoded(48, 32, 3);
  AimAt(properties, decoded);
  ASSERT_EQ(zdcRead(properties, ZdcIOType::kReadMemory), 0);
  EXPECT_EQ(decoded, expected);
  zdcFree(properties);
}

// A region near the bottom of a stream without restart markers, read by three records: the first
// walks from the start and keeps its buffers; the second, handed them, starts at the region's
// rows; the third, without them, walks again.
TEST(KeptBuffers, ARecordHandedThemStartsWhereTheLastOneFoundTheRows) {
  const Bytes stream = EncodeJpegFixture(TissuePicture(1024, 1024, 3, 8));
  uint64_t bytes_read = 0;
  ZdcCallbackSource source(stream.size(), [&](uint64_t offset, std::span<uint8_t> out) -> int64_t {
    if (offset >= stream.size()) return 0;
    const size_t count = std::min<size_t>(out.size(), stream.size() - offset);
    std::copy_n(stream.begin() + static_cast<long>(offset), count, out.begin());
    bytes_read += count;
    return static_cast<int64_t>(count);
  });
  const ZdcRect region{40, 976, 200, 1024};
  auto read = [&](JPEG_PROPERTIES& properties, Picture& out) {
    properties.jpeg_source = &source;
    properties.roi = region;
    AimAt(properties, out);
    bytes_read = 0;
    EXPECT_EQ(zdcRead(properties, ZdcIOType::kReadFile), 2);
    return bytes_read;
  };

  JPEG_PROPERTIES first;
  zdcInit(first);
  first.keep_buffers = 1;
  Picture walked(160, 48, 3);
  const uint64_t walking = read(first, walked);
  ASSERT_EQ(zdcFree(first), 0);
  ASSERT_TRUE(first.kept_buffers);

  JPEG_PROPERTIES second;
  zdcInit(second);
  second.kept_buffers = std::move(first.kept_buffers);
  Picture entered(160, 48, 3);
  const uint64_t entering = read(second, entered);
  EXPECT_EQ(entered, walked);
  // The stream is read in chunks of 64 KiB: the header's, then those of the region's rows.
  EXPECT_LT(entering * 3, walking) << "the second record starts at the region's first row";
  EXPECT_FALSE(second.kept_buffers) << "taken over by the read";
  zdcFree(second);
  EXPECT_FALSE(second.kept_buffers) << "released without keep_buffers";

  JPEG_PROPERTIES third;
  zdcInit(third);
  Picture again(160, 48, 3);
  EXPECT_EQ(read(third, again), walking);
  EXPECT_EQ(again, walked);
  zdcFree(third);
}

}  // namespace
