#include "support/test_certificates.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// EC keys are made in a moment, where RSA keys would slow every test down.
constexpr const char* kNewKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string FindOpensslProgram() {
  for (const char* candidate : {"/usr/bin/openssl", "/usr/local/bin/openssl"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

CertificateFiles TestCertificates::MakeAuthority(const std::string& name,
                                                 const std::string& subject) const {
  CertificateFiles files{folder_ + "/" + name + ".crt", folder_ + "/" + name + ".key"};
  const std::string command = FindOpensslProgram() + " req -x509 " + kNewKey + " -days 2 -subj " +
                              Quote(subject) + " -keyout " + Quote(files.key) + " -out " +
                              Quote(files.certificate);
  return Run(command) ? files : CertificateFiles{};
}

CertificateFiles TestCertificates::MakeServer(const std::string& name,
                                              const CertificateFiles& authority) const {
  return MakeSigned(name, "/CN=127.0.0.1",
                    "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n"
                    "extendedKeyUsage=serverAuth\n",
                    authority);
}

CertificateFiles TestCertificates::MakeClient(const std::string& name, const std::string& subject,
                                              const CertificateFiles& authority) const {
  return MakeSigned(name, subject, "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n",
                    authority);
}

CertificateFiles TestCertificates::MakeSigned(const std::string& name, const std::string& subject,
                                              const std::string& extensions,
                                              const CertificateFiles& authority) const {
  if (!authority.IsValid()) return {};
  const std::string openssl = FindOpensslProgram();
  const std::string base = folder_ + "/" + name;
  CertificateFiles files{base + ".crt", base + ".key"};
  std::ofstream(base + ".ext") << extensions;
  const bool made = Run(openssl + " req " + kNewKey + " -subj " + Quote(subject) + " -keyout " +
                        Quote(files.key) + " -out " + Quote(base + ".csr")) &&
                    Run(openssl + " x509 -req -days 2 -in " + Quote(base + ".csr") + " -CA " +
                        Quote(authority.certificate) + " -CAkey " + Quote(authority.key) +
                        " -CAcreateserial -extfile " + Quote(base + ".ext") + " -out " +
                        Quote(files.certificate));
  return made ? files : CertificateFiles{};
}
