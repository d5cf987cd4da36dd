#include "kit/jpeg/colour_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "support/processors.h"

namespace {

using namespace kit::jpeg;

TEST(ConvertYCbCrToRgb, EveryTargetEqualsTheScalarRow) {
  // Odd widths and offsets leave a scalar tail and unaligned rows behind each target's vectors.
  constexpr int kWidth = 205;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> wide(-32768, 32767);
  std::uniform_int_distribution<int> decoded(-300, 300);
  for (bool extreme : {false, true}) {
    std::vector<int16_t> y(kWidth + 1), cb(kWidth + 1), cr(kWidth + 1);
    for (int i = 0; i <= kWidth; ++i) {
      auto draw = [&] { return static_cast<int16_t>(extreme ? wide(random) : decoded(random)); };
      y[i] = draw();
      cb[i] = draw();
      cr[i] = draw();
    }
    for (PixelOrder order : {PixelOrder::kRgb, PixelOrder::kBgr, PixelOrder::kRgbx}) {
      for (int offset : {0, 1}) {
        const int width = kWidth - offset;
        std::vector<uint8_t> expected(kWidth * 4);
        ConvertYCbCrToRgbRowScalar(y.data() + offset, cb.data() + offset, cr.data() + offset,
                                   expected.data(), width, order);
        ForEachProcessor([&](kit::Processor processor) {
          std::vector<uint8_t> actual(kWidth * 4);
          ConvertYCbCrToRgbRow(y.data() + offset, cb.data() + offset, cr.data() + offset,
                               actual.data(), width, order);
          ASSERT_EQ(actual, expected) << static_cast<int>(processor) << " order "
                                      << static_cast<int>(order) << " extreme " << extreme;
        });
      }
    }
  }
}

// The fused conversion of half-width chroma against replicated rows through the scalar
// conversion: both phases, one row and two, widths around each target's vector steps, and
// samples of corrupt streams. No byte past the row is written.
TEST(YccToRgbRowsHalfChroma, EveryTargetEqualsReplicatedRows) {
  constexpr int kMost = 205;
  constexpr uint8_t kUntouched = 0xA5;
  std::mt19937 random(13);
  std::uniform_int_distribution<int> wide(-32768, 32767);
  std::uniform_int_distribution<int> decoded(-300, 300);
  for (bool extreme : {false, true}) {
    auto draw = [&] { return static_cast<int16_t>(extreme ? wide(random) : decoded(random)); };
    std::vector<int16_t> y0(kMost), y1(kMost), cb(kMost / 2 + 2), cr(kMost / 2 + 2);
    for (auto* row : {&y0, &y1, &cb, &cr}) std::ranges::generate(*row, draw);
    for (PixelOrder order : {PixelOrder::kRgb, PixelOrder::kBgr, PixelOrder::kRgbx}) {
      const int bytes = order == PixelOrder::kRgbx ? 4 : 3;
      for (int width : {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, kMost}) {
        for (int phase : {0, 1}) {
          // Chroma replicated as the writer's rows hold it.
          std::vector<int16_t> blue(width), red(width);
          for (int x = 0; x < width; ++x) {
            blue[x] = cb[(x + phase) / 2];
            red[x] = cr[(x + phase) / 2];
          }
          std::vector<uint8_t> want0(width * bytes + 8, kUntouched), want1 = want0;
          YccToRgbRowScalar(y0.data(), blue.data(), red.data(), want0.data(), width, order);
          YccToRgbRowScalar(y1.data(), blue.data(), red.data(), want1.data(), width, order);
          ForEachProcessor([&](kit::Processor processor) {
            for (bool two : {false, true}) {
              std::vector<uint8_t> got0(want0.size(), kUntouched), got1 = got0;
              YccToRgbRowsHalfChroma(y0.data(), two ? y1.data() : nullptr, cb.data(), cr.data(),
                                     got0.data(), two ? got1.data() : nullptr, width, phase, order);
              ASSERT_EQ(got0, want0) << static_cast<int>(processor) << " width " << width
                                     << " phase " << phase << " extreme " << extreme;
              if (two) {
                ASSERT_EQ(got1, want1) << static_cast<int>(processor) << " width " << width;
              }
            }
          });
        }
      }
    }
  }
}

// Samples of corrupt streams reach the ends of the 16-bit range, where the level shift must clamp
// rather than wrap.
TEST(LevelShift, EveryTargetEqualsTheScalarRows) {
  constexpr int kWidth = 205;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> wide(-32768, 32767);
  std::uniform_int_distribution<int> decoded(-300, 300);
  std::vector<int16_t> planes[3];
  for (auto& plane : planes) {
    for (int i = 0; i <= kWidth; ++i) {
      plane.push_back(static_cast<int16_t>(i % 3 == 0 ? wide(random) : decoded(random)));
    }
    plane[5] = 32767;
    plane[6] = 32700;
    plane[7] = -32768;
  }
  for (int offset : {0, 1}) {
    const int width = kWidth - offset;
    const int16_t* first = planes[0].data() + offset;
    const int16_t* second = planes[1].data() + offset;
    const int16_t* third = planes[2].data() + offset;
    std::vector<uint8_t> pixels(kWidth * 3);
    LevelShiftPixelsRowScalar(first, second, third, pixels.data(), width);
    for (int i = 0; i < width; ++i) {
      ASSERT_EQ(pixels[3 * i + 1], std::clamp(second[i] + 128, 0, 255)) << i;
    }
    ForEachProcessor([&](kit::Processor processor) {
      std::vector<uint8_t> actual(kWidth * 3);
      LevelShiftPixelsRow(first, second, third, actual.data(), width);
      ASSERT_EQ(actual, pixels) << static_cast<int>(processor) << " offset " << offset;
      std::vector<uint8_t> grey(kWidth);
      LevelShiftRow(first, grey.data(), width);
      for (int i = 0; i < width; ++i) {
        ASSERT_EQ(grey[i], pixels[3 * i]) << static_cast<int>(processor) << " sample " << i;
      }
    });
  }
}

TEST(ConvertYCbCrToRgb, FormulaOnExtremeValues) {
  struct Case {
    int16_t y, cb, cr;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {
      // The rounding terms: mid-grey comes out 127, 127, 128, and a unit step each way.
      {0, 0, 0, {127, 127, 128}},
      {0, 1, 1, {129, 126, 129}},
      {0, -1, -1, {126, 129, 126}},
      {-1, 2, -3, {122, 128, 130}},
      // The corners of the nominal range, where the sums leave 0..255.
      {-128, -128, -128, {0, 135, 0}},
      {127, 127, 127, {255, 120, 255}},
      {-128, 127, -128, {0, 47, 225}},
      {127, -128, 127, {255, 208, 28}},
      {0, 127, -128, {0, 175, 255}},
      {0, -128, 127, {255, 81, 0}},
      // Samples past the nominal range count as they are, not clamped first.
      {300, -200, 50, {255, 255, 73}},
      {-300, 200, 250, {178, 0, 182}},
      // 116130 x 20000 wraps in 32 bits: blue comes out negative.
      {0, 20000, 0, {127, 0, 0}},
      {32767, -32768, 32767, {255, 255, 255}},
      {-32768, 32767, -32768, {0, 0, 0}},
  };
  // Four rounds of the table, so that every case meets the vector loop of every target.
  constexpr int kCases = static_cast<int>(std::size(cases));
  constexpr int kCount = 4 * kCases;
  std::vector<int16_t> y, cb, cr;
  for (int i = 0; i < kCount; ++i) {
    y.push_back(cases[i % kCases].y);
    cb.push_back(cases[i % kCases].cb);
    cr.push_back(cases[i % kCases].cr);
  }
  ForEachProcessor([&](kit::Processor processor) {
    std::vector<uint8_t> rgb(kCount * 3), bgr(kCount * 3);
    ConvertYCbCrToRgbRow(y.data(), cb.data(), cr.data(), rgb.data(), kCount, PixelOrder::kRgb);
    ConvertYCbCrToRgbRow(y.data(), cb.data(), cr.data(), bgr.data(), kCount, PixelOrder::kBgr);
    for (int i = 0; i < kCount; ++i) {
      const std::array<uint8_t, 3>& want = cases[i % kCases].rgb;
      EXPECT_EQ((std::array{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}), want)
          << "case " << i << " on " << static_cast<int>(processor);
      EXPECT_EQ((std::array{bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]}), want)
          << "case " << i << " on " << static_cast<int>(processor);
    }
  });
}

}  // namespace
