/*
 * Installs test certificates in the system stores and takes them out again by SHA-1 thumbprint.
 * The authority goes into the machine's root store when Authority() is first called, and its
 * static object removes it at program end. Client certificates pass through a PKCS #12 bundle into
 * the user's personal store, and each store object removes those it added. These stores outlive
 * the process, so a thumbprint has to be recorded for whatever is added.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "support/certificate_stores.h"
#include "support/scratch_folder.h"

namespace {

struct StoreCloser {
  void operator()(void* store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreCloser>;

// Gives an empty Store when the system store cannot be opened, so callers test it before use.
Store OpenSystemStore(DWORD location, const wchar_t* name) {
  return Store(::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, name));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Decodes in two passes: the first call, without a buffer, only reports the size, and the second
// fills the vector. Text that is not PEM gives an empty vector, which the caller takes as failure.
std::vector<BYTE> PemToDer(const std::string& pem) {
  DWORD size = 0;
  if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  ::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                         der.data(), &size, nullptr, nullptr);
  return der;
}

// The 20 raw bytes of the hash, not hex digits; RemoveFromStore searches with them and spells them
// out for the registry.
std::string Thumbprint(const CERT_CONTEXT* context) {
  BYTE hash[20] = {};
  DWORD size = sizeof hash;
  ::CertGetCertificateContextProperty(context, CERT_SHA1_HASH_PROP_ID, hash, &size);
  return std::string(reinterpret_cast<const char*>(hash), size);
}

void RemoveFromStore(DWORD location, const wchar_t* name, const std::string& thumbprint) {
  {
    // The inner block closes the store before its registry key is deleted below.
    Store store = OpenSystemStore(location, name);
    if (!store) return;
    CRYPT_HASH_BLOB hash{static_cast<DWORD>(thumbprint.size()),
                         reinterpret_cast<BYTE*>(const_cast<char*>(thumbprint.data()))};
    const CERT_CONTEXT* found = ::CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0,
                                                             CERT_FIND_SHA1_HASH, &hash, nullptr);
    // Deleting also frees the context, even when it fails, so no CertFreeCertificateContext
    // follows.
    if (found != nullptr) ::CertDeleteCertificateFromStore(found);
  }
  // Wine's registry stores keep what is deleted through them; the store's own key goes too.
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring key =
      std::wstring(L"Software\\Microsoft\\SystemCertificates\\") + name + L"\\Certificates\\";
  // The key is named by the thumbprint in capital hex, two digits a byte: 0xAF gives 10 and 15,
  // hence "AF", and 20 bytes give 40 digits. Without the unsigned cast a byte above 127 could
  // become a negative index.
  for (char byte : thumbprint) {
    key += kDigits[static_cast<unsigned char>(byte) >> 4];
    key += kDigits[static_cast<unsigned char>(byte) & 15];
  }
  ::RegDeleteKeyW(
      location == CERT_SYSTEM_STORE_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
      key.c_str());
}

// The test authority in the machine's root store for the program's life.
class InstalledAuthority {
 public:
  // On any failure thumbprint_ stays empty, which IsInstalled reports as false and which tells the
  // destructor that there is nothing to remove.
  InstalledAuthority() {
    if (!files_.IsValid()) return;
    const std::vector<BYTE> der = PemToDer(ReadBytes(files_.certificate));
    Store store = OpenSystemStore(CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    const CERT_CONTEXT* added = nullptr;
    if (!store || der.empty() ||
        !::CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(),
                                            static_cast<DWORD>(der.size()),
                                            CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
      return;
    }
    thumbprint_ = Thumbprint(added);
    ::CertFreeCertificateContext(added);
  }
  ~InstalledAuthority() {
    if (!thumbprint_.empty()) {
      RemoveFromStore(CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root", thumbprint_);
    }
  }

  const CertificateFiles& Files() const { return files_; }
  bool IsInstalled() const { return !thumbprint_.empty(); }

 private:
  ScratchFolder folder_;
  // Members are initialised in the order they are declared, so folder_ has to stay above this one,
  // and both are ready when the constructor's body runs.
  CertificateFiles files_ =
      TestCertificates(folder_.Path()).MakeAuthority("test-server-ca", "/CN=QVX Test Server CA");
  std::string thumbprint_;
};

const InstalledAuthority& Authority() {
  static const InstalledAuthority authority;
  return authority;
}

}  // namespace

const CertificateFiles& TestServerAuthority() { return Authority().Files(); }

bool TrustTestServerAuthority() { return Authority().IsInstalled(); }

void TrustSystemRootsOnly() {}

PersonalCertificateStore::PersonalCertificateStore(const std::string& folder) : folder_(folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
}

PersonalCertificateStore::~PersonalCertificateStore() {
  for (const std::string& thumbprint : added_) {
    RemoveFromStore(CERT_SYSTEM_STORE_CURRENT_USER, L"MY", thumbprint);
  }
}

bool PersonalCertificateStore::AddClient(const std::string& name, const std::string& subject,
                                         const CertificateFiles& authority) {
  const TestCertificates maker(folder_);
  const CertificateFiles files = maker.MakeClient(name, subject, authority);
  const std::string bundle = files.IsValid() ? maker.MakePkcs12(files) : std::string();
  if (bundle.empty()) return false;
  std::string bytes = ReadBytes(bundle);
  CRYPT_DATA_BLOB blob{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  // The import makes a temporary store in memory and puts the private keys in the user's key set;
  // the certificates still have to be copied to the personal store.
  Store imported(::PFXImportCertStore(&blob, L"", CRYPT_USER_KEYSET));
  Store personal = OpenSystemStore(CERT_SYSTEM_STORE_CURRENT_USER, L"MY");
  if (!imported || !personal) return false;
  bool added = false;
  const CERT_CONTEXT* context = nullptr;
  // Each call frees the context passed in and returns the next, so the loop frees nothing itself
  // and ends on null.
  while ((context = ::CertEnumCertificatesInStore(imported.get(), context)) != nullptr) {
    if (::CertAddCertificateContextToStore(personal.get(), context, CERT_STORE_ADD_REPLACE_EXISTING,
                                           nullptr)) {
      // Recorded for every certificate copied, since a bundle may hold more than one and the
      // destructor removes just those listed.
      added_.push_back(Thumbprint(context));
      added = true;
    }
  }
  return added;
}

bool PersonalCertificateStore::AddJunk() { return true; }
