// The readers that turn the XML metadata of a CZI file into values of the image model: pixel
// size, channels, display gamma, bits per channel and the document's own metadata. Elements are
// addressed by exact names from the document root; a missing element reads as empty.

#pragma once

#include <cstdint>

#include "formats/czi/czi_channel_info.h"
#include "formats/czi/czi_xml_document.h"

class qvxImage;

struct qvxCziScaling {
  double x = 1e-5;  // metres per pixel
  double y = 1e-5;
};

qvxCziScaling qvxReadCziScaling(const rapidxml::XmlDocument& document);
// Both descriptions, merged by position. No channel is code 11 "No channels info"; lists of
// different length are 1037; an unknown contrast method is 1028.
qvxCziChannelList qvxReadCziChannels(const rapidxml::XmlDocument& document);
qvxCziChannelList qvxReadCziInformationChannels(const rapidxml::XmlDocument& document);
qvxCziChannelList qvxReadCziDisplaySettingChannels(const rapidxml::XmlDocument& document);
// 1.0 when no channel gives one.
double qvxReadCziDisplayGamma(const rapidxml::XmlDocument& document);
// -1 when the first channel gives none.
int32_t qvxReadCziBitsPerChannel(const rapidxml::XmlDocument& document);
void qvxReadCziDocumentMetadata(qvxImage& image, const rapidxml::XmlDocument& document);
