/*
 * Covers the raw buffer image itself: memory layout, checked addresses, conversion between pixel
 * formats by Paste, and the two ways of lending out its pixels. GetCompatibleRawBuffer serves
 * readers and GetRawRegion serves writers. Both hand over the image itself when its format fits
 * and a converted temporary otherwise. A region's temporary reaches the image through Finish, so
 * the last tests check what happens when that step fails or is never reached.
 */
#include "image/raw_buffer_image.h"

#include <gtest/gtest.h>

#include "image/image_fixtures.h"

namespace {

constexpr uint32_t kRgb = qvxChannelOrder::kRgb;
constexpr uint32_t kBgr = qvxChannelOrder::kBgr;
constexpr uint32_t kGrey = qvxChannelOrder::kGrey;
constexpr uint32_t kOther = qvxChannelOrder::kOther;

TEST(RawBufferImageTest, InitLaysOutZeroedRowsAndRefusesEmptySizes) {
  qvxRawBufferImage image(101, 3);
  EXPECT_EQ(image.GetPixelFormat(), kDefaultPixelFormat);
  EXPECT_EQ(image.GetBytesPerLine(), 304);
  // A row of 101 pixels takes 303 bytes and is padded to 304, and the size counts the padding of
  // each row.
  EXPECT_EQ(image.GetDataSize(), 304u * 3);
  for (uint8_t byte : image.GetBuffer().Bytes()) ASSERT_EQ(byte, 0);
  EXPECT_EQ(Failure([&] {
              image.Init({0, 10}, {});
            }),
            (std::pair<uint32_t, std::string>{8, "qvxRawBufferImage::Init"}));
  // A refused Init must leave the earlier size and buffer in place.
  EXPECT_EQ(image.GetPixelSize(), (qvxSize{101, 3}));
  // More than the buffer can hold is refused before anything is allocated.
  EXPECT_EQ(Failure([&] { image.Init({70000, 70000}, {}); }).first, 2u);
  EXPECT_EQ(image.GetPixelSize(), (qvxSize{101, 3}));
}

TEST(RawBufferImageTest, KitSizeIsTheCheckedPixelSize) {
  const qvxPixelFormat grey16(16, 1, qvxPacking::kWholeBytes, 4, kGrey);
  EXPECT_EQ(qvxRawBufferImage(101, 3).GetIPPImageSize(), (qvxSize{101, 3}));
  // The size is counted in pixels, so neither the two bytes per sample nor the row alignment shows
  // in it.
  EXPECT_EQ(qvxRawBufferImage({7, 250}, grey16).GetIPPImageSize(), (qvxSize{7, 250}));
  qvxRawBufferImage empty;
  // An image without pixels fails with its own code, 1029, before a size could reach the kit.
  EXPECT_EQ(Failure([&] { empty.GetIPPImageSize(); }),
            (std::pair<uint32_t, std::string>{1029, "qvxRawBufferImage::GetIPPImageSize"}));
}

TEST(RawBufferImageTest, PixelAddressesAreCheckedOnRequest) {
  qvxRawBufferImage image(10, 4);
  const uint8_t* start = image.GetBuffer().GetPointer().Get();
  // Rows of ten pixels are 32 bytes apart, and column 9 starts at byte 27.
  EXPECT_EQ(image.GetPixelAddress({9, 3}), start + 3 * 32 + 27);
  EXPECT_EQ(Failure([&] {
              // Column 10 would start at byte 30, still within the padded row, so the check has to
              // go by the width and not by the memory.
              image.GetPixelAddress({10, 0});
            }),
            (std::pair<uint32_t, std::string>{8, "qvxRawBufferImage::GetPixelAddress"}));
  qvxRawBufferImage empty;
  EXPECT_EQ(Failure([&] { empty.GetPixelAddress({0, 0}); }).first, 1029u);
}

struct ConversionCase {
  qvxPixelFormat from, to;
  std::vector<uint32_t> in, out;
};

TEST(RawBufferImageTest, PasteConvertsEveryDepthChannelCountAndOrder) {
  // Changes of depth are bit shifts: 8 to 16 bits turns 1 into 256 and 255 into 65280, and 12 to 8
  // bits turns 4095 into 255. Grey comes from weights of 0.114, 0.587 and 0.299 on the first,
  // second and third sample, so 10, 20, 30 give 21.85, rounded to 22, for either declared order.
  const ConversionCase cases[] = {
      {{8, 3, 2, 0, kRgb}, {8, 3, 2, 4, kBgr}, {10, 20, 30}, {30, 20, 10}},
      {{8, 3, 2, 0, kRgb}, {8, 3, 1, 0, kRgb}, {10, 20, 30}, {10, 20, 30}},
      {{8, 3, 2, 0, kRgb}, {8, 1, 2, 0, kGrey}, {10, 20, 30}, {22}},
      {{8, 3, 2, 0, kBgr}, {8, 1, 2, 0, kGrey}, {10, 20, 30}, {22}},
      {{8, 1, 2, 0, kGrey}, {8, 3, 2, 4, kBgr}, {77}, {77, 77, 77}},
      {{8, 1, 2, 0, kGrey}, {16, 1, 2, 0, kGrey}, {255}, {65280}},
      {{8, 1, 2, 0, kGrey}, {16, 1, 2, 0, kGrey}, {1}, {256}},
      {{16, 1, 2, 0, kGrey}, {8, 1, 2, 0, kGrey}, {65535}, {255}},
      {{16, 1, 2, 0, kGrey}, {8, 1, 2, 0, kGrey}, {256}, {1}},
      {{16, 1, 2, 0, kGrey}, {8, 1, 2, 0, kGrey}, {255}, {0}},
      {{12, 1, 2, 0, kGrey}, {8, 1, 2, 0, kGrey}, {4095}, {255}},
      {{12, 1, 2, 0, kGrey}, {8, 1, 2, 0, kGrey}, {5000}, {0}},  // above the declared depth
      {{8, 3, 2, 0, kRgb}, {16, 3, 2, 0, kBgr}, {1, 2, 255}, {65280, 512, 256}},
      {{16, 3, 2, 0, kBgr}, {8, 1, 2, 0, kGrey}, {2560, 5120, 7680}, {22}},
      {{16, 3, 1, 0, kRgb}, {12, 3, 2, 8, kRgb}, {65535, 16, 4096}, {4095, 1, 256}},
      {{4, 1, 2, 0, kGrey}, {8, 3, 2, 0, kRgb}, {15}, {240, 240, 240}},
      // Equal formats go through the depth table too; a change of order alone does not.
      {{12, 1, 2, 0, kGrey}, {12, 1, 2, 4, kGrey}, {5000}, {0}},
      {{12, 1, 2, 0, kGrey}, {12, 1, 2, 4, kGrey}, {4095}, {4095}},
      {{12, 3, 2, 0, kRgb}, {12, 3, 2, 0, kRgb}, {5000, 20, 4095}, {0, 20, 4095}},
      {{12, 3, 2, 0, kRgb}, {12, 3, 2, 0, kBgr}, {5000, 20, 4095}, {4095, 20, 5000}},
      {{12, 1, 2, 0, kGrey}, {12, 3, 2, 0, kRgb}, {5000}, {5000, 5000, 5000}},
      {{12, 3, 2, 0, kRgb}, {8, 3, 2, 0, kBgr}, {5000, 32, 4095}, {255, 2, 0}},
      // Equal channel counts in other orders exchange the first and third channels; fewer
      // channels give their first one to all.
      {{8, 3, 2, 0, kRgb}, {8, 3, 2, 0, kOther}, {10, 20, 30}, {30, 20, 10}},
      {{8, 3, 2, 0, kOther}, {8, 3, 2, 0, kBgr}, {10, 20, 30}, {30, 20, 10}},
      {{8, 2, 2, 0, kOther}, {8, 3, 2, 0, kRgb}, {10, 20}, {10, 10, 10}},
      {{8, 2, 2, 0, kOther}, {16, 3, 2, 0, kBgr}, {10, 20}, {2560, 2560, 2560}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.bits_per_channel << "/" << c.from.channels << " -> "
                                    << c.to.bits_per_channel << "/" << c.to.channels);
    qvxRawBufferImage source({3, 2}, c.from);
    // The last pixel of the second row is used, so a wrong row length on either side would show.
    SetPixel(source, 2, 1, c.in);
    qvxRawBufferImage destination({3, 2}, c.to);
    destination.Paste(source, qvxEmptyOptions());
    EXPECT_EQ(PixelAt(destination, 2, 1), c.out);
    // The destination already has the source's size, so Paste must convert into its format and not
    // replace it.
    EXPECT_EQ(destination.GetPixelFormat(), c.to);
  }
}

TEST(RawBufferImageTest, PasteSizesItsDestinationAndWritesOnlyTheRectangle) {
  qvxRawBufferImage source({100, 50}, kRgb24PixelFormat);
  SetPixel(source, 99, 49, {1, 2, 3});
  qvxRawBufferImage fresh;
  // An image without a format takes the default one, not the source's, which is why the samples
  // come back reversed.
  fresh.Paste(source, qvxEmptyOptions());
  EXPECT_EQ(fresh.GetPixelFormat(), kDefaultPixelFormat);
  EXPECT_EQ(fresh.GetBytesPerLine(), 300);
  EXPECT_EQ(PixelAt(fresh, 99, 49), (std::vector<uint32_t>{3, 2, 1}));

  qvxRawBufferImage small(10, 10);
  small.Paste(source, qvxEmptyOptions());  // another size: remade at the source's
  EXPECT_EQ(small.GetPixelSize(), (qvxSize{100, 50}));

  qvxRawBufferImage target(100, 50);
  SetPixel(source, 5, 5, {9, 9, 9});
  // Equal edges other than 0 describe an empty rectangle, so the far corner stays black.
  target.Paste(source, {10, 10, 10, 10}, qvxEmptyOptions());
  EXPECT_EQ(PixelAt(target, 99, 49), (std::vector<uint32_t>{0, 0, 0}));
  target.Paste(source, {50, 40, 0, 0}, qvxEmptyOptions());  // 0 edges: to the image's end
  EXPECT_EQ(PixelAt(target, 99, 49), (std::vector<uint32_t>{3, 2, 1}));
  // The source holds 9s here, but the pixel lies outside the pasted rectangle.
  EXPECT_EQ(PixelAt(target, 5, 5), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(RawBufferImageTest, PackedChannelsThatAreNotWholeBytesAreRefusedBeforeWriting) {
  // A packed 4-bit channel is half a byte. The sizes differ, so a paste that got further would
  // have remade the destination as 4 x 1, and the unchanged 2 x 2 shows that the format is checked
  // first.
  qvxRawBufferImage source({4, 1}, {4, 1, 1, 0, kGrey});
  qvxRawBufferImage destination({2, 2}, {8, 1, 2, 0, kGrey});
  EXPECT_EQ(Failure([&] { destination.Paste(source, qvxEmptyOptions()); }).first, 1035u);
  EXPECT_EQ(destination.GetPixelSize(), (qvxSize{2, 2}));
}

TEST(RawBufferImageTest, CopiesOwnTheirPixels) {
  qvxRawBufferImage source(4, 4);
  source.SetMetadata({"qvxImage", "Title"}, qvxVariant("x"));
  qvxRawBufferImage copy(source);
  // Writing to the copy must not show in the source, so the two cannot share a buffer.
  SetPixel(copy, 0, 0, {1, 2, 3});
  EXPECT_EQ(PixelAt(source, 0, 0), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(copy.GetMetadataMap().Get("qvxImage.Title").ToString(), "x");
}

TEST(RawBufferImageTest, CompatibleRawBufferIsTheImageItselfWhenItsFormatFits) {
  qvxRawBufferImage image(8, 8);
  SetPixel(image, 1, 1, {10, 20, 30});
  qvxRawBufferView same = image.GetCompatibleRawBuffer(image.GetCompatiblePixelFormats(), {});
  // Comparing addresses proves that no copy was made, so a reader sees the live pixels of the
  // image.
  EXPECT_EQ(&same.Get(), &image);
  qvxRawBufferView grey =
      image.GetCompatibleRawBuffer({{{8, 1, 2, 0, kGrey}, {8, 1, 2, 8, kGrey}}}, {});
  ASSERT_TRUE(grey.converted);
  // The request allows alignments 0 to 8, and the converted buffer takes 4.
  EXPECT_EQ(grey.Get().GetPixelFormat(), (qvxPixelFormat{8, 1, 2, 4, kGrey}));
  EXPECT_EQ(PixelAt(grey.Get(), 1, 1), (std::vector<uint32_t>{22}));
}

TEST(RawBufferImageTest, RawRegionsGiveDirectAccessOrATemporaryPastedBack) {
  qvxRawBufferImage fresh;
  {
    // An image without pixels is set up with the requested size and the preferred format of the
    // range, so drawing goes straight into it and needs no write-back.
    qvxRawRegion region = fresh.GetRawRegion({{{8, 1, 2, 0, kGrey}, {8, 1, 2, 8, kGrey}}},
                                             {0, 0, 64, 64}, nullptr, {64, 64}, {});
    EXPECT_EQ(&region.Buffer(), &fresh);
    region.Finish();
  }
  EXPECT_EQ(fresh.GetPixelFormat(), (qvxPixelFormat{8, 1, 2, 4, kGrey}));
  EXPECT_EQ(fresh.GetPixelSize(), (qvxSize{64, 64}));

  // A format the image is not in: a temporary, pre-filled, and only the rectangle comes back.
  qvxRawBufferImage image({4, 4}, kRgb24PixelFormat);
  SetPixel(image, 0, 0, {1, 2, 3});
  qvxRawRegion region =
      image.GetRawRegion(qvxExactFormat(kDefaultPixelFormat), {2, 2, 4, 4}, nullptr, {}, {});
  ASSERT_TRUE(region.HasTemporary());
  EXPECT_EQ(PixelAt(region.Buffer(), 0, 0), (std::vector<uint32_t>{3, 2, 1}));
  // This pixel lies outside the rectangle {2, 2, 4, 4}, so the change must be lost when the region
  // finishes.
  SetPixel(region.Buffer(), 0, 0, {7, 7, 7});
  // Written as blue, green, red, it must arrive in the RGB image as 10, 20, 30.
  SetPixel(region.Buffer(), 3, 3, {30, 20, 10});
  region.Finish();
  EXPECT_EQ(PixelAt(image, 0, 0), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(PixelAt(image, 3, 3), (std::vector<uint32_t>{10, 20, 30}));
}

// A destination whose paste always fails, to see where the write-back's failure goes.
class RefusingImage : public qvxRawBufferImage {
 public:
  using qvxRawBufferImage::Paste;
  using qvxRawBufferImage::qvxRawBufferImage;
  void Paste(qvxImage& source, qvxRect rect, const qvxOptions& options) override {
    if (refuse) throw qvxException(5, "refused");
    qvxRawBufferImage::Paste(source, rect, options);
  }
  bool refuse = false;
};

TEST(RawBufferImageTest, WriteBackFailureIsReportedByFinishAndNoneIsMadeWhileUnwinding) {
  RefusingImage image({4, 4}, kRgb24PixelFormat);
  {
    qvxRawRegion region =
        image.GetRawRegion(qvxExactFormat(kDefaultPixelFormat), {0, 0, 2, 2}, nullptr, {}, {});
    // Switched on only once the region exists, so the failure can come from nothing but the
    // write-back.
    image.refuse = true;
    // The region is destroyed while pastes are still refused. Its destructor must not let a second
    // failure out, because an exception leaving a destructor ends the program.
    EXPECT_EQ(Failure([&] { region.Finish(); }), (std::pair<uint32_t, std::string>{5, "refused"}));
  }
  image.refuse = false;
  // The drawing's own failure travels, and what it drew stays out of the image.
  for (const qvxRect& rect : {qvxRect{0, 0, 2, 2}, qvxRect{0, 0, 4, 4}}) {
    EXPECT_EQ(Failure([&] {
                qvxRawRegion region =
                    image.GetRawRegion(qvxExactFormat(kDefaultPixelFormat), rect, nullptr, {}, {});
                SetPixel(region.Buffer(), 1, 1, {9, 9, 9});
                // Thrown before Finish, so the region is destroyed during unwinding, and Failure
                // must receive this exception and not one from a paste.
                throw qvxException(1, "drawing failed");
              }),
              (std::pair<uint32_t, std::string>{1, "drawing failed"}));
    EXPECT_EQ(PixelAt(image, 1, 1), (std::vector<uint32_t>{0, 0, 0}));
  }
}

}  // namespace
