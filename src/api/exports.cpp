// The sixteen exported functions. Each runs its body inside one catch-all, so that nothing is
// thrown across the boundary, and records its outcome under the request id it was given.

#define QVXR_BUILD
#include "qvxread.h"

#include <string>

#include "api/context.h"
#include "api/exception.h"
#include "api/host_text.h"
#include "api/request.h"
#include "foundation/format.h"
#include "foundation/variant.h"
#include "image/image_exception.h"
#include "kit/processor.h"

namespace {

qvxrErrorStore& Errors() { return qvxrGetContext().errors; }

qvxrRequest& FindRequest(int32_t id) { return qvxrGetContext().requests.Find(id); }

// Runs a body that yields an int32 value; a failure gives its interface code.
template <typename Body>
int32_t Guard(int32_t id, Body body) {
  try {
    return Errors().RecordResult(id, body());
  } catch (...) {
    return Errors().RecordCurrentException(id);
  }
}

// Runs a getter; a failure gives the fallback value.
template <typename T, typename Body>
T GuardGet(int32_t id, T fallback, Body body) {
  try {
    T value = body();
    Errors().RecordResult(id, 0);
    return value;
  } catch (...) {
    Errors().RecordCurrentException(id);
    return fallback;
  }
}

int32_t SetParam(int32_t id, const void* name, qvxVariant value) {
  return Guard(id, [&] {
    const std::string key = qvxrDecodeName(name);
    FindRequest(id).SetParam(key, std::move(value));
    return 0;
  });
}

qvxVariant GetResult(int32_t id, const void* name) {
  const std::string key = qvxrDecodeName(name);
  return FindRequest(id).GetResult(key);
}

int32_t SetProcessor(int32_t value) {
  if (kit::SelectProcessor(static_cast<kit::Processor>(value)) != kit::Status::kOk) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter, "CPU type");
  }
  return 0;
}

}  // namespace

extern "C" {

QVXR_API int32_t QVXR_CALL qvxrSetOption(int32_t option, int32_t value) {
  return Guard(0, [&] {
    switch (option) {
      case QVXR_OPTION_TEXT_ENCODING:
        if (static_cast<uint32_t>(value) > QVXR_TEXT_ANSI) {
          throw qvxrException(qvxrCode::kInvalidParameter, qvxFormat("text encoding %d", value));
        }
        qvxrSetTextEncoding(static_cast<qvxrTextEncoding>(value));
        return 0;
      case QVXR_OPTION_PROCESSOR:
        return SetProcessor(value);
      default:
        throw qvxrException(qvxrCode::kInvalidParameter, qvxFormat("option %d", option));
    }
  });
}

QVXR_API int32_t QVXR_CALL qvxrCreateRequest(int32_t type) {
  return Guard(0, [&] { return qvxrGetContext().requests.Create(type); });
}

QVXR_API int32_t QVXR_CALL qvxrExecuteRequest(int32_t request) {
  return Guard(request, [&] { return FindRequest(request).Run(qvxrGetContext().images); });
}

QVXR_API int32_t QVXR_CALL qvxrFreeRequest(int32_t request) {
  try {
    qvxrGetContext().requests.Free(request);
    Errors().Forget(request);
    return 0;
  } catch (...) {
    return Errors().RecordCurrentException(request);
  }
}

QVXR_API int32_t QVXR_CALL qvxrSetRequestInt(int32_t request, const void* name, int32_t value) {
  return SetParam(request, name, qvxVariant(int64_t{value}));
}

QVXR_API int32_t QVXR_CALL qvxrSetRequestInt64(int32_t request, const void* name, int64_t value) {
  return SetParam(request, name, qvxVariant(value));
}

QVXR_API int32_t QVXR_CALL qvxrSetRequestFloat(int32_t request, const void* name, float value) {
  return SetParam(request, name, qvxVariant(double{value}));
}

QVXR_API int32_t QVXR_CALL qvxrSetRequestString(int32_t request, const void* name,
                                                const void* value) {
  return Guard(request, [&] {
    qvxVariant text(qvxrDecodeName(value));
    const std::string key = qvxrDecodeName(name);
    FindRequest(request).SetParam(key, std::move(text));
    return 0;
  });
}

QVXR_API int32_t QVXR_CALL qvxrSetRequestPointer(int32_t request, const void* name, void* value) {
  return Guard(request, [&] {
    const std::string key = qvxrDecodeName(name);
    FindRequest(request).SetPointerParam(key, value);
    return 0;
  });
}

QVXR_API int32_t QVXR_CALL qvxrGetRequestInt(int32_t request, const void* name) {
  return GuardGet(request, int32_t{0}, [&] { return GetResult(request, name).ToInt(); });
}

QVXR_API int64_t QVXR_CALL qvxrGetRequestInt64(int32_t request, const void* name) {
  return GuardGet(request, int64_t{0}, [&] { return GetResult(request, name).ToInt64(); });
}

QVXR_API float QVXR_CALL qvxrGetRequestFloat(int32_t request, const void* name) {
  return GuardGet(request, 0.0f,
                  [&] { return static_cast<float>(GetResult(request, name).ToDouble()); });
}

QVXR_API const void* QVXR_CALL qvxrGetRequestString(int32_t request, const void* name) {
  std::string text =
      GuardGet(request, std::string(), [&] { return GetResult(request, name).ToString(); });
  try {
    return Errors().KeepText(request, text);
  } catch (...) {
    // Only an allocation can fail here; the constant empty text needs none.
    static const char16_t empty[1] = {0};
    return empty;
  }
}

QVXR_API void* QVXR_CALL qvxrGetRequestPointer(int32_t request, const void* name) {
  return GuardGet(request, static_cast<void*>(nullptr), [&] {
    const std::string key = qvxrDecodeName(name);
    return FindRequest(request).GetPointerResult(key);
  });
}

QVXR_API int32_t QVXR_CALL qvxrGetLastErrorCode(int32_t request) {
  return Errors().GetLastCode(request);
}

QVXR_API const void* QVXR_CALL qvxrGetLastErrorString(int32_t request) {
  try {
    return Errors().GetLastText(request);
  } catch (...) {
    static const char16_t empty[1] = {0};
    return empty;
  }
}

}  // extern "C"
