// Associated images through the C functions, on a slide that carries a label picture.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "api/context.h"
#include "api/host.h"
#include "image/mandelbrot_image.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "qvxread.h"

namespace {

class AssociatedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto slide = std::make_unique<qvxMandelbrotImage>(qvxSize{16, 16});
    auto label = std::make_unique<qvxRawBufferImage>(qvxSize{5, 3}, kDefaultPixelFormat);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 5; ++x) {
        uint8_t* pixel = label->GetPixelAddress({x, y});
        pixel[0] = static_cast<uint8_t>(10 * x);
        pixel[1] = static_cast<uint8_t>(50 * y);
        pixel[2] = 200;
      }
    }
    label_rows_ =
        std::vector<uint8_t>(label->GetBuffer().Bytes().begin(), label->GetBuffer().Bytes().end());
    slide->AddSubImage(qvxImageKey::kLabelImage, std::move(label));
    slide_ = slide.get();
    // As an open request would register it.
    id_ = qvxrGetContext().images.Add(std::move(slide));
  }
  void TearDown() override {
    Request close(QVXR_REQUEST_CLOSE_IMAGE);
    close.Set("ImageID", id_).Execute();
  }

  Request& Label(Request& request) {
    return request.Set("ImageID", id_).Set("metaimagename", "qvxImage.LabelImage");
  }

  std::vector<uint8_t> Bytes(Request& request) {
    const auto* start = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
    return {start, start + request.Int64("buffersize")};
  }

  qvxImage& Slide() { return *slide_; }

  int32_t id_ = 0;
  qvxImage* slide_ = nullptr;
  std::vector<uint8_t> label_rows_;
};

TEST_F(AssociatedImageTest, RawOutputIsThePictureAtItsOwnSize) {
  for (const char* format : {"", "PNG", "BGR"}) {
    Request request(QVXR_REQUEST_ASSOCIATED_IMAGE);
    Label(request);
    if (*format) request.Set("format", format);
    ASSERT_EQ(request.Execute(), 0) << request.LastText();
    EXPECT_EQ(request.Int("width"), 5);
    EXPECT_EQ(request.Int("height"), 3);
    EXPECT_EQ(request.Int("nochannels"), 3);
    EXPECT_EQ(Bytes(request), label_rows_) << format;
  }
}

// A picture in another layout comes as the paste converts it; the results describe those rows.
TEST_F(AssociatedImageTest, TheResultsDescribeTheRowsReturned) {
  qvxPixelFormat grey16 = kDefaultPixelFormat;
  grey16.bits_per_channel = 16;
  grey16.channels = 1;
  grey16.channel_order = qvxChannelOrder::kGrey;
  auto picture = std::make_unique<qvxRawBufferImage>(qvxSize{5, 3}, grey16);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const uint16_t sample = static_cast<uint16_t>(0x1000 * (x + 3 * y));
      std::memcpy(picture->GetPixelAddress({x, y}), &sample, sizeof sample);
    }
  }
  Slide().AddSubImage(qvxImageKey::kSlideImage, std::move(picture));

  Request request(QVXR_REQUEST_ASSOCIATED_IMAGE);
  request.Set("ImageID", id_).Set("metaimagename", "qvxImage.SlideImage");
  ASSERT_EQ(request.Execute(), 0) << request.LastText();
  ASSERT_EQ(request.Int("nochannels"), 3);
  ASSERT_EQ(request.Int("bitsperchannel"), 8);
  const std::vector<uint8_t> rows = Bytes(request);
  ASSERT_EQ(rows.size(), 3u * 16u);  // 15 bytes of BGR, padded to 4
  for (size_t y = 0; y < 3; ++y) {
    for (size_t x = 0; x < 5; ++x) {
      const uint8_t expected = static_cast<uint8_t>(0x10 * (x + 3 * y));
      for (size_t c = 0; c < 3; ++c) EXPECT_EQ(rows[y * 16 + x * 3 + c], expected) << x << y;
    }
  }
}

TEST_F(AssociatedImageTest, ColourParametersApplyToRawOutput) {
  Request request(QVXR_REQUEST_ASSOCIATED_IMAGE);
  Label(request).SetFloat("gamma", 2.0f);
  ASSERT_EQ(request.Execute(), 0) << request.LastText();
  EXPECT_NE(Bytes(request), label_rows_);
  request.Set("gamma", "default");
  ASSERT_EQ(request.Execute(), 0) << request.LastText();
  EXPECT_EQ(Bytes(request), label_rows_);
}

TEST_F(AssociatedImageTest, AFailedExecutionListsNoBuffer) {
  Request request(QVXR_REQUEST_ASSOCIATED_IMAGE);
  ASSERT_EQ(Label(request).Execute(), 0);
  request.Set("metaimagename", "qvxImage.SlideImage");
  EXPECT_EQ(request.Execute(), QVXR_ERROR_META_IMAGE_NOT_PRESENT);
  EXPECT_EQ(request.LastText(), "Meta image not present (qvxImage.SlideImage)");
  EXPECT_EQ(request.Pointer("imagebuffer"), nullptr);
  request.Set("metaimagename", "qvxImage.LabelImage").Set("format", "JPEG");
  ASSERT_EQ(request.Execute(), 0);
  const auto* stream = static_cast<const uint8_t*>(request.Pointer("imagebuffer"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream[0], 0xFF);
  EXPECT_EQ(stream[1], 0xD8);
}

}  // namespace
