// Remote files against Debian's nginx on a loopback port, over HTTP and HTTPS.

#include "foundation/net/http_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/net/internet_exception.h"
#include "foundation/net/nginx_fixture.h"
#include "foundation/net/remote_reads.h"
#include "platform/http_transport.h"

namespace {

constexpr const char* kSlidePath = "/slides/a%20b.svs";

std::string RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// A served slide of random bytes.
class RemoteSlideTest : public NginxFixture {
 protected:
  std::vector<std::pair<std::string, std::string>> ServedFiles() const override {
    return {{"slides/a b.svs", content_}};
  }

  std::string SlideUrl() const { return server_->BaseUrl() + kSlidePath; }

  const std::string content_ = RandomBytes(3 * 1024 * 1024 + 123, 7);
};

using RemoteSlideOverSchemeTest = OverHttpAndHttps<RemoteSlideTest>;

TEST_P(RemoteSlideOverSchemeTest, RangedReadsGiveTheServedBytes) {
  qvxHttpFile file(qvxUrl(SlideUrl()), "", 0);
  ASSERT_EQ(file.GetSize(), content_.size());
  EXPECT_EQ(file.GetName(), SlideUrl());
  qvxFileAccessor accessor = file.OpenRead();
  EXPECT_EQ(accessor.GetSize(), static_cast<int64_t>(content_.size()));

  const int64_t size = static_cast<int64_t>(content_.size());
  struct Range {
    int64_t offset;
    uint32_t count;
  };
  for (const Range& range : {Range{0, 1}, Range{0, 4096}, Range{12345, 100000},
                             Range{size - 10, 10}, Range{1 << 20, 1 << 20}}) {
    EXPECT_EQ(ReadAt(accessor, range.offset, range.count),
              content_.substr(range.offset, range.count))
        << range.offset;
    EXPECT_EQ(accessor.Tell(), range.offset + range.count);
  }
  // Across the end the server sends what there is; past it, it refuses.
  EXPECT_EQ(ReadAt(accessor, size - 10, 20), content_.substr(size - 10));
  const qvxException past_end = CaughtFrom([&] { ReadAt(accessor, size, 10); });
  EXPECT_EQ(past_end.GetCode(), qvxInternetErrorCode::kServerError);
  EXPECT_EQ(accessor.Tell(), size);
}

TEST_P(RemoteSlideOverSchemeTest, EachReadIsOneGetAndSequentialReadsShareAConnection) {
  qvxHttpFile file(qvxUrl(SlideUrl()), "slide.svs", static_cast<uint64_t>(content_.size()));
  qvxFileAccessor accessor = file.OpenRead();
  constexpr int kRegions = 50;
  constexpr uint32_t kTile = 40000;
  for (int i = 0; i < kRegions; ++i) {
    const int64_t offset = (i * 7919LL * 13) % (static_cast<int64_t>(content_.size()) - kTile);
    ASSERT_EQ(ReadAt(accessor, offset, kTile), content_.substr(offset, kTile)) << i;
  }
  ASSERT_EQ(ReadAt(accessor, 0, 1 << 21).size(), 1u << 21);

  const std::vector<AccessLogLine> gets = GetsAfter(0, kRegions + 1);
  ASSERT_EQ(gets.size(), kRegions + 1u);
  std::set<uint64_t> connections;
  for (const AccessLogLine& get : gets) {
    connections.insert(get.connection);
    EXPECT_EQ(get.status, 206);
    EXPECT_EQ(get.uri, kSlidePath);
  }
  EXPECT_EQ(connections.size(), 1u);
  EXPECT_EQ(gets.back().range, "bytes=0-2097151");
  EXPECT_EQ(gets.back().body_bytes, 1u << 21);
}

TEST_P(RemoteSlideOverSchemeTest, AccessorsOfOneFileReadOnSeveralThreadsAtOnce) {
  qvxHttpFile file(qvxUrl(SlideUrl()), "", static_cast<uint64_t>(content_.size()));
  constexpr int kThreads = 4;
  constexpr int kReads = 20;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      qvxFileAccessor accessor = file.OpenRead();
      for (int i = 0; i < kReads; ++i) {
        const int64_t offset = (t * 100003LL + i * 30011LL) % 3000000;
        try {
          if (ReadAt(accessor, offset, 5000) != content_.substr(offset, 5000)) ++mismatches[t];
        } catch (const qvxException&) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
  EXPECT_EQ(GetsAfter(0, kThreads * kReads).size(), static_cast<size_t>(kThreads * kReads));
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, RemoteSlideOverSchemeTest, testing::Bool(),
                         [](const auto& test) { return test.param ? "Https" : "Http"; });

TEST_F(RemoteSlideTest, UntrustedServerCertificateFails) {
  if (FindOpensslProgram().empty()) GTEST_SKIP() << "openssl cannot make certificates";
  // Neither the system's roots nor the test authority vouch for a stranger's server.
  const CertificateFiles stranger = certificates_.MakeAuthority("stranger", "/CN=Stranger");
  server_certificate_ = certificates_.MakeServer("stranger-server", stranger);
  ASSERT_TRUE(server_certificate_.IsValid());
  ASSERT_NO_FATAL_FAILURE(StartServer(HttpsOptions()));
  for (bool test_authority : {false, true}) {
    if (test_authority) {
      ASSERT_TRUE(TrustTestServerAuthority());
    }
    const qvxException failure = CaughtFrom([&] { qvxHttpFile(qvxUrl(SlideUrl()), "", 0); });
    EXPECT_EQ(failure.GetCode(), qvxInternetErrorCode::kConnect);
    EXPECT_EQ(failure.GetInfo().rfind(TransportError(), 0), 0u) << failure.GetInfo();
    EXPECT_TRUE(NamesSecureFailure(failure.GetInfo())) << failure.GetInfo();
  }
  EXPECT_TRUE(server_->ReadAccessLog().empty());
}

class RemoteSlideForMembersTest : public RemoteSlideTest {
 protected:
  void SetUp() override {
    RemoteSlideTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!MakeServerCertificate()) GTEST_SKIP() << "openssl cannot make certificates";
    ASSERT_TRUE(TrustTestServerAuthority());
    ASSERT_NO_FATAL_FAILURE(StartServerForMembers());
  }

  // A ranged GET of the slide's first bytes through a connection of its own.
  int32_t ReadFirstBytes(qvxInternetConnection& connection, qvxBuffer& body) const {
    qvxRawInternetRequest request(qvxUrl(SlideUrl()), false);
    request.SetHeader("Range", "bytes=0-99");
    qvxHttpResponse response;
    response.body = &body;
    return connection.ExecuteRequest(request, response);
  }
};

TEST_F(RemoteSlideForMembersTest, WithoutACertificateTheRefusalStands) {
  // An empty store, then one with only a stranger's certificate.
  for (bool outsider : {false, true}) {
    if (outsider) {
      const CertificateFiles other = certificates_.MakeAuthority("outsider-ca", "/CN=Outsider");
      ASSERT_TRUE(store_->AddClient("1-outsider", "/CN=Outsider Client", other));
    }
    EXPECT_EQ(CaughtFrom([&] { qvxHttpFile(qvxUrl(SlideUrl()), "", 0); }).GetCode(),
              qvxInternetErrorCode::kServerError);
    qvxHttpFile file(qvxUrl(SlideUrl()), "", static_cast<uint64_t>(content_.size()));
    qvxFileAccessor accessor = file.OpenRead();
    const qvxException refused = CaughtFrom([&] { ReadAt(accessor, 0, 10); });
    EXPECT_EQ(refused.GetCode(), qvxInternetErrorCode::kServerError);
    EXPECT_NE(refused.GetInfo().find("403 Forbidden"), std::string::npos) << refused.GetInfo();
    EXPECT_EQ(accessor.Tell(), 0);
  }
}

TEST_F(RemoteSlideForMembersTest, APersonalCertificateIsOfferedWhenChosen) {
  ASSERT_NO_FATAL_FAILURE(FillCertificateStore());
  const std::vector<qvxOsClientCertificate> members = qvxOsFindClientCertificates("member client");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_NE(members[0].subject.find("Member Client"), std::string::npos) << members[0].subject;
  EXPECT_EQ(qvxOsFindClientCertificates("").size(), 2u);

  qvxOsHttpExchange exchange;
  exchange.secure = true;
  exchange.host = "127.0.0.1";
  exchange.port = server_->Port();
  exchange.target = kSlidePath;
  exchange.verb = "GET";
  exchange.header_block = "Range: bytes=10-19\r\n";
  exchange.user_agent = "QVXread-test";
  exchange.body_limit = exchange.error_body_limit = 4096;
  exchange.certificate = &members[0];
  const qvxOsHttpResult answer = qvxOsHttpSend(exchange);
  ASSERT_TRUE(answer.answered) << answer.error_text;
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(std::string(answer.body.begin(), answer.body.end()), content_.substr(10, 10));
}

TEST_F(RemoteSlideForMembersTest, ClientCertificateIsFoundAfterTheFirstIsRefused) {
  if (RunningUnderWine()) GTEST_SKIP() << kNoCertificateRequestsUnderWine;
  ASSERT_NO_FATAL_FAILURE(FillCertificateStore());
  const size_t before = server_->ReadAccessLog().size();

  qvxInternetConnection connection(qvxUrl(server_->BaseUrl()), {});
  qvxBuffer body;
  EXPECT_EQ(ReadFirstBytes(connection, body), 206);
  ASSERT_TRUE(connection.GetChosenCertificate().has_value());
  EXPECT_NE(connection.GetChosenCertificate()->subject.find("Member Client"), std::string::npos);
  // The body of the refusal gave way to the answer's.
  EXPECT_EQ(std::string(body.Bytes().begin(), body.Bytes().end()), content_.substr(0, 100));
  // No certificate, then the outsider's where the store keeps that order, then the member's.
  std::vector<AccessLogLine> log = server_->ReadAccessLog(before + 2);
  ASSERT_GE(log.size(), before + 2);
  ASSERT_LE(log.size(), before + 3);
  for (size_t i = before; i + 1 < log.size(); ++i) EXPECT_EQ(log[i].status, 403);
  EXPECT_EQ(log.back().status, 206);
  const size_t searched = log.size();

  // Each accessor has its own connection, which searches once and then reads without refusals.
  qvxHttpFile file(qvxUrl(SlideUrl()), "", static_cast<uint64_t>(content_.size()));
  qvxFileAccessor accessor = file.OpenRead();
  for (int64_t offset : {0, 5000, 70000}) {
    EXPECT_EQ(ReadAt(accessor, offset, 3000), content_.substr(offset, 3000));
  }
  log = server_->ReadAccessLog(searched + 3);
  ASSERT_GE(log.size(), searched + 3);
  for (size_t i = log.size() - 3; i < log.size(); ++i) EXPECT_EQ(log[i].status, 206);
}

}  // namespace
