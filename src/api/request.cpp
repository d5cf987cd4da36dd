/*
 * Carries a request from named parameters to named results. The host fills the two parameter maps,
 * Run empties the result maps and calls the virtual Execute, and the getters answer only once an
 * execution has returned. For requests on an image, Execute looks up the image by "ImageID" and
 * passes it to DoExecute, whose body stores its results through the Set helpers here.
 */
#include "api/request.h"

#include <string>

#include "api/exception.h"
#include "api/image_registry.h"
#include "foundation/buffer.h"
#include "foundation/no_case.h"
#include "foundation/property_key.h"
#include "image/image.h"

int32_t qvxrRequest::Run(qvxrImageRegistry& images) {
  // Old results go first and the flag is set last, so when Execute throws, the getters answer -8
  // instead of showing results of an earlier run. Parameters stay for the next run.
  results_.clear();
  pointer_results_.clear();
  executed_ = false;
  const int32_t value = Execute(images);
  executed_ = true;
  return value;
}

qvxVariant qvxrRequest::GetResult(std::string_view name) const {
  if (!executed_) throw qvxrException(qvxrCode::kRequestNotExecuted);
  // Answered before the lookup, so a result stored under this name could not be read. Only value
  // results are listed, comma-separated; pointer results are not.
  if (qvxEqualNoCase(name, "allparams")) {
    std::string names;
    for (const auto& [key, value] : results_) {
      if (!names.empty()) names += ',';
      names += key;
    }
    return qvxVariant(std::move(names));
  }
  const qvxVariant* found = results_.Find(name);
  if (found == nullptr) throw qvxrException(qvxrCode::kParameterNotFound, std::string(name));
  return *found;
}

void* qvxrRequest::GetPointerResult(std::string_view name) const {
  if (!executed_) throw qvxrException(qvxrCode::kRequestNotExecuted);
  auto found = pointer_results_.find(name);
  if (found == pointer_results_.end()) {
    throw qvxrException(qvxrCode::kInvalidParameter, std::string(name));
  }
  return found->second;
}

qvxVariant qvxrRequest::GetParam(std::string_view name) const {
  const qvxVariant* found = parameters_.Find(name);
  if (found == nullptr) throw qvxrException(qvxrCode::kMissingParameter, std::string(name));
  return *found;
}

qvxVariant qvxrRequest::GetParam(std::string_view name, const qvxVariant& fallback) const {
  return parameters_.Get(name, fallback);
}

void* qvxrRequest::GetPointerParam(std::string_view name) const {
  auto found = pointer_parameters_.find(name);
  if (found == pointer_parameters_.end()) {
    throw qvxrException(qvxrCode::kMissingParameter, std::string(name));
  }
  return found->second;
}

int32_t qvxrRequest::GetImageId() const { return parameters_.Get("ImageID").ToInt(); }

void qvxrRequest::SetImageInfoResults(qvxImage& image) {
  SetResult("width", image.GetPixelWidth());
  SetResult("height", image.GetPixelHeight());
  const qvxRect bounds = image.GetPhysicalBounds();
  // The sums wrap as the 32-bit arithmetic of stored files may ask; the halving truncates.
  const auto half_sum = [](int32_t a, int32_t b) {
    // Added as unsigned because signed overflow is undefined. Edges -6 and 3 sum to -3 and give
    // -1, not -2.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) / 2;
  };
  const auto difference = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  SetResult("physicalx", half_sum(bounds.left, bounds.right));
  SetResult("physicaly", half_sum(bounds.top, bounds.bottom));
  SetResult("physicalwidth", difference(bounds.right, bounds.left));
  SetResult("physicalheight", difference(bounds.bottom, bounds.top));
  SetResult("nochannels", image.GetNoChannels());
  SetResult("bitsperchannel", image.GetBitsPerChannel());
}

void qvxrRequest::SetBufferResults(const qvxBuffer& bytes) {
  // Only the address is stored, so the bytes must outlive the call; qvxrGetRegion moves them into
  // its output_ member first.
  SetPointerResult("imagebuffer", bytes.GetPointer().Get());
  SetResult("buffersize", int64_t{bytes.GetSize()});
}

int32_t qvxrImageRequest::Execute(qvxrImageRegistry& images) {
  const int32_t id = GetImageId();
  // Held in a local, so the image stays in use until DoExecute returns or throws.
  qvxrImageUse use(images, id);
  return DoExecute(use.Get());
}

void qvxrAddKeyAttributes(qvxPropertyKey& key, const qvxrValueMap& parameters,
                          std::initializer_list<std::string_view> excluded) {
  for (const auto& [parameter, value] : parameters) {
    bool skip = qvxEqualNoCase(parameter, "imageid");
    for (std::string_view name : excluded) skip = skip || qvxEqualNoCase(parameter, name);
    if (!skip) key.SetAttribute(parameter, value);
  }
}
