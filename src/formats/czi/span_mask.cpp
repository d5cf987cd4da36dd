/*
 * Merges rectangles into rows of column spans and intersects two such rows. AddRectangle finds the
 * first span that a new one can reach and settles the left end; InsertSpan then settles the right
 * end and replaces the spans swallowed on the way.
 */
#include "formats/czi/span_mask.h"

#include <algorithm>

#include "image/image_exception.h"

qvxSpanMask::qvxSpanMask(const qvxRect& origin)
    : rows_(static_cast<size_t>(std::max<int64_t>(origin.Height(), 0))), origin_(origin) {}

void qvxSpanMask::AddRectangle(const qvxRect& rectangle) {
  if (rectangle.right <= rectangle.left || rectangle.bottom <= rectangle.top) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            "New mask rectangle has invalid bounds");
  }
  // Relative coordinates in 64 bits, so that no origin can overflow them; rows outside the
  // mask have nowhere to go.
  const int64_t left = int64_t{rectangle.left} - origin_.left;
  const int64_t right = int64_t{rectangle.right} - origin_.left;
  const int64_t top = std::max<int64_t>(int64_t{rectangle.top} - origin_.top, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{rectangle.bottom} - origin_.top, GetRowCount());
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  for (int64_t r = top; r < bottom; ++r) {
    qvxSpanRow& row = rows_[static_cast<size_t>(r)];
    // Columns are not cut to the origin's width, so a span may start below 0 or end past the right
    // edge.
    qvxSpan span{clamp(left), clamp(right)};
    size_t i = 0;
    while (i < row.size() && row[i].x1 < span.x0) ++i;
    if (i == row.size()) {
      row.push_back(span);
      continue;
    }
    if (span.x0 >= row[i].x0) span.x0 = row[i].x0;
    InsertSpan(row, i, span);
  }
}

void qvxSpanMask::InsertSpan(qvxSpanRow& row, size_t index, qvxSpan span) {
  size_t j = index;
  while (j < row.size() && row[j].x1 < span.x1) ++j;
  const auto first = row.begin() + static_cast<std::ptrdiff_t>(index);
  if (j == row.size()) {
    row.erase(first, row.end());
    row.push_back(span);
    return;
  }
  auto last = row.begin() + static_cast<std::ptrdiff_t>(j);
  // With a row {0,5}, {8,12} and a new {3,8}, the caller has made the span {0,8}; j stops at
  // {8,12}, which it touches, so both old spans go and {0,12} takes their place.
  if (span.x1 >= row[j].x0) {
    span.x1 = row[j].x1;
    ++last;
  }
  row.insert(row.erase(first, last), span);
}

qvxSpanRow qvxSpanMask::IntersectRows(const qvxSpanRow& a, const qvxSpanRow& b) {
  qvxSpanRow result;
  for (const qvxSpan& p : a) {
    for (const qvxSpan& q : b) {
      // Spans that merely touch give a span of no width: {0,5} and {5,9} yield {5,5}.
      if (p.x0 <= q.x1 && q.x0 <= p.x1) {
        result.push_back({std::max(p.x0, q.x0), std::min(p.x1, q.x1)});
      }
    }
  }
  return result;
}
