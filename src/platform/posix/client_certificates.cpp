// The user's personal store of client certificates on POSIX: a folder of PEM files in the
// configuration directory. Each "NAME.pem" or "NAME.crt" holds a certificate; its private key is
// in "NAME.key" beside it, or in the same file. Files are offered in name order.

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/http_transport.h"

namespace {

namespace fs = std::filesystem;

// These deleters let unique_ptr free OpenSSL's objects on every return path.
struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Refuses every passphrase request, so that OpenSSL never prompts on the terminal.
int NoPassphrase(char*, int, int, void*) { return 0; }

std::unique_ptr<X509, X509Deleter> ReadCertificate(const fs::path& path) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  // The PEM reader skips blocks of other kinds, so a private key ahead of the certificate in the
  // same file does no harm.
  return std::unique_ptr<X509, X509Deleter>(
      PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr));
}

// Null when the file cannot be opened, holds no private key, or holds one that needs a passphrase,
// since the callback supplies none.
std::unique_ptr<EVP_PKEY, KeyDeleter> ReadKey(const fs::path& path) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  return std::unique_ptr<EVP_PKEY, KeyDeleter>(
      PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
}

std::string SubjectText(X509* certificate) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio) return {};
  // Dropping the MSB escape leaves UTF-8 letters as they are instead of as \XX sequences, so a
  // search for an accented name can match.
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0,
                     XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO and has no terminating zero, so it is copied by length before the
  // BIO is freed.
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// Only A to Z change, whatever the locale; bytes of UTF-8 letters pass through, so accented
// letters still compare with case.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

bool IsCertificateFile(const fs::directory_entry& entry) {
  std::error_code error;
  if (!entry.is_regular_file(error)) return false;
  const std::string extension = Lower(entry.path().extension().string());
  return extension == ".pem" || extension == ".crt";
}

}  // namespace

std::string qvxOsClientCertificateFolder() {
  std::string base;
  // A relative or empty value is ignored and HOME is tried next; with neither usable the result is
  // empty, which the search takes as no store.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/qvxread/certificates";
}

std::vector<qvxOsClientCertificate> qvxOsFindClientCertificates(const std::string& subject) {
  std::vector<qvxOsClientCertificate> found;
  const std::string folder = qvxOsClientCertificateFolder();
  if (folder.empty()) return found;
  std::error_code error;
  std::vector<fs::path> files;
  // With the error code, a missing folder yields no entries instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (IsCertificateFile(entry)) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the order of offers repeatable.
  std::sort(files.begin(), files.end());
  const std::string wanted = Lower(subject);
  for (const fs::path& file : files) {
    auto certificate = ReadCertificate(file);
    if (!certificate) continue;
    fs::path key_file = file;
    key_file.replace_extension(".key");
    // Without a separate key file, the key is looked for in the certificate's own file.
    if (!fs::exists(key_file, error)) key_file = file;
    auto key = ReadKey(key_file);
    // A key that does not belong to this certificate would fail in the handshake, so the pair is
    // left out here.
    if (!key || X509_check_private_key(certificate.get(), key.get()) != 1) continue;
    std::string name = SubjectText(certificate.get());
    // An empty text is found at position 0 of any subject, so it matches all.
    if (Lower(name).find(wanted) == std::string::npos) continue;
    // Only paths and the subject are kept; the parsed certificate and key are freed at the end of
    // each pass.
    found.push_back({file.string(), key_file.string(), std::move(name)});
  }
  return found;
}
