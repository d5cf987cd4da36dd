// What the tests against Debian's nginx share: a scratch folder that the transport takes as the
// user's configuration folder, the test authorities, and a server that serves the fixture's files
// over HTTP or HTTPS.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/nginx_server.h"
#include "support/scratch_folder.h"
#include "support/test_certificates.h"

class NginxFixture : public testing::Test {
 protected:
  // Skips the test without nginx; no authority of the environment is trusted.
  void SetUp() override {
    if (NginxServer::FindProgram().empty()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_TRUE(scratch_.IsValid());
    setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
  }

  // The files to serve: each one's path below the served folder, and its bytes.
  virtual std::vector<std::pair<std::string, std::string>> ServedFiles() const = 0;

  // The server's authority and its certificate for 127.0.0.1; false when openssl cannot make them.
  bool MakeServerCertificate() {
    if (FindOpensslProgram().empty()) return false;
    server_authority_ = certificates_.MakeAuthority("server-ca", "/CN=QVX Test Server CA");
    server_certificate_ = certificates_.MakeServer("server", server_authority_);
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
    TrustServerAuthority();
    StartServer(HttpsOptions());
  }

  void TrustServerAuthority() const {
    setenv("SSL_CERT_FILE", server_authority_.certificate.c_str(), 1);
  }

  // HTTPS that admits only clients with a certificate of the members' authority (after
  // MakeServerCertificate).
  void StartServerForMembers() {
    members_ = certificates_.MakeAuthority("members", "/CN=Members CA");
    NginxOptions options = HttpsOptions();
    options.client_authority_file = members_.certificate;
    StartServer(options);
  }

  // The user's certificate store offers, in name order, a file that is no certificate, a
  // certificate of another authority and then a member's (after StartServerForMembers).
  void FillCertificateStore() const {
    ASSERT_TRUE(scratch_.Write("config/qvxread/certificates/0-not-a-certificate.pem", "junk"));
    const TestCertificates store(scratch_ / "config/qvxread/certificates");
    const CertificateFiles outsider = certificates_.MakeAuthority("outsider-ca", "/CN=Outsider");
    ASSERT_TRUE(store.MakeClient("1-outsider", "/CN=Outsider Client", outsider).IsValid());
    ASSERT_TRUE(store.MakeClient("2-member", "/CN=Member Client", members_).IsValid());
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
  CertificateFiles server_authority_;
  CertificateFiles server_certificate_;
  CertificateFiles members_;
  std::unique_ptr<NginxServer> server_;
};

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
