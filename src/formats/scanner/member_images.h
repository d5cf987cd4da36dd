// What the multi-file slides share in opening the files their key file names: member images
// through the factory, and the macro picture of the whole glass slide.

#pragma once

#include <memory>
#include <string>

#include "formats/scanner/slide_key_file.h"
#include "image/image.h"

// The image of the member file at the path, by its extension. An unknown extension is 1028; a
// file that gives no image is 1037 with the path.
std::unique_ptr<qvxImage> qvxOpenMemberImage(const std::string& path);

// Adds the picture named by "MacroImage" as the slide's "SlideImage", placed around the
// physical origin at PhysicalMacroWidth x PhysicalMacroHeight nanometres, with its label in the
// left third. A slide without one, or whose picture cannot be read, has none; that is no error.
void qvxAttachMacroImage(qvxImage& slide, const qvxSlideKeyFile& keys);

// Records the label as the left third of an overview picture.
void qvxSetLabelInLeftThird(qvxImage& overview);
