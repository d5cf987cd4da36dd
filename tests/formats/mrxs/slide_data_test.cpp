/*
 * Loads key files written into a scratch folder and checks how their numbered keys become nodes,
 * entries and file names. Load turns a slide path into the place of Slidedat.ini and reads it; the
 * lookups afterwards work on what was loaded. Missing items give null or an exception, depending
 * on the lookup's last argument.
 */
#include "formats/mrxs/slide_data.h"

#include <gtest/gtest.h>

#include "foundation/exception.h"
#include "support/scratch_folder.h"

namespace {

// The gaps are deliberate test input: value 1 of the first list names an absent section, value 2
// names none, HIER_2 has neither name nor values, and DATAFILE lists one file.
constexpr char kHierarchy[] =
    "[HIERARCHICAL]\n"
    "HIER_COUNT=3\nHIER_0_NAME=Slide zoom level\nHIER_0_COUNT=3\n"
    "HIER_0_VAL_0=ZoomLevel_0\nHIER_0_VAL_0_SECTION=LEVEL_0\n"
    "HIER_0_VAL_1=ZoomLevel_1\nHIER_0_VAL_1_SECTION=NOT_THERE\n"
    "HIER_0_VAL_2=ZoomLevel_2\n"
    "HIER_1_NAME=Slide filter level\nHIER_1_COUNT=2\n"
    "HIER_1_VAL_0=A\nHIER_1_VAL_1=B\n"
    "HIER_2_COUNT=0\n"
    "NONHIER_COUNT=1\nNONHIER_0_NAME=Scan data layer\nNONHIER_0_COUNT=2\n"
    "NONHIER_0_VAL_0=ScanDataLayer_SlideThumbnail\nNONHIER_0_VAL_1=ScanDataLayer_ScanMap\n"
    "[LEVEL_0]\nDIGITIZER_WIDTH=256\nImage_Format=JPEG\n"
    "[DATAFILE]\nFILE_0=Data0000.dat\n";

// Returns 0 when nothing is thrown; exceptions of other types pass through and fail the test.
uint32_t CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const qvxException& error) {
    return error.GetCode();
  }
  return 0;
}

TEST(MrxsSlidedat, FindsTheKeyFileInTheSlideFolderThenBesideTheSlide) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Write("s/Slidedat.ini", "[HIERARCHICAL]\nINDEXFILE=beside.dat\n"));
  qvxMrxsSlidedat beside;
  beside.Load(folder / "s/a.mrxs");
  EXPECT_EQ(beside.GetIndexFileName(), folder / "s" + "\\beside.dat");

  // Both key files now exist, and the one in the slide's own folder wins. It has no INDEXFILE, so
  // the name falls back to Index.dat.
  ASSERT_TRUE(folder.Write("s/a/Slidedat.ini", kHierarchy));
  qvxMrxsSlidedat nested;
  nested.Load(folder / "s/a.mrxs");
  EXPECT_EQ(nested.GetIndexFileName(), folder / "s" + "\\a\\Index.dat");

  qvxMrxsSlidedat missing;
  try {
    missing.Load(folder / "t/b.mrxs");
    ADD_FAILURE() << "a slide without key file opened";
  } catch (const qvxException& error) {
    EXPECT_EQ(error.GetCode(), 3U);
    EXPECT_NE(error.GetInfo().find("Slidedat.ini"), std::string::npos);
  }
}

TEST(MrxsSlidedat, NumbersValuesAcrossNodesAndCopiesTheirSections) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Write("s/Slidedat.ini", kHierarchy));
  qvxMrxsSlidedat slide;
  slide.Load(folder / "s.mrxs");

  const qvxMrxsHierarchyNode* zoom = slide.GetZoomLevel();
  ASSERT_NE(zoom, nullptr);
  ASSERT_EQ(zoom->values.size(), 3U);
  // The key is written Image_Format in the file; lookup ignores case.
  EXPECT_EQ(zoom->values[0].keys.Get("image_format"), "JPEG");
  EXPECT_TRUE(zoom->values[1].keys.empty());  // its section is not in the file

  const qvxMrxsHierarchyNode& filters = slide.GetFilterLevel();
  // Numbering runs on through the HIER lists: the three zoom levels take 0 to 2, so the filters
  // are 3 and 4, and a node carries the index of its first value.
  EXPECT_EQ(filters.index, 3);
  EXPECT_EQ(filters.values[1].index, 4);
  EXPECT_EQ(slide.FindNode("HIER_2", false), nullptr);
  EXPECT_NE(slide.FindNode("0", false), nullptr);  // a node without a name is named "0"

  const qvxMrxsHierarchyEntry* map =
      slide.FindEntry("scan DATA layer", "scandatalayer_scanmap", true);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->index, 1);  // the second list is numbered from 0 again
  EXPECT_NE(slide.FindNode("slide ZOOM level", false), nullptr);
}

TEST(MrxsSlidedat, ReportsMissingEntriesAndImpossibleCounts) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Write("s/Slidedat.ini", kHierarchy));
  qvxMrxsSlidedat slide;
  slide.Load(folder / "s.mrxs");
  EXPECT_EQ(slide.FindEntry("Scan data layer", "ScanDataLayer_SlideBarcode", false), nullptr);
  try {
    slide.FindEntry("Scan data layer", "ScanDataLayer_SlideBarcode", true);
    ADD_FAILURE();
  } catch (const qvxException& error) {
    EXPECT_EQ(error.GetCode(), 1037U);
    EXPECT_EQ(error.GetInfo(), "Section missing (Scan data layer, ScanDataLayer_SlideBarcode)");
  }
  // There is no FILE_4, and a missing key reads as "0", which becomes the file name.
  EXPECT_EQ(slide.GetDataFile(4).GetName(), folder.Path() + "\\s\\0");

  // The zoom-level lookup keeps case.
  ASSERT_TRUE(folder.Write("u/Slidedat.ini",
                           "[HIERARCHICAL]\nHIER_COUNT=1\nHIER_0_NAME=slide zoom level\n"));
  qvxMrxsSlidedat lower;
  lower.Load(folder / "u.mrxs");
  EXPECT_EQ(lower.GetZoomLevel(), nullptr);
  EXPECT_NE(lower.FindNode("Slide zoom level", false), nullptr);

  // A negative count, and counts far beyond what the file holds, must be refused with an error
  // instead of being used to size or fill the lists.
  for (const char* counts :
       {"HIER_COUNT=-1\n", "HIER_COUNT=1000000\n", "HIER_COUNT=1\nHIER_0_COUNT=2000000000\n"}) {
    ASSERT_TRUE(folder.Write("v/Slidedat.ini", std::string("[HIERARCHICAL]\n") + counts));
    qvxMrxsSlidedat bad;
    EXPECT_EQ(CodeOf([&] { bad.Load(folder / "v.mrxs"); }), 1037U) << counts;
  }
}

}  // namespace
