// The open images under their ids, each with the count of requests that are reading it. Ids start
// at 1 and are never given out again.

#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/lock.h"

class qvxImage;

class qvxrImageRegistry {
 public:
  qvxrImageRegistry();
  ~qvxrImageRegistry();
  qvxrImageRegistry(const qvxrImageRegistry&) = delete;
  qvxrImageRegistry& operator=(const qvxrImageRegistry&) = delete;

  // Takes ownership; returns the new id.
  int32_t Add(std::unique_ptr<qvxImage> image);
  // Raises the use count and returns the image; -3 for an unknown id.
  qvxImage& Acquire(int32_t id);
  // Lowers the use count; -3 for an unknown id, -10 when it is not in use.
  void Release(int32_t id);
  // Deletes the image; -3 for an unknown id, -9 while it is in use.
  void Close(int32_t id);
  // Deletes every image, whatever its use count.
  void DestroyAll();

 private:
  struct Entry {
    std::unique_ptr<qvxImage> image;
    int32_t use_count = 0;
  };

  qvxCriticalSection section_;
  std::map<int32_t, Entry> images_;
  int32_t next_id_ = 1;
};

// Holds an image in use for one scope.
class qvxrImageUse {
 public:
  qvxrImageUse(qvxrImageRegistry& registry, int32_t id)
      : registry_(registry), id_(id), image_(registry.Acquire(id)) {}
  ~qvxrImageUse();
  qvxrImageUse(const qvxrImageUse&) = delete;
  qvxrImageUse& operator=(const qvxrImageUse&) = delete;

  qvxImage& Get() const { return image_; }

 private:
  qvxrImageRegistry& registry_;
  int32_t id_;
  qvxImage& image_;
};
