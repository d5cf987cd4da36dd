#include "foundation/net/http_request.h"

#include <gtest/gtest.h>

#include "foundation/net/http_response.h"
#include "foundation/net/internet_exception.h"

namespace {

TEST(HttpRequestTest, HeaderBlockEndsWithKeepAlive) {
  qvxRawInternetRequest request(qvxUrl("http://h/a?q=1"), false);
  request.SetHeader("Range", "bytes=0-99");
  EXPECT_EQ(request.BuildHeaderText(), "Range: bytes=0-99\r\nConnection: keep-alive\r\n");
  request.SetHeader("range", "bytes=5-9");
  request.SetHeader("Accept", "x");
  EXPECT_EQ(request.BuildHeaderText(),
            "Accept: x\r\nRange: bytes=5-9\r\nConnection: keep-alive\r\n");
}

TEST(HttpRequestTest, PreparesVerbPathAndQuery) {
  qvxRawInternetRequest get(qvxUrl("http://h/a%20b?q=1"), false);
  qvxPreparedRequest prepared = get.Prepare();
  EXPECT_EQ(prepared.verb, "GET");
  EXPECT_EQ(prepared.path, "/a b");
  EXPECT_EQ(prepared.query_part, "?q=1");
  EXPECT_FALSE(prepared.follow_redirects);

  get.SetHead();
  EXPECT_EQ(get.Prepare().verb, "HEAD");

  qvxRawInternetRequest post(qvxUrl("http://h/"), true);
  qvxBuffer body;
  body.Assign("abc", 3, "body");
  post.SetBody(body);
  prepared = post.Prepare();
  EXPECT_EQ(prepared.verb, "POST");
  EXPECT_EQ(prepared.query_part, "");
  EXPECT_TRUE(prepared.follow_redirects);
}

TEST(HttpResponseTest, FindsHeadersWithoutCase) {
  qvxHttpResponse response;
  response.headers =
      "HTTP/1.1 206 Partial Content\r\nContent-Length: 1234\r\nX-Content-Length-Not: 9\r\n"
      "Accept-Ranges:   bytes  \r\n";
  EXPECT_EQ(response.GetHeader("content-length"), "1234");
  EXPECT_EQ(response.GetHeader("ACCEPT-RANGES"), "bytes");
  EXPECT_EQ(response.GetHeader("Content-Range"), "");
}

TEST(InternetExceptionTest, HasNetworkTextsAndFallsBackToGeneralOnes) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  for (const Case& c :
       {Case{0x3800, "This requested network operation is not supported"},
        Case{0x3801, "The remote server returned an error"},
        Case{0x3802, "The server that you are connected to doesn't support this operation"},
        Case{0x3803, "QVX.serve sign in failed"},
        Case{0x3804, "The remote server version is too old"},
        Case{0x3805, "Could not connect to server"}, Case{0x3806, "Invalid response received"},
        Case{8, "Invalid parameter"}, Case{0x3807, "An unknown error has occurred (0x3807)"}}) {
    EXPECT_EQ(qvxInternetException(c.code).GetErrorText(), c.text);
  }
  const qvxInternetException logged(0x3802, "Accept-Ranges", true);
  EXPECT_EQ(logged.GetMessage(),
            "The server that you are connected to doesn't support this operation (Accept-Ranges)");
  const qvxException& base = logged;
  EXPECT_EQ(base.GetCode(), 0x3802u);
}

}  // namespace
