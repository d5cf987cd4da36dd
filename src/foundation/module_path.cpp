// The module's own path and the folders and files named after it.

#include "foundation/module_path.h"

#include "foundation/no_case.h"
#include "foundation/text_list.h"
#include "platform/module.h"
#include "platform/temp_folder.h"

qvxFilename qvxGetModulePath() {
  std::string path = qvxOsModulePath();
  // The extended-length prefix belongs to the system's spelling, not to the module's path.
  if (qvxStartsWithNoCase(path, "\\\\?\\")) path.erase(0, 4);
  return qvxFilename(path);
}

std::string qvxGetPathBesideModule(const std::string& name) {
  return qvxPathCombine(qvxGetModulePath().GetDirectory(), name);
}

std::string qvxGetTempPath() { return qvxOsTempFolder(); }

std::string qvxPathCombine(const std::string& folder, const std::string& name) {
  std::string base = qvxTrim(folder);
  if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return base + '\\' + name;
}
