// What the tests against Debian's nginx share: a scratch folder, the user's personal certificate
// store, the test authorities, and a server that serves the fixture's files over HTTP or HTTPS.

#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_transport.h"
#include "support/certificate_stores.h"
#include "support/host_programs.h"
#include "support/nginx_server.h"
#include "support/scratch_folder.h"
#include "support/test_certificates.h"

class NginxFixture : public testing::Test {
 protected:
  // Skips the test without nginx; only the system's roots are trusted, and the personal store
  // is empty.
  void SetUp() override {
    if (NginxServer::FindProgram().empty()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(scratch_.IsValid());
    // Made before any connection checks a certificate.
    TestServerAuthority();
    store_ = std::make_unique<PersonalCertificateStore>(scratch_ / "store");
    TrustSystemRootsOnly();
    unsetenv("SSL_CERT_DIR");
  }

  // The error info's start for a failure of the system's transport.
  static std::string TransportError() { return qvxOsHttpTransportName() + " Error"; }

  // Whether an error info names a failure of the secure connection or of a certificate, in the
  // transport's own words.
  static bool NamesSecureFailure(std::string info) {
    for (char& c : info) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return info.find("certificate") != std::string::npos || info.find("secur") != std::string::npos;
  }

  // The files to serve: each one's path below the served folder, and its bytes.
  virtual std::vector<std::pair<std::string, std::string>> ServedFiles() const = 0;

  // The server's certificate for 127.0.0.1, signed by the test authority; false when openssl
  // cannot make it.
  bool MakeServerCertificate() {
    if (FindOpensslProgram().empty()) return false;
    server_certificate_ = certificates_.MakeServer("server", TestServerAuthority());
    return server_certificate_.IsValid();
  }

  NginxOptions HttpsOptions() const {
    return {server_certificate_.certificate, server_certificate_.key, {}};
  }

  void StartServer(const NginxOptions& options) {
    server_ = std::make_unique<NginxServer>(options);
    ASSERT_TRUE(server_->IsRunning()) << server_->Error();
    for (const auto& [path, bytes] : ServedFiles()) {
      ASSERT_TRUE(server_->AddFile(path, bytes)) << path;
    }
  }

  // Over HTTPS the client trusts the server's authority; a test without openssl is skipped.
  void StartServerOver(bool https) {
    if (!https) return StartServer({});
    if (!MakeServerCertificate()) GTEST_SKIP() << "openssl cannot make certificates";
    ASSERT_TRUE(TrustTestServerAuthority()) << "the test authority cannot be trusted";
    StartServer(HttpsOptions());
  }

  // HTTPS that admits only clients with a certificate of the members' authority (after
  // MakeServerCertificate).
  void StartServerForMembers() {
    members_ = certificates_.MakeAuthority("members", "/CN=Members CA");
    NginxOptions options = HttpsOptions();
    options.client_authority_file = members_.certificate;
    StartServer(options);
  }

  // The user's certificate store offers, in name order where it keeps one, a file that is no
  // certificate, a certificate of another authority and then a member's (after
  // StartServerForMembers).
  void FillCertificateStore() const {
    ASSERT_TRUE(store_->AddJunk());
    const CertificateFiles outsider = certificates_.MakeAuthority("outsider-ca", "/CN=Outsider");
    ASSERT_TRUE(store_->AddClient("1-outsider", "/CN=Outsider Client", outsider));
    ASSERT_TRUE(store_->AddClient("2-member", "/CN=Member Client", members_));
  }

  // The GETs that the server logged after the first `from` lines of its log, once the log holds
  // at least `at_least` lines more.
  std::vector<AccessLogLine> GetsAfter(size_t from, size_t at_least) const {
    const std::vector<AccessLogLine> log = server_->ReadAccessLog(from + at_least);
    std::vector<AccessLogLine> gets;
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].method == "GET") gets.push_back(log[i]);
    }
    return gets;
  }

  ScratchFolder scratch_;
  TestCertificates certificates_{scratch_.Path()};
  CertificateFiles server_certificate_;
  CertificateFiles members_;
  std::unique_ptr<PersonalCertificateStore> store_;
  std::unique_ptr<NginxServer> server_;
};

// Why the certificate search is skipped under Wine: Windows reports the server's request for a
// certificate, Wine does not.
inline constexpr const char* kNoCertificateRequestsUnderWine =
    "Wine's WinHTTP does not report a server's request for a client certificate (error 12044); "
    "it sends none and the server's refusal comes back as a plain 403";

// A fixture's tests once over HTTP and once over HTTPS, the parameter saying which.
template <typename Fixture>
class OverHttpAndHttps : public Fixture, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    this->StartServerOver(this->GetParam());
  }
};
