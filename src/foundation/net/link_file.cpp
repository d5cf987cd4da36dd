#include "foundation/net/link_file.h"

#include <string>

#include "foundation/io/ini_file.h"
#include "foundation/net/http_file.h"
#include "foundation/net/url.h"
#include "foundation/variant.h"

namespace {

// The image model's code for a file that is invalid, used when no handler throws.
constexpr uint32_t kInvalidFileCode = 1037;

}  // namespace

std::unique_ptr<qvxFile> qvxOpenLinkFile(qvxFile& link_file, qvxFailureHandler on_invalid) {
  // The link file's bytes are UTF-8 already; values are trimmed.
  const qvxIniFile keys(true, link_file, true);
  const std::string url = keys.FindValue("URL", std::string()).ToString();
  const std::string name = keys.FindValue("Filename", std::string()).ToString();
  const qvxVariant size_value = keys.FindValue("FileSize", int64_t{0});
  const int64_t size = size_value.IsEmpty() ? 0 : size_value.ToInt64();
  if (url.empty()) qvxFail(on_invalid, kInvalidFileCode, "URL is required");
  if (size < 0) qvxFail(on_invalid, kInvalidFileCode, "FileSize");
  return std::make_unique<qvxHttpFile>(qvxUrl(url), name, static_cast<uint64_t>(size));
}
