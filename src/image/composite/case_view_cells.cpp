#include "image/composite/case_view_cells.h"

#include <algorithm>

namespace {

// Cells four times the average record: a request then meets only records near it.
constexpr double kCellsPerAverageRecord = 4.0;
// Budgets that bound the index whatever the layout: cells and listed entries each a few times
// the number of records. A uniform layout stays far within them at the cell size above.
constexpr int64_t kCellsPerRecord = 16;
constexpr int64_t kEntriesPerRecord = 16;
constexpr int64_t kMinimumBudget = 4096;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

}  // namespace

qvxCaseViewCells::Span qvxCaseViewCells::Cover(int64_t origin, int64_t cell, int64_t count,
                                               int64_t low, int64_t high) {
  // Cell k spans [origin + k * cell, origin + (k + 1) * cell).
  Span span{std::max<int64_t>(0, FloorDiv(low - origin, cell)),
            std::min<int64_t>(count - 1, CeilDiv(high - origin, cell) - 1)};
  return span;
}

qvxCaseViewCells::Span qvxCaseViewCells::Columns(const qvxRect& r) const {
  return Cover(bounds_.left, cell_width_, columns_, r.left, r.right);
}

qvxCaseViewCells::Span qvxCaseViewCells::Rows(const qvxRect& r) const {
  return Cover(bounds_.top, cell_height_, rows_, r.top, r.bottom);
}

qvxCaseViewCells::qvxCaseViewCells(const qvxRect& bounds, std::span<const qvxRect> records)
    : bounds_(bounds), records_(records.begin(), records.end()) {
  if (records.empty() || bounds.IsEmpty()) return;
  const auto count = static_cast<int64_t>(records.size());
  int64_t sum_width = 0;
  int64_t sum_height = 0;
  for (const qvxRect& r : records) {
    sum_width += r.Width();
    sum_height += r.Height();
  }
  // The averages are whole numbers, truncated, before they are scaled.
  const int64_t average_width = sum_width / count;
  const int64_t average_height = sum_height / count;
  cell_width_ =
      std::max<int64_t>(1, qvxRound(static_cast<double>(average_width) * kCellsPerAverageRecord));
  cell_height_ =
      std::max<int64_t>(1, qvxRound(static_cast<double>(average_height) * kCellsPerAverageRecord));
  const int64_t cell_budget = std::max(kMinimumBudget, kCellsPerRecord * count);
  const int64_t entry_budget = std::max(kMinimumBudget, kEntriesPerRecord * count);
  // At most about 64 doublings: each halves the cells along one axis until one cell is left,
  // which lists every record once.
  for (;;) {
    columns_ = CeilDiv(bounds.Width(), cell_width_);
    rows_ = CeilDiv(bounds.Height(), cell_height_);
    bool fits = columns_ <= cell_budget && rows_ <= cell_budget && columns_ * rows_ <= cell_budget;
    int64_t entries = 0;
    for (size_t i = 0; fits && i < records.size(); ++i) {
      const Span c = Columns(records[i]);
      const Span r = Rows(records[i]);
      entries += (c.last - c.first + 1) * (r.last - r.first + 1);
      fits = entries <= entry_budget;
    }
    if (fits) break;
    if (columns_ >= rows_ && columns_ > 1) cell_width_ *= 2;
    if (rows_ >= columns_ && rows_ > 1) cell_height_ *= 2;
  }
  starts_.assign(static_cast<size_t>(columns_ * rows_) + 1, 0);
  for (const qvxRect& record : records) {
    const Span c = Columns(record);
    const Span r = Rows(record);
    for (int64_t x = c.first; x <= c.last; ++x) {
      for (int64_t y = r.first; y <= r.last; ++y) ++starts_[static_cast<size_t>(x * rows_ + y) + 1];
    }
  }
  for (size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
  entries_.resize(starts_.back());
  std::vector<uint32_t> filled(starts_.begin(), starts_.end() - 1);
  for (size_t i = 0; i < records.size(); ++i) {
    const Span c = Columns(records[i]);
    const Span r = Rows(records[i]);
    for (int64_t x = c.first; x <= c.last; ++x) {
      for (int64_t y = r.first; y <= r.last; ++y) {
        entries_[filled[static_cast<size_t>(x * rows_ + y)]++] = static_cast<uint32_t>(i);
      }
    }
  }
}
