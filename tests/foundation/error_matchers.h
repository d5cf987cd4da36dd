// Expectations on the library's exceptions: that a call throws a given code and info.

#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exception.h"

// Runs the statement and checks the code (and the info, when one is given) it throws.
#define EXPECT_QVX_ERROR(statement, expected_code, ...)                                   \
  do {                                                                                    \
    try {                                                                                 \
      statement;                                                                          \
      ADD_FAILURE() << "no exception from " #statement;                                   \
    } catch (const qvxException& qvx_error) {                                             \
      EXPECT_EQ(qvx_error.GetCode(), static_cast<uint32_t>(expected_code)) << #statement; \
      for (const std::string& qvx_info : std::vector<std::string>{__VA_ARGS__}) {         \
        EXPECT_EQ(qvx_error.GetInfo(), qvx_info) << #statement;                           \
      }                                                                                   \
    }                                                                                     \
  } while (false)
