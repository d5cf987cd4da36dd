#include "annotations/side_file_document.h"

#include <tinyxml.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>
#include <string_view>

#include "foundation/exception.h"
#include "foundation/file_system.h"
#include "foundation/format.h"
#include "foundation/io/local_file.h"
#include "foundation/no_case.h"
#include "foundation/text_encoding.h"
#include "foundation/xml.h"
#include "platform/os_file.h"
#include "platform/replace_file.h"

namespace {

constexpr char kRootName[] = "annotations";
constexpr char kRecordName[] = "qvxviewstate";
constexpr char kSideFileExtension[] = ".qvxa";
constexpr char kLockFileExtension[] = ".lock";
constexpr char kEncoding[] = "UTF-8";
// Far above any file of views that people draw, and small enough to read whole.
constexpr int64_t kMaxSideFileSize = int64_t{64} << 20;
// Random names collide only when someone plants files under them; this many tries is plenty.
constexpr int kTemporaryAttempts = 100;

[[noreturn]] void FailInvalid(const std::string& info) {
  throw qvxException(qvxErrorCode::kUnexpected, "Invalid annotation XML (" + info + ")", true);
}

void FailTooDeep(const std::string& info) { FailInvalid(info); }

[[noreturn]] void FailWrite(const std::string& info) {
  throw qvxException(qvxErrorCode::kFileWrite, info, true);
}

struct SideFileText {
  std::string text;  // UTF-8 after a byte-order mark; the bytes as they are without one
  bool marked = false;
};

SideFileText ReadSideFile(const std::string& path) {
  qvxSimpleFile file(path, qvxFileMode::kRead);
  const int64_t size = file.GetSize();
  if (size > kMaxSideFileSize) {
    throw qvxException(qvxErrorCode::kFileTooLarge, path, true);
  }
  // Too short to hold a byte-order mark, and so read as it is; such a file holds no root and is
  // refused as every other file without one.
  if (size < 3) return {file.ReadString(), false};
  uint8_t mark[3] = {};
  file.Read(mark, 3, "annotations");
  file.Seek(0, static_cast<int>(qvxSeekOrigin::kBegin));
  const bool utf8 = mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
  const bool utf16 = (mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF);
  return {qvxFileToString(file), utf8 || utf16};
}

// The encoding that the XML declaration at the start of the text names; empty without one.
std::string DeclaredEncoding(std::string_view text) {
  if (!text.starts_with("<?xml")) return {};
  const std::string_view declaration = text.substr(0, text.find("?>"));
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  at = declaration.find_first_not_of(" \t\r\n", at + 8);
  if (at == std::string_view::npos || declaration[at] != '=') return {};
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) {
    return {};
  }
  const size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return {};
  return std::string(declaration.substr(at + 1, end - at - 1));
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const char* known) { return qvxEqualNoCase(name, known); });
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The file's text in UTF-8. A byte-order mark decides over the declaration; without one, the
// eight-bit encodings that side files are found in are read in theirs. The bytes of any other
// encoding would be misread, so only a text that has none beyond ASCII is taken.
std::string ToUtf8(SideFileText file) {
  if (file.marked) return std::move(file.text);
  const std::string encoding = DeclaredEncoding(file.text);
  if (encoding.empty() || IsOneOf(encoding, {"UTF-8", "UTF8", "US-ASCII", "ASCII"})) {
    return std::move(file.text);
  }
  if (IsOneOf(encoding, {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "Latin1", "Latin-1", "L1"})) {
    return qvxLatin1ToUtf8(file.text);
  }
  if (IsOneOf(encoding, {"Windows-1252", "CP1252"})) return qvxWindows1252ToUtf8(file.text);
  if (!IsAscii(file.text)) FailInvalid("the encoding " + encoding + " is not read");
  return std::move(file.text);
}

// The text is UTF-8 whatever the file held, and is written back as such.
void DeclareUtf8(TiXmlDocument& document) {
  TiXmlNode* first = document.FirstChild();
  TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  if (!declaration || declaration->Encoding()[0] == '\0' ||
      qvxEqualNoCase(declaration->Encoding(), kEncoding)) {
    return;
  }
  document.ReplaceChild(
      declaration, TiXmlDeclaration(declaration->Version(), kEncoding, declaration->Standalone()));
}

