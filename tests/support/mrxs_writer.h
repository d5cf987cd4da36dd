// A small writer of Mirax slides for tests: a scene seen by a grid of overlapping camera images
// (some of which may be missing), stored as D x D grid images per camera on every zoom level, with
// the key file, the index and one data file. Tiles are JPEG streams written by libjpeg-turbo.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/picture.h"

struct MrxsCamera {
  bool present = true;
  int x = 0;  // level-0 pixels
  int y = 0;
};

struct MrxsSlideSpec {
  int divisions = 4;  // grid images per camera image side
  int cameras_x = 3;
  int cameras_y = 2;
  int tile_width = 32;  // of every stored image
  int tile_height = 32;
  int levels = 4;
  std::vector<MrxsCamera> cameras;  // row by row
  Picture scene;                    // what the cameras see, from (0, 0)
  bool compressed_positions = false;
  bool fluorescence = false;
  std::string slide_version = "01.02";  // GENERAL CURRENT_SLIDE_VERSION
  uint32_t fill_bgr = 0x204080;
  int records_per_page = 7;
  bool looping_pages = false;  // the last tile page of level 0 leads back to the first
  int quality = 100;
  // Every tile record names one small stream: for slides of many tiles whose pixels do not
  // matter (the scene then only gives the thumbnail).
  bool same_stream = false;
};

// A stored image of level 0 that the writer placed, where the slide shows it.
struct MrxsWrittenTile {
  int left = 0;  // level-0 pixels from the top left of all camera images
  int top = 0;
  std::string jpeg;
};

// Cameras on a jittered, overlapping grid (all positions multiples of the largest level's
// scale), the camera at `hole` missing (-1: none), over a tissue scene that they all see.
MrxsSlideSpec MakeMrxsScan(int divisions, int levels, int hole, bool fluorescence = false,
                           int tile_side = 32);

// Writes "<name>.mrxs" and the folder "<name>" in `folder`; returns the slide's path.
// With `level0`, the stored images of level 0 that lie inside a camera image are listed there.
std::string WriteMrxsSlide(const std::string& folder, const std::string& name,
                           const MrxsSlideSpec& spec,
                           std::vector<MrxsWrittenTile>* level0 = nullptr);

// What zoom level `level` must show: the scene reduced by 2^level where a camera image lies, the
// fill colour elsewhere, from the top left of all camera images.
Picture ExpectedMrxsLevel(const MrxsSlideSpec& spec, int level);
