// The requests that open, close and describe images: open by path, open the test image, close,
// image information, one metadata value and unit conversion.

#pragma once

#include "api/request.h"

class qvxrInitFileImage : public qvxrRequest {
 protected:
  int32_t Execute(qvxrImageRegistry& images) override;
};

class qvxrInitTestImage : public qvxrRequest {
 protected:
  int32_t Execute(qvxrImageRegistry& images) override;
};

// Holds no use count of its own, so the image it closes is not in use on its account.
class qvxrCloseImage : public qvxrRequest {
 protected:
  int32_t Execute(qvxrImageRegistry& images) override;
};

class qvxrGetImageInfo : public qvxrImageRequest {
 protected:
  int32_t DoExecute(qvxImage& image) override;
};

class qvxrGetMetadata : public qvxrImageRequest {
 protected:
  int32_t DoExecute(qvxImage& image) override;
};

class qvxrConvertUnits : public qvxrImageRequest {
 protected:
  int32_t DoExecute(qvxImage& image) override;
};
