#include "annotations/side_file_document.h"

#include <tinyxml.h>

#include "foundation/exception.h"
#include "foundation/file_system.h"
#include "foundation/format.h"
#include "foundation/io/local_file.h"
#include "foundation/no_case.h"
#include "foundation/xml.h"
#include "platform/replace_file.h"

namespace {

constexpr char kRootName[] = "annotations";
constexpr char kRecordName[] = "qvxviewstate";
constexpr char kSideFileExtension[] = ".qvxa";
constexpr char kTemporaryExtension[] = ".tmp";
constexpr char kEncoding[] = "UTF-8";
// Far above any file of views that people draw, and small enough to read whole.
constexpr int64_t kMaxSideFileSize = int64_t{64} << 20;

[[noreturn]] void FailInvalid(const std::string& info) {
  throw qvxException(qvxErrorCode::kUnexpected, "Invalid annotation XML (" + info + ")", true);
}

void FailTooDeep(const std::string& info) { FailInvalid(info); }

std::string ReadSideFile(const std::string& path) {
  qvxSimpleFile file(path, qvxFileMode::kRead);
  const int64_t size = file.GetSize();
  if (size > kMaxSideFileSize) {
    throw qvxException(qvxErrorCode::kFileTooLarge, path, true);
  }
  // Too short to hold a byte-order mark, and so read as it is; such a file holds no root and is
  // refused as every other file without one.
  if (size < 3) return file.ReadString();
  return qvxFileToString(file);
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
    throw qvxException(qvxErrorCode::kFileWrite, path + " (the side file cannot be deleted)", true);
  }
}

void WriteText(const std::string& path, const std::string& text) {
  qvxSimpleFile file(path, qvxFileMode::kWrite);
  file.Write(text, "annotations");
  // A temporary left by an earlier crash may be longer.
  file.SetEof();
  file.Close();
}

}  // namespace

std::string qvxAnnotationFileName(const std::string& slide_path) {
  return slide_path + kSideFileExtension;
}

std::unique_ptr<TiXmlDocument> qvxNewAnnotationDocument() {
  auto document = std::make_unique<TiXmlDocument>();
  document->LinkEndChild(new TiXmlDeclaration("1.0", kEncoding, "yes"));
  document->LinkEndChild(new TiXmlElement(kRootName));
  return document;
}

std::unique_ptr<TiXmlDocument> qvxLoadAnnotationDocument(const std::string& path) {
  if (!qvxFileExists(path)) return qvxNewAnnotationDocument();
  const std::string text = ReadSideFile(path);
  qvxCheckXmlDepth(text, FailTooDeep);
  auto document = std::make_unique<TiXmlDocument>(path);
  document->Parse(qvxPaddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (!document->FirstChildElement(kRootName)) FailInvalid("no annotations base tag found");
  // A root followed by damage (a file cut short) is refused too: writing back what was read
  // would drop the records after the damage.
  if (document->Error()) {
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

void qvxWriteAnnotationFile(const TiXmlDocument& document, const std::string& path) {
  const TiXmlElement* root = document.FirstChildElement(kRootName);
  if (!root || !root->FirstChildElement(kRecordName)) {
    DeleteSideFile(path);
    return;
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  const std::string temporary = path + kTemporaryExtension;
  try {
    WriteText(temporary, printer.Str());
  } catch (...) {
    qvxDeleteFile(temporary);
    throw;
  }
  if (!qvxOsReplaceFile(temporary, path)) {
    qvxDeleteFile(temporary);
    throw qvxException(qvxErrorCode::kFileWrite, path, true);
  }
}
