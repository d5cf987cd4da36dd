#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kit/jpeg/colour_decode.h"
#include "kit/jpeg/colour_encode.h"
#include "kit/jpeg/fdct.h"
#include "kit/jpeg/idct.h"
#include "kit/jpeg/tables.h"
#include "support/processors.h"

namespace {

using namespace kit::jpeg;

// Random transposed coefficient blocks of the IEEE 1180 kind: values in [-range, range].
std::vector<std::array<int16_t, 64>> RandomBlocks(int count, int range, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-range, range);
  std::vector<std::array<int16_t, 64>> blocks(count);
  for (auto& block : blocks) {
    for (auto& v : block) v = static_cast<int16_t>(value(random));
  }
  return blocks;
}

TEST(InverseDct, EveryTargetEqualsTheScalarTransform) {
  const auto blocks = RandomBlocks(2000, 1024, 5);
  ForEachProcessor([&](kit::Processor processor) {
    for (const auto& block : blocks) {
      int16_t expected[64];
      int16_t actual[64];
      InverseDctScalar(block.data(), expected, 8);
      InverseDct(block.data(), actual, 8);
      ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << static_cast<int>(processor);
    }
  });
}

// Coefficients of a corrupt stream may take the whole 16-bit range, where the transform's sums
// pass 32 bits: they wrap alike in every target, and the scalar form is defined there too.
TEST(InverseDct, WholeSixteenBitRangeWrapsAlikeInEveryTarget) {
  auto blocks = RandomBlocks(500, 32767, 13);
  for (const int16_t value : {int16_t{32767}, int16_t{-32768}}) {
    std::array<int16_t, 64> flat;
    flat.fill(value);
    std::array<int16_t, 64> alternating;
    for (int i = 0; i < 64; ++i) alternating[i] = (i + i / 8) % 2 == 0 ? value : -32767;
    blocks.push_back(flat);
    blocks.push_back(alternating);
  }
  ForEachProcessor([&](kit::Processor processor) {
    for (const auto& block : blocks) {
      int16_t expected[64];
      int16_t actual[64];
      InverseDctScalar(block.data(), expected, 8);
      InverseDct(block.data(), actual, 8);
      ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << static_cast<int>(processor);
      for (const auto& [w, h] : {std::pair{2, 2}, std::pair{4, 8}}) {
        int16_t means[64] = {};
        int16_t scalar_means[64] = {};
        InverseDctMeans(block.data(), 64, w, h, means, 8);
        InverseDctMeansScalar(block.data(), w, h, scalar_means, 8);
        ASSERT_TRUE(std::equal(means, means + 64, scalar_means)) << static_cast<int>(processor);
      }
    }
  });
}

