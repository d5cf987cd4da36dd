/*
 * Compresses known bytes with zlib and expects qvxInflateBuffer to return them, then feeds it
 * broken streams and checks the reported zlib result. Deflate and Sequence prepare the input for
 * these tests. The date parser tests at the end share only the error matcher.
 */
#include "foundation/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <vector>

#include "foundation/date_parsers.h"
#include "foundation/error_matchers.h"

namespace {

qvxBuffer Deflate(const std::vector<uint8_t>& bytes) {
  // compressBound gives the worst-case size. compress then overwrites size with the real length,
  // and just that many bytes go into the buffer.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> packed(size);
  EXPECT_EQ(compress(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
  qvxBuffer buffer;
  buffer.Assign(packed.data(), static_cast<uint32_t>(size), "packed");
  return buffer;
}

std::vector<uint8_t> Sequence(size_t count) {
  std::vector<uint8_t> bytes(count);
  // The pattern repeats every 251 bytes, for instance i = 36 gives 252 % 251 = 1. It therefore
  // packs well, and large outputs are many times the size of their input.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 % 251);
  return bytes;
}

TEST(InflateTest, YieldsExactlyTheInflatedBytes) {
  for (const size_t count : {size_t{1}, size_t{150}, size_t{1000}, size_t{300000}}) {
    const std::vector<uint8_t> bytes = Sequence(count);
    const qvxBuffer output = qvxInflateBuffer(Deflate(bytes));
    // The size must be asserted first, because std::equal reads count bytes from the output
    // without knowing its length.
    ASSERT_EQ(output.GetSize(), count);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), output.GetPointer().Get()));
  }
}

TEST(InflateTest, BrokenStreamsFailWithTheZlibResult) {
  EXPECT_QVX_ERROR(qvxInflateBuffer(qvxBuffer()), 1,
                   "Inflate failed - zlib returned error code -5");
  qvxBuffer corrupt;
  // A zlib header read as a big-endian number must be a multiple of 31. 0x1234 is 4660, which
  // leaves 10, so zlib reports a data error, -3.
  corrupt.Assign("\x12\x34\x56\x78", 4, "");
  EXPECT_QVX_ERROR(qvxInflateBuffer(corrupt), 1, "Inflate failed - zlib returned error code -3");
  qvxBuffer truncated = Deflate(Sequence(5000));
  // Half a stream is valid as far as it goes but never ends, so the result is -5 as for empty
  // input, not -3.
  truncated.Resize(truncated.GetSize() / 2);
  EXPECT_QVX_ERROR(qvxInflateBuffer(truncated), 1, "Inflate failed - zlib returned error code -5");
  EXPECT_QVX_ERROR(qvxCheckZlibResult(-2, "InflateEnd failed"), 1,
                   "InflateEnd failed - zlib returned error code -2");
}

TEST(DateParserTest, ReadsFixedFieldsAsUtc) {
  const struct {
    qvxDateTime value;
    const char* text;
  } cases[] = {
      {qvxParseTiffDateTime("2019:03:07 14:05:09"), "2019-03-07T14:05:09"},
      {qvxParseTiffDateTime("2019-03-07T14:05:09"), "2019-03-07T14:05:09"},
      {qvxParseMrxsDateTime("07/03/2019 14:05:09"), "2019-03-07T14:05:09"},
      {qvxParseTiffDateTime("2019:13:07 14:05:09"), "2020-01-07T14:05:09"},
      {qvxParseTiffDateTime("2019:12:31 23:59:58"), "2019-12-31T23:59:58"},
      {qvxParseTiffDateTime("1960:02:29 00:00:00"), "1960-02-29T00:00:00"},
  };
  // Fields are taken by position, so dashes and a T pass for colons and a blank. The Mirax form
  // has the day first, and month 13 of 2019 rolls over to January 2020.
  for (const auto& c : cases) EXPECT_EQ(c.value.GetText(), c.text);
  // One day of 86400 seconds plus one second after the epoch.
  EXPECT_EQ(qvxParseTiffDateTime("1970:01:02 00:00:01").GetTime(), 86401);
  EXPECT_TRUE(qvxParseTiffDateTime("1970:01:02 00:00:01").IsFloating());
}

TEST(DateParserTest, RefusesTextsOfAnotherLength) {
  // The trailing blank makes 20 characters instead of 19. The refused text itself is the error's
  // info.
  EXPECT_QVX_ERROR(qvxParseTiffDateTime("2019:03:07 14:05:09 "), 8, "2019:03:07 14:05:09 ");
  EXPECT_QVX_ERROR(qvxParseMrxsDateTime(""), 8, "");
}

}  // namespace
