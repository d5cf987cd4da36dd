// The directory of a Mirax slide: its "Slidedat.ini" key file with the general values, the names
// of the index and data files, and the two lists of named entries (zoom levels, filter levels,
// scan-data layers, camera-position tables) whose values point at sections of their own.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/filename.h"
#include "foundation/io/file.h"
#include "foundation/io/ini_file.h"
#include "foundation/object_map.h"

// A value of an entry: its name, a copy of the keys of its section, and its flattened index,
// which is its entry in the index file's root table.
struct qvxMrxsHierarchyEntry {
  qvxObjectMap<std::string> keys;
  std::string name;
  int32_t index = 0;
};

// A named entry; its index is that of its first value.
struct qvxMrxsHierarchyNode {
  std::string name;
  int32_t index = 0;
  std::vector<qvxMrxsHierarchyEntry> values;
};

class qvxMrxsSlidedat {
 public:
  static constexpr std::string_view kGeneral = "GENERAL";
  static constexpr std::string_view kZoomLevelName = "Slide zoom level";
  static constexpr std::string_view kFilterLevelName = "Slide filter level";

  // Reads the key file of the slide at `slide_path`: "<folder>/<title>/Slidedat.ini" when it
  // exists, else "Slidedat.ini" beside the slide. A missing one fails with code 3.
  void Load(const std::string& slide_path);

  // The node of that name (without case), searching the hierarchical list first; with a value
  // name, that node's value of the name. Absent: null, or 1037 "Section missing (...)" when
  // required.
  const qvxMrxsHierarchyNode* FindNode(std::string_view name, bool required) const;
  const qvxMrxsHierarchyEntry* FindEntry(std::string_view name, std::string_view value_name,
                                         bool required) const;
  // The hierarchical node named exactly "Slide zoom level", or null.
  const qvxMrxsHierarchyNode* GetZoomLevel() const;
  // "Slide filter level", required.
  const qvxMrxsHierarchyNode& GetFilterLevel() const;

  const qvxIniFile& GetKeyFile() const { return *key_file_; }
  // A GENERAL value as text ("" when absent).
  std::string GetGeneral(std::string_view key) const;
  const qvxFilename& GetSlidePath() const { return slide_path_; }
  qvxFilename GetIndexFileName() const;
  // Data file FILE_<number>, named relative to the index file's folder; made on first use and
  // kept (the file is not opened here). Safe to call from several threads.
  qvxFile& GetDataFile(int32_t number);

 private:
  using NodeList = std::vector<qvxMrxsHierarchyNode>;

  NodeList ReadNodes(std::string_view prefix) const;
  const qvxMrxsHierarchyNode* FindIn(const NodeList& list, std::string_view name) const;

  std::unique_ptr<qvxIniFile> key_file_;
  qvxFilename slide_path_;
  qvxFilename key_file_path_;
  NodeList hierarchical_;
  NodeList non_hierarchical_;
  std::mutex data_files_lock_;
  std::map<int32_t, std::unique_ptr<qvxFile>> data_files_;
};
