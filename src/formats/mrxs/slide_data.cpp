/*
 * Turns a slide's key file into two in-memory lists of named nodes and answers lookups on them.
 * Load must run first: it finds and parses the key file, then fills both lists, and the later
 * queries read what it stored. Index and data file names are resolved from the folder where the
 * key file was found. Data file objects are made on demand in a map that has its own lock.
 */
#include "formats/mrxs/slide_data.h"

#include "foundation/file_system.h"
#include "foundation/format.h"
#include "foundation/io/local_file.h"
#include "foundation/module_path.h"
#include "foundation/no_case.h"
#include "image/image_exception.h"

namespace {

constexpr std::string_view kHierarchical = "HIERARCHICAL";

[[noreturn]] void FailInvalid(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, info);
}

}  // namespace

// For "/s/a.mrxs" the first place tried is "/s/a/Slidedat.ini", then "/s/Slidedat.ini". The key
// file has to be parsed before ReadNodes runs, because that reads through key_file_.
void qvxMrxsSlidedat::Load(const std::string& slide_path) {
  slide_path_ = qvxFilename(slide_path);
  const std::string folder = qvxPathCombine(slide_path_.GetDirectory(), slide_path_.GetTitle());
  key_file_path_ = qvxFilename(qvxPathCombine(folder, "Slidedat.ini"));
  if (!qvxFileExists(key_file_path_)) {
    key_file_path_ = qvxFilename(qvxPathCombine(slide_path_.GetDirectory(), "Slidedat.ini"));
  }
  key_file_ = std::make_unique<qvxIniFile>(key_file_path_);
  hierarchical_ = ReadNodes("HIER_");
  non_hierarchical_ = ReadNodes("NONHIER_");
}

// Counts come from the file, so a count that no keys could back (each node and each value needs
// keys of its own in the HIERARCHICAL section) is refused before anything is sized by it.
qvxMrxsSlidedat::NodeList qvxMrxsSlidedat::ReadNodes(std::string_view prefix) const {
  const std::string p(prefix);
  const qvxIniFile::Section* section = key_file_->FindSection(std::string(kHierarchical));
  // Without the section the limit is 0, so any count above 0 is refused.
  const int64_t limit = section == nullptr ? 0 : static_cast<int64_t>(section->size());
  auto value = [&](const std::string& key, const qvxVariant& fallback) {
    return key_file_->GetValue(std::string(kHierarchical), key, fallback);
  };
  const int32_t count = value(p + "COUNT", 0).ToInt();
  if (count < 0 || count > limit) FailInvalid(qvxFormat("Invalid %sCOUNT (%d)", p.c_str(), count));

  NodeList nodes(static_cast<size_t>(count));
  // Runs on across the nodes and numbers their values in one sequence: with nodes of 3 and 2
  // values, the second node's index is 3 and its last value's is 4. It is 64 bits wide so that
  // adding a huge count from the file cannot overflow before the test against the limit.
  int64_t index = 0;
  for (int32_t i = 0; i < count; ++i) {
    qvxMrxsHierarchyNode& node = nodes[static_cast<size_t>(i)];
    const std::string stem = qvxFormat("%s%d_", p.c_str(), i);
    node.name = value(stem + "NAME", 0).ToString();
    const int32_t values = value(stem + "COUNT", 0).ToInt();
    if (values < 0 || index + values > limit) {
      FailInvalid(qvxFormat("Invalid %sCOUNT (%d)", stem.c_str(), values));
    }
    node.index = static_cast<int32_t>(index);
    node.values.resize(static_cast<size_t>(values));
    for (int32_t k = 0; k < values; ++k) {
      qvxMrxsHierarchyEntry& entry = node.values[static_cast<size_t>(k)];
      const std::string key = qvxFormat("%sVAL_%d", stem.c_str(), k);
      entry.name = value(key, "").ToString();
      entry.index = node.index + k;
      const std::string section_name = value(key + "_SECTION", "").ToString();
      // A value whose section is not found keeps its name and index but has no keys.
      if (const qvxIniFile::Section* keys = key_file_->FindSection(section_name)) {
        for (const auto& [name, text] : *keys) entry.keys[name] = text;
      }
    }
    index += values;
  }
  return nodes;
}

const qvxMrxsHierarchyNode* qvxMrxsSlidedat::FindIn(const NodeList& list,
                                                    std::string_view name) const {
  for (const qvxMrxsHierarchyNode& node : list) {
    if (qvxEqualNoCase(node.name, name)) return &node;
  }
  return nullptr;
}

const qvxMrxsHierarchyEntry* qvxMrxsSlidedat::FindEntry(std::string_view name,
                                                        std::string_view value_name,
                                                        bool required) const {
  // A node that lacks the value does not end the search; a node of the same name in the second
  // list is still tried.
  for (const NodeList* list : {&hierarchical_, &non_hierarchical_}) {
    const qvxMrxsHierarchyNode* node = FindIn(*list, name);
    if (node == nullptr) continue;
    for (const qvxMrxsHierarchyEntry& entry : node->values) {
      if (qvxEqualNoCase(entry.name, value_name)) return &entry;
    }
  }
  if (!required) return nullptr;
  const std::string second = value_name.empty() ? "" : ", " + std::string(value_name);
  FailInvalid(qvxFormat("Section missing (%s%s)", std::string(name).c_str(), second.c_str()));
}

const qvxMrxsHierarchyNode* qvxMrxsSlidedat::FindNode(std::string_view name, bool required) const {
  for (const NodeList* list : {&hierarchical_, &non_hierarchical_}) {
    if (const qvxMrxsHierarchyNode* node = FindIn(*list, name)) return node;
  }
  if (!required) return nullptr;
  FailInvalid(qvxFormat("Section missing (%s)", std::string(name).c_str()));
}

const qvxMrxsHierarchyNode* qvxMrxsSlidedat::GetZoomLevel() const {
  for (const qvxMrxsHierarchyNode& node : hierarchical_) {
    if (node.name == kZoomLevelName) return &node;
  }
  return nullptr;
}

const qvxMrxsHierarchyNode& qvxMrxsSlidedat::GetFilterLevel() const {
  // The dereference relies on the required flag: FindNode then throws instead of returning null.
  return *FindNode(kFilterLevelName, true);
}

std::string qvxMrxsSlidedat::GetGeneral(std::string_view key) const {
  return key_file_->GetValue(std::string(kGeneral), std::string(key), "").ToString();
}

qvxFilename qvxMrxsSlidedat::GetIndexFileName() const {
  const std::string name =
      key_file_->GetValue(std::string(kHierarchical), "INDEXFILE", "Index.dat").ToString();
  return qvxFilename(qvxPathCombine(key_file_path_.GetDirectory(), name));
}

qvxFile& qvxMrxsSlidedat::GetDataFile(int32_t number) {
  // The lock covers both the lookup and the insertion. The returned reference stays valid after it
  // is released, since entries are not removed or replaced while this object lives.
  const std::lock_guard lock(data_files_lock_);
  // Adds an empty entry for a new number. If making the file throws, the entry stays null and the
  // next call tries again.
  std::unique_ptr<qvxFile>& file = data_files_[number];
  if (file == nullptr) {
    const std::string name =
        key_file_->GetValue("DATAFILE", qvxFormat("FILE_%d", number), 0).ToString();
    file = std::make_unique<qvxLocalFile>(qvxPathCombine(GetIndexFileName().GetDirectory(), name));
  }
  return *file;
}
