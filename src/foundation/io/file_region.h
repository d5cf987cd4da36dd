// A byte range of another file presented as a file of its own: a strip, a tile or a stream
// inside a container, handed to the image that decodes it.

#pragma once

#include <cstdint>
#include <memory>

#include "foundation/io/file.h"

// The inner file is not owned and must outlive the region and its accessors. A length above 0
// bounds the region; 0 or less reaches to the end of the inner file.
class qvxFileRegion : public qvxFile {
 public:
  qvxFileRegion(qvxFile* inner, int64_t offset, int64_t length);

  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t mode) override;
  std::string GetName() const override { return inner_->GetName(); }

  int64_t GetOffset() const { return offset_; }
  int64_t GetLength() const { return length_; }
  // For accessors created afterwards.
  void SetLength(int64_t length) { length_ = length; }
  std::unique_ptr<qvxFileRegion> Clone() const;

 private:
  qvxFile* inner_;
  int64_t offset_;
  int64_t length_;
};

// Positions are kept in the inner file's coordinates and clamped to the region.
class qvxFileRegionAccessor : public qvxFileAccessorBase {
 public:
  qvxFileRegionAccessor(std::unique_ptr<qvxFileAccessorBase> inner, int64_t offset, int64_t length);

  bool IsOpen() const override { return inner_->IsOpen(); }
  // Cut at the end of a bounded region.
  uint32_t Read(void* buffer, uint32_t count, const std::string& context) override;
  uint32_t Write(const void* buffer, uint32_t count, const std::string& context) override;
  void Seek(int64_t offset, int origin) override;
  int64_t Tell() override { return inner_->Tell() - offset_; }
  int64_t GetSize() override { return length_; }
  void SetEof() override { inner_->SetEof(); }
  void Close() override { inner_->Close(); }

 private:
  bool Bounded() const { return length_ > 0; }
  int64_t End() const;
  int64_t Clamp(int64_t position) const;
  uint32_t CutCount(uint32_t count) const;

  std::unique_ptr<qvxFileAccessorBase> inner_;
  int64_t offset_;
  int64_t length_;
  int64_t position_;
};
