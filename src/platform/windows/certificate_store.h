// The user's personal certificate store ("MY"), where client certificates for HTTPS live. A
// certificate found there is named by its SHA-1 thumbprint, in hexadecimal.

#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <memory>
#include <string>

struct qvxWinCertificateDeleter {
  void operator()(const CERT_CONTEXT* context) const { ::CertFreeCertificateContext(context); }
};
using qvxWinCertificate = std::unique_ptr<const CERT_CONTEXT, qvxWinCertificateDeleter>;

// The certificate of that thumbprint in the personal store, or null.
qvxWinCertificate qvxWinFindCertificate(const std::string& thumbprint);
