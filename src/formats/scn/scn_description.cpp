/*
 * Parses the slide's XML once and then answers questions by walking the parsed tree. The
 * collection, image and dimension pointers all point into the document owned by the object, so
 * they stay usable only as long as it lives. Move the image cursor first and the dimension cursor
 * second, because dimensions are looked up below the current image. Lookups pass a null element
 * along instead of failing, so absent parts of the description end as 0 or empty text. Bad input
 * throws in two places: nesting that is too deep while parsing, and a view edge outside 32 bits.
 */
#include "formats/scn/scn_description.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "foundation/xml.h"
#include "image/image_exception.h"

namespace {

// Handed to qvxParseXml as its failure handler. It throws out of the constructor, so no half-built
// description exists afterwards.
[[noreturn]] void FailTooDeep(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, info);
}

// The attribute as a text variant; empty when the element or the attribute is missing.
qvxVariant Attribute(const TiXmlElement* element, const char* name) {
  if (element == nullptr) return {};
  const char* value = element->Attribute(name);
  return value != nullptr ? qvxVariant(value) : qvxVariant();
}

std::string AttributeText(const TiXmlElement* element, const char* name) {
  const qvxVariant value = Attribute(element, name);
  return value.IsEmpty() ? std::string() : value.ToString();
}

std::string Text(const qvxVariant& value) {
  return value.IsEmpty() ? std::string() : value.ToString();
}

// Accepts a null parent, which lets lookups be nested without a check between the steps: if
// "pixels" is missing, the search for "dimension" inside it gives null too.
const TiXmlElement* Child(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

// A child element's text, else the attribute of the same name.
std::string ValueOrAttribute(const TiXmlElement* element, const char* name) {
  std::string text = Text(qvxXmlGetElementValue(element, name));
  // An element that is present but has no text also falls back to the attribute.
  if (text.empty()) text = AttributeText(element, name);
  return text;
}

const TiXmlElement* ChannelSettings(const TiXmlElement* image) {
  return Child(Child(image, "scanSettings"), "channelSettings");
}

// The largest value of the attribute over the dimensions of the image, starting at 0.
int32_t LargestDimensionValue(const TiXmlElement* image, const char* name) {
  int32_t largest = 0;
  for (const TiXmlElement* d = Child(Child(image, "pixels"), "dimension"); d != nullptr;
       d = d->NextSiblingElement("dimension")) {
    largest = std::max(largest, Attribute(d, name).ToInt());
  }
  return largest;
}

// Takes the sum in 64 bits so that the range test sees the true value; a sum formed in 32 bits
// would already have overflowed before it could be tested.
int32_t ToEdge(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, "view rectangle out of range");
  }
  return static_cast<int32_t>(value);
}

}  // namespace

qvxScnDescription::qvxScnDescription(const std::string& text)
    : document_(std::make_unique<TiXmlDocument>()) {
  // A text that does not parse leaves no root, and so no collection.
  qvxParseXml(*document_, text, FailTooDeep);
  // Must follow the parse, since it looks up the collection from the document's root element.
  Reset();
}

// Defined here because the header only forward-declares TiXmlDocument, and unique_ptr needs the
// complete type to delete it.
qvxScnDescription::~qvxScnDescription() = default;

void qvxScnDescription::Reset() {
  collection_ = Child(document_->RootElement(), "collection");
  image_ = nullptr;
  dimension_ = nullptr;
}

bool qvxScnDescription::FirstImage() {
  image_ = Child(collection_, "image");
  // The old dimension belongs to another image; keeping it would let the dimension readers answer
  // for the wrong one.
  dimension_ = nullptr;
  return image_ != nullptr;
}

bool qvxScnDescription::NextImage() {
  // Once past the last image the cursor stays on nothing; only FirstImage starts the walk again.
  image_ = image_ != nullptr ? image_->NextSiblingElement("image") : nullptr;
  dimension_ = nullptr;
  return image_ != nullptr;
}

bool qvxScnDescription::FirstDimension() {
  dimension_ = Child(Child(image_, "pixels"), "dimension");
  return dimension_ != nullptr;
}

bool qvxScnDescription::NextDimension() {
  dimension_ = dimension_ != nullptr ? dimension_->NextSiblingElement("dimension") : nullptr;
  return dimension_ != nullptr;
}

qvxVariant qvxScnDescription::GetBarcode() const {
  if (collection_ == nullptr) return {};
  return qvxVariant(ValueOrAttribute(collection_, "barcode"));
}

std::string qvxScnDescription::GetOCR() const {
  return collection_ != nullptr ? ValueOrAttribute(collection_, "OCR") : std::string();
}

std::string qvxScnDescription::GetCollectionName() const {
  return AttributeText(collection_, "name");
}

qvxSize qvxScnDescription::GetCollectionSize() const {
  return {Attribute(collection_, "sizeX").ToInt(), Attribute(collection_, "sizeY").ToInt()};
}

std::string qvxScnDescription::GetDeviceAttribute(const char* name) const {
  // Reads from the collection's first image, not from the cursor, so the result is the same at any
  // point of the walk.
  return AttributeText(Child(Child(collection_, "image"), "device"), name);
}

std::string qvxScnDescription::GetCreationDate() const {
  return Text(qvxXmlGetElementValue(Child(collection_, "image"), "creationDate"));
}

