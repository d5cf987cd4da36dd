#include "api/request_registry.h"

#include <string>
#include <utility>

#include "api/exception.h"
#include "api/request.h"

qvxrRequestRegistry::qvxrRequestRegistry() = default;

qvxrRequestRegistry::~qvxrRequestRegistry() { DestroyAll(); }

int32_t qvxrRequestRegistry::Create(int32_t type) { return Add(qvxrCreateRequestOfType(type)); }

int32_t qvxrRequestRegistry::Add(std::unique_ptr<qvxrRequest> request) {
  qvxLock lock(section_);
  const int32_t id = next_id_;
  requests_[id] = std::move(request);
  ++next_id_;
  return id;
}

qvxrRequest& qvxrRequestRegistry::Find(int32_t id) {
  qvxLock lock(section_);
  auto found = requests_.find(id);
  if (found == requests_.end()) {
    throw qvxrException(qvxrCode::kInvalidRequestId, std::to_string(id));
  }
  return *found->second;
}

void qvxrRequestRegistry::Free(int32_t id) {
  qvxLock lock(section_);
  auto found = requests_.find(id);
  if (found == requests_.end()) {
    throw qvxrException(qvxrCode::kInvalidRequestId, std::to_string(id));
  }
  requests_.erase(found);
}

void qvxrRequestRegistry::DestroyAll() {
  qvxLock lock(section_);
  requests_.clear();
}