// IEEE 1180: pixel blocks in [-L, H], exact forward DCT rounded to integers, our inverse against
// the exact inverse, over 10000 blocks.
TEST(InverseDct, MeetsTheAccuracyLimitsOfIeee1180) {
  const double pi = std::acos(-1.0);
  auto c = [](int u) { return u == 0 ? std::sqrt(0.5) : 1.0; };
  for (int range : {256, 5, 300}) {
    std::mt19937 random(static_cast<uint32_t>(range));
    std::uniform_int_distribution<int> value(-range, range - 1);
    double error[64] = {};
    double squared[64] = {};
    int peak = 0;
    constexpr int kBlocks = 10000;
    for (int n = 0; n < kBlocks; ++n) {
      double pixels[64];
      for (double& p : pixels) p = value(random);
      int16_t coefficients[64];  // Transposed.
      double exact[64];
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          double sum = 0;
          for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
              sum += pixels[y * 8 + x] * std::cos((2 * x + 1) * u * pi / 16) *
                     std::cos((2 * y + 1) * v * pi / 16);
            }
          }
          coefficients[u * 8 + v] =
              static_cast<int16_t>(std::clamp(std::lround(sum * c(u) * c(v) / 4), -2048l, 2047l));
        }
      }
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          double sum = 0;
          for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
              sum += c(u) * c(v) * coefficients[u * 8 + v] * std::cos((2 * x + 1) * u * pi / 16) *
                     std::cos((2 * y + 1) * v * pi / 16);
            }
          }
          exact[y * 8 + x] = std::clamp(std::round(sum / 4), -256.0, 255.0);
        }
      }
      int16_t ours[64];
      InverseDct(coefficients, ours, 8);
      for (int i = 0; i < 64; ++i) {
        const double e = std::clamp<double>(ours[i], -256, 255) - exact[i];
        peak = std::max(peak, static_cast<int>(std::abs(e)));
        error[i] += e;
        squared[i] += e * e;
      }
    }
    double overall_mse = 0;
    double overall_mean = 0;
    for (int i = 0; i < 64; ++i) {
      EXPECT_LE(squared[i] / kBlocks, 0.06) << "range " << range << " position " << i;
      EXPECT_LE(std::abs(error[i] / kBlocks), 0.015) << "range " << range;
      overall_mse += squared[i] / kBlocks / 64;
      overall_mean += error[i] / kBlocks / 64;
    }
    EXPECT_LE(peak, 1);
    EXPECT_LE(overall_mse, 0.02);
    EXPECT_LE(std::abs(overall_mean), 0.0015);
  }
}

TEST(InverseDct, DcOnlyBlockEqualsTheFullTransform) {
  for (int dc = -1024; dc <= 1023; dc += 37) {
    int16_t block[64] = {static_cast<int16_t>(dc)};
    int16_t full[64];
    int16_t quick[64];
    InverseDct(block, full, 8);
    InverseDctDc(block[0], quick, 8);
    ASSERT_TRUE(std::equal(full, full + 64, quick)) << dc;
  }
}

// Blocks whose coefficients outside the top-left 4x4 are zero, as IsLowFrequency promises.
std::vector<std::array<int16_t, 64>> LowFrequencyBlocks(int count, uint32_t seed) {
  auto blocks = RandomBlocks(count, 1024, seed);
  for (auto& block : blocks) {
    for (int k = 10; k < 64; ++k) block[kZigZagTransposed[k]] = 0;
  }
  return blocks;
}

TEST(InverseDct, LowFrequencyTransformEqualsTheScalarOne) {
  const auto blocks = LowFrequencyBlocks(2000, 8);
  ForEachProcessor([&](kit::Processor processor) {
    for (const auto& block : blocks) {
      int16_t expected[64];
      int16_t actual[64];
      InverseDctScalar(block.data(), expected, 8);
      InverseDctLow(block.data(), actual, 8);
      ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << static_cast<int>(processor);
    }
  });
}

// Box means against the scalar form, which averages the scalar transform, also for coefficients
// far beyond those of 8-bit samples.
TEST(InverseDctMeans, EveryTargetEqualsTheScalarMeans) {
  auto blocks = RandomBlocks(500, 1024, 9);
  const auto low = LowFrequencyBlocks(500, 10);
  const auto loud = RandomBlocks(200, 2047, 11);
  const size_t full_count = blocks.size();
  blocks.insert(blocks.end(), low.begin(), low.end());
  blocks.insert(blocks.end(), loud.begin(), loud.end());
  const std::pair<int, int> boxes[] = {{1, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 8}};
  ForEachProcessor([&](kit::Processor processor) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      const int last = i >= full_count && i < full_count + low.size() ? 10 : 64;
      for (const auto& [w, h] : boxes) {
        int16_t expected[64] = {};
        int16_t actual[64] = {};
        InverseDctMeansScalar(blocks[i].data(), w, h, expected, 8);
        InverseDctMeans(blocks[i].data(), last, w, h, actual, 8);
        ASSERT_TRUE(std::equal(expected, expected + 64, actual))
            << static_cast<int>(processor) << " block " << i << " box " << w << "x" << h;
      }
    }
  });
}

