#include "foundation/net/internet_exception.h"

#include <utility>

namespace {

constexpr qvxErrorText kInternetErrorTexts[] = {
    {qvxInternetErrorCode::kNotSupported, "This requested network operation is not supported"},
    {qvxInternetErrorCode::kServerError, "The remote server returned an error"},
    {qvxInternetErrorCode::kOperationUnsupported,
     "The server that you are connected to doesn't support this operation"},
    {qvxInternetErrorCode::kSignInFailed, "QVX.serve sign in failed"},
    {qvxInternetErrorCode::kServerTooOld, "The remote server version is too old"},
    {qvxInternetErrorCode::kConnect, "Could not connect to server"},
    {qvxInternetErrorCode::kInvalidResponse, "Invalid response received"},
};

}  // namespace

qvxInternetException::qvxInternetException(uint32_t code, std::string info, bool log)
    : qvxException(code, std::move(info), false) {
  if (log) Log();
}

std::string qvxInternetException::GetErrorText() const {
  if (auto text = qvxFindErrorText(kInternetErrorTexts, GetCode())) return std::string(*text);
  return qvxException::GetErrorText();
}
