// Slides read through the host's callback: the accessor's protocol and the open request's
// parameters.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/callback_file.h"
#include "api/exception.h"
#include "api/host.h"
#include "foundation/io/file.h"
#include "qvxread.h"

namespace {

// The host's storage: bytes, and how the callback answers.
struct HostFile {
  std::vector<uint8_t> bytes;
  bool report_success = true;
  bool set_filled = true;
  std::vector<qvxrCallbackReadRequest> reads;
};

uint8_t ReadHostFile(void* file_id, int32_t zero, int32_t one, qvxrCallbackReadRequest* read) {
  auto& file = *static_cast<HostFile*>(file_id);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(read->filled, 0);
  file.reads.push_back(*read);
  if (read->offset > file.bytes.size() || file.bytes.size() - read->offset < read->size) return 0;
  std::memcpy(read->buffer, file.bytes.data() + read->offset, read->size);
  read->filled = file.set_filled ? 1 : 0;
  return file.report_success ? 1 : 0;
}

void* AsPointer(qvxrCallbackReadFunction function) {
  void* pointer;
  std::memcpy(&pointer, &function, sizeof pointer);
  return pointer;
}

class CallbackFileTest : public ::testing::Test {
 protected:
  CallbackFileTest() : file_("slide.bmp", {ReadHostFile, &host_, 1000}) {
    host_.bytes.resize(1000);
    for (size_t i = 0; i < host_.bytes.size(); ++i) host_.bytes[i] = static_cast<uint8_t>(i * 7);
  }

  HostFile host_;
  qvxrCallbackFile file_;
};

TEST_F(CallbackFileTest, EachReadIsOneCallAtTheAccessorsPosition) {
  qvxFileAccessor first = file_.OpenRead();
  qvxFileAccessor second = file_.OpenRead();
  uint8_t bytes[10] = {};
  first.Seek(int64_t{100});
  EXPECT_EQ(first.Read(bytes, 10), 10u);
  EXPECT_EQ(bytes[3], static_cast<uint8_t>(103 * 7));
  EXPECT_EQ(first.Tell(), 110);
  EXPECT_EQ(second.Tell(), 0);
  ASSERT_EQ(host_.reads.size(), 1u);
  EXPECT_EQ(host_.reads[0].offset, 100u);
  EXPECT_EQ(host_.reads[0].size, 10u);
  EXPECT_EQ(first.GetSize(), 1000);
  EXPECT_EQ(file_.GetName(), "slide.bmp");
}

TEST_F(CallbackFileTest, SeeksFollowTheirOrigin) {
  qvxFileAccessor accessor = file_.OpenRead();
  qvxFileAccessorBase& base = *accessor.GetImplementation();
  struct Case {
    int64_t offset;
    int origin;
    int64_t position;
  };
  for (const Case& c :
       {Case{40, 0, 40}, Case{-15, 1, 25}, Case{-10, 2, 990}, Case{5, 3, 990}, Case{20, 2, 1020}}) {
    base.Seek(c.offset, c.origin);
    EXPECT_EQ(base.Tell(), c.position) << c.offset << " from " << c.origin;
  }
}

TEST_F(CallbackFileTest, AReadThatTheHostDoesNotCompleteFails) {
  qvxFileAccessor accessor = file_.OpenRead();
  uint8_t bytes[4];
  struct Case {
    bool success;
    bool filled;
    int64_t position;  // past the end, the host refuses
  };
  for (const Case& c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 998}}) {
    host_.report_success = c.success;
    host_.set_filled = c.filled;
    accessor.Seek(c.position);
    try {
      accessor.Read(bytes, 4);
      ADD_FAILURE() << "read succeeded";
    } catch (const qvxrException& error) {
      EXPECT_EQ(error.GetValue(), QVXR_ERROR_CALLBACK_FAILED);
      EXPECT_EQ(error.GetMessage(), "Callback returned without filling the buffer");
    }
    EXPECT_EQ(accessor.Tell(), c.position);
  }
}

TEST_F(CallbackFileTest, TheHostsFilesAreReadOnly) {
  const auto code_of = [](auto operation) -> uint32_t {
    try {
      operation();
    } catch (const qvxException& error) {
      return error.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(code_of([&] { file_.OpenWrite(); }), qvxErrorCode::kInvalidParameter);
  qvxFileAccessor accessor = file_.OpenRead();
  EXPECT_EQ(code_of([&] { accessor.Write("x"); }), qvxErrorCode::kNotImplemented);
  EXPECT_EQ(code_of([&] { accessor.SetEof(); }), qvxErrorCode::kNotImplemented);
  accessor.Close();
  uint8_t byte;
  EXPECT_EQ(code_of([&] { accessor.Read(&byte, 1); }), qvxErrorCode::kFile);
  EXPECT_EQ(code_of([&] { accessor.Tell(); }), qvxErrorCode::kFile);
}

TEST_F(CallbackFileTest, TheOpenRequestNeedsItsFourParameters) {
  struct Case {
    const char* what;
    int steps;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"nothing", 0, QVXR_ERROR_MISSING_PARAMETER, "Missing parameter (filename)"},
      {"a name", 1, QVXR_ERROR_MISSING_PARAMETER, "Missing parameter (filesize)"},
      {"a size", 2, QVXR_ERROR_MISSING_PARAMETER, "Missing parameter (fileid)"},
      {"a file id", 3, QVXR_ERROR_MISSING_PARAMETER, "Missing parameter (callback)"},
  };
  for (const Case& c : cases) {
    Request open(QVXR_REQUEST_OPEN_CALLBACK);
    if (c.steps > 0) open.Set("filename", "slide.bmp");
    if (c.steps > 1) open.Set64("filesize", 1000);
    if (c.steps > 2) open.SetPointer("fileid", &host_);
    EXPECT_EQ(open.Execute(), c.code) << c.what;
    EXPECT_EQ(open.LastText(), c.text) << c.what;
  }

  Request open(QVXR_REQUEST_OPEN_CALLBACK);
  open.Set("filename", "slide.bmp").Set64("filesize", 1000).Set64("fileid", 1);
  open.SetPointer("callback", AsPointer(ReadHostFile));
  EXPECT_EQ(open.Execute(), QVXR_ERROR_MISSING_PARAMETER) << "a file id set as an integer";
  EXPECT_EQ(open.LastText(), "Missing parameter (fileid)");
  open.SetPointer("FileID", &host_);
  EXPECT_EQ(open.Execute(), QVXR_ERROR_MISSING_PARAMETER) << "pointer names keep their case";

  open.SetPointer("fileid", &host_).SetPointer("callback", nullptr);
  EXPECT_EQ(open.Execute(), QVXR_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(open.LastText(), "Invalid parameter (callback)");
  open.SetPointer("callback", AsPointer(ReadHostFile)).Set64("filesize", -1);
  EXPECT_EQ(open.Execute(), QVXR_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(open.LastText(), "Invalid parameter (filesize)");

  // The extension picks the format; one that the factory does not know fails there.
  open.Set64("filesize", 1000).Set("filename", "slide.unknown");
  EXPECT_EQ(open.Execute(), QVXR_ERROR_EXCEPTION);
  EXPECT_EQ(open.LastText(), "Exception detected (This file is not supported (slide.unknown))");
}

}  // namespace
