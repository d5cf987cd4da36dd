// The interface that every image answers: slide files, tiles, pyramid levels, associated
// pictures, the test image and pixel buffers alike. Callers talk to images only through it.
//
// qvxLightweightImage is the root, with what even a light tile object answers. qvxImage adds the
// state every image carries (pixel size, physical bounds in nanometres, wavelength, metadata,
// named child images, colour manager, cached background colour) and base behaviour for the rest.
// Base operations that need pixels are front ends: they convert the image into a temporary raw
// buffer image with ConvertTo and let that buffer do the work, so a class that holds its pixels
// in another form need only draw itself; it overrides where it can do better.
//
// Checked operations fail with 1029 on an image that is not initialised, and with code 8 when
// their condition is false; the info is "ClassName::Operation".

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/color.h"
#include "foundation/object_map.h"
#include "foundation/property_key.h"
#include "foundation/variant.h"
#include "image/geometry.h"
#include "image/options.h"
#include "image/pixel_format.h"

class qvxAnnotationState;
class qvxColourManager;
class qvxRawBufferImage;
class qvxWritableImage;

// Saved view states with their annotations, as a file image keeps them beside its file.
using qvxAnnotationList = std::vector<std::shared_ptr<qvxAnnotationState>>;

// Pixels of an image in a format the reader asked for: the image itself when it already is a
// raw buffer in such a format, else a converted copy owned by the view.
struct qvxRawBufferView {
  qvxRawBufferImage* image = nullptr;
  std::unique_ptr<qvxRawBufferImage> converted;

  qvxRawBufferImage& Get() const { return converted ? *converted : *image; }
};

class qvxLightweightImage {
 public:
  virtual ~qvxLightweightImage() = default;

  virtual void GetPixelDimensions(int32_t& width, int32_t& height) const;
  virtual qvxSize GetPixelSize() const = 0;
  virtual int32_t GetPixelWidth() const;
  virtual int32_t GetPixelHeight() const;
  // {0, 0, width, height}.
  virtual qvxRect GetBounds() const;
  virtual int32_t GetNoChannels() const = 0;
  // Bytes of the stored image data: buffer size, file data size, sum over tiles.
  virtual uint64_t GetDataSize() const = 0;
  // The class's own name, used in error infos.
  virtual std::string_view GetClassName() const = 0;
  // The formats the image can produce, best first.
  virtual qvxPixelFormatRanges GetCompatiblePixelFormats() const = 0;
  virtual qvxPixelFormat GetPixelFormat() const = 0;
  virtual int32_t GetBitsPerChannel() const = 0;

  // Draws the whole image at its own pixel size into the destination, which may be a new empty
  // raw buffer image.
  virtual void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) = 0;
  // Draws the source rectangle (this image's pixels) into the destination rectangle, at the
  // scale the two imply. Both are clipped to their images first; what clips to nothing draws
  // nothing.
  virtual void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                 qvxRect destination_rect, const qvxOptions& options) = 0;
  virtual qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options);
  virtual void SetWavelength(float wavelength) = 0;
  virtual void CheckInitialised(std::string_view operation, bool condition = true) const;
};

class qvxImage : public qvxLightweightImage {
 public:
  qvxImage() = default;
  ~qvxImage() override;
  qvxImage& operator=(const qvxImage&) = delete;

  qvxSize GetPixelSize() const override { return {width_, height_}; }
  // Through the whole image converted into a raw buffer, which scales; classes that hold large
  // images draw regions themselves.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // The stored value; when none, BackgroundColor (computed once and cached), BitsPerChannel,
  // NoChannels and DataSize are computed; any other key gives an empty variant.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void SetWavelength(float wavelength) override { wavelength_ = wavelength; }
  void CheckInitialised(std::string_view operation, bool condition = true) const override;

  // Empty for images without a file.
  virtual std::string GetFilename() const { return {}; }
  // Releases the child images; size, bounds, metadata and the initialised flag stay.
  virtual void Close();
  // An empty value changes nothing; it does not remove a stored one.
  virtual void SetMetadata(const qvxPropertyKey& key, const qvxVariant& value);
  // The child under the key's text, or null; this image keeps it.
  virtual qvxImage* SubImage(const qvxPropertyKey& key);
  // Takes the image (which may be null), replacing and deleting a child of that name.
  virtual void AddSubImage(const qvxPropertyKey& key, std::unique_ptr<qvxImage> image);

  // Writers of files. Each is defined beside the codec that writes the format.
  void SaveBmp(const std::string& path, const qvxOptions& options);
  void SaveJpeg(const std::string& path, const qvxOptions& options);
  void SaveTiff(const std::string& path, const qvxOptions& options);

