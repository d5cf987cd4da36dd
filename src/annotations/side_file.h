// The annotation side file of one image file: the saved views with their annotations, listed,
// saved and deleted. Every operation works on the file as it is on disk at that moment, and
// every change holds the side file's lock from its reading to its writing, so that viewers,
// threads and processes saving at once each keep every other record.

#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "annotations/annotation_state.h"

class qvxAnnotationSideFile {
 public:
  // The side file itself, not the image file.
  explicit qvxAnnotationSideFile(std::string path);

  // Every record that holds an annotation, read with the image's transform; records without
  // one stay in the file. Takes no lock: the file is only ever replaced whole.
  std::vector<std::unique_ptr<qvxAnnotationState>> GetAnnotations(
      const qvxAnnotationTransform& transform) const;
  // A record without an id is added with the next integer id; one with an id replaces the
  // record whose integer id equals it. An id that is not an integer or matches no record, and
  // a new id beyond 32 bits, fail with 1036. Returns the id in decimal.
  std::string SaveAnnotation(const qvxAnnotationState& state) const;
  // Removes the first record of each id (compared as text); the file goes with the last record.
  void DeleteAnnotations(std::span<const std::string> ids) const;

 private:
  std::string path_;
};
