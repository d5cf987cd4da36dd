#include "annotations/side_file.h"

#include <tinyxml.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "annotations/side_file_document.h"
#include "foundation/format.h"
#include "foundation/variant.h"
#include "image/image_exception.h"

namespace {

constexpr char kRecordName[] = "qvxviewstate";
constexpr char kIdName[] = "id";

// The record's id as an integer; none when it is missing or beyond 32 bits. A text that is not
// a number reads as 0, which no new id can take.
std::optional<int32_t> IntegerId(const TiXmlElement& record) {
  const char* text = record.Attribute(kIdName);
  if (!text) return std::nullopt;
  try {
    return qvxVariant(text).ToInt();
  } catch (const qvxException&) {
    return std::nullopt;
  }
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

int64_t NextId(TiXmlElement& root) {
  int64_t largest = 0;
  ForEachRecord(root, [&](TiXmlElement& record) {
    largest = std::max<int64_t>(largest, IntegerId(record).value_or(0));
    return true;
  });
  return largest + 1;
}

}  // namespace

qvxAnnotationSideFile::qvxAnnotationSideFile(std::string path) : path_(std::move(path)) {}

qvxAnnotationSideFile::~qvxAnnotationSideFile() = default;

TiXmlDocument& qvxAnnotationSideFile::GetDocument() {
  if (!document_) document_ = qvxLoadAnnotationDocument(path_);
  return *document_;
}

void qvxAnnotationSideFile::Commit(std::unique_ptr<TiXmlDocument> changed) {
  qvxWriteAnnotationFile(*changed, path_);
  document_ = std::move(changed);
}

std::vector<std::unique_ptr<qvxAnnotationState>> qvxAnnotationSideFile::GetAnnotations(
    const qvxAnnotationTransform& transform) {
  std::vector<std::unique_ptr<qvxAnnotationState>> states;
  ForEachRecord(qvxAnnotationRoot(GetDocument()), [&](TiXmlElement& record) {
    auto state = std::make_unique<qvxAnnotationState>(record, transform);
    if (state->annotation) states.push_back(std::move(state));
    return true;
  });
  return states;
}

std::string qvxAnnotationSideFile::SaveAnnotation(const qvxAnnotationState& state) {
  auto changed = std::make_unique<TiXmlDocument>(GetDocument());
  TiXmlElement& root = qvxAnnotationRoot(*changed);
  std::unique_ptr<TiXmlElement> element = state.WriteXml(0);
  std::string id;
  if (state.id.empty()) {
    id = qvxFormat("%lld", static_cast<long long>(NextId(root)));
    element->SetAttribute(kIdName, id);
    root.LinkEndChild(element.release());
  } else {
    const int32_t number = qvxVariant(state.id).ToInt();
    TiXmlElement* existing = FindByIntegerId(root, number);
    // Dropping the record silently would lose the user's work.
    if (!existing) {
      throw qvxImageException(qvxImageErrorCode::kAnnotationSave,
                              "no saved annotation has the id " + state.id);
    }
    root.ReplaceChild(existing, *element);
    id = qvxFormat("%d", number);
  }
  Commit(std::move(changed));
  return id;
}

void qvxAnnotationSideFile::DeleteAnnotations(std::span<const std::string> ids) {
  auto changed = std::make_unique<TiXmlDocument>(GetDocument());
  TiXmlElement& root = qvxAnnotationRoot(*changed);
  for (const std::string& id : ids) {
    if (TiXmlElement* record = FindByTextId(root, id)) root.RemoveChild(record);
  }
  Commit(std::move(changed));
}
