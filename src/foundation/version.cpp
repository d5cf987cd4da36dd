// Version numbers and the version record of files.

#include "foundation/version.h"

#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/module_path.h"
#include "foundation/text_list.h"
#include "foundation/variant.h"
#include "platform/module.h"

// Reads and writes version numbers and looks up version texts of files. Anything but a digit
// separates, so "v10.2-rc3" gives 10, 2 and 3; numbers after the fourth are ignored, and one
// beyond the int range throws. A version of zeros alone is refused, so callers need a fallback
// that is not all zero.
qvxVersionNumber::qvxVersionNumber(const std::string& text) : build(0) {
  std::string digits = text;
  for (char& c : digits) {
    if (c < '0' || c > '9') c = ' ';
  }
  const std::vector<std::string> pieces = qvxSplit(digits, " ");
  uint32_t* const fields[] = {&major, &minor, &release, &build};
  for (size_t i = 0; i < pieces.size() && i < 4; ++i) {
    *fields[i] = static_cast<uint32_t>(qvxVariant(pieces[i]).ToInt());
  }
  if (major == 0 && minor == 0 && release == 0 && build == 0) {
    throw qvxException(qvxErrorCode::kInvalidVersion, digits, true);
  }
}

std::string qvxVersionNumber::GetText() const {
  if (build != 0) return qvxFormat("%u.%u.%u.%u", major, minor, release, build);
  return qvxFormat("%u.%u.%u", major, minor, release);
}

std::string qvxGetFileVersionString(const std::string& path, const std::string& key,
                                    const std::string& fallback) {
  const std::optional<std::string> value = qvxOsFileVersionValue(path, key);
  // An empty entry counts as a missing one.
  return value && !value->empty() ? *value : fallback;
}

qvxVersionNumber qvxGetProductVersion(const std::string& path) {
  // The fallback's last 1 keeps the constructor from throwing for a file without a product
  // version.
  return qvxVersionNumber(qvxGetFileVersionString(path, "ProductVersion", "0.0.0.1"));
}

std::string qvxGetModuleDescription() {
  return qvxGetFileVersionString(qvxGetModulePath(), "FileDescription", "");
}

std::string qvxGetPlatformName() { return qvxOsPlatformName(); }
