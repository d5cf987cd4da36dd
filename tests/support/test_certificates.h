// Certificates for the HTTPS tests, made with the openssl program in a scratch folder: authorities,
// a server certificate for 127.0.0.1 and client certificates, each as PEM certificate and key.

#pragma once

#include <string>
#include <vector>

struct CertificateFiles {
  std::string certificate;
  std::string key;
  bool IsValid() const { return !certificate.empty(); }
};

// The openssl program, or empty when it is not installed.
std::string FindOpensslProgram();

class TestCertificates {
 public:
  // Files go into the folder, which must exist.
  explicit TestCertificates(std::string folder) : folder_(std::move(folder)) {}

  // A self-signed authority; empty files on failure.
  CertificateFiles MakeAuthority(const std::string& name, const std::string& subject) const;
  // A certificate for the server at 127.0.0.1, signed by the authority.
  CertificateFiles MakeServer(const std::string& name, const CertificateFiles& authority) const;
  // A certificate for a client, signed by the authority.
  CertificateFiles MakeClient(const std::string& name, const std::string& subject,
                              const CertificateFiles& authority) const;
  // The certificate and its key in one PKCS #12 file without a password; empty on failure.
  std::string MakePkcs12(const CertificateFiles& files) const;

 private:
  CertificateFiles MakeSigned(const std::string& name, const std::string& subject,
                              const std::string& extensions, const CertificateFiles& authority,
                              const std::vector<std::string>& key) const;

  std::string folder_;
};
