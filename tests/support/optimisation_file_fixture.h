// Optimisation files of JPEG tile sets, written from the tiles' own streams: a 40-byte record per
// MCU row of each tile, whose first bytes hold where the row's entropy-coded data starts.

#pragma once

#include "support/picture.h"

// The records of one tile whose every MCU row begins a restart interval (encoded with one
// restart marker per MCU row); a tile set's file is its tiles' records in the order the tiles
// are opened.
Bytes OptimisationRecords(const Bytes& stream);
