/*
 * Checks how qvxBuffer allocates, resizes, copies, moves and hands out pointers, and what state it
 * is left in when a request fails. Refused sizes carry code 2 and positions outside the block code
 * 8. Several tests look at the buffer again after an error, because a failed call must leave the
 * size and allocation as they were. The name given at allocation travels with the bytes and begins
 * the error text.
 */
#include "foundation/buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "foundation/error_matchers.h"

namespace {

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
bool InfoStartsWith(const qvxException& error, const std::string& prefix) {
  return error.GetInfo().rfind(prefix, 0) == 0;
}

TEST(BufferTest, SizesBeyond32BitsOrBelowZeroFailWhateverTheFlag) {
  try {
    qvxBuffer buffer(int32_t{-1}, "x");
    FAIL();
  } catch (const qvxException& error) {
    EXPECT_EQ(error.GetCode(), 2u);
    EXPECT_TRUE(InfoStartsWith(error, "x - requested buffer size ")) << error.GetInfo();
  }
  qvxBuffer buffer;
  // The braces on the sizes choose the signed 32-bit or the unsigned 64-bit overload. A negative
  // size fails even with the last argument false, and 4294967296 is the first size that no longer
  // fits 32 bits.
  EXPECT_QVX_ERROR(buffer.Allocate(int32_t{-1}, "x", false), 2);
  EXPECT_QVX_ERROR(buffer.Allocate(uint64_t{4294967296}, "big"), 2);
  EXPECT_FALSE(buffer.IsAllocated());
  try {
    qvxBuffer unnamed(uint64_t{1} << 40, "");
    FAIL();
  } catch (const qvxException& error) {
    // An empty name still leaves the separator, so the text begins with a space and a dash.
    EXPECT_TRUE(InfoStartsWith(error, " - requested buffer size 1.00 TB")) << error.GetInfo();
  }
}

// Small blocks come back from the heap as they were left; large ones as fresh pages.
TEST(BufferTest, ZeroedBlocksAreZeroWhereverTheHeapTakesThemFrom) {
  for (const uint32_t size : {64u, 4096u, 3u << 20}) {
    qvxBuffer dirty(size, "dirty");
    // Filling and freeing a block of the same size first makes it likely that the heap hands back
    // bytes of 0xAB, which would expose an allocation that is not cleared.
    std::memset(dirty.GetPointer().Get(), 0xAB, size);
    dirty.Free();
    qvxBuffer zeroed;
    zeroed.AllocateZeroed(uint64_t{size}, "zeroed");
    ASSERT_EQ(zeroed.GetSize(), size);
    const std::span<const uint8_t> bytes = zeroed.Bytes();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
  }
  qvxBuffer buffer;
  EXPECT_QVX_ERROR(buffer.AllocateZeroed(uint64_t{4294967296}, "big"), 2);
  EXPECT_FALSE(buffer.IsAllocated());
}

TEST(BufferTest, ResizeKeepsTheCommonBytes) {
  qvxBuffer buffer(uint32_t{100}, "rows");
  std::iota(buffer.Bytes().begin(), buffer.Bytes().end(), uint8_t{0});
  // Bytes 0 to 49 survive both the shrink and the growth back to 100. Nothing is promised here
  // about bytes 50 to 99 after growing.
  buffer.Resize(uint32_t{50});
  ASSERT_EQ(buffer.GetSize(), 50u);
  EXPECT_EQ(buffer.Bytes()[49], 49);
  buffer.Resize(uint32_t{100});
  EXPECT_EQ(buffer.GetSize(), 100u);
  EXPECT_EQ(buffer.Bytes()[49], 49);
  // Resizing to the present size keeps the same block, so pointers into it stay valid.
  const uint8_t* block = buffer.GetPointer().Get();
  buffer.Resize(uint32_t{100});
  EXPECT_EQ(buffer.GetPointer().Get(), block);
  EXPECT_QVX_ERROR(buffer.Resize(uint64_t{1} << 33), 2);
  EXPECT_EQ(buffer.GetSize(), 100u);
}

TEST(BufferTest, PointerAccessIsRangeChecked) {
  qvxBuffer buffer(uint32_t{8}, "b");
  EXPECT_EQ(buffer.GetPointer(7).Get(), buffer.GetPointer().Get() + 7);
  EXPECT_QVX_ERROR(buffer.GetPointer(8, true), 8, "qvxBuffer::GetPointer");
  EXPECT_QVX_ERROR(buffer.GetPointer(-1, true), 8);
  // Without the check, the position one past the last byte is allowed and equals GetEnd.
  EXPECT_EQ(buffer.GetPointer(8, false), buffer.GetEnd());
  EXPECT_QVX_ERROR(buffer.GetView(9, 1), 8);
  EXPECT_EQ(buffer.GetView(2, 100).length, 100u);
}

TEST(BufferTest, CopiesCarryBytesAndNames) {
  qvxBuffer source;
  source.Assign("abc", 3, "");
  qvxBuffer unnamed;
  unnamed.Copy(source, "");
  EXPECT_EQ(unnamed.GetName(), "");
  qvxBuffer named;
  named.Copy(source, "rows");
  EXPECT_EQ(named.GetName(), "rows");
  EXPECT_EQ(std::memcmp(named.GetPointer().Get(), "abc", 3), 0);
  const qvxBuffer copy(named);
  EXPECT_EQ(copy.GetName(), "rows");
  // A copy owns a block of its own; only the contents and the name match.
  EXPECT_NE(copy.GetPointer(), named.GetPointer());

  qvxBuffer empty_copy{qvxBuffer(uint32_t{0}, "zero")};
  EXPECT_EQ(empty_copy.GetSize(), 0u);

  // The bytes must be taken before the old block is released or overwritten: from "abc", offset 1
  // and length 2 give "bc".
  named.Assign(named.GetPointer().Get() + 1, 2, "tail");  // a source inside the buffer itself
  EXPECT_EQ(std::memcmp(named.GetPointer().Get(), "bc", 2), 0);
  // Assigning nothing releases the block but keeps the earlier name.
  named.Assign(nullptr, 0, "ignored");
  EXPECT_FALSE(named.IsAllocated());
  EXPECT_EQ(named.GetName(), "tail");
}

TEST(BufferTest, MovingLeavesTheSourceEmpty) {
  qvxBuffer source;
  source.Assign("abc", 3, "rows");
  qvxBuffer target(std::move(source));
  EXPECT_FALSE(source.IsAllocated());
  EXPECT_EQ(source.GetName(), "");
  EXPECT_EQ(target.GetName(), "rows");
  // A buffer of size zero counts as allocated, unlike one that was moved from, and clearing it
  // must do nothing.
  qvxBuffer zero(uint32_t{0}, "z");
  EXPECT_TRUE(zero.IsAllocated());
  zero.Zero();
  target.Zero();
  EXPECT_EQ(target.Bytes()[1], 0);
}

}  // namespace
