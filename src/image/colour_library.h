// Owners of the colour library's profiles and transforms, so that one file alone speaks to Little
// CMS. All of them live in one context, made once per process and kept until it ends.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// How the library sees a pixel: 1 (grey) or 3 (RGB) channels of 1 or 2 bytes each, in memory
// order red first unless swapped.
struct qvxColourPixelType {
  uint32_t channels = 0;
  uint32_t bytes = 0;
  bool swapped = false;
};

class qvxIccProfile {
 public:
  // Empty when the bytes are not a profile the library accepts.
  static std::optional<qvxIccProfile> FromMemory(std::span<const uint8_t> bytes);
  static qvxIccProfile Srgb();

  qvxIccProfile(qvxIccProfile&&) noexcept = default;
  qvxIccProfile& operator=(qvxIccProfile&&) noexcept = default;
  ~qvxIccProfile();

  void* Handle() const { return handle_.get(); }

 private:
  struct Close {
    void operator()(void* handle) const;
  };
  explicit qvxIccProfile(void* handle) : handle_(handle) {}

  std::unique_ptr<void, Close> handle_;
};

class qvxColourTransform {
 public:
  // From the first profile's space through the others, perceptual intent. Null when the
  // library makes no transform for these profiles and types.
  static std::unique_ptr<qvxColourTransform> Create(std::span<const qvxIccProfile* const> profiles,
                                                    qvxColourPixelType input,
                                                    qvxColourPixelType output);
  ~qvxColourTransform();

  void Apply(const void* input, void* output, uint32_t pixels) const;

 private:
  explicit qvxColourTransform(void* handle) : handle_(handle) {}

  void* handle_;
};
