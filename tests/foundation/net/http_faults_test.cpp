// Remote files against a loopback server that misbehaves on demand: refusals, ignored or wrong
// ranges, connections closed early and bodies too short, and the recovery afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "foundation/net/http_file.h"
#include "foundation/net/internet_exception.h"
#include "foundation/net/remote_reads.h"
#include "platform/http_transport.h"
#include "support/loopback_http_server.h"
#include "support/nginx_server.h"

namespace {

// Selects how Answer treats requests for a range. HEAD requests are answered well whatever is set,
// so a file can be opened before or after a fault is chosen.
enum class Behaviour {
  kGood,
  kRefuse,
  kIgnoreRanges,
  kWrongRange,
  kRedirect,
  kCloseEarly,
  kTooLittle,
  kNoLength,
  kHugeErrorPage,
  kHugeWholeAnswer,
};

// Answer repeats this size as a literal in its headers, so both have to change together.
constexpr size_t kSize = 1000;
// Stands for the transport's own error info, "libcurl Error" or "WinHTTP Error".
constexpr const char* kTransportError = "transport";

std::string Content() {
  // The seed is fixed, so each run serves the same bytes. Their irregular pattern makes data from
  // a wrong offset stand out.
  std::mt19937 generator(11);
  std::string bytes(kSize, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

class HttpFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    BypassProxiesForLoopback();
    ASSERT_TRUE(server_.IsRunning());
  }

  LoopbackReply Answer(const LoopbackRequest& request) const {
    const std::string whole = "Content-Range: bytes 0-999/1000\r\n";
    if (request.method == "HEAD") {
      return {"HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: 1000\r\n\r\n"};
    }
    long long first = 0, last = 0;
    // "bytes=500-599" yields 500 and 599. A request without such a range gets an empty reply.
    if (std::sscanf(request.range.c_str(), "bytes=%lld-%lld", &first, &last) != 2)
      return {"", true};
    // An end past the content is cut as a real server would do: 990-1009 becomes 990-999, ten
    // bytes. The start must not exceed the content, or substr throws.
    last = std::min<long long>(last, kSize - 1);
    const std::string asked = content_.substr(first, last - first + 1);
    const std::string range =
        "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/1000\r\n";
    switch (behaviour_.load()) {
      case Behaviour::kGood:
        return {HttpAnswer(206, range, asked)};
      case Behaviour::kRefuse:
        return {HttpAnswer(503, "", "<html><body bgcolor=w><h1>Busy</h1></body></html>")};
      case Behaviour::kIgnoreRanges:
        return {HttpAnswer(200, "", content_)};
      case Behaviour::kWrongRange:
        // Status 206 alone looks right; it is the Content-Range of 0-999 that doesn't match what
        // was asked.
        return {HttpAnswer(206, whole, content_)};
      case Behaviour::kRedirect:
        // A remote file follows no redirect: the answer is the failure.
        return {HttpAnswer(302, "Location: " + Url("/elsewhere.svs") + "\r\n",
                           "<html><body>Moved</body></html>")};
      case Behaviour::kCloseEarly:
        return {"", true};
      case Behaviour::kTooLittle:
        return {HttpAnswer(206, range, asked).substr(0, 150), true};
      case Behaviour::kNoLength:
        // The range is right, but without a Content-Length only the closing connection marks the
        // end of the body.
        return {"HTTP/1.1 206 Partial\r\n" + range + "Connection: close\r\n\r\n" + asked, true};
      case Behaviour::kHugeErrorPage:
        return {HttpAnswer(500, "", "<body>" + std::string(1 << 20, 'x') + "</body>")};
      case Behaviour::kHugeWholeAnswer:
        return {HttpAnswer(200, "", content_ + std::string(8 << 20, 'x'))};
    }
    return {"", true};
  }

  std::string Url(const std::string& path = "/slide.svs") const { return server_.BaseUrl() + path; }

  // The server's handler uses content_ and behaviour_, so both are declared before server_: they
  // exist before it starts and are destroyed after it.
  const std::string content_ = Content();
  // Atomic because a test changes it while the server may be reading it from another thread.
  std::atomic<Behaviour> behaviour_{Behaviour::kGood};
  LoopbackHttpServer server_{[this](const LoopbackRequest& request) { return Answer(request); }};
};

TEST_F(HttpFaultsTest, FaultsGiveTheirCodesAndTheSameFileRecovers) {
  struct Case {
    Behaviour behaviour;
    uint32_t code;
    const char* info_start;
  };
  const Case cases[] = {
      {Behaviour::kRefuse, qvxInternetErrorCode::kServerError, "Busy"},
      {Behaviour::kIgnoreRanges, qvxInternetErrorCode::kOperationUnsupported, "Accept-Ranges"},
      {Behaviour::kWrongRange, qvxInternetErrorCode::kOperationUnsupported, "Accept-Ranges"},
      {Behaviour::kRedirect, qvxInternetErrorCode::kServerError, "Moved"},
      {Behaviour::kCloseEarly, qvxInternetErrorCode::kConnect, kTransportError},
      {Behaviour::kTooLittle, qvxInternetErrorCode::kConnect, kTransportError},
      {Behaviour::kNoLength, qvxInternetErrorCode::kConnect, "Content-Length"},
  };
  // A size of 0 makes the constructor ask the server for it, which is how GetSize comes to know
  // 1000.
  qvxHttpFile file(qvxUrl(Url()), "", 0);
  ASSERT_EQ(file.GetSize(), kSize);
  // One accessor serves all cases, so each fault also has to leave it fit for the good read that
  // follows.
  qvxFileAccessor accessor = file.OpenRead();
  for (const Case& c : cases) {
    behaviour_ = c.behaviour;
    // The range must not start at 0, where a whole answer with status 200 would be accepted as
    // containing the first bytes.
    const qvxException failure = CaughtFrom([&] { ReadAt(accessor, 500, 100); });
    EXPECT_EQ(failure.GetCode(), c.code) << failure.GetMessage();
    // string_view compares the characters; comparing the two pointers would depend on where the
    // literal is stored. The placeholder is then replaced by the name of the transport in use.
    const std::string info_start = std::string_view(c.info_start) == kTransportError
                                       ? qvxOsHttpTransportName() + " Error"
                                       : c.info_start;
    EXPECT_EQ(failure.GetInfo().rfind(info_start, 0), 0u) << failure.GetInfo();
    // A failed read leaves the position where it was, so a caller can try again without seeking.
    EXPECT_EQ(accessor.Tell(), 500);
    behaviour_ = Behaviour::kGood;
    EXPECT_EQ(ReadAt(accessor, 500, 100), content_.substr(500, 100));
  }
  for (const LoopbackRequest& request : server_.Requests()) {
    EXPECT_NE(request.target, "/elsewhere.svs");
  }
}

TEST_F(HttpFaultsTest, RedirectsAreFollowedOnlyWhenAsked) {
  server_.SetHandler([this](const LoopbackRequest& request) {
    if (request.target == "/moved.svs") {
      return LoopbackReply{HttpAnswer(301, "Location: " + Url() + "\r\n", "<body>Moved</body>")};
    }
    return Answer(request);
  });
  for (bool follow : {false, true}) {
    qvxInternetConnection connection(qvxUrl(Url("/moved.svs")), {});
    qvxRawInternetRequest request(qvxUrl(server_.BaseUrl()), follow);
    request.SetHeader("Range", "bytes=10-19");
    qvxBuffer body;
    qvxHttpResponse response;
    response.body = &body;
    if (!follow) {
      const qvxException failure =
          CaughtFrom([&] { connection.ExecuteRequest(request, response); });
      EXPECT_EQ(failure.GetCode(), qvxInternetErrorCode::kServerError);
      EXPECT_EQ(failure.GetInfo(), "Moved");
      continue;
    }
    EXPECT_EQ(connection.ExecuteRequest(request, response), 206);
    EXPECT_EQ(std::string(body.Bytes().begin(), body.Bytes().end()), content_.substr(10, 10));
    EXPECT_EQ(response.GetHeader("Content-Range"), "bytes 10-19/1000");
  }
  const auto requests = server_.Requests();
  // The first pass sends one request and stops at the 301. The second sends two, the original and
  // the one to the new address, which carries the Range header along.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].target, "/slide.svs");
  EXPECT_EQ(requests[2].range, "bytes=10-19");
}

TEST_F(HttpFaultsTest, NoMoreOfABodyIsKeptThanAskedFor) {
  qvxHttpFile file(qvxUrl(Url()), "", kSize);
  qvxFileAccessor accessor = file.OpenRead();
  // A whole resource answers a range that starts at 0: its first bytes are the range.
  behaviour_ = Behaviour::kHugeWholeAnswer;
  // The server sends over 8 MiB for a request of 100 bytes, and just the first 100 are returned.
  EXPECT_EQ(ReadAt(accessor, 0, 100), content_.substr(0, 100));
  behaviour_ = Behaviour::kHugeErrorPage;
  const qvxException failure = CaughtFrom([&] { ReadAt(accessor, 0, 100); });
  EXPECT_EQ(failure.GetCode(), qvxInternetErrorCode::kServerError);
  // The error page has 1 MiB of text, which must not end up whole in the exception.
  EXPECT_LE(failure.GetInfo().size(), qvxInternetConnection::kErrorPageLimit);
  behaviour_ = Behaviour::kGood;
  // What was left unread of the two large answers must not turn up in a later read.
  EXPECT_EQ(ReadAt(accessor, 900, 100), content_.substr(900));
}

TEST_F(HttpFaultsTest, ReadsAskForExactlyTheirBytes) {
  qvxHttpFile file(qvxUrl(Url()), "", kSize);
  qvxFileAccessor accessor = file.OpenRead();
  EXPECT_EQ(ReadAt(accessor, 990, 10), content_.substr(990));
  EXPECT_EQ(ReadAt(accessor, 990, 20), content_.substr(990));  // a shorter range, a short read
  EXPECT_EQ(accessor.Tell(), 1000);
  // A read of no bytes sends nothing, which is why two requests are counted below and not three.
  EXPECT_EQ(accessor.Read(nullptr, 0), 0u);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both ends of a range are inclusive: ten bytes from 990 end at 999.
  EXPECT_EQ(requests[0].range, "bytes=990-999");
  EXPECT_EQ(requests[1].range, "bytes=990-1009");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_NE(requests[1].text.find("\r\nConnection: keep-alive\r\n"), std::string::npos);
  // Both reads went over the same connection, kept open between them.
  EXPECT_EQ(server_.ConnectionCount(), 1u);
}

TEST_F(HttpFaultsTest, ProbeNeedsByteRangesAndALength) {
  struct Case {
    const char* headers;
    const char* failure_info;  // null when the probe passes
  };
  // It is enough that "bytes" appears in the list, but its case matters, so "Bytes" fails. A
  // length of 0 is refused like an unsupported server.
  const Case cases[] = {
      {"Accept-Ranges: bytes\r\nContent-Length: 1234\r\n", nullptr},
      {"Accept-Ranges: none, bytes\r\nContent-Length: 1234\r\n", nullptr},
      {"Accept-Ranges: none\r\nContent-Length: 1234\r\n", "Accept-Ranges"},
      {"Accept-Ranges: Bytes\r\nContent-Length: 1234\r\n", "Accept-Ranges"},
      {"Content-Length: 1234\r\n", "Accept-Ranges"},
      {"Accept-Ranges: bytes\r\nContent-Length: 0\r\n", "Content-Length"},
  };
  for (const Case& c : cases) {
    // The lambda refers to c, so the handler has to be replaced before a request is sent in the
    // next round or after the loop.
    server_.SetHandler([&c](const LoopbackRequest&) {
      return LoopbackReply{std::string("HTTP/1.1 200 OK\r\n") + c.headers + "\r\n"};
    });
    if (!c.failure_info) {
      EXPECT_EQ(qvxHttpFile(qvxUrl(Url()), "", 0).GetSize(), 1234u) << c.headers;
      continue;
    }
    const qvxException failure = CaughtFrom([&] { qvxHttpFile(qvxUrl(Url()), "", 0); });
    EXPECT_EQ(failure.GetCode(), qvxInternetErrorCode::kOperationUnsupported) << c.headers;
    EXPECT_EQ(failure.GetInfo(), c.failure_info);
  }
  server_.SetHandler([](const LoopbackRequest&) {
    return LoopbackReply{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
  });
  // The 404 has no Accept-Ranges either, yet it is reported as a server error, so the status is
  // judged before the headers.
  EXPECT_EQ(CaughtFrom([&] { qvxHttpFile(qvxUrl(Url()), "", 0); }).GetCode(),
            qvxInternetErrorCode::kServerError);
}

TEST_F(HttpFaultsTest, OnlyHttpAndHttpsConnectAndNothingAddsALine) {
  const std::string port = std::to_string(server_.Port());
  // The file URL is wrapped in std::string because the elements of such a list must all have the
  // same type.
  for (const std::string& url :
       {"ftp://127.0.0.1:" + port + "/slide.svs", std::string("file://127.0.0.1/etc/passwd"),
        "gopher://127.0.0.1:" + port + "/slide.svs",
        "http://127.0.0.1:" + port + "/slide.svs%0d%0aX-Injected:%201",
        "http://127.0.0.1:" + port + "/slide.svs%0aHost:%20x"}) {
    // The size is given, so the constructor asks for nothing and the URL is refused at the first
    // read.
    qvxHttpFile file(qvxUrl(url), "slide.svs", kSize);
    qvxFileAccessor accessor = file.OpenRead();
    EXPECT_EQ(CaughtFrom([&] { ReadAt(accessor, 0, 10); }).GetCode(),
              qvxInternetErrorCode::kConnect)
        << url;
  }
  // No connection was made at all, so these URLs were turned down before anything was sent, not by
  // the server's answer.
  EXPECT_EQ(server_.ConnectionCount(), 0u);

  // An escaped line break in the query travels escaped, inside the request line.
  qvxHttpFile file(qvxUrl(Url("/slide.svs?a=%0d%0aX-Injected:%201")), "", kSize);
  qvxFileAccessor accessor = file.OpenRead();
  EXPECT_EQ(ReadAt(accessor, 0, 10), content_.substr(0, 10));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The target arrives with its escapes unchanged, and the next check makes sure that no header
  // line grew out of it.
  EXPECT_EQ(requests[0].target, "/slide.svs?a=%0d%0aX-Injected:%201");
  EXPECT_EQ(requests[0].text.find("\nX-Injected"), std::string::npos);
}

TEST_F(HttpFaultsTest, PasswordAppearsInNoNameMessageOrLogLine) {
  const std::string secret = "s3cret-Pw";
  const std::string url =
      "qvx://reader:" + secret + "@127.0.0.1:" + std::to_string(server_.Port()) + "/slide.svs?x=1";
  behaviour_ = Behaviour::kRefuse;
  qvxHttpFile file(qvxUrl(url), "", kSize);
  // The name keeps the user, port and query but leaves out the password.
  EXPECT_EQ(file.GetName(),
            "qvx://reader@127.0.0.1:" + std::to_string(server_.Port()) + "/slide.svs?x=1");
  qvxFileAccessor accessor = file.OpenRead();
  EXPECT_EQ(CaughtFrom([&] { ReadAt(accessor, 0, 10); }).GetMessage().find(secret),
            std::string::npos);
  // A host that does not answer names the server in its info.
  const std::string unreachable =
      "http://reader:" + secret + "@127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/slide.svs";
  // The size of 0 makes the constructor contact the server, so the failed connection is thrown
  // from there.
  const qvxException failure = CaughtFrom([&] { qvxHttpFile(qvxUrl(unreachable), "", 0); });
  EXPECT_EQ(failure.GetCode(), qvxInternetErrorCode::kConnect);
  EXPECT_EQ(failure.GetMessage().find(secret), std::string::npos) << failure.GetMessage();

  // The library's paths join folders with '\', which POSIX file access reads as '/'.
  std::string log_path = qvxLogFilePath();
  std::replace(log_path.begin(), log_path.end(), '\\', '/');
  std::ifstream log(log_path);
  std::stringstream lines;
  lines << log.rdbuf();
  // This line must be found first: it proves that the log was really read, since a search for the
  // password in empty text would pass for nothing.
  EXPECT_NE(lines.str().find("Could not connect to server"), std::string::npos);
  EXPECT_EQ(lines.str().find(secret), std::string::npos);
  for (const auto& request : server_.Requests()) {
    EXPECT_EQ(request.text.find(secret), std::string::npos);
  }
}

TEST(HttpFileTest, IsReadOnlyAndSeeksWithoutRequests) {
  // A size is given, so nothing is asked of the (absent) server.
  qvxHttpFile file(qvxUrl("qvxs://127.0.0.1:1/slides/x.qvxi"), "", 1000);
  EXPECT_EQ(file.GetName(), "qvxs://127.0.0.1:1/slides/x.qvxi");
  const qvxException write_mode = CaughtFrom([&] { file.OpenWrite(); });
  EXPECT_EQ(write_mode.GetCode(), qvxErrorCode::kInvalidParameter);
  EXPECT_EQ(write_mode.GetInfo(), "HTTP Files are read-only");

  // Works on the accessor itself, without the qvxFileAccessor handle around it, so Write and
  // SetEof are reached directly.
  auto accessor = file.CreateAccessor(qvxFileMode::kRead);
  EXPECT_EQ(CaughtFrom([&] { accessor->Write("x", 1, ""); }).GetInfo(),
            "qvxHttpFileAccessor::Write");
  EXPECT_EQ(CaughtFrom([&] { accessor->SetEof(); }).GetCode(), qvxErrorCode::kNotImplemented);
  struct Step {
    int64_t offset;
    int origin;
    int64_t position;
  };
  // The steps build on each other: 10 before the end of 1000 is 990, plus 5 is 995, and the
  // unknown origin 3 changes nothing. Positions past the end and below 0 are accepted, unlike in a
  // region, which clamps them.
  for (const Step& step : {Step{-10, 2, 990}, Step{5, 1, 995}, Step{7, 3, 995}, Step{2000, 0, 2000},
                           Step{-3000, 1, -1000}}) {
    accessor->Seek(step.offset, step.origin);
    EXPECT_EQ(accessor->Tell(), step.position);
  }
  char byte = 0;
  // The position is now -1000. The read fails with an invalid parameter and not with a connection
  // error, so the position is checked before the server is contacted.
  EXPECT_EQ(CaughtFrom([&] { accessor->Read(&byte, 1, ""); }).GetCode(),
            qvxErrorCode::kInvalidParameter);
  // A name given to the constructor takes the place of the URL.
  EXPECT_EQ(qvxHttpFile(qvxUrl("http://h/a.svs"), "named.svs", 5).GetName(), "named.svs");
}

}  // namespace
