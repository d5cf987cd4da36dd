// What the barcode reader and the decoder module it loads at run time agree on: the module's
// file name, the entry points by which it is called, and the bitmap a scan is given. The module
// answers to the entry points of the label decoder that slide readers have long loaded, so any
// decoder behind the same operations can take its place.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/bitmap.h"

#ifndef QVX_BARCODE_MODULE_NAME
#define QVX_BARCODE_MODULE_NAME "libQVXbarcode.so"
#endif

// The module's file name, looked for beside the library, beside the program and in the system's
// library folders. On Windows it is the file name of the vendor's decoder.
inline constexpr std::string_view kBarcodeModuleName = QVX_BARCODE_MODULE_NAME;

// A picture to scan, as the module reads it outside Windows, where the bitmap's handle points
// at its header and bits. On Windows the handle is a GDI bitmap.
using qvxBarcodeBitmap = qvxOsBitmapInfo;

using qvxBarcodeInstance = void*;
using qvxBarcodeCreate = qvxBarcodeInstance (*)();
using qvxBarcodeDestroy = void (*)(qvxBarcodeInstance);
using qvxBarcodeSetting = void (*)(qvxBarcodeInstance, int32_t value);
// The count of barcodes found in the bitmap of the given handle (qvxOsBitmap::Handle); negative
// on failure.
using qvxBarcodeScan = int16_t (*)(qvxBarcodeInstance, void* bitmap);
// The text of barcode `index` (from 1), or null.
using qvxBarcodeText = const char* (*)(qvxBarcodeInstance, int32_t index);
using qvxBarcodeError = int16_t (*)(qvxBarcodeInstance);

// Every entry point the module must export; a module that lacks one is refused.
inline constexpr std::array<const char*, 84> kBarcodeEntryPoints{"mtCreateBarcodeInstance",
                                                                 "mtDestroyBarcodeInstance",
                                                                 "mtSetBitmapResolution",
                                                                 "mtSetDebugTraceFile",
                                                                 "mtSetLineJump",
                                                                 "mtSetLowerRatio",
                                                                 "mtSetMinOccurrence",
                                                                 "mtSetMultipleRead",
                                                                 "mtSetNoiseReduction",
                                                                 "mtSetPageNo",
                                                                 "mtSetPrefOccurrence",
                                                                 "mtSetQuietZoneSize",
                                                                 "mtSetRotation",
                                                                 "mtSetUpperRatio",
                                                                 "mtSetReadCode39",
                                                                 "mtSetReadCode93",
                                                                 "mtSetReadEAN13",
                                                                 "mtSetReadEAN8",
                                                                 "mtSetReadUPCA",
                                                                 "mtSetReadUPCE",
                                                                 "mtSetShowCheckDigit",
                                                                 "mtSetReadCode128",
                                                                 "mtSetReadShortCode128",
                                                                 "mtSetCode39NeedStartStop",
                                                                 "mtSetReadCode25",
                                                                 "mtSetColorThreshold",
                                                                 "mtGetBarString",
                                                                 "mtScanBarCode",
                                                                 "mtScanBarCodeFromBitmap",
                                                                 "mtGetBarStringType",
                                                                 "mtGetBarStringPos",
                                                                 "mtSetScanRect",
                                                                 "mtSetReadPatchCodes",
                                                                 "mtSetUseOverSampling",
                                                                 "mtSetScanDirection",
                                                                 "mtSetMinLength",
                                                                 "mtSetShortCode128MinLength",
                                                                 "mtSetMaxLength",
                                                                 "mtSetReadCodabar",
                                                                 "mtGetBarStringDirection",
                                                                 "mtSetConvertUPCEToEAN13",
                                                                 "mtGetBarStringA",
                                                                 "mtGetRawBarString",
                                                                 "mtSetSkewTolerance",
                                                                 "mtScanBarCodeFromDIB",
                                                                 "mtSetReadCode25ni",
                                                                 "mtSetPhotometric",
                                                                 "mtSetAllowDuplicateValues",
                                                                 "mtSetDespeckle",
                                                                 "mtSetMinSeparation",
                                                                 "mtGetBarCodeConfidence",
                                                                 "mtSetExtendedCode39",
                                                                 "mtSetCode39Checksum",
                                                                 "mtSetErrorCorrection",
                                                                 "mtSetReadNumeric",
                                                                 "mtSetPattern",
                                                                 "mtSetMinSpaceBarWidth",
                                                                 "mtSetReadPDF417",
                                                                 "mtSetReadMicroPDF417",
                                                                 "mtSetMedianFilter",
                                                                 "mtSaveResults",
                                                                 "mtLoadXMLSettings",
                                                                 "mtExportXMLSettings",
                                                                 "mtProcessXML",
                                                                 "mtSetCode25Checksum",
                                                                 "mtSetEncoding",
                                                                 "mtSetGammaCorrection",
                                                                 "mtSetSkewLineJump",
                                                                 "mtSetReadDataMatrix",
                                                                 "mtSetReadQRCode",
                                                                 "mtSetReadDatabar",
                                                                 "mtSetColorProcessingLevel",
                                                                 "mtSetDatabarOptions",
                                                                 "mtSetUseFastScan",
                                                                 "mtSetBarcodesAtTopOfPage",
                                                                 "mtSetFastScanLineJump",
                                                                 "mtSetMaxBarcodesPerPage",
                                                                 "mtSetSkewedDatamatrix",
                                                                 "mtSetTimeOut",
                                                                 "mtSetSkewedLinear",
                                                                 "mtSetReportUnreadBarcodes",
                                                                 "mtSetShowCodabarStartStop",
                                                                 "mtGetLastError",
                                                                 "mtGetLastWinError"};
