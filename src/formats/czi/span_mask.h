// The pixels that a scene's scan area covers, held row by row as sorted runs ("spans"), so that
// a scan area of millions of pixels costs a few spans per row.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/geometry.h"

struct qvxSpan {
  int32_t x0 = 0;  // first column
  int32_t x1 = 0;  // one past the last

  bool operator==(const qvxSpan&) const = default;
};

// Sorted by x0, neither overlapping nor touching.
using qvxSpanRow = std::vector<qvxSpan>;

class qvxSpanMask {
 public:
  qvxSpanMask() = default;
  // One empty row per pixel row of the origin; span columns are relative to its left.
  explicit qvxSpanMask(const qvxRect& origin);

  // A rectangle in the file's global pixel grid; one without extent is code 8 "New mask
  // rectangle has invalid bounds". Rows outside the origin are passed by.
  void AddRectangle(const qvxRect& rectangle);
  // Merges the span into the row from index on.
  static void InsertSpan(qvxSpanRow& row, size_t index, qvxSpan span);
  // The overlaps (touching counts) of each span of a with each of b.
  static qvxSpanRow IntersectRows(const qvxSpanRow& a, const qvxSpanRow& b);

  const qvxRect& GetOrigin() const { return origin_; }
  int64_t GetRowCount() const { return static_cast<int64_t>(rows_.size()); }
  const qvxSpanRow& Row(int64_t r) const { return rows_[static_cast<size_t>(r)]; }

 private:
  std::vector<qvxSpanRow> rows_;
  qvxRect origin_;
};
