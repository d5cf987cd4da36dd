// The image that a view draws through, owned by the view or borrowed from its owner. Every view
// reaches it through Get, so that a view whose inner image is gone (closed, never set) fails with
// 1029 instead of following a null pointer.

#pragma once

#include <memory>
#include <string_view>

#include "image/image.h"

class qvxInnerImage {
 public:
  qvxInnerImage() = default;
  explicit qvxInnerImage(std::unique_ptr<qvxImage> owned);
  explicit qvxInnerImage(qvxImage& borrowed) : image_(&borrowed) {}

  // The inner image; without one, 1029 with "OuterClass::operation".
  qvxImage& Get(const qvxLightweightImage& outer, std::string_view operation) const;
  qvxImage* Peek() const { return image_; }
  bool IsSet() const { return image_ != nullptr; }
  // Deletes an owned image and forgets a borrowed one.
  void Reset();

 private:
  std::unique_ptr<qvxImage> owned_;
  qvxImage* image_ = nullptr;
};
