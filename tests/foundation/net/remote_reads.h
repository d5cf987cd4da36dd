// What the HTTP tests share: reads at a position, and the exception that a call throws.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/exception.h"
#include "foundation/io/file.h"

template <typename Action>
qvxException CaughtFrom(Action action) {
  try {
    action();
  } catch (const qvxException& caught) {
    return caught;
  }
  ADD_FAILURE() << "no exception";
  return qvxException(0);
}

// The bytes that one read of `count` at `offset` returns, as many as it gave.
inline std::string ReadAt(qvxFileAccessor& accessor, int64_t offset, uint32_t count) {
  std::string bytes(count, '\0');
  accessor.Seek(offset);
  bytes.resize(accessor.Read(bytes.data(), count));
  return bytes;
}
