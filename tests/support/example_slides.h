// Two slides that the remote tests and the example host's comparison read: a tiled SVS slide of
// JPEG tiles (the level, its thumbnail, a reduced level, label and overview) and a qvxi slide of
// two levels and an overview, their pictures drawn from consecutive seeds.

#pragma once

#include <cstdint>
#include <string>

constexpr int kExampleSvsWidth = 2560;  // ten tiles by six
constexpr int kExampleSvsHeight = 1536;
constexpr int kExampleSvsTile = 256;

void WriteExampleSvs(const std::string& path, uint32_t seed);
// The full level of the given size, a level at a quarter of it and a 300 x 100 overview.
void WriteExampleQvxi(const std::string& path, int width, int height, uint32_t seed);
