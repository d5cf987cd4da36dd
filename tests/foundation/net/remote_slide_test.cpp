// Remote slides as a host opens them: a link file handed to the read callback names a slide on
// Debian's nginx (or on a loopback server that misbehaves on demand), and the slide gives the
// pixels of the same file read locally, over HTTP and HTTPS.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/host.h"
#include "formats/scanner/slide_host.h"
#include "foundation/log.h"
#include "foundation/net/nginx_fixture.h"
#include "platform/http_transport.h"
#include "support/example_slides.h"
#include "support/jpeg_fixture.h"
#include "support/loopback_http_server.h"
#include "support/scratch_folder.h"
#include "support/slide_tiff_fixture.h"

namespace {

using slide_host::Slide;

constexpr const char* kPassword = "pw-Secret9";
constexpr int kTile = kExampleSvsTile;
constexpr int kSvsWidth = kExampleSvsWidth;
constexpr int kSvsHeight = kExampleSvsHeight;

Bytes MakeSvs(const ScratchFolder& folder) {
  WriteExampleSvs(folder / "local.svs", 21);
  return ReadFileBytes(folder / "local.svs");
}

Bytes MakeQvxi(const ScratchFolder& folder) {
  WriteExampleQvxi(folder / "local.qvxi", 768, 512, 31);
  return ReadFileBytes(folder / "local.qvxi");
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// "scheme://reader:password@127.0.0.1:port" from "scheme://127.0.0.1:port".
std::string WithCredentials(const std::string& base_url) {
  const size_t host = base_url.find("://") + 3;
  return base_url.substr(0, host) + "reader:" + kPassword + "@" + base_url.substr(host);
}

// The link file's bytes, opened through the read callback under a name ending in the link
// file's extension: the open-file request takes only the scanner's own extensions.
std::unique_ptr<Slide> OpenLink(const std::string& url, const std::string& extra_keys = {}) {
  const std::string text = "[Remote]\r\nURL=" + url + "\r\n" + extra_keys;
  return std::make_unique<Slide>("remote.qvxh", Bytes(text.begin(), text.end()));
}

struct Window {
  int left, top, width, height, out_width, out_height;
};

// Whole-slide views that come from the reduced levels, and windows of the full resolution that
// cross tile and restart-interval borders.
constexpr Window kSvsWindows[] = {{0, 0, kSvsWidth, kSvsHeight, 320, 192},
                                  {0, 0, kSvsWidth, kSvsHeight, 640, 384},
                                  {200, 300, 700, 500, 700, 500},
                                  {2400, 1400, 160, 136, 160, 136}};
constexpr Window kQvxiWindows[] = {
    {0, 0, 768, 512, 192, 128}, {0, 0, 768, 512, 768, 512}, {101, 77, 300, 200, 300, 200}};

template <size_t N>
void ExpectSamePixels(const Slide& remote, const Slide& local, const Window (&windows)[N]) {
  ASSERT_GT(remote.Id(), 0) << remote.Error();
  ASSERT_GT(local.Id(), 0) << local.Error();
  EXPECT_EQ(remote.Info("width"), local.Info("width"));
  EXPECT_EQ(remote.Info("height"), local.Info("height"));
  for (const Window& w : windows) {
    SCOPED_TRACE(testing::Message() << w.left << "," << w.top << " " << w.width << "x" << w.height
                                    << " -> " << w.out_width);
    const Picture expected =
        local.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height);
    ASSERT_FALSE(expected.samples.empty());
    EXPECT_EQ(remote.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height), expected);
  }
}

// The outcome of one region request as the host sees it: the code, and the text on failure.
struct RegionOutcome {
  int32_t code = 0;
  std::string text;
};

RegionOutcome TryRegion(const Slide& slide, const Window& w) {
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", slide.Id())
      .Set("left", w.left)
      .Set("top", w.top)
      .Set("sourcewidth", w.width)
      .Set("sourceheight", w.height)
      .Set("width", w.out_width)
      .Set("height", w.out_height)
      .Set("format", "RGB");
  const int32_t code = region.Execute();
  return {code, code == QVXR_SUCCESS ? std::string() : region.LastText()};
}

