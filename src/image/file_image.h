// Images read from a file object that they own: every format reader, the JPEG file image and
// the indexed JPEG image.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/io/file.h"
#include "image/image.h"

class qvxFileImage : public virtual qvxImage {
 public:
  ~qvxFileImage() override;

  uint64_t GetDataSize() const override { return data_size_; }
  // The file's name; empty without a file.
  std::string GetFilename() const override;
  // Releases the file, then the image's children.
  void Close() override;
  // The display name of the file type, such as "JPEG Image".
  virtual std::string_view GetFileTypeName() const = 0;

  // Takes the file, releasing one held before, and records its title (name without folder and
  // extension) as Title.
  void SetFile(std::unique_ptr<qvxFile> file);
  qvxFile* GetFile() const { return file_.get(); }

  // Annotations in the side file beside the image's file: its name with ".qvxa" appended,
  // read afresh by every call. Without a file the list is empty, deleting does nothing and
  // saving fails with 1036. Defined with the annotations.
  std::string SaveAnnotation(const qvxAnnotationState& state) override;
  qvxAnnotationList GetAnnotations() override;
  void DeleteAnnotation(const qvxAnnotationState& state) override;
  void DeleteAnnotation(const std::string& id) override;
  void DeleteAnnotations(qvxAnnotationList& states) override;
  std::string GetAnnotationFileName() const;

 protected:
  void SetDataSize(uint64_t size) { data_size_ = size; }

  uint64_t data_size_ = 0;
  std::unique_ptr<qvxFile> file_;
};
