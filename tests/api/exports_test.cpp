// The exported functions as a host sees them: codes and their texts, options, text encodings,
// request ids and the rules of names and results.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/host.h"
#include "qvxread.h"

namespace {

TEST(Exports, EveryInterfaceCodeIsRecordedWithItsText) {
  TestImage image(64, 48);
  ASSERT_GT(image.Id(), 0);
  struct Case {
    const char* what;
    int32_t code;
    std::string text;
    std::function<void(Request&)> provoke;
  };
  const Case cases[] = {
      {"a setter", QVXR_SUCCESS, "Success", [](Request& r) { r.Set("x", 1); }},
      {"a failing image class", QVXR_ERROR_EXCEPTION,
       "Exception detected (Invalid parameter (qvxMandelbrotImage::qvxMandelbrotImage))",
       [](Request& r) { r.Set("width", 0).Execute(); }},
      {"an unknown image", QVXR_ERROR_INVALID_IMAGE_ID, "Invalid image ID (999999)",
       [](Request& r) { r.Set("ImageID", 999999).Execute(); }},
      {"a missing parameter", QVXR_ERROR_MISSING_PARAMETER, "Missing parameter (metadataname)",
       [&](Request& r) { r.Set("ImageID", image.Id()).Execute(); }},
      {"an absent result", QVXR_ERROR_PARAMETER_NOT_FOUND, "Parameter not found (nosuch)",
       [&](Request& r) {
         r.Set("ImageID", image.Id()).Set("metadataname", "qvxImage.Title").Execute();
         r.Int("nosuch");
       }},
      {"a getter before execution", QVXR_ERROR_REQUEST_NOT_EXECUTED, "Request not executed",
       [](Request& r) { r.Int("value"); }},
      {"an absent pointer result", QVXR_ERROR_INVALID_PARAMETER, "Invalid parameter (ImageBuffer)",
       [&](Request& r) {
         r.Set("ImageID", image.Id()).Set("metadataname", "qvxImage.Title").Execute();
         r.Pointer("ImageBuffer");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t type =
        c.code == QVXR_ERROR_EXCEPTION ? QVXR_REQUEST_OPEN_TEST_IMAGE : QVXR_REQUEST_METADATA;
    Request request(type);
    c.provoke(request);
    EXPECT_EQ(request.LastCode(), c.code);
    EXPECT_EQ(request.LastText(), c.text);
  }
}

TEST(Exports, AnUnknownRequestIdIsRecordedUnderThatId) {
  constexpr int32_t kNever = 2000000000;
  EXPECT_EQ(qvxrGetLastErrorCode(kNever), QVXR_ERROR_INVALID_REQUEST_ID);
  EXPECT_EQ(LastText(kNever), "Invalid Request ID");
  EXPECT_EQ(qvxrExecuteRequest(kNever), QVXR_ERROR_INVALID_REQUEST_ID);
  EXPECT_EQ(LastText(kNever), "Invalid request ID (2000000000)");
  EXPECT_EQ(qvxrGetRequestInt(kNever, u"width"), 0);
  EXPECT_EQ(qvxrGetRequestPointer(kNever, u"imagebuffer"), nullptr);
  EXPECT_EQ(FromHost(qvxrGetRequestString(kNever, u"width")), "");
}

// A host that keeps calling with wrong ids does not grow the store: only the latest of them keep
// their outcome, and a request's own record is never pushed out by them.
TEST(Exports, UnknownIdsKeepOnlyTheLatestOutcomes) {
  Request live(QVXR_REQUEST_METADATA);
  live.Set("x", 1);
  constexpr int32_t kFirst = 1500000000;
  constexpr int32_t kCount = 3000;
  for (int32_t id = kFirst; id < kFirst + kCount; ++id) {
    ASSERT_EQ(qvxrExecuteRequest(id), QVXR_ERROR_INVALID_REQUEST_ID);
    qvxrGetRequestString(id, u"value");
    // Calls on the same wrong id take no further room.
    ASSERT_EQ(qvxrFreeRequest(kFirst + kCount), QVXR_ERROR_INVALID_REQUEST_ID);
  }
  EXPECT_EQ(LastText(kFirst), "Invalid Request ID");
  EXPECT_EQ(LastText(kFirst + kCount - 1), "Invalid request ID (1500002999)");
  EXPECT_EQ(LastText(kFirst + kCount), "Invalid request ID (1500003000)");
  EXPECT_EQ(live.LastText(), "Success");
}

TEST(Exports, CreateAndOptionsReturnTheirFailuresWithoutRecording) {
  EXPECT_EQ(qvxrCreateRequest(9), QVXR_ERROR_INVALID_REQUEST_TYPE);
  EXPECT_EQ(qvxrCreateRequest(-1), QVXR_ERROR_INVALID_REQUEST_TYPE);
  EXPECT_EQ(qvxrSetOption(QVXR_OPTION_TEXT_ENCODING, 3), QVXR_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(qvxrSetOption(QVXR_OPTION_TEXT_ENCODING, -1), QVXR_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(qvxrSetOption(7, 1), QVXR_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(qvxrSetOption(QVXR_OPTION_PROCESSOR, 6), QVXR_ERROR_EXCEPTION);
  EXPECT_EQ(qvxrSetOption(QVXR_OPTION_PROCESSOR, -1), QVXR_ERROR_EXCEPTION);
  EXPECT_EQ(qvxrGetLastErrorCode(0), QVXR_ERROR_INVALID_REQUEST_ID);
  // The encoding stayed UTF-16.
  Request request(QVXR_REQUEST_METADATA);
  EXPECT_EQ(qvxrSetRequestInt(request.Id(), u"x", 1), 0);
}

TEST(Exports, EveryProcessorCodeSelectsOrFailsCleanly) {
  for (int32_t code = QVXR_PROCESSOR_AUTOMATIC; code <= QVXR_PROCESSOR_AVX512; ++code) {
    const int32_t result = qvxrSetOption(QVXR_OPTION_PROCESSOR, code);
    EXPECT_TRUE(result == 0 || result == QVXR_ERROR_EXCEPTION) << code;
  }
  EXPECT_EQ(qvxrSetOption(QVXR_OPTION_PROCESSOR, QVXR_PROCESSOR_SCALAR), 0);
  EXPECT_EQ(qvxrSetOption(QVXR_OPTION_PROCESSOR, QVXR_PROCESSOR_AUTOMATIC), 0);
}

TEST(Exports, RequestIdsGrowAndAreNeverReused) {
  const int32_t first = qvxrCreateRequest(QVXR_REQUEST_METADATA);
  ASSERT_GT(first, 0);
  EXPECT_EQ(qvxrFreeRequest(first), 0);
  EXPECT_EQ(qvxrFreeRequest(first), QVXR_ERROR_INVALID_REQUEST_ID);
  const int32_t second = qvxrCreateRequest(QVXR_REQUEST_METADATA);
  EXPECT_EQ(second, first + 1);
  qvxrFreeRequest(second);
}

TEST(Exports, ASuccessfulOpenRecordsTheImageId) {
  Request open(QVXR_REQUEST_OPEN_TEST_IMAGE);
  const int32_t id = open.Set("width", 10).Set("height", 10).Execute();
  ASSERT_GT(id, 0);
  EXPECT_EQ(open.LastCode(), id);
  EXPECT_EQ(open.LastText(), "Unknown error");
  EXPECT_EQ(open.Int("imageid"), id);
  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  EXPECT_EQ(close.Set("ImageID", id).Execute(), 0);
  EXPECT_EQ(close.Execute(), QVXR_ERROR_INVALID_IMAGE_ID);
}

// The same request in each encoding: names, strings in and out, and error texts.
TEST(Exports, TextsTravelInEachEncoding) {
  TestImage image(16, 16);
  for (int32_t encoding : {QVXR_TEXT_UTF16, QVXR_TEXT_UTF8, QVXR_TEXT_ANSI}) {
    SCOPED_TRACE(encoding);
    EncodingScope scope(encoding);
    Request request(QVXR_REQUEST_METADATA);
    request.Set("IMAGEID", image.Id()).Set("MetadataName", "qvxImage.HardwareSerial");
    ASSERT_EQ(request.Execute(), 0) << request.LastText();
    EXPECT_EQ(request.String("Value"), "Z = z\u00b2 + c");
    request.Set("metadataname", "qvxImage.NoSuchKey\u00e9");
    ASSERT_EQ(request.Execute(), 0);
    EXPECT_EQ(request.String("value"), "");
    request.Int("nötig");
    EXPECT_EQ(request.LastText(), "Parameter not found (nötig)");
  }
}

TEST(Exports, NullTextsReadAsEmpty) {
  Request request(QVXR_REQUEST_METADATA);
  EXPECT_EQ(qvxrSetRequestString(request.Id(), nullptr, nullptr), 0);
  EXPECT_EQ(qvxrGetRequestInt(request.Id(), nullptr), 0);
  EXPECT_EQ(request.LastCode(), QVXR_ERROR_REQUEST_NOT_EXECUTED);
}

TEST(Exports, AStringStaysValidUntilTheNextOfItsWidth) {
  TestImage image(16, 16);
  Request request(QVXR_REQUEST_METADATA);
  request.Set("ImageID", image.Id()).Set("metadataname", "qvxImage.Title");
  ASSERT_EQ(request.Execute(), 0);
  const void* title = qvxrGetRequestString(request.Id(), u"value");
  EXPECT_EQ(FromHost(title), "Mandelbrot Set");
  {
    // A narrow text does not disturb the wide one.
    EncodingScope utf8(QVXR_TEXT_UTF8);
    EXPECT_EQ(FromHost(qvxrGetLastErrorString(request.Id())), "Success");
  }
  EXPECT_EQ(FromHost(title), "Mandelbrot Set");
}

TEST(Exports, ResultsListAndVanishWithTheNextExecution) {
  TestImage image(16, 16);
  Request request(QVXR_REQUEST_CONVERT_UNITS);
  request.Set("ImageID", image.Id()).Set("pixelx", 8).Set("physicalwidth", 100);
  ASSERT_EQ(request.Execute(), 0);
  EXPECT_EQ(request.String("allparams"), "physicalx,pixelwidth");
  request.Set("ImageID", 999999);
  EXPECT_EQ(request.Execute(), QVXR_ERROR_INVALID_IMAGE_ID);
  EXPECT_EQ(request.Int("physicalx"), 0);
  EXPECT_EQ(request.LastCode(), QVXR_ERROR_REQUEST_NOT_EXECUTED);

  Request close(QVXR_REQUEST_CLOSE_IMAGE);
  close.Set("ImageID", 999999).Execute();
  Request empty(QVXR_REQUEST_OPEN_TEST_IMAGE);
  empty.Set("width", 4).Set("height", 4).Execute();
  close.Set("ImageID", empty.Int("imageid"));
  ASSERT_EQ(close.Execute(), 0);
  EXPECT_EQ(close.String("allparams"), "");
}

TEST(Exports, ValuesConvertAsTheyAreRead) {
  TestImage image(16, 16);
  Request request(QVXR_REQUEST_IMAGE_INFO);
  request.Set("ImageID", std::to_string(image.Id()));
  ASSERT_EQ(request.Execute(), 0) << request.LastText();
  EXPECT_EQ(request.Float("lens"), 160.0f);
  EXPECT_EQ(request.Int64("physicalwidth"), 3000000);
  EXPECT_EQ(request.String("width"), "16");
}

}  // namespace
