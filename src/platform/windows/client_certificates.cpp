// Client certificates from the user's personal store. Only certificates with a private key
// that can be used without asking the user are offered.

#include <algorithm>
#include <vector>

#include "platform/http_transport.h"
#include "platform/windows/certificate_store.h"
#include "platform/windows/wide_text.h"

namespace {

// Lists the certificates of the current user's personal store that have a private key, and finds
// one again by its thumbprint. The listing puts the lowercase hexadecimal SHA-1 into
// certificate_file, and the HTTP transport later hands that text back to the lookup. Both open the
// store afresh on each call, so a certificate removed in between is simply not found.
struct StoreDeleter {
  void operator()(void* store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreDeleter>;

// Read-only and existing-only: a missing store gives null instead of being created.
Store OpenPersonalStore() {
  return Store(::CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG,
      L"MY"));
}

std::string Thumbprint(const CERT_CONTEXT* context) {
  BYTE hash[20] = {};
  DWORD size = sizeof hash;
  // An empty text means that the hash could not be read.
  if (!::CertGetCertificateContextProperty(context, CERT_SHA1_HASH_PROP_ID, hash, &size)) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (DWORD i = 0; i < size; ++i) {
    // High half first: the byte 0xA5 becomes "a5".
    text += kDigits[hash[i] >> 4];
    text += kDigits[hash[i] & 15];
  }
  return text;
}

std::string SubjectText(const CERT_CONTEXT* context) {
  const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
  const DWORD length =
      ::CertNameToStrW(X509_ASN_ENCODING, &context->pCertInfo->Subject, type, nullptr, 0);
  // The length counts the terminating null, so 1 means an empty name.
  if (length <= 1) return {};
  std::wstring text(length, L'\0');
  ::CertNameToStrW(X509_ASN_ENCODING, &context->pCertInfo->Subject, type, text.data(), length);
  text.resize(length - 1);
  return qvxWinNarrow(text);
}

// A certificate whose key is at hand: without it the handshake cannot sign.
bool HasPrivateKey(const CERT_CONTEXT* context) {
  DWORD size = 0;
  // With a null buffer the call only tells whether the property exists; either one will do.
  return ::CertGetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) ||
         ::CertGetCertificateContextProperty(context, CERT_KEY_CONTEXT_PROP_ID, nullptr, &size);
}

std::string Lower(std::string text) {
  // Only ASCII letters change, so other letters still match by exact case.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

}  // namespace

qvxWinCertificate qvxWinFindCertificate(const std::string& thumbprint) {
  Store store = OpenPersonalStore();
  // An empty thumbprint would otherwise match a certificate whose hash cannot be read.
  if (!store || thumbprint.empty()) return nullptr;
  const CERT_CONTEXT* context = nullptr;
  // Each call frees the context passed in, so the loop frees none itself; an early return hands
  // the current one to the caller.
  while ((context = ::CertEnumCertificatesInStore(store.get(), context)) != nullptr) {
    if (Thumbprint(context) == thumbprint) return qvxWinCertificate(context);
  }
  return nullptr;
}

std::vector<qvxOsClientCertificate> qvxOsFindClientCertificates(const std::string& subject) {
  std::vector<qvxOsClientCertificate> found;
  Store store = OpenPersonalStore();
  if (!store) return found;
  const std::string wanted = Lower(subject);
  const CERT_CONTEXT* context = nullptr;
  while ((context = ::CertEnumCertificatesInStore(store.get(), context)) != nullptr) {
    if (!HasPrivateKey(context)) continue;
    qvxOsClientCertificate certificate;
    certificate.subject = SubjectText(context);
    // An empty subject accepts every certificate; otherwise any part of the name matches.
    if (!wanted.empty() && Lower(certificate.subject).find(wanted) == std::string::npos) continue;
    // The store holds certificate and key together; the thumbprint names both.
    certificate.certificate_file = Thumbprint(context);
    found.push_back(std::move(certificate));
  }
  return found;
}

// The same store in PowerShell's notation.
std::string qvxOsClientCertificateFolder() { return "Cert:\\CurrentUser\\My"; }