// Blocks whose coefficients from zig-zag index `last` on are zero, for every `last`, at
// magnitudes from those of 8-bit samples to the whole 16-bit range; and blocks whose coefficients
// take the signs of one output's basis function in both directions, so that the first pass's
// sums and the samples come as near to the 16-bit limits as magnitude `m` allows, for magnitudes
// on both sides of where they pass them. Every transform that the kit chooses per block must give
// the scalar one's samples.
TEST(InverseDct, EveryFormEqualsTheScalarOneForEveryLastAndExtremeCoefficients) {
  struct Case {
    std::array<int16_t, 64> block;
    int last;
  };
  std::vector<Case> cases;
  std::mt19937 random(21);
  for (int last = 1; last <= 64; ++last) {
    for (const int range : {255, 1024, 1096, 1097, 1500, 32767}) {
      std::uniform_int_distribution<int> value(-range, range);
      for (int n = 0; n < 12; ++n) {
        Case c{{}, last};
        for (int k = 0; k < last; ++k)
          c.block[kZigZagTransposed[k]] = static_cast<int16_t>(value(random));
        // A coefficient at the bound or beyond it, anywhere among the coded ones.
        if (n % 3 == 0) {
          const int k = std::uniform_int_distribution<int>(0, last - 1)(random);
          c.block[kZigZagTransposed[k]] = static_cast<int16_t>(n % 2 == 0 ? -range : range);
        }
        cases.push_back(c);
      }
    }
  }
  const double pi = std::acos(-1.0);
  auto sign = [&](int position, int frequency) {
    return std::cos((2 * position + 1) * frequency * pi / 16) < 0 ? -1 : 1;
  };
  for (const int m : {1024, 1090, 1094, 1095, 1096, 1097, 1098, 1100, 1200, 4096, 32767}) {
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        for (const int polarity : {1, -1}) {
          Case c{{}, 64};
          for (int u = 0; u < 8; ++u) {
            for (int v = 0; v < 8; ++v) {
              c.block[u * 8 + v] = static_cast<int16_t>(polarity * m * sign(x, u) * sign(y, v));
            }
          }
          cases.push_back(c);
          // The same restricted to the top-left 4x4, as a low-frequency block.
          Case low{{}, 10};
          for (int k = 0; k < 10; ++k)
            low.block[kZigZagTransposed[k]] = c.block[kZigZagTransposed[k]];
          cases.push_back(low);
        }
      }
    }
  }
  const std::pair<int, int> boxes[] = {{1, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 8}};
  ForEachProcessor([&](kit::Processor processor) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      int16_t expected[64];
      int16_t actual[64];
      InverseDctScalar(c.block.data(), expected, 8);
      InverseDct(c.block.data(), actual, 8);
      ASSERT_TRUE(std::equal(expected, expected + 64, actual))
          << static_cast<int>(processor) << " case " << i;
      if (IsLowFrequency(c.last)) {
        InverseDctLow(c.block.data(), actual, 8);
        ASSERT_TRUE(std::equal(expected, expected + 64, actual))
            << static_cast<int>(processor) << " low case " << i;
      }
      for (const auto& [w, h] : boxes) {
        int16_t means[64] = {};
        int16_t scalar_means[64] = {};
        InverseDctMeansScalar(c.block.data(), w, h, scalar_means, 8);
        InverseDctMeans(c.block.data(), c.last, w, h, means, 8);
        ASSERT_TRUE(std::equal(means, means + 64, scalar_means))
            << static_cast<int>(processor) << " case " << i << " box " << w << "x" << h;
      }
    }
  });
}

TEST(ReduceBlock, RoundsAsSpecifiedForFlatBlocks) {
  int16_t block[64] = {80};  // Flat 10 after the transform.
  int16_t out[64];
  ReduceBlock(block, 8, 8, out, 8);
  EXPECT_EQ(out[0], 10);
  ReduceBlock(block, 2, 8, out, 8);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[8 * 3 + 3], 10);
  // A flat -1 block: (-2 + 3 - 2) >> 2 = -1 at half scale.
  int16_t negative[64] = {-8};
  ReduceBlock(negative, 2, 8, out, 8);
  EXPECT_EQ(out[0], -1);
}

