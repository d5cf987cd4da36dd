// The XML description of a Leica SCN slide, kept in its first directory: a collection of scanned
// images (the slide overview and the regions), each with its place on the slide, its objective,
// its channels and the directories that hold its pyramid levels. The reader keeps two cursors,
// an image of the collection and a dimension of that image, which the loader moves while it
// walks the document; the readers answer for the element under them. Missing elements and
// attributes read as 0 or an empty text.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/variant.h"
#include "image/geometry.h"

class TiXmlDocument;
class TiXmlElement;

class qvxScnDescription {
 public:
  // Parses the text; a text that does not parse leaves a reader without a collection. One
  // nested deeper than the parser can bear fails with 1037 first.
  explicit qvxScnDescription(const std::string& text);
  ~qvxScnDescription();
  qvxScnDescription(const qvxScnDescription&) = delete;
  qvxScnDescription& operator=(const qvxScnDescription&) = delete;

  // Finds the collection and puts both cursors on nothing.
  void Reset();
  bool HasCollection() const { return collection_ != nullptr; }

  // Cursor moves; false, with the cursor on nothing, when there is no such element.
  bool FirstImage();
  bool NextImage();
  bool FirstDimension();
  bool NextDimension();

  // The collection's values.
  // Empty without a collection, else the "barcode" element's text or attribute ("" for none).
  qvxVariant GetBarcode() const;
  std::string GetOCR() const;
  std::string GetCollectionName() const;
  // "sizeX" and "sizeY"; 0 without a collection.
  qvxSize GetCollectionSize() const;
  // The "device" attribute and "creationDate" value of the collection's first image.
  std::string GetDeviceAttribute(const char* name) const;
  std::string GetCreationDate() const;

  // The current image's values.
  // Its place on the slide in nanometres; {0, 0, 0, 0} without a view. 1037 for one that
  // leaves the 32-bit range.
  qvxRect GetViewRect() const;
  int32_t GetSpacingZ() const;
  float GetObjective() const;
  // 1 + the largest channel index of the dimensions (at least 1); 0 without an image.
  int32_t GetNoChannels() const;
  // 1 + the largest focal-plane index of the dimensions.
  int32_t GetNoPlanes() const;
  bool IsFluorescence() const;
  // 1 when the three channels show red, green, blue in that order, 2 for blue, green, red, else 0.
  int32_t GetRgbOrder() const;
  std::string GetChannelName(int32_t channel) const;
  int32_t GetCcdGain(int32_t channel) const;
  int64_t GetExposureTime(int32_t channel) const;

  // The current dimension's values.
  int32_t GetDimensionIfd() const;
  int32_t GetDimensionChannel() const;
  int32_t GetDimensionZ() const;
  // The centre of the emission filter of the dimension's channel ("525/50" gives 525); 0 when
  // its filter names no wavelength.
  float GetEmissionWavelength() const;

 private:
  // The first channel of the current image's settings whose index is `channel` (and, with
  // `needs_cube`, that has a filter cube), or null.
  const TiXmlElement* FindChannel(int32_t channel, bool needs_cube) const;

  std::unique_ptr<TiXmlDocument> document_;
  const TiXmlElement* collection_ = nullptr;
  const TiXmlElement* image_ = nullptr;
  const TiXmlElement* dimension_ = nullptr;
};
