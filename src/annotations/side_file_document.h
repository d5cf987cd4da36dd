// The side file's XML document on disk: loading it without ever mistaking a damaged file for an
// empty one, and replacing it in one step so that no failure can leave half a file.

#pragma once

#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The slide file's full name with ".qvxa" appended.
std::string qvxAnnotationFileName(const std::string& slide_path);

// A new document with the declaration and an empty root "annotations".
std::unique_ptr<TiXmlDocument> qvxNewAnnotationDocument();

// The side file's document, or a new one when there is no side file. A file that exists but
// cannot be read, is too large, is nested too deep, is not whole XML or has no root
// "annotations" fails with code 1 (or the file layer's error); the caller keeps no document
// then, so the file is never replaced.
std::unique_ptr<TiXmlDocument> qvxLoadAnnotationDocument(const std::string& path);

// The root "annotations" of a loaded document.
TiXmlElement& qvxAnnotationRoot(TiXmlDocument& document);

// Writes the document through a temporary file beside the side file, renamed into place; or,
// when the document holds no record, deletes the side file. Either failure is an error and
// leaves the side file as it was.
void qvxWriteAnnotationFile(const TiXmlDocument& document, const std::string& path);