// Samples of 8 bits, and samples of the whole 16-bit range as a caller's sample planes may hold,
// whose coefficients saturate; with a fine and a coarse table.
TEST(ForwardDct, EveryTargetEqualsTheScalarTransform) {
  std::array<uint16_t, 64> varied{};
  std::array<uint16_t, 64> ones{};
  for (int k = 0; k < 64; ++k) varied[k] = static_cast<uint16_t>(1 + k % 13);
  ones.fill(1);
  auto blocks = RandomBlocks(2000, 128, 9);
  const auto wide = RandomBlocks(300, 32767, 21);
  blocks.insert(blocks.end(), wide.begin(), wide.end());
  for (const int16_t value : {int16_t{32767}, int16_t{-32768}}) {
    std::array<int16_t, 64> flat;
    flat.fill(value);
    std::array<int16_t, 64> checkered;
    for (int i = 0; i < 64; ++i) checkered[i] = (i + i / 8) % 2 == 0 ? value : int16_t{-32767};
    blocks.push_back(flat);
    blocks.push_back(checkered);
  }
  for (const auto* values : {&varied, &ones}) {
    const ForwardQuantTable table = PrepareForwardQuant(values->data());
    ForEachProcessor([&](kit::Processor processor) {
      for (const auto& block : blocks) {
        int16_t expected[64];
        int16_t actual[64];
        const uint64_t expected_mask = ForwardDctQuantiseScalar(block.data(), 8, table, expected);
        const uint64_t mask = ForwardDctQuantise(block.data(), 8, table, actual);
        ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << static_cast<int>(processor);
        ASSERT_EQ(mask, expected_mask);
      }
    });
  }
}

// Sparse blocks of every density with values whose low byte is zero, which only saturation keeps
// non-zero in the bytes the vector targets compare.
TEST(ForwardDct, NonZeroMaskOfEveryTargetEqualsTheScalarOne) {
  std::mt19937 random(17);
  const int16_t values[] = {1, -1, 256, -256, 0x4000, 32767, -32768, 7};
  std::vector<std::array<int16_t, 64>> blocks(1000);
  for (size_t n = 0; n < blocks.size(); ++n) {
    blocks[n].fill(0);
    const auto density = static_cast<int>(n % 65);
    for (int k = 0; k < density; ++k) blocks[n][random() % 64] = values[random() % 8];
  }
  ForEachProcessor([&](kit::Processor processor) {
    for (const auto& block : blocks) {
      ASSERT_EQ(NonZeroMask(block.data()), NonZeroMaskScalar(block.data()))
          << static_cast<int>(processor);
    }
  });
}

TEST(ForwardDct, InverseRecoversTheSamples) {
  std::array<uint16_t, 64> ones{};
  ones.fill(1);
  const ForwardQuantTable table = PrepareForwardQuant(ones.data());
  for (const auto& block : RandomBlocks(200, 127, 3)) {
    int16_t coefficients[64];
    ForwardDctQuantise(block.data(), 8, table, coefficients);
    int16_t back[64];
    InverseDct(coefficients, back, 8);
    for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(back[i] - block[i]), 1);
  }
}

