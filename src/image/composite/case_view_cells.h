// The coarse spatial index of a case view: a uniform grid of cells over the view's physical
// bounds, each listing, in record order, the records whose bounds overlap it. Cells are ordered
// column by column, each column top to bottom.
//
// The cells are four times the average record in each direction. So that no layout can make the
// grid endless or huge (a zero size, or two tiny records far apart), the cells grow, doubling,
// until both the cell count and the listed entries stay within a budget proportional to the
// number of records.

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/geometry.h"

class qvxCaseViewCells {
 public:
  qvxCaseViewCells() = default;
  // `records` must have positive extents and lie within `bounds`.
  qvxCaseViewCells(const qvxRect& bounds, std::span<const qvxRect> records);

  // Calls visit(record index) for each record listed in a cell that overlaps `request`, in cell
  // order then record order, each record once: where the walk over the cells would meet it first.
  template <typename Visit>
  void ForEach(const qvxRect& request, Visit&& visit) const;

  int64_t GetColumns() const { return columns_; }
  int64_t GetRows() const { return rows_; }

 private:
  struct Span {
    int64_t first = 0;
    int64_t last = -1;  // inclusive
  };
  // Cells along one axis that overlap [low, high).
  static Span Cover(int64_t origin, int64_t cell, int64_t count, int64_t low, int64_t high);
  // The cells a record occupies.
  Span Columns(const qvxRect& r) const;
  Span Rows(const qvxRect& r) const;

  qvxRect bounds_;
  int64_t cell_width_ = 1;
  int64_t cell_height_ = 1;
  int64_t columns_ = 0;
  int64_t rows_ = 0;
  std::vector<qvxRect> records_;
  // Entries of cell k are entries_[starts_[k] .. starts_[k + 1]).
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> entries_;
};

template <typename Visit>
void qvxCaseViewCells::ForEach(const qvxRect& request, Visit&& visit) const {
  if (request.IsEmpty() || columns_ == 0) return;
  const Span across = Cover(bounds_.left, cell_width_, columns_, request.left, request.right);
  const Span down = Cover(bounds_.top, cell_height_, rows_, request.top, request.bottom);
  for (int64_t c = across.first; c <= across.last; ++c) {
    for (int64_t r = down.first; r <= down.last; ++r) {
      const auto k = static_cast<size_t>(c * rows_ + r);
      for (uint32_t e = starts_[k]; e < starts_[k + 1]; ++e) {
        const uint32_t index = entries_[e];
        // The first cell of the visited block that lists the record is the one with the
        // smallest column, then the smallest row, of the block and the record's cells.
        const qvxRect& record = records_[index];
        if (c != std::max(across.first, Columns(record).first)) continue;
        if (r != std::max(down.first, Rows(record).first)) continue;
        visit(index);
      }
    }
  }
}
