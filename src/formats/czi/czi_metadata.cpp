/*
 * Looks up values in the parsed XML tree and converts their text to numbers, strings and image
 * properties. Small path helpers find the shared branches, and the public readers build on them
 * without keeping any state between calls. Channels are described in two branches, which are read
 * separately and then merged by position, so the order of the elements in the file matters.
 * Optional values fall back to defaults, whereas missing channels, unequal channel counts and
 * unknown contrast methods throw.
 */
#include "formats/czi/czi_metadata.h"

#include "foundation/format.h"
#include "image/image.h"
#include "image/image_exception.h"
#include "image/property_keys.h"

namespace {

// Below this an emission wavelength is taken as not recorded.
constexpr float kShortestVisibleWavelength = 380.0f;

const qvxXmlNode* Metadata(const rapidxml::XmlDocument& document) {
  return qvxXmlFollowPath(&document, {"ImageDocument", "Metadata"});
}

const qvxXmlNode* InformationChannels(const rapidxml::XmlDocument& document) {
  return qvxXmlFollowPath(Metadata(document), {"Information", "Image", "Dimensions", "Channels"});
}

const qvxXmlNode* DisplayChannels(const rapidxml::XmlDocument& document) {
  return qvxXmlFollowPath(Metadata(document), {"DisplaySetting", "Channels"});
}

// Visits the direct children of that name in document order. A visitor cannot stop the walk, so
// one that wants only the first match has to remember that it has found it.
template <typename Visit>
void ForEachChild(const qvxXmlNode* parent, std::string_view name, Visit&& visit) {
  // The name's length is passed along with its data, so the view needs no terminating NUL; the
  // last argument asks for a case-sensitive match.
  for (const qvxXmlNode* child = qvxXmlChild(parent, name); child;
       child = child->next_sibling(name.data(), name.size(), true)) {
    visit(*child);
  }
}

// A channel without a contrast method counts as fluorescence, code 1. Only brightfield gives 0,
// and an unknown method ends the load rather than being drawn in the wrong mode.
int32_t IlluminationOf(const std::string& method) {
  if (method == "Brightfield") return 0;
  if (method.empty() || method == "Fluorescence" || method == "MultiPhotonFluorescence") return 1;
  throw qvxImageException(qvxImageErrorCode::kUnsupportedFile,
                          qvxFormat("Illumination ID \"%s\" not supported", method.c_str()));
}

// Both channel readers end with this check, so a list they return has at least one entry.
void RequireChannels(const qvxCziChannelList& channels) {
  if (channels.empty()) throw qvxImageException(qvxErrorCode::kValueNotFound, "No channels info");
}

}  // namespace

// Starts from 1e-5 metres on both axes and lets the Distance items replace them. An axis without a
// value of its own takes the other's: with X alone at 2.2e-7, y becomes 2.2e-7 too. A later Y of
// 2.5e-7 then changes only y, because x_set protects x.
qvxCziScaling qvxReadCziScaling(const rapidxml::XmlDocument& document) {
  const qvxCziScaling defaults;
  const qvxXmlNode* items = qvxXmlFollowPath(Metadata(document), {"Scaling", "Items"});
  if (!items) return defaults;
  qvxCziScaling scaling;
  bool x_set = false;
  bool y_set = false;
  // The 8 is the length of "Distance" and must change with the name.
  for (const qvxXmlNode* distance = qvxXmlChild(items, "Distance"); distance;
       distance = distance->next_sibling("Distance", 8, true)) {
    const qvxXmlNode* value_node = qvxXmlChild(distance, "Value");
    // One item without a Value drops the whole scaling, including an axis already read from an
    // earlier item.
    if (!value_node) return defaults;
    const std::string id = qvxXmlAttribute(distance, "Id");
    const double value = qvxXmlText(value_node).ToDouble();
    // A zero would make an unusable pixel size, so it counts as absent; other axes such as Z are
    // passed over.
    if (value == 0 || (id != "X" && id != "Y")) continue;
    if (id == "X") {
      scaling.x = value;
      x_set = true;
      if (!y_set) scaling.y = value;
    } else {
      scaling.y = value;
      y_set = true;
      if (!x_set) scaling.x = value;
    }
  }
  return scaling;
}

// Gives one entry per Channel element, in file order; the merge relies on that order. Fields are
// stored as read, and gaps are filled later from the display settings.
qvxCziChannelList qvxReadCziInformationChannels(const rapidxml::XmlDocument& document) {
  qvxCziChannelList channels;
  ForEachChild(InformationChannels(document), "Channel", [&](const qvxXmlNode& channel) {
    qvxCziChannelInfo info;
    info.illumination_mode =
        IlluminationOf(qvxXmlText(qvxXmlChild(&channel, "ContrastMethod")).ToString());
    info.name = qvxXmlAttribute(&channel, "Name");
    info.bits_per_channel = qvxXmlText(qvxXmlChild(&channel, "ComponentBitCount")).ToInt();
    info.emission_wavelength = qvxXmlText(qvxXmlChild(&channel, "EmissionWavelength")).ToFloat();
    channels.push_back(std::move(info));
  });
  RequireChannels(channels);
  return channels;
}