TEST(Colour, EveryTargetEqualsTheScalarRows) {
  constexpr int kWidth = 203;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> sample(-1200, 1200);
  std::vector<int16_t> y(kWidth + 64), cb(kWidth + 64), cr(kWidth + 64);
  for (int i = 0; i < kWidth + 64; ++i) {
    y[i] = static_cast<int16_t>(sample(random) / 4);
    cb[i] = static_cast<int16_t>(sample(random));
    cr[i] = static_cast<int16_t>(sample(random));
  }
  std::vector<uint8_t> rgb(kWidth * 3 + 64);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& value : rgb) value = static_cast<uint8_t>(byte(random));
  // Runs of white and black pixels reach the ends of every sum.
  for (int i = 0; i < 96; ++i) rgb[i] = (i / 12) % 2 == 0 ? 255 : 0;
  for (PixelOrder order : {PixelOrder::kRgb, PixelOrder::kBgr, PixelOrder::kRgbx}) {
    std::vector<uint8_t> expected(kWidth * 4);
    YccToRgbRowScalar(y.data(), cb.data(), cr.data(), expected.data(), kWidth, order);
    ForEachProcessor([&](kit::Processor) {
      std::vector<uint8_t> actual(kWidth * 4);
      YccToRgbRow(y.data(), cb.data(), cr.data(), actual.data(), kWidth, order);
      ASSERT_EQ(actual, expected);
    });
  }
  // Every sampling, from RGB and BGR, over widths that leave each vector width's tail to the
  // scalar rows, and odd widths whose last pixel belongs to no whole group.
  struct Sampling {
    int across, down, width;
    bool bgr;
  };
  const Sampling samplings[] = {{2, 2, kWidth - 1, true}, {2, 2, kWidth, false},
                                {2, 2, 128, false},       {2, 1, kWidth - 14, false},
                                {2, 1, 64, true},         {1, 1, kWidth - 1, false},
                                {1, 2, kWidth - 5, true}, {1, 1, 7, true}};
  const uint8_t* second_row = rgb.data() + 3;
  std::vector<std::array<std::vector<int16_t>, 4>> expected_ycc;
  for (const Sampling& s : samplings) {
    auto& planes = expected_ycc.emplace_back();
    for (auto& plane : planes) plane.assign(kWidth, 0);
    RgbToLumaRowScalar(rgb.data(), s.width, s.bgr, planes[0].data());
    if (s.down == 2) RgbToLumaRowScalar(second_row, s.width, s.bgr, planes[1].data());
    RgbToChromaRowScalar(rgb.data(), s.down == 2 ? second_row : rgb.data(), s.width / s.across,
                         s.across, s.down, s.bgr, planes[2].data(), planes[3].data());
  }
  ForEachProcessor([&](kit::Processor processor) {
    for (size_t k = 0; k < std::size(samplings); ++k) {
      const Sampling& s = samplings[k];
      std::array<std::vector<int16_t>, 4> planes;
      for (auto& plane : planes) plane.assign(kWidth, 0);
      RgbToYccRows(rgb.data(), s.down == 2 ? second_row : rgb.data(), s.width, s.across, s.down,
                   s.bgr, planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data());
      ASSERT_EQ(planes, expected_ycc[k]) << static_cast<int>(processor) << " sampling " << k;
    }
    std::vector<uint8_t> shifted(kWidth);
    LevelShiftRow(y.data(), shifted.data(), kWidth);
    for (int i = 0; i < kWidth; ++i) ASSERT_EQ(shifted[i], std::clamp(y[i] + 128, 0, 255));
    std::vector<int16_t> twice(kWidth + 1);
    ReplicateRow(y.data(), twice.data(), kWidth);
    for (int i = 0; i < kWidth; ++i) ASSERT_EQ(twice[i], y[i / 2]);
  });
}

TEST(Colour, KnownPixels) {
  // White, black and pure blue and red through the encoder's equations, rounded to nearest.
  const uint8_t pixels[] = {255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 0, 0};
  int16_t y[4], cb[4], cr[4];
  RgbToYccRows(pixels, pixels, 4, 1, 1, false, y, nullptr, cb, cr);
  EXPECT_EQ(y[0], 127);
  EXPECT_EQ(y[1], -128);
  EXPECT_EQ(y[2], -99);
  EXPECT_EQ(cb[2], 127);
  EXPECT_EQ(cr[2], -21);
  EXPECT_EQ(y[3], -52);
  EXPECT_EQ(cb[3], -43);  // -43.03, rounded.
  EXPECT_EQ(cr[3], 127);
}

}  // namespace
