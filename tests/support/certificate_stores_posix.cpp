/*
 * Points the transport at files through two environment variables: SSL_CERT_FILE names the
 * authority's certificate, and XDG_CONFIG_HOME leads to the folder of client certificates. Both
 * belong to the whole process, so one test's setting holds for later ones until it is changed. The
 * store's destructor removes the folder but leaves XDG_CONFIG_HOME set.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "support/certificate_stores.h"
#include "support/scratch_folder.h"

namespace {

std::string StoreFolder(const std::string& folder) {
  return folder + "/config/qvxread/certificates";
}

}  // namespace

const CertificateFiles& TestServerAuthority() {
  // Must come before the authority, whose files are made inside this folder and stay in use until
  // the program ends.
  static const auto folder = std::make_unique<ScratchFolder>();
  static const CertificateFiles authority =
      TestCertificates(folder->Path()).MakeAuthority("test-server-ca", "/CN=QVX Test Server CA");
  return authority;
}

bool TrustTestServerAuthority() {
  if (!TestServerAuthority().IsValid()) return false;
  setenv("SSL_CERT_FILE", TestServerAuthority().certificate.c_str(), 1);
  return true;
}

void TrustSystemRootsOnly() { unsetenv("SSL_CERT_FILE"); }

PersonalCertificateStore::PersonalCertificateStore(const std::string& folder) : folder_(folder) {
  std::error_code ignored;
  std::filesystem::create_directories(StoreFolder(folder_), ignored);
  setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
}

PersonalCertificateStore::~PersonalCertificateStore() {
  std::error_code ignored;
  std::filesystem::remove_all(StoreFolder(folder_), ignored);
}

bool PersonalCertificateStore::AddClient(const std::string& name, const std::string& subject,
                                         const CertificateFiles& authority) {
  return TestCertificates(StoreFolder(folder_)).MakeClient(name, subject, authority).IsValid();
}

bool PersonalCertificateStore::AddJunk() {
  // The leading 0 sorts this file ahead of names that start with a letter.
  std::ofstream junk(StoreFolder(folder_) + "/0-not-a-certificate.pem");
  junk << "junk";
  return static_cast<bool>(junk);
}
