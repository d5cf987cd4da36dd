/*
 * Pins down how qvxVariant stores, converts and compares values, and how the text-keyed maps treat
 * their keys. The tests build a variant from a literal, convert or compare it, and check the
 * outcome; the table-driven ones stream the input so that a failing row can be recognised. Refused
 * conversions go through EXPECT_QVX_ERROR with an error code and, usually, the exact text. Each
 * test builds its own values, so the tests need no particular order.
 */
#include "foundation/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/error_matchers.h"
#include "foundation/object_map.h"

namespace {

TEST(VariantTest, StoresIntegersOfEveryWidthAsSigned64) {
  EXPECT_EQ(qvxVariant(int8_t{-5}).ToInt64(), -5);
  // Unsigned 32-bit input is widened without its top bit becoming a sign: the value stays
  // 4294967295 instead of turning into -1.
  EXPECT_EQ(qvxVariant(uint32_t{0xFFFFFFFF}).ToInt64(), 4294967295LL);
  // The largest uint64_t has every bit set, which reads as -1 in a signed 64-bit integer. The
  // unsigned origin is not remembered, so the text form is "-1" as well.
  EXPECT_EQ(qvxVariant(std::numeric_limits<uint64_t>::max()).ToInt64(), -1);
  EXPECT_EQ(qvxVariant(std::numeric_limits<uint64_t>::max()).ToString(), "-1");
  EXPECT_EQ(qvxVariant(true).GetType(), qvxVariantType::kInteger);
  EXPECT_EQ(qvxVariant(true).ToInt64(), 1);
  EXPECT_EQ(qvxVariant(0.25f).GetType(), qvxVariantType::kFloat);
  EXPECT_TRUE(qvxVariant().IsEmpty());
  EXPECT_TRUE(qvxVariant("").HasValue());
}

// Leading blanks and a sign are accepted, then decimal digits up to the first other character:
// "0x10" stops at the x and gives 0, "1,5" gives 1. Text without digits gives 0 rather than an
// error, and numbers beyond 64 bits stop at the nearer limit.
TEST(VariantTest, ReadsTextsAsIntegersLikeStrtoll) {
  const struct {
    const char* text;
    int64_t expected;
  } cases[] = {
      {" 42abc", 42},
      {"abc", 0},
      {"0x10", 0},
      {"1,5", 1},
      {"-17", -17},
      {"+8", 8},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(qvxVariant(c.text).ToInt64(), c.expected) << c.text;
}

// The fraction is dropped towards zero before the range matters, so 2147483647.9 still fits an
// int. A plain C++ cast of 1e30 or NaN to int64_t is undefined, which is why their result is
// pinned to a fixed value.
TEST(VariantTest, TruncatesFloatsAndMapsUnrepresentableOnesToTheLowestInteger) {
  EXPECT_EQ(qvxVariant(2147483647.9).ToInt(), 2147483647);
  EXPECT_EQ(qvxVariant(-3.9).ToInt64(), -3);
  EXPECT_EQ(qvxVariant(1e30).ToInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(qvxVariant(std::nan("")).ToInt64(), std::numeric_limits<int64_t>::min());
}

// The error text shows the value as ToString prints it, hence "70000.000000" for a double. The
// limits themselves are accepted: 65535 as a word, 4294967295 as a dword and -2147483648 as an
// int.
TEST(VariantTest, RangeCheckedConversionsNameTheValueAndTheTarget) {
  EXPECT_QVX_ERROR(qvxVariant("2147483648").ToInt(), 9, "2147483648 -> int");
  EXPECT_QVX_ERROR(qvxVariant(-1).ToWord(), 9, "-1 -> word");
  EXPECT_QVX_ERROR(qvxVariant(70000.0).ToWord(), 9, "70000.000000 -> word");
  EXPECT_QVX_ERROR(qvxVariant(int64_t{-1}).ToDword(), 9, "-1 -> dword");
  EXPECT_EQ(qvxVariant(int64_t{4294967295}).ToDword(), 4294967295u);
  EXPECT_EQ(qvxVariant(65535).ToWord(), 65535);
  EXPECT_EQ(qvxVariant(int64_t{-2147483648LL}).ToInt(), std::numeric_limits<int32_t>::min());
}

TEST(VariantTest, AcceptsCommaOrPointAsTheDecimalSeparator) {
  ASSERT_EQ(qvxDecimalPoint(), '.') << "the tests run in a locale whose decimal point is '.'";
  EXPECT_DOUBLE_EQ(qvxVariant("2,5").ToDouble(), 2.5);
  EXPECT_DOUBLE_EQ(qvxVariant("2.5").ToDouble(), 2.5);
  // A comma is a decimal separator and not a thousands mark, so this reads as 1.000 and stops at
  // the point that follows.
  EXPECT_DOUBLE_EQ(qvxVariant("1,000.5").ToDouble(), 1.0);
  EXPECT_DOUBLE_EQ(qvxVariant("  -1.5e3xyz").ToDouble(), -1500.0);
  EXPECT_DOUBLE_EQ(qvxVariant("nothing").ToDouble(), 0.0);
  EXPECT_DOUBLE_EQ(qvxVariant().ToDouble(), 0.0);
  EXPECT_FLOAT_EQ(qvxVariant("0,25").ToFloat(), 0.25f);
}

// Text that is not one of the words goes through the integer reading: "-3" is non-zero and so
// true, "abc" reads as 0 and so false. Floats lose their fraction first, so 0.5 becomes 0 and
// gives false while 1.5 becomes 1 and gives true.
TEST(VariantTest, ReadsBooleanWordsWithoutCaseAndOtherwiseTheInteger) {
  const struct {
    qvxVariant value;
    bool expected;
  } cases[] = {
      {"yes", true},    {"ON", true}, {"True", true},        {"off", false}, {"NO", false},
      {"false", false}, {"-3", true}, {"", false},           {"abc", false}, {"2", true},
      {0.5, false},     {1.5, true},  {qvxVariant(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToBool(), c.expected) << c.value.ToString();
}

TEST(VariantTest, PrintsIntegersAndFloatsInTheCLocale) {
  EXPECT_EQ(qvxVariant(-42).ToString(), "-42");
  EXPECT_EQ(qvxVariant(0.25).ToString(), "0.250000");
  EXPECT_EQ(qvxVariant(1500.0f).ToString(), "1500.000000");
  EXPECT_EQ(qvxVariant().ToString(), "");
}

// The buffer is gone once this returns, so the variant must be able to hand out the bytes without
// it.
qvxVariant Binary(std::initializer_list<uint8_t> bytes, const char* name = "block") {
  qvxBuffer buffer;
  buffer.Assign(std::data(bytes), static_cast<uint32_t>(bytes.size()), name);
  return qvxVariant(buffer);
}

TEST(VariantTest, BinaryValuesConvertToNothingElse) {
  const qvxVariant binary = Binary({1, 2, 3});
  const char* info = "Attempted variant conversion from binary to other type.";
  EXPECT_QVX_ERROR(binary.ToInt64(), 10, info);
  EXPECT_QVX_ERROR(binary.ToDouble(), 10, info);
  EXPECT_QVX_ERROR(binary.ToString(), 10, info);
  EXPECT_QVX_ERROR(binary.ToBool(), 10, info);
  EXPECT_QVX_ERROR(qvxVariant("text").ToBuffer(), 10, info);
}

TEST(VariantTest, CopiesOfBinaryValuesAreIndependent) {
  qvxVariant original = Binary({1, 2, 3}, "rows");
  const qvxVariant copy = original;
  original.Clear();
  const qvxBuffer bytes = copy.ToBuffer();
  // Checked with ASSERT because the next line reads the third byte.
  ASSERT_EQ(bytes.GetSize(), 3u);
  EXPECT_EQ(bytes.GetPointer().Get()[2], 3);
  EXPECT_EQ(bytes.GetName(), "rows");
}

// The right operand is converted to the left one's type, so swapping the sides can change the
// answer. 3 == 3.7 holds because 3.7 becomes 3; "3" == 3.0 fails because 3.0 becomes "3.000000",
// while 3.0 == "3" compares two numbers and holds.
TEST(VariantTest, ComparesInTheTypeOfTheLeftOperand) {
  EXPECT_TRUE(qvxVariant(3) == qvxVariant("3"));
  EXPECT_TRUE(qvxVariant(3) == qvxVariant(3.7));
  EXPECT_FALSE(qvxVariant("3") == qvxVariant(3.0));
  EXPECT_TRUE(qvxVariant(3.0) == qvxVariant("3"));
  EXPECT_FALSE(qvxVariant(std::nan("")) == qvxVariant(std::nan("")));
  EXPECT_TRUE(qvxVariant() == qvxVariant());
  EXPECT_FALSE(qvxVariant() == qvxVariant(0));
  EXPECT_TRUE(qvxVariant("a") != qvxVariant("A"));
}

TEST(VariantTest, BinaryValuesAreEqualOnlyWhenTheirBytesAre) {
  EXPECT_TRUE(Binary({1, 2, 3}) == Binary({1, 2, 3}, "other name"));
  EXPECT_FALSE(Binary({1, 2, 3}) == Binary({1, 2, 4}));
  EXPECT_FALSE(Binary({1, 2, 3}) == Binary({1, 2}));
  EXPECT_FALSE(Binary({1}) == qvxVariant(qvxBuffer()));
  EXPECT_TRUE(qvxVariant(qvxBuffer()) == qvxVariant(qvxBuffer()));
  // A binary left operand needs the right one as a buffer, which an empty variant cannot give, so
  // the comparison throws. With the empty variant on the left, as on the next line, the answer is
  // a plain false.
  EXPECT_QVX_ERROR((void)(Binary({1}) == qvxVariant()), 10);
  EXPECT_FALSE(qvxVariant() == Binary({1}));
}

// The second assignment finds the existing entry and replaces its value, but the key keeps the
// spelling it was inserted with.
TEST(ObjectMapTest, KeysIgnoreCaseAndKeepTheirFirstSpelling) {
  qvxObjectMap<qvxVariant> map;
  map["Lens"] = 20;
  map["LENS"] = 40;
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, "Lens");
  EXPECT_EQ(map.Get("lens").ToInt(), 40);
  EXPECT_TRUE(map.Contains("lEnS"));
}

TEST(ObjectMapTest, GetReturnsTheDefaultWithoutInsertingAndIndexingInserts) {
  qvxObjectMap<qvxVariant> map;
  EXPECT_TRUE(map.Get("missing").IsEmpty());
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.Get("missing", 7).ToInt(), 7);
  // Even reading through operator[] adds the key with an empty value; lookups that must leave the
  // map alone need Get.
  EXPECT_TRUE(map["missing"].IsEmpty());
  EXPECT_EQ(map.size(), 1u);
}

// As a signed byte 0xC3 is -61, below 'A' at 65. Among the others case is ignored, and "A"
// precedes "a_" as its prefix.
TEST(ObjectMapTest, OrdersHighBytesBeforeAscii) {
  qvxObjectMap<std::string> map;
  for (const char* key : {"b", "A", "a_", "\xC3\xA9"}) map[key] = key;
  std::vector<std::string> order;
  for (const auto& [key, value] : map) order.push_back(key);
  EXPECT_EQ(order, (std::vector<std::string>{"\xC3\xA9", "A", "a_", "b"}));
}

// Counts the living instances in the caller's variable, which must outlive them because it is held
// by reference.
struct Counted {
  explicit Counted(int& counter) : count(counter) { ++count; }
  virtual ~Counted() { --count; }
  int& count;
};

TEST(ObjectMapTest, OwnedPointerMapsDeleteTheirValues) {
  int alive = 0;
  {
    // Lives in an inner block so that the map is destroyed before the last check. Three objects
    // are created, but "ONE" replaces and deletes the one stored as "one", leaving 2 alive.
    qvxOwnedPtrMap<Counted> map;
    map.Set("one", std::make_unique<Counted>(alive));
    map.Set("ONE", std::make_unique<Counted>(alive));
    map.Set("two", std::make_unique<Counted>(alive));
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(map.Get("Two"), map["two"].get());
    EXPECT_EQ(map.Get("three"), nullptr);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
