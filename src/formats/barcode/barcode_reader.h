// Reading the barcode printed on a slide's label, through a decoder module loaded at run time
// once per process. Without the module labels are simply not read.

#pragma once

#include <string>

#include "image/image.h"

// The barcode's text, or an empty text when the module is absent or finds none. A module that
// lacks an entry point is code 6; a failed scan is code 1 "Failed to read barcode (%d, %d)"
// with the decoder's error, then the system's.
std::string ReadBarcode(qvxImage& label);

// Loads the module and resolves its entry points: false when no module is found (the next call
// tries again). Called by ReadBarcode under the loader's lock.
bool LoadBarcodeLibrary();
