// Where the HTTP transport finds the authorities it trusts and the user's client certificates,
// filled for the tests: on POSIX the certificate file named by SSL_CERT_FILE and a folder in the
// configuration directory, on Windows the system's root store and the user's personal store.

#pragma once

#include <string>
#include <vector>

#include "support/test_certificates.h"

// The test program's own authority for servers, made once; empty without openssl. On Windows it
// is installed in the machine's root store when first asked for, before any connection checks a
// certificate (Wine's certificate checks keep the roots they first saw), and removed when the
// program ends.
const CertificateFiles& TestServerAuthority();
// The transport trusts the test authority besides the system's roots (on POSIX, instead of
// them); false when it cannot.
bool TrustTestServerAuthority();
// The system's roots alone, as far as the system lets a test go back: on Windows the test
// authority, once installed, stays trusted.
void TrustSystemRootsOnly();

// The user's personal certificates for one test: empty at first, and emptied again at the end.
class PersonalCertificateStore {
 public:
  // Scratch files go into the folder, which lives as long as the store.
  explicit PersonalCertificateStore(const std::string& folder);
  ~PersonalCertificateStore();
  PersonalCertificateStore(const PersonalCertificateStore&) = delete;
  PersonalCertificateStore& operator=(const PersonalCertificateStore&) = delete;

  // Adds a client certificate with its key, signed by the authority; false on failure. On POSIX
  // the store offers its certificates in the order of their names.
  bool AddClient(const std::string& name, const std::string& subject,
                 const CertificateFiles& authority);
  // Adds what a store may hold beside certificates and must pass over: on POSIX a file that is no
  // certificate (Windows' store holds nothing else).
  bool AddJunk();

 private:
  std::string folder_;
  std::vector<std::string> added_;  // what to remove at the end, where the store is shared
};