std::string ReadLogFile() {
  // The library's paths join folders with '\', which POSIX file access reads as '/'.
  std::string path = qvxLogFilePath();
  std::replace(path.begin(), path.end(), '\\', '/');
  std::ifstream log(path);
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// An SVS and a qvxi slide on nginx, and the same files locally.
class LinkedSlideTest : public NginxFixture {
 protected:
  std::vector<std::pair<std::string, std::string>> ServedFiles() const override {
    return {{"slides/tile set.svs", AsString(svs_)}, {"slides/scan.qvxi", AsString(qvxi_)}};
  }

  std::string SvsUrl() const {
    return WithCredentials(server_->BaseUrl()) + "/slides/tile%20set.svs";
  }
  std::string QvxiUrl() const {
    return WithCredentials(server_->BaseUrl()) + "/slides/scan.qvxi?v=2";
  }
  // A link to the SVS slide that names its size, so that opening sends no probe.
  std::unique_ptr<Slide> OpenSvsWithSize() const {
    return OpenLink(SvsUrl(), "FileSize=" + std::to_string(svs_.size()) + "\r\n");
  }

  Bytes svs_ = MakeSvs(scratch_);
  Bytes qvxi_ = MakeQvxi(scratch_);
};

using LinkedSlideOverSchemeTest = OverHttpAndHttps<LinkedSlideTest>;

TEST_P(LinkedSlideOverSchemeTest, LinkFilesGiveThePixelsOfTheLocalFiles) {
  // The qvxi link names the file and its size; the SVS link names neither, so that the server
  // is asked for the size and the URL names the file.
  const auto qvxi = OpenLink(
      QvxiUrl(), "Filename=scan.qvxi\r\nFileSize=" + std::to_string(qvxi_.size()) + "\r\n");
  ExpectSamePixels(*qvxi, Slide(scratch_ / "local.qvxi"), kQvxiWindows);
  const auto svs = OpenLink(SvsUrl());
  ExpectSamePixels(*svs, Slide("local.svs", svs_), kSvsWindows);
  EXPECT_EQ(svs->Metadata("qvxImage.Format"), "ScanScope Virtual Slide (svs)");

  // The password is not part of the slide's name (the URL's last segment as written), its
  // metadata or the requests.
  EXPECT_EQ(svs->Metadata("qvxImage.Title"), "tile%20set");
  for (const char* name : {"qvxImage.Title", "qvxImage.Format"}) {
    EXPECT_EQ(svs->Metadata(name).find(kPassword), std::string::npos) << name;
  }
  for (const AccessLogLine& line : server_->ReadAccessLog()) {
    EXPECT_EQ(line.uri.find(kPassword), std::string::npos);
  }
}

TEST_P(LinkedSlideOverSchemeTest, ATileCostsOneGetAndRegionsInARowShareAConnection) {
  const auto slide = OpenSvsWithSize();
  ASSERT_GT(slide->Id(), 0) << slide->Error();
  const Slide local("local.svs", svs_);
  constexpr int kColumns = kSvsWidth / kTile;
  constexpr int kRegions = 50;
  const size_t opened = server_->ReadAccessLog(1).size();

  for (int i = 0; i < kRegions; ++i) {
    // Each region lies inside one tile of the full resolution, a different tile each time.
    const Window w{(i % kColumns) * kTile + 10, (i / kColumns) * kTile + 20, 200, 180, 200, 180};
    ASSERT_EQ(slide->Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height),
              local.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height))
        << i;
  }
  const std::vector<AccessLogLine> gets = GetsAfter(opened, kRegions);
  ASSERT_EQ(gets.size(), static_cast<size_t>(kRegions));
  std::set<uint64_t> connections;
  for (const AccessLogLine& get : gets) {
    connections.insert(get.connection);
    EXPECT_EQ(get.status, 206);
    EXPECT_EQ(get.uri, "/slides/tile%20set.svs");
    // The whole tile in one range, well beyond a block of 4 KB.
    long long first = 0, last = 0;
    ASSERT_EQ(std::sscanf(get.range.c_str(), "bytes=%lld-%lld", &first, &last), 2) << get.range;
    EXPECT_EQ(static_cast<uint64_t>(last - first + 1), get.body_bytes);
    EXPECT_GT(get.body_bytes, 4096u);
  }
  EXPECT_EQ(connections.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, LinkedSlideOverSchemeTest, testing::Bool(),
                         [](const auto& test) { return test.param ? "Https" : "Http"; });

