#include "foundation/property_key.h"

#include <gtest/gtest.h>

namespace {

TEST(PropertyKeyTest, ParsesGroupAndNameAtTheFirstDot) {
  const struct {
    const char* text;
    const char* group;
    const char* name;
    const char* printed;
  } cases[] = {
      {"qvxImage.Lens", "qvxImage", "Lens", "qvxImage.Lens"},
      {"a.b.c", "a", "b.c", "a.b.c"},
      {"Lens", "", "Lens", ".Lens"},
      {".Lens", "", "Lens", ".Lens"},
      {"Lens.", "Lens", "", "Lens."},
  };
  for (const auto& c : cases) {
    const qvxPropertyKey key{std::string(c.text)};
    EXPECT_EQ(key.GetGroup(), c.group) << c.text;
    EXPECT_EQ(key.GetName(), c.name) << c.text;
    EXPECT_EQ(key.GetText(), c.printed) << c.text;
  }
}

TEST(PropertyKeyTest, ComparesGroupAndNameWithoutCaseAndIgnoresAttributes) {
  qvxPropertyKey upper("QVXIMAGE", "lens");
  const qvxPropertyKey key("qvxImage", "Lens");
  upper.SetAttribute("PointNo", 3);
  EXPECT_TRUE(upper == key);
  EXPECT_FALSE(qvxPropertyKey("qvxImage", "Lenses") == key);
  EXPECT_FALSE(upper < key || key < upper);
}

TEST(PropertyKeyTest, AttributesAreNamedWithoutCase) {
  qvxPropertyKey key("qvxImage", "Points");
  EXPECT_TRUE(key.GetAttribute("PointNo").IsEmpty());
  EXPECT_TRUE(key.GetAttributes().empty());
  key.SetAttribute("Axis", 1);
  key.SetAttribute("AXIS", 2);
  ASSERT_EQ(key.GetAttributes().size(), 1u);
  EXPECT_EQ(key.GetAttribute("axis").ToInt(), 2);
  key.RemoveAttribute("aXis");
  EXPECT_TRUE(key.GetAttributes().empty());
}

}  // namespace
