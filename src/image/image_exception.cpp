/*
 * Gives image errors their text and their log line. A code is looked up in the table here first,
 * and one without a row gets its text from the base class.
 */
#include "image/image_exception.h"

#include <array>

namespace {

// The array size must equal the number of rows: too small does not compile, and too large adds a
// zeroed row.
constexpr std::array<qvxErrorText, 20> kImageErrorTexts{{
    {1024, "This requested operation is not supported on this type of image"},
    {1025, "An error occurred while processing a JPEG image"},
    {1026, "Buffer is full"},
    {1027, "A required TIFF tag was not present"},
    {1028, "This file is not supported"},
    {1029, "Attempt to access uninitialised image"},
    {1030, "An error occurred while processing an image"},
    {1031, "Incorrect image type"},
    {1032, "Authorisation failed"},
    {1033, "TIFF error"},
    {1034, "The number of bytes per pixel is not an integer for this pixel format"},
    {1035, "The number of bytes per channel is not an integer for this pixel format"},
    {1036, "Could not save annotation"},
    {1037, "The file is invalid"},
    {1038, "The remote server returned an error"},
    {1039, "The server that you are connected to doesn't support this operation"},
    {1040, "QVX.serve sign in failed"},
    {1041, "The remote server version is too old"},
    {1042, "Could not connect to server"},
    {1044, "Failed to create colour transform"},
}};

}  // namespace

// The base is virtual, so in a class derived from this one the most derived constructor
// initialises qvxException and the arguments passed here are ignored.
qvxImageException::qvxImageException(uint32_t code, std::string info)
    : qvxException(code, std::move(info), false) {
  Log();
}

std::string qvxImageException::GetErrorText() const {
  if (auto text = qvxFindErrorText(kImageErrorTexts, GetCode())) return std::string(*text);
  // 1043 and the general codes fall through to the general table.
  return qvxException::GetErrorText();
}
