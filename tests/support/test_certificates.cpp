/*
 * Makes short-lived certificates by running the openssl program, with all results as files in one
 * folder. An authority signs itself in a single run, while server and client certificates share
 * MakeSigned, which first makes a key and a request and then has the authority sign it. Failure
 * travels as empty paths, so a failed authority also yields invalid certificates below it.
 */
#include "support/test_certificates.h"

#include <fstream>
#include <vector>

#include "support/host_programs.h"

namespace {

// EC keys are made in a moment, where RSA keys would slow every test down. Client keys are RSA:
// Wine's certificate store imports no other kind.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};
const std::vector<std::string> kNewClientKey = {"-newkey", "rsa:2048", "-nodes"};

bool Openssl(std::vector<std::string> arguments,
             const std::vector<std::string>& key = std::vector<std::string>()) {
  arguments.insert(arguments.begin(), FindOpensslProgram());
  // The key options go behind the program and its subcommand: "req", "-subj" becomes program,
  // "req", "-newkey" and so on, "-subj". At least one argument is therefore needed; an empty key
  // list inserts nothing.
  arguments.insert(arguments.begin() + 2, key.begin(), key.end());
  return RunHostProgram(arguments);
}

}  // namespace

std::string FindOpensslProgram() {
  return FindHostProgram({"/usr/bin/openssl", "/usr/local/bin/openssl"});
}

CertificateFiles TestCertificates::MakeAuthority(const std::string& name,
                                                 const std::string& subject) const {
  CertificateFiles files{folder_ + "/" + name + ".crt", folder_ + "/" + name + ".key"};
  // "-x509" makes req put out a self-signed certificate instead of a request, and "-nodes" in the
  // key options leaves the key unencrypted, so no passphrase is asked for.
  const bool made = Openssl({"req", "-x509", "-days", "2", "-subj", subject, "-keyout",
                             HostPath(files.key), "-out", HostPath(files.certificate)},
                            kNewKey);
  return made ? files : CertificateFiles{};
}

CertificateFiles TestCertificates::MakeServer(const std::string& name,
                                              const CertificateFiles& authority) const {
  // Wine matches a host only against the DNS names of a certificate, also for an address.
  return MakeSigned(name, "/CN=127.0.0.1",
                    "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:127.0.0.1\n"
                    "extendedKeyUsage=serverAuth\n",
                    authority, kNewKey);
}

CertificateFiles TestCertificates::MakeClient(const std::string& name, const std::string& subject,
                                              const CertificateFiles& authority) const {
  return MakeSigned(name, subject, "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n",
                    authority, kNewClientKey);
}

std::string TestCertificates::MakePkcs12(const CertificateFiles& files) const {
  // The suffix is added to the whole certificate path, so "a.crt" gives "a.crt.p12".
  const std::string bundle = files.certificate + ".p12";
  const bool made = Openssl({"pkcs12", "-export", "-in", HostPath(files.certificate), "-inkey",
                             HostPath(files.key), "-passout", "pass:", "-out", HostPath(bundle)});
  return made ? bundle : std::string();
}

CertificateFiles TestCertificates::MakeSigned(const std::string& name, const std::string& subject,
                                              const std::string& extensions,
                                              const CertificateFiles& authority,
                                              const std::vector<std::string>& key) const {
  if (!authority.IsValid()) return {};
  const std::string base = folder_ + "/" + name;
  CertificateFiles files{base + ".crt", base + ".key"};
  // The temporary stream is closed at the end of this statement, so the extensions are on disk
  // before openssl reads them.
  std::ofstream(base + ".ext") << extensions;
  // The signing run starts only if the request was made. It takes the subject from the request but
  // the extensions from the file, and "-CAcreateserial" creates the authority's serial number file
  // if there is none.
  const bool made = Openssl({"req", "-subj", subject, "-keyout", HostPath(files.key), "-out",
                             HostPath(base + ".csr")},
                            key) &&
                    Openssl({"x509", "-req", "-days", "2", "-in", HostPath(base + ".csr"), "-CA",
                             HostPath(authority.certificate), "-CAkey", HostPath(authority.key),
                             "-CAcreateserial", "-extfile", HostPath(base + ".ext"), "-out",
                             HostPath(files.certificate)});
  return made ? files : CertificateFiles{};
}
