#include "api/callback_request.h"

#include <memory>

#include "api/callback_file.h"
#include "api/exception.h"
#include "api/image_registry.h"
#include "image/image.h"
#include "image/image_factory.h"

int32_t qvxrInitCallbackImage::Execute(qvxrImageRegistry& images) {
  const std::string name = GetParam("filename").ToString();
  const qvxVariant size = GetParam("filesize");
  void* file_id = GetPointerParam("fileid");
  void* callback = GetPointerParam("callback");
  if (callback == nullptr) throw qvxrException(qvxrCode::kInvalidParameter, "callback");

  qvxrCallbackSource source;
  // The host hands its function over as an untyped pointer; converting it back is the one way
  // the interface has to carry it.
  source.callback = reinterpret_cast<qvxrCallbackReadFunction>(callback);
  source.file_id = file_id;
  const int64_t bytes = size.ToInt64();
  if (bytes < 0) throw qvxrException(qvxrCode::kInvalidParameter, "filesize");
  source.size = static_cast<uint64_t>(bytes);

  // Any format the factory knows opens here, chosen by the name's extension.
  std::unique_ptr<qvxImage> image =
      CreateImageFromFile(std::make_unique<qvxrCallbackFile>(name, source), true);
  if (!image) throw qvxrException(qvxrCode::kUnsupportedFiletype, name);
  const int32_t id = images.Add(std::move(image));
  SetResult("imageid", id);
  return id;
}
