// The side file's XML document on disk: read fresh for every use without ever mistaking a
// damaged file for an empty one, and replaced in one step through a temporary that nobody can
// redirect, so that no failure can leave half a file and no write goes through a link.

#pragma once

#include <functional>
#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The slide file's full name with ".qvxa" appended.
std::string qvxAnnotationFileName(const std::string& slide_path);
// The lock file that every change of a side file holds: its name with ".lock" appended.
std::string qvxAnnotationLockFileName(const std::string& side_path);

// A new document with the declaration and an empty root "annotations".
std::unique_ptr<TiXmlDocument> qvxNewAnnotationDocument();

// The side file's document as the file is now, or a new one when there is no side file. Texts
// keep their white space exactly; a file that declares Latin-1 or Windows-1252 is read in it,
// and the document is UTF-8 whatever the file held. A file that exists but cannot be read, is
// too large, is nested too deep, is not whole XML, has no root "annotations" or holds
// characters of an encoding that is not read fails with code 1 (or the file layer's error),
// so that it is never replaced.
std::unique_ptr<TiXmlDocument> qvxLoadAnnotationDocument(const std::string& path);

// The root "annotations" of a loaded document.
TiXmlElement& qvxAnnotationRoot(TiXmlDocument& document);

// Gives the name of a temporary beside the side file; asked again while a name is taken.
using qvxTemporaryNamer = std::function<std::string(const std::string& side_path)>;
// The side file's name, a dot, sixteen random hexadecimal digits and ".tmp".
std::string qvxRandomTemporaryName(const std::string& side_path);

// Writes the document to a new temporary beside the side file (created exclusively, so that
// nothing in its place, a link included, is ever written through; with the side file's
// permission bits), and renames it over the side file; or, when the document holds no record,
// deletes the side file. Either failure is an error and leaves the side file as it was.
void qvxWriteAnnotationFile(const TiXmlDocument& document, const std::string& path,
                            const qvxTemporaryNamer& names = qvxRandomTemporaryName);
