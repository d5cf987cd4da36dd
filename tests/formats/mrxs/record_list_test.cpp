#include "formats/mrxs/record_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/image_fixtures.h"

namespace {

void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A head at 0 and pages of 4-byte records at 8 and 20.
std::vector<uint8_t> TwoPages(uint32_t second_next) {
  std::vector<uint8_t> bytes;
  Put(bytes, 0, 0);
  Put(bytes, 4, 8);
  Put(bytes, 8, 1);  // one record
  Put(bytes, 12, 20);
  Put(bytes, 16, 0xAAAA);
  Put(bytes, 20, 1);
  Put(bytes, 24, second_next);
  Put(bytes, 28, 0xBBBB);
  return bytes;
}

uint32_t Walk(const std::vector<uint8_t>& bytes, uint32_t head, int* pages = nullptr) {
  return Failure([&] {
           qvxMrxsRecordList list(bytes, head, 4);
           qvxMrxsPage page;
           int count = 0;
           while (list.Next(page)) {
             page.records.ReadU32();
             ++count;
           }
           if (pages != nullptr) *pages = count;
         })
      .first;
}

TEST(MrxsRecordList, WalksPagesAndRefusesDamagedChains) {
  int pages = 0;
  EXPECT_EQ(Walk(TwoPages(0), 0, &pages), 0U);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(Walk(TwoPages(8), 0), 1037U);   // back to the first page
  EXPECT_EQ(Walk(TwoPages(20), 0), 1037U);  // to itself
  EXPECT_EQ(Walk(TwoPages(4000), 0), 8U);   // outside the index
  EXPECT_EQ(Walk(TwoPages(0), 16), 1U);     // a head whose first field is not 0
  std::vector<uint8_t> huge = TwoPages(0);
  Put(huge, 8, 0x7FFFFFFF);  // more records than the index holds
  EXPECT_EQ(Walk(huge, 0), 8U);
}

}  // namespace
