#include "annotations/side_file.h"

#include <tinyxml.h>

#include <chrono>
#include <limits>
#include <optional>

#include "annotations/side_file_document.h"
#include "foundation/exception.h"
#include "foundation/file_system.h"
#include "foundation/format.h"
#include "image/image_exception.h"
#include "platform/file_lock.h"

namespace {

constexpr char kRecordName[] = "qvxviewstate";
constexpr char kIdName[] = "id";
// Another writer holds the lock for one read and one write of the file; a lock that stays
// taken this long belongs to a writer that hangs, and the save fails instead.
constexpr std::chrono::seconds kLockTimeout{5};

// A decimal integer in 32 bits, sign allowed, nothing else around it: "07" is 7, while "x",
// "7a", " 7" and "99999999999" are no number at all.
std::optional<int32_t> ParseId(const std::string& text) {
  size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (text[0] == '-') value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> IntegerId(const TiXmlElement& record) {
  const char* text = record.Attribute(kIdName);
  return text ? ParseId(text) : std::nullopt;
}

template <class Visit>
void ForEachRecord(TiXmlElement& root, Visit visit) {
  for (TiXmlElement* record = root.FirstChildElement(kRecordName); record;
       record = record->NextSiblingElement(kRecordName)) {
    if (!visit(*record)) return;
  }
}

TiXmlElement* FindByIntegerId(TiXmlElement& root, int32_t id) {
  TiXmlElement* found = nullptr;
  ForEachRecord(root, [&](TiXmlElement& record) {
    if (IntegerId(record) == id) found = &record;
    return found == nullptr;
  });
  return found;
}

TiXmlElement* FindByTextId(TiXmlElement& root, const std::string& id) {
  TiXmlElement* found = nullptr;
  ForEachRecord(root, [&](TiXmlElement& record) {
    const char* text = record.Attribute(kIdName);
    if (text && id == text) found = &record;
    return found == nullptr;
  });
  return found;
}

[[noreturn]] void FailSave(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kAnnotationSave, info);
}

int32_t NextId(TiXmlElement& root) {
  int32_t largest = 0;
  ForEachRecord(root, [&](TiXmlElement& record) {
    largest = std::max(largest, IntegerId(record).value_or(0));
    return true;
  });
  // Wrapping around, or going beyond what ids are read as, would give one id to two records.
  if (largest == std::numeric_limits<int32_t>::max()) {
    FailSave(qvxFormat("no new annotation id follows the largest, %d", largest));
  }
  return largest + 1;
}

// Held across the reading, the change and the writing of the side file.
qvxOsFileLock LockSideFile(const std::string& path) {
  qvxOsFileLock lock = qvxOsFileLock::Acquire(qvxAnnotationLockFileName(path), kLockTimeout);
  if (!lock.IsHeld()) {
    throw qvxException(qvxErrorCode::kFileWrite,
                       path +
                           " (the side file's lock cannot be had: another writer holds it, "
                           "or its lock file cannot be made)",
                       true);
  }
  return lock;
}

}  // namespace

qvxAnnotationSideFile::qvxAnnotationSideFile(std::string path) : path_(std::move(path)) {}

std::vector<std::unique_ptr<qvxAnnotationState>> qvxAnnotationSideFile::GetAnnotations(
    const qvxAnnotationTransform& transform) const {
  const std::unique_ptr<TiXmlDocument> document = qvxLoadAnnotationDocument(path_);
  std::vector<std::unique_ptr<qvxAnnotationState>> states;
  ForEachRecord(qvxAnnotationRoot(*document), [&](TiXmlElement& record) {
    auto state = std::make_unique<qvxAnnotationState>(record, transform);
    if (state->annotation) states.push_back(std::move(state));
    return true;
  });
  return states;
}

std::string qvxAnnotationSideFile::SaveAnnotation(const qvxAnnotationState& state) const {
  const qvxOsFileLock lock = LockSideFile(path_);
  const std::unique_ptr<TiXmlDocument> document = qvxLoadAnnotationDocument(path_);
  TiXmlElement& root = qvxAnnotationRoot(*document);
  std::unique_ptr<TiXmlElement> element = state.WriteXml(0);
  std::string id;
  if (state.id.empty()) {
    id = qvxFormat("%d", NextId(root));
    element->SetAttribute(kIdName, id);
    root.LinkEndChild(element.release());
  } else {
    const std::optional<int32_t> number = ParseId(state.id);
    TiXmlElement* existing = number ? FindByIntegerId(root, *number) : nullptr;
    // Dropping the record silently would lose the user's work.
    if (!existing) FailSave("no saved annotation has the id " + state.id);
    root.ReplaceChild(existing, *element);
    id = qvxFormat("%d", *number);
  }
  qvxWriteAnnotationFile(*document, path_);
  return id;
}

void qvxAnnotationSideFile::DeleteAnnotations(std::span<const std::string> ids) const {
  // Without a file there is nothing to delete, and no lock file is made for it.
  if (!qvxFileExists(path_)) return;
  const qvxOsFileLock lock = LockSideFile(path_);
  const std::unique_ptr<TiXmlDocument> document = qvxLoadAnnotationDocument(path_);
  TiXmlElement& root = qvxAnnotationRoot(*document);
  for (const std::string& id : ids) {
    if (TiXmlElement* record = FindByTextId(root, id)) root.RemoveChild(record);
  }
  qvxWriteAnnotationFile(*document, path_);
}
