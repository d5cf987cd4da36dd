// The annotation side file of one image file: the saved views with their annotations, listed,
// saved and deleted. The parsed document is kept between calls, and every change is written to
// the file before the document takes it, so the two never differ.

#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "annotations/annotation_state.h"

class TiXmlDocument;
class TiXmlElement;

class qvxAnnotationSideFile {
 public:
  // The side file itself, not the image file.
  explicit qvxAnnotationSideFile(std::string path);
  ~qvxAnnotationSideFile();

  const std::string& GetPath() const { return path_; }

  // Every record that holds an annotation, read with the image's transform; records without
  // one stay in the file.
  std::vector<std::unique_ptr<qvxAnnotationState>> GetAnnotations(
      const qvxAnnotationTransform& transform);
  // A record without an id is added with the next id; one with an id replaces the record of
  // that integer id, and an id that matches none fails with 1036. Returns the id in decimal.
  std::string SaveAnnotation(const qvxAnnotationState& state);
  // Removes the first record of each id (compared as text); the file goes with the last record.
  void DeleteAnnotations(std::span<const std::string> ids);

 private:
  // The document, loaded on first use; a file that cannot be loaded fails every call.
  TiXmlDocument& GetDocument();
  // Writes the changed copy, and only then lets it replace the document.
  void Commit(std::unique_ptr<TiXmlDocument> changed);

  std::string path_;
  std::unique_ptr<TiXmlDocument> document_;
};