// The view gives an offset and a size, while the rectangle holds edges. An offsetX of 1000 with a
// sizeX of 500 gives left 1000 and right 1500; an offset of 2000000000 with a size of 1000000000
// passes the 32-bit limit and throws.
qvxRect qvxScnDescription::GetViewRect() const {
  const TiXmlElement* view = Child(image_, "view");
  if (view == nullptr) return {};
  const int64_t left = Attribute(view, "offsetX").ToInt();
  const int64_t top = Attribute(view, "offsetY").ToInt();
  return {static_cast<int32_t>(left), static_cast<int32_t>(top),
          ToEdge(left + Attribute(view, "sizeX").ToInt()),
          ToEdge(top + Attribute(view, "sizeY").ToInt())};
}

int32_t qvxScnDescription::GetSpacingZ() const {
  return Attribute(Child(image_, "view"), "spacingZ").ToInt();
}

float qvxScnDescription::GetObjective() const {
  if (image_ == nullptr) return 0;
  static const std::array<std::string, 3> kPath{"scanSettings", "objectiveSettings", "objective"};
  return qvxXmlGetValueAtPath(image_, kPath).ToFloat();
}

int32_t qvxScnDescription::GetNoChannels() const {
  if (image_ == nullptr) return 0;
  // Counts by the largest index, not by the number of dimensions: indices 0 and 3 give 4. The
  // loader sizes its channel list with this, so each non-negative index of the image's dimensions
  // has a place in it.
  return 1 + LargestDimensionValue(image_, "c");
}

// Without an image, or when no dimension has a "z", the result is 1.
int32_t qvxScnDescription::GetNoPlanes() const { return 1 + LargestDimensionValue(image_, "z"); }

bool qvxScnDescription::IsFluorescence() const {
  static const std::array<std::string, 3> kPath{"scanSettings", "illuminationSettings",
                                                "illuminationSource"};
  return Text(qvxXmlGetValueAtPath(image_, kPath)) == "fluorescence";
}

int32_t qvxScnDescription::GetRgbOrder() const {
  const TiXmlElement* settings = ChannelSettings(image_);
  if (GetNoChannels() != 3 || settings == nullptr) return 0;
  // Only the first and third channels decide; channels beyond the third have no say.
  std::array<std::string, 3> colours;
  size_t i = 0;
  for (const TiXmlElement* c = settings->FirstChildElement("channel"); c != nullptr && i < 3;
       c = c->NextSiblingElement("channel")) {
    // Filled in document order, whatever the "index" attributes say. Missing channels leave empty
    // texts, which match neither order below.
    colours[i++] = AttributeText(c, "rgb");
  }
  // The comparison is exact, so a colour written in capitals counts as no match.
  if (colours[0] == "#ff0000" && colours[2] == "#0000ff") return 1;
  if (colours[0] == "#0000ff" && colours[2] == "#ff0000") return 2;
  return 0;
}

const TiXmlElement* qvxScnDescription::FindChannel(int32_t channel, bool needs_cube) const {
  for (const TiXmlElement* c = Child(ChannelSettings(image_), "channel"); c != nullptr;
       c = c->NextSiblingElement("channel")) {
    if (Attribute(c, "index").ToInt() != channel) continue;
    // Passes over a channel with the right index but no cube, so that a later one with the same
    // index can still be found.
    if (needs_cube && c->FirstChildElement("fluorescenceCube") == nullptr) continue;
    return c;
  }
  return nullptr;
}

std::string qvxScnDescription::GetChannelName(int32_t channel) const {
  // The name is kept inside the filter cube, so only a channel that has one will do; gain and
  // exposure time sit directly in the channel and need none.
  const TiXmlElement* found = FindChannel(channel, true);
  return found != nullptr
             ? Text(qvxXmlGetElementValue(found->FirstChildElement("fluorescenceCube"), "name"))
             : std::string();
}

int32_t qvxScnDescription::GetCcdGain(int32_t channel) const {
  return qvxXmlGetElementValue(FindChannel(channel, false), "ccdGain").ToInt();
}

int64_t qvxScnDescription::GetExposureTime(int32_t channel) const {
  return qvxXmlGetElementValue(FindChannel(channel, false), "exposureTime").ToInt64();
}

// Gives 0 when the cursor is on nothing, which is also the index of the first directory, so rely
// on it only after a cursor move returned true.
int32_t qvxScnDescription::GetDimensionIfd() const { return Attribute(dimension_, "ifd").ToInt(); }

int32_t qvxScnDescription::GetDimensionChannel() const {
  return Attribute(dimension_, "c").ToInt();
}

int32_t qvxScnDescription::GetDimensionZ() const { return Attribute(dimension_, "z").ToInt(); }

float qvxScnDescription::GetEmissionWavelength() const {
  if (image_ == nullptr) return 0;
  const int32_t channel = GetDimensionChannel();
  std::string wavelength;
  // Unlike FindChannel, this does not stop at the first match: the last channel with the index and
  // a cube decides the result.
  for (const TiXmlElement* c = Child(ChannelSettings(image_), "channel"); c != nullptr;
       c = c->NextSiblingElement("channel")) {
    const TiXmlElement* cube = c->FirstChildElement("fluorescenceCube");
    if (Attribute(c, "index").ToInt() != channel || cube == nullptr) continue;
    // A band written as centre, "/" and width: the number from the first significant digit.
    const std::string filter = Text(qvxXmlGetElementValue(cube, "suppressionFilter"));
    const size_t start = filter.find_first_of("123456789");
    if (start == std::string::npos) {
      // Drops a number found in an earlier matching channel, so the result becomes 0 unless a
      // later match supplies one.
      wavelength.clear();  // a filter that names no wavelength
      continue;
    }
    size_t length = filter.find('/');
    if (length == 0) length = filter.size();
    // For "525/50" the start is 0 and the slash is at 3, which leaves "525". Without a slash the
    // length is npos, and the rest of the text is taken.
    wavelength = filter.substr(start, length);
  }
  return qvxVariant(wavelength).ToFloat();
}