void DeleteSideFile(const std::string& path) {
  if (!qvxFileExists(path)) return;
  if (!qvxDeleteFile(path) && qvxFileExists(path)) {
    FailWrite(path + " (the side file cannot be deleted)");
  }
}

struct Temporary {
  qvxOsFile file;
  std::string path;
};

Temporary CreateTemporary(const std::string& side_path, std::optional<uint32_t> permissions,
                          const qvxTemporaryNamer& names) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    Temporary temporary{{}, names(side_path)};
    temporary.file = qvxOsFile::CreateNew(temporary.path, permissions);
    if (temporary.file.IsOpen()) return temporary;
    if (!qvxOsFile::LastErrorIsExisting()) break;
  }
  FailWrite(side_path + " (no temporary file can be made beside it)");
}

// The whole text through the new file's own handle, on the disk before the rename.
void WriteReplacing(const std::string& path, const std::string& text,
                    const qvxTemporaryNamer& names) {
  // The new file keeps who may read the old one: a private side file stays private.
  Temporary temporary = CreateTemporary(path, qvxOsGetPermissions(path), names);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const bool written = temporary.file.Write(bytes) == bytes.size() && temporary.file.Sync();
  temporary.file.Close();
  if (!written || !qvxOsReplaceFile(temporary.path, path)) {
    qvxOsDeleteFile(temporary.path);
    FailWrite(path);
  }
}

}  // namespace

std::string qvxAnnotationFileName(const std::string& slide_path) {
  return slide_path + kSideFileExtension;
}

std::string qvxAnnotationLockFileName(const std::string& side_path) {
  return side_path + kLockFileExtension;
}

std::unique_ptr<TiXmlDocument> qvxNewAnnotationDocument() {
  auto document = std::make_unique<TiXmlDocument>();
  document->LinkEndChild(new TiXmlDeclaration("1.0", kEncoding, "yes"));
  document->LinkEndChild(new TiXmlElement(kRootName));
  return document;
}

std::unique_ptr<TiXmlDocument> qvxLoadAnnotationDocument(const std::string& path) {
  if (!qvxFileExists(path)) return qvxNewAnnotationDocument();
  SideFileText file;
  try {
    file = ReadSideFile(path);
  } catch (const qvxException&) {
    // Deleted with its last record since it was seen: there are none now.
    if (!qvxFileExists(path)) return qvxNewAnnotationDocument();
    throw;
  }
  const std::string text = ToUtf8(std::move(file));
  auto document = std::make_unique<TiXmlDocument>(path);
  const bool whole = qvxParseXmlKeepingWhiteSpace(*document, text, FailTooDeep);
  if (!document->FirstChildElement(kRootName)) FailInvalid("no annotations base tag found");
  // A root followed by damage (a file cut short) is refused too: writing back what was read
  // would drop the records after the damage.
  if (!whole) {
    FailInvalid(qvxFormat("%s at row %d, column %d", document->ErrorDesc(), document->ErrorRow(),
                          document->ErrorCol()));
  }
  DeclareUtf8(*document);
  return document;
}

TiXmlElement& qvxAnnotationRoot(TiXmlDocument& document) {
  TiXmlElement* root = document.FirstChildElement(kRootName);
  if (!root) FailInvalid("no annotations base tag found");
  return *root;
}

std::string qvxRandomTemporaryName(const std::string& side_path) {
  thread_local std::mt19937_64 generator{(uint64_t{std::random_device{}()} << 32) ^
                                         std::random_device{}()};
  return side_path + qvxFormat(".%016llx.tmp", static_cast<unsigned long long>(generator()));
}

void qvxWriteAnnotationFile(const TiXmlDocument& document, const std::string& path,
                            const qvxTemporaryNamer& names) {
  const TiXmlElement* root = document.FirstChildElement(kRootName);
  if (!root || !root->FirstChildElement(kRecordName)) {
    DeleteSideFile(path);
    return;
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  WriteReplacing(path, printer.Str(), names);
}