qvxCziChannelList qvxReadCziDisplaySettingChannels(const rapidxml::XmlDocument& document) {
  qvxCziChannelList channels;
  ForEachChild(DisplayChannels(document), "Channel", [&](const qvxXmlNode& channel) {
    qvxCziChannelInfo info;
    info.name = qvxXmlText(qvxXmlChild(&channel, "ShortName")).ToString();
    info.emission_wavelength = qvxXmlText(qvxXmlChild(&channel, "DyeMaxEmission")).ToFloat();
    // The display settings are not asked for a bit depth, so -1 stands for unknown. It reaches the
    // merged list when the information channel has no depth of 1 or more either.
    info.bits_per_channel = -1;
    info.illumination_mode = 1;
    channels.push_back(std::move(info));
  });
  RequireChannels(channels);
  return channels;
}

// The information list is the base and the display list only fills its gaps, so the illumination
// mode is always the information channel's. Either list being empty throws before the counts are
// compared.
qvxCziChannelList qvxReadCziChannels(const rapidxml::XmlDocument& document) {
  qvxCziChannelList information = qvxReadCziInformationChannels(document);
  const qvxCziChannelList display = qvxReadCziDisplaySettingChannels(document);
  if (information.size() != display.size()) {
    throw qvxImageException(
        qvxImageErrorCode::kInvalidFile,
        qvxFormat("Information channel and display setting channel count mismatch. Information "
                  "channels: %d; Display setting channels: %d",
                  static_cast<int>(information.size()), static_cast<int>(display.size())));
  }
  // Entry i of one list describes the same channel as entry i of the other, which is why unequal
  // lengths were refused. An information wavelength of 0 with a display value of 520 gives 520,
  // while 450 would be kept.
  for (size_t i = 0; i < information.size(); ++i) {
    qvxCziChannelInfo& merged = information[i];
    const qvxCziChannelInfo& shown = display[i];
    if (merged.name.empty()) merged.name = shown.name;
    if (merged.bits_per_channel < 1) merged.bits_per_channel = shown.bits_per_channel;
    if (merged.emission_wavelength < kShortestVisibleWavelength) {
      merged.emission_wavelength = shown.emission_wavelength;
    }
  }
  return information;
}

double qvxReadCziDisplayGamma(const rapidxml::XmlDocument& document) {
  double gamma = 1.0;
  bool found = false;
  ForEachChild(DisplayChannels(document), "Channel", [&](const qvxXmlNode& channel) {
    const qvxXmlNode* node = qvxXmlChild(&channel, "Gamma");
    // The first channel that has a Gamma element decides; later ones are ignored even if they
    // differ.
    if (found || !node) return;
    gamma = qvxXmlText(node).ToDouble();
    found = true;
  });
  return gamma;
}

// Looks at the path directly instead of at the merged channel list, so a depth filled in by the
// merge has no influence here.
int32_t qvxReadCziBitsPerChannel(const rapidxml::XmlDocument& document) {
  const qvxXmlNode* bits =
      qvxXmlFollowPath(InformationChannels(document), {"Channel", "ComponentBitCount"});
  return bits ? qvxXmlText(bits).ToInt() : -1;
}

// Copies each section that is present into the image's properties; a missing section leaves its
// keys untouched. The gamma is the exception, as it is always set.
void qvxReadCziDocumentMetadata(qvxImage& image, const rapidxml::XmlDocument& document) {
  // The image model holds the inverse of the display gamma: 2.0 in the file becomes 0.5.
  image.SetMetadata(qvxImageKey::kDefaultGamma, 1.0 / qvxReadCziDisplayGamma(document));
  const qvxXmlNode* metadata = Metadata(document);
  const qvxXmlNode* information = qvxXmlChild(metadata, "Information");
  const auto text = [](const qvxXmlNode* parent, std::string_view name) {
    return qvxXmlText(qvxXmlChild(parent, name));
  };
  const qvxXmlNode* application = qvxXmlChild(information, "Application");
  if (application) image.SetMetadata(qvxImageKey::kCreator, text(application, "Name"));
  if (const qvxXmlNode* doc = qvxXmlChild(information, "Document")) {
    image.SetMetadata(qvxImageKey::kCreationDateTime, text(doc, "CreationDate"));
  }
  if (const qvxXmlNode* picture = qvxXmlChild(information, "Image")) {
    image.SetMetadata(qvxImageKey::kJpegQuality, text(picture, "OriginalEncodingQuality"));
    // The duration is divided by 1000, so 2500 in the file is stored as 2.5.
    image.SetMetadata(qvxImageKey::kScanTime,
                      text(picture, "AcquisitionDuration").ToDouble() / 1000.0);
    // Only the first channel's exposure time is kept for the whole image.
    const qvxXmlNode* first = qvxXmlFollowPath(picture, {"Dimensions", "Channels", "Channel"});
    if (first) image.SetMetadata(qvxImageKey::kExposureTime, text(first, "ExposureTime"));
  }
  const qvxXmlNode* objective =
      qvxXmlFollowPath(information, {"Instrument", "Objectives", "Objective"});
  if (objective) image.SetMetadata(qvxImageKey::kLens, text(objective, "NominalMagnification"));
  if (const qvxXmlNode* scope = qvxXmlFollowPath(metadata, {"HardwareSetting", "Microscope"})) {
    image.SetMetadata(qvxImageKey::kHardwareMake, text(scope, "Manufacturer"));
    image.SetMetadata(qvxImageKey::kHardwareModel, text(scope, "Model"));
    image.SetMetadata(qvxImageKey::kHardwareSerial, text(scope, "SerialNumber"));
  }
}