  virtual void CopyToClipboard(const qvxOptions& options);
  // The whole image into the whole destination.
  virtual void Resize(qvxWritableImage& destination, const qvxOptions& options);
  // About the centre, into a destination whose size the caller chose.
  virtual void Rotate(qvxWritableImage& destination, double degrees, const qvxOptions& options);
  // This whole image, one to one, at `point` of the destination.
  virtual void CopyToROI(qvxWritableImage& destination, qvxPoint point, const qvxOptions& options);
  // The destination's size of this image from `point`, to the destination's top left.
  virtual void CopyFromROI(qvxWritableImage& destination, qvxPoint point,
                           const qvxOptions& options);
  virtual void CopyROIToROI(qvxWritableImage& destination, qvxRect source, qvxPoint point,
                            const qvxOptions& options);
  // This whole image where its physical bounds fall in the destination's.
  virtual void CopyImageToImagePhysicalROI(qvxWritableImage& destination,
                                           const qvxOptions& options);
  virtual double Variance(const qvxOptions& options);
  // The colour of the empty glass, from the peaks of the channels' histograms.
  virtual qvxColor CalculateBackground(const qvxOptions& options);

  // Images that keep no side file: saving fails with 1036, the list is empty, deleting does
  // nothing. An image that keeps them empties the list given to DeleteAnnotations once its
  // records are gone (the states stay with the caller).
  virtual std::string SaveAnnotation(const qvxAnnotationState& state);
  virtual qvxAnnotationList GetAnnotations();
  virtual void DeleteAnnotation(const qvxAnnotationState& state);
  virtual void DeleteAnnotation(const std::string& id);
  virtual void DeleteAnnotations(qvxAnnotationList& states);

  // The image's pixels in a format of the first range (base: always a converted copy).
  virtual qvxRawBufferView GetCompatibleRawBuffer(const qvxPixelFormatRanges& ranges,
                                                  const qvxOptions& options);

  bool IsInitialised() const { return initialised_; }
  float GetWavelength() const { return wavelength_; }
  // Checks "GetPhysicalBounds".
  qvxRect GetPhysicalBounds() const;
  void SetPhysicalBounds(const qvxRect& bounds);
  // The source's physical bounds and wavelength.
  void CopyPhysicalBounds(const qvxImage& source);
  qvxPoint PixelToPhysical(qvxPoint pixel) const;
  qvxSize PixelToPhysicalSize(qvxSize size) const;
  qvxPhysicalInfo GetPhysicalInfo();

  qvxColourManager* GetColourManager() const { return colour_manager_; }
  // Attaches the manager and records its profile as ColourProfile; a manager without a loaded
  // profile fails with 1043 (the manager stays attached). Defined with the colour manager.
  void SetColourProfile(qvxColourManager* manager);
  // Attaches without looking at the manager; pasting from this image then goes through it.
  void AttachColourManager(qvxColourManager* manager) { colour_manager_ = manager; }

  const qvxOptions& GetMetadataMap() const;
  // The cached background colour, if one was computed or set.
  std::optional<qvxColor> GetCachedBackground() const;
  // Replaces a cached colour, or with `replace` false stores it only when none is cached yet.
  void SetCachedBackground(const qvxColor& colour, bool replace = true);
  // The cached colour, computed with CalculateBackground and cached when there is none yet.
  qvxColor CachedBackground(const qvxOptions& options);

 protected:
  // The image part of a copy: everything but the child images, which stay with the source.
  qvxImage(const qvxImage& other);

  void SetPixelSize(qvxSize size) {
    width_ = size.width;
    height_ = size.height;
  }
  void SetInitialised(bool initialised = true) { initialised_ = initialised; }

  // The road of the base front ends: this image converted into a new raw buffer image.
  std::unique_ptr<qvxRawBufferImage> ConvertToRawBuffer(const qvxOptions& options);

  bool initialised_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  qvxRect physical_bounds_;
  float wavelength_ = 0;
  qvxColourManager* colour_manager_ = nullptr;  // not owned

 private:
  // Metadata and child images, kept apart and made on first use, so that the many images that
  // have neither (the tiles of a grid) stay small.
  struct Contents {
    qvxOptions metadata;
    qvxOwnedPtrMap<qvxImage> children;
  };
  Contents& MutableContents();

  std::unique_ptr<Contents> contents_;
  // Several requests may read one image, and the first to compute the background stores it: the
  // colour's three 16-bit components with kBackgroundCached set, 0 while none is cached.
  mutable std::atomic<uint64_t> background_{0};
};
