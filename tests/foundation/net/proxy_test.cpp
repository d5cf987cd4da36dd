// Remote files through the proxy that the user's settings name, asked for on every request, over
// HTTP and HTTPS; a proxy that refuses, or that is not there, fails the read at once.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/net/http_file.h"
#include "foundation/net/internet_exception.h"
#include "foundation/net/nginx_fixture.h"
#include "foundation/net/remote_reads.h"
#include "support/loopback_proxy.h"
#include "support/proxy_settings.h"

namespace {

constexpr const char* kSlidePath = "/slides/proxied.svs";

class ProxyTest : public NginxFixture {
 protected:
  std::vector<std::pair<std::string, std::string>> ServedFiles() const override {
    return {{"slides/proxied.svs", content_}};
  }

  std::string SlideUrl() const { return server_->BaseUrl() + kSlidePath; }

  // The proxy's log lines that name the slide's server: a request in absolute form over HTTP,
  // the opening of a tunnel over HTTPS.
  size_t ProxiedLines(const LoopbackProxy& proxy) const {
    const std::string server = "127.0.0.1:" + std::to_string(server_->Port());
    size_t count = 0;
    for (const std::string& line : proxy.RequestLines()) {
      if (line.find(server) != std::string::npos) ++count;
    }
    return count;
  }

  const std::string content_ = [] {
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 509);
    return bytes;
  }();
  ProxySettings settings_;
};

using ProxyOverSchemeTest = OverHttpAndHttps<ProxyTest>;

TEST_P(ProxyOverSchemeTest, TheProxyOfTheSettingsIsFoundForEveryRequest) {
  LoopbackProxy proxy;
  ASSERT_TRUE(proxy.IsRunning());
  settings_.Use(proxy.Address());
  const bool https = GetParam();

  qvxHttpFile file(qvxUrl(SlideUrl()), "", 0);
  ASSERT_EQ(file.GetSize(), content_.size());
  qvxFileAccessor accessor = file.OpenRead();
  for (int64_t offset : {0, 70001, 199000}) {
    EXPECT_EQ(ReadAt(accessor, offset, 1000), content_.substr(offset, 1000)) << offset;
  }
  const size_t through_proxy = ProxiedLines(proxy);
  // The probe and three reads, each a request in absolute form over HTTP; over HTTPS at least
  // one tunnel, and every request arrived.
  if (https) {
    EXPECT_GE(through_proxy, 1u);
  } else {
    EXPECT_EQ(through_proxy, 4u);
    EXPECT_EQ(proxy.RequestLines().front(), "HEAD " + SlideUrl() + " HTTP/1.1");
  }
  EXPECT_EQ(server_->ReadAccessLog(4).size(), 4u);

  // The settings change while the file is open: the same accessor's next read goes direct, and
  // the one after it through the proxy again.
  const uint64_t relayed = proxy.RelayedBytes();
  settings_.UseNone();
  EXPECT_EQ(ReadAt(accessor, 5000, 100), content_.substr(5000, 100));
  EXPECT_EQ(proxy.RelayedBytes(), relayed);
  EXPECT_EQ(server_->ReadAccessLog(5).size(), 5u);
  settings_.Use(proxy.Address());
  EXPECT_EQ(ReadAt(accessor, 6000, 100), content_.substr(6000, 100));
  EXPECT_GT(proxy.RelayedBytes(), relayed + 100);
  EXPECT_EQ(server_->ReadAccessLog(6).size(), 6u);
  if (!https) {
    EXPECT_EQ(ProxiedLines(proxy), through_proxy + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, ProxyOverSchemeTest, testing::Bool(),
                         [](const auto& test) { return test.param ? "Https" : "Http"; });

TEST_F(ProxyTest, ARefusingOrAbsentProxyFailsTheReadAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartServer({}));
  LoopbackProxy refusing(true);
  ASSERT_TRUE(refusing.IsRunning());
  qvxHttpFile file(qvxUrl(SlideUrl()), "", content_.size());
  qvxFileAccessor accessor = file.OpenRead();

  settings_.Use(refusing.Address());
  const auto started = std::chrono::steady_clock::now();
  const qvxException refused = CaughtFrom([&] { ReadAt(accessor, 0, 100); });
  EXPECT_EQ(refused.GetCode(), qvxInternetErrorCode::kServerError);
  EXPECT_EQ(refused.GetInfo(), "Proxy refuses");
  EXPECT_EQ(refusing.RequestLines().size(), 1u);

  // Nobody listens where the settings point.
  settings_.Use("127.0.0.2:" + std::to_string(FreeLoopbackPort()));
  const qvxException absent = CaughtFrom([&] { ReadAt(accessor, 0, 100); });
  EXPECT_EQ(absent.GetCode(), qvxInternetErrorCode::kConnect);
  EXPECT_EQ(absent.GetInfo().rfind(TransportError(), 0), 0u) << absent.GetInfo();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(accessor.Tell(), 0);
  EXPECT_TRUE(server_->ReadAccessLog().empty());

  settings_.UseNone();
  EXPECT_EQ(ReadAt(accessor, 0, 100), content_.substr(0, 100));
}

}  // namespace