TEST_F(LinkedSlideTest, ClientCertificateIsFoundForASlide) {
  if (RunningUnderWine()) GTEST_SKIP() << kNoCertificateRequestsUnderWine;
  if (!MakeServerCertificate()) GTEST_SKIP() << "openssl cannot make certificates";
  ASSERT_TRUE(TrustTestServerAuthority());
  ASSERT_NO_FATAL_FAILURE(StartServerForMembers());
  ASSERT_NO_FATAL_FAILURE(FillCertificateStore());

  const auto slide = OpenSvsWithSize();
  ExpectSamePixels(*slide, Slide("local.svs", svs_), kSvsWindows);
  // The first connection's search: no certificate, then the outsider's where the store keeps
  // that order, then the member's.
  const std::vector<AccessLogLine> log = server_->ReadAccessLog(3);
  ASSERT_GE(log.size(), 3u);
  const size_t answered = log[1].status == 206 ? 1 : 2;
  for (size_t i = 0; i < answered; ++i) EXPECT_EQ(log[i].status, 403);
  EXPECT_EQ(log[answered].status, 206);
}

TEST_F(LinkedSlideTest, SlidesOfMembersFailCleanlyWithoutACertificate) {
  if (!MakeServerCertificate()) GTEST_SKIP() << "openssl cannot make certificates";
  ASSERT_TRUE(TrustTestServerAuthority());
  ASSERT_NO_FATAL_FAILURE(StartServerForMembers());
  for (bool with_size : {false, true}) {
    const auto slide = with_size ? OpenSvsWithSize() : OpenLink(SvsUrl());
    EXPECT_LT(slide->Id(), 1);
    // The probe's refusal has no page to quote; a read's quotes the server's.
    const std::string expected =
        with_size ? "Exception detected (The remote server returned an error (403"
                  : "Exception detected (The remote server returned an error)";
    EXPECT_EQ(slide->Error().rfind(expected, 0), 0u) << slide->Error();
  }
}

TEST_F(LinkedSlideTest, UntrustedServerCertificateFailsTheOpen) {
  if (FindOpensslProgram().empty()) GTEST_SKIP() << "openssl cannot make certificates";
  const CertificateFiles stranger = certificates_.MakeAuthority("stranger", "/CN=Stranger");
  server_certificate_ = certificates_.MakeServer("stranger-server", stranger);
  ASSERT_TRUE(server_certificate_.IsValid());
  ASSERT_NO_FATAL_FAILURE(StartServer(HttpsOptions()));
  const std::string expected =
      "Exception detected (Could not connect to server (" + TransportError();
  for (bool test_authority : {false, true}) {
    if (test_authority) {
      ASSERT_TRUE(TrustTestServerAuthority());
    }
    for (bool with_size : {false, true}) {
      const auto slide = with_size ? OpenSvsWithSize() : OpenLink(SvsUrl());
      EXPECT_LT(slide->Id(), 1);
      EXPECT_EQ(slide->Error().rfind(expected, 0), 0u) << slide->Error();
      EXPECT_TRUE(NamesSecureFailure(slide->Error())) << slide->Error();
      EXPECT_EQ(slide->Error().find(kPassword), std::string::npos);
    }
  }
  EXPECT_TRUE(server_->ReadAccessLog().empty());
}

// A loopback server that serves both slides with ranges, or misbehaves as told.
enum class Behaviour { kGood, kRefuse, kIgnoreRanges, kWrongRange, kCloseEarly, kTooLittle };

class LinkedSlideFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    BypassProxiesForLoopback();
    ASSERT_TRUE(server_.IsRunning());
  }

  LoopbackReply Answer(const LoopbackRequest& request) const {
    const std::string content = AsString(request.target == "/slide.qvxi"  ? qvxi_
                                         : request.target == "/slide.jpg" ? jpeg_
                                                                          : svs_);
    if (request.method == "HEAD") {
      return {"HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " +
              std::to_string(content.size()) + "\r\n\r\n"};
    }
    long long first = 0, last = 0;
    if (std::sscanf(request.range.c_str(), "bytes=%lld-%lld", &first, &last) != 2)
      return {"", true};
    last = std::min<long long>(last, static_cast<long long>(content.size()) - 1);
    const std::string asked = content.substr(first, last - first + 1);
    const std::string total = "/" + std::to_string(content.size()) + "\r\n";
    const std::string range =
        "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + total;
    switch (behaviour_.load()) {
      case Behaviour::kGood:
        return {HttpAnswer(206, range, asked)};
      case Behaviour::kRefuse:
        return {HttpAnswer(503, "", "<html><body><h1>Busy</h1></body></html>")};
      case Behaviour::kIgnoreRanges:
        return {HttpAnswer(200, "", content)};
      case Behaviour::kWrongRange:
        return {HttpAnswer(206, "Content-Range: bytes 1-100" + total, content.substr(1, 100))};
      case Behaviour::kCloseEarly:
        return {"", true};
      case Behaviour::kTooLittle:
        return {HttpAnswer(206, range, asked).substr(0, 200), true};
    }
    return {"", true};
  }

  // Region requests that each fail as the server misbehaves, then succeed with the local
  // file's pixels once it behaves again; every window needs bytes that no request has read yet.
  void ExpectFaultsAndRecovery(const Slide& remote, const Slide& local,
                               const std::vector<Window>& windows) {
    struct Case {
      Behaviour behaviour;
      const char* text;  // the failure as the host reads it
    };
    const Case cases[] = {
        {Behaviour::kRefuse, "Exception detected (The remote server returned an error (Busy))"},
        {Behaviour::kIgnoreRanges,
         "Exception detected (The server that you are connected to doesn't support this "
         "operation (Accept-Ranges))"},
        {Behaviour::kWrongRange,
         "Exception detected (The server that you are connected to doesn't support this "
         "operation (Accept-Ranges))"},
        {Behaviour::kCloseEarly, "Exception detected (Could not connect to server ("},
        {Behaviour::kTooLittle, "Exception detected (Could not connect to server ("},
    };
    const std::string transport_error = qvxOsHttpTransportName() + " Error";
    ASSERT_GT(remote.Id(), 0) << remote.Error();
    ASSERT_GT(local.Id(), 0) << local.Error();
    ASSERT_GE(windows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const Window& w = windows[i];
      SCOPED_TRACE(c.text);
      behaviour_ = c.behaviour;
      const RegionOutcome failed = TryRegion(remote, w);
      EXPECT_EQ(failed.code, QVXR_ERROR_EXCEPTION);
      EXPECT_EQ(failed.text.rfind(c.text, 0), 0u) << failed.text;
      if (c.behaviour == Behaviour::kCloseEarly || c.behaviour == Behaviour::kTooLittle) {
        EXPECT_EQ(failed.text.find(transport_error), std::strlen(c.text)) << failed.text;
      }
      EXPECT_EQ(failed.text.find(kPassword), std::string::npos) << failed.text;
      behaviour_ = Behaviour::kGood;
      EXPECT_EQ(remote.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height),
                local.Region(w.left, w.top, w.width, w.height, w.out_width, w.out_height));
    }
  }

  std::string Url(const std::string& path) const {
    return WithCredentials(server_.BaseUrl()) + path;
  }

  ScratchFolder scratch_;
  const Bytes svs_ = MakeSvs(scratch_);
  const Bytes qvxi_ = MakeQvxi(scratch_);
  const Bytes jpeg_ = EncodeJpegFixture(TissuePicture(1024, 768, 3, 41));
  std::atomic<Behaviour> behaviour_{Behaviour::kGood};
  LoopbackHttpServer server_{[this](const LoopbackRequest& request) { return Answer(request); }};
};

TEST_F(LinkedSlideFaultsTest, RegionFailuresGiveTheirCodesAndTheImageRecovers) {
  // SVS: a tile of the full resolution each; qvxi: a band of restart intervals each; a plain
  // JPEG file, which the codec reads from the file as it decodes, wholly each time (its first
  // block of bytes is read from offset 0, where a whole answer is the range, its others not).
  std::vector<Window> tiles, bands;
  for (int i = 0; i < 5; ++i) {
    tiles.push_back({(i % 10) * kTile + 30, (i / 10) * kTile + 40, 150, 120, 150, 120});
    bands.push_back({50, i * 96 + 8, 400, 64, 400, 64});
  }
  ExpectFaultsAndRecovery(*OpenLink(Url("/slide.svs")), Slide("local.svs", svs_), tiles);
  ExpectFaultsAndRecovery(*OpenLink(Url("/slide.qvxi"), "Filename=slide.qvxi\r\n"),
                          Slide(scratch_ / "local.qvxi"), bands);
  ExpectFaultsAndRecovery(*OpenLink(Url("/slide.jpg")), Slide("local.jpg", jpeg_),
                          std::vector<Window>(5, {0, 0, 1024, 768, 256, 192}));

  EXPECT_EQ(ReadLogFile().find(kPassword), std::string::npos);
  for (const LoopbackRequest& request : server_.Requests()) {
    EXPECT_EQ(request.text.find(kPassword), std::string::npos);
  }
}

}  // namespace
