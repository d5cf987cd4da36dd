// A numbered request of the host: named parameters in, named results out, and the frame in which
// a request on an open image runs. The bodies of the nine types derive from these two classes.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/object_map.h"
#include "foundation/variant.h"

class qvxBuffer;
class qvxImage;
class qvxPropertyKey;
class qvxrImageRegistry;

// Values under names compared without case.
using qvxrValueMap = qvxObjectMap<qvxVariant>;
// Pointers under names compared with case.
using qvxrPointerMap = std::map<std::string, void*, std::less<>>;

class qvxrRequest {
 public:
  virtual ~qvxrRequest() = default;

  // Empties the results, runs the body and marks the request executed when it succeeds.
  int32_t Run(qvxrImageRegistry& images);

  void SetParam(const std::string& name, qvxVariant value) { parameters_[name] = std::move(value); }
  void SetPointerParam(const std::string& name, void* value) { pointer_parameters_[name] = value; }

  // -8 before a successful execution; "allparams" lists the result names; -7 for an absent name.
  qvxVariant GetResult(std::string_view name) const;
  // -8 before a successful execution; -6 with the name when absent.
  void* GetPointerResult(std::string_view name) const;

  const qvxrValueMap& GetParams() const { return parameters_; }

 protected:
  virtual int32_t Execute(qvxrImageRegistry& images) = 0;

  // Required: -5 with the name when absent.
  qvxVariant GetParam(std::string_view name) const;
  qvxVariant GetParam(std::string_view name, const qvxVariant& fallback) const;
  bool HasParam(std::string_view name) const { return parameters_.Contains(name); }
  // -5 with the name when absent.
  void* GetPointerParam(std::string_view name) const;
  // "ImageID" as an integer; absent reads as 0.
  int32_t GetImageId() const;

  void SetResult(const std::string& name, qvxVariant value) { results_[name] = std::move(value); }
  void SetPointerResult(const std::string& name, void* value) { pointer_results_[name] = value; }

  // "width", "height", the physical centre and extent, "nochannels" and "bitsperchannel".
  void SetImageInfoResults(qvxImage& image);
  // "imagebuffer" and "buffersize" of the bytes, which the request keeps for the host.
  void SetBufferResults(const qvxBuffer& bytes);

 private:
  qvxrValueMap parameters_;
  qvxrPointerMap pointer_parameters_;
  qvxrValueMap results_;
  qvxrPointerMap pointer_results_;
  bool executed_ = false;
};

// A request on an open image, which it holds in use while its body runs.
class qvxrImageRequest : public qvxrRequest {
 protected:
  int32_t Execute(qvxrImageRegistry& images) final;
  virtual int32_t DoExecute(qvxImage& image) = 0;
};

// Every parameter but "ImageID" and the excluded ones becomes an attribute of the key, as a format
// may read one (a sub-image index, for example).
void qvxrAddKeyAttributes(qvxPropertyKey& key, const qvxrValueMap& parameters,
                          std::initializer_list<std::string_view> excluded);

// The request of a type number (0 to 8); -2 with the type for any other.
std::unique_ptr<qvxrRequest> qvxrCreateRequestOfType(int32_t type);
