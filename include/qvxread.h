/* QVXread: reads whole-slide microscope images through sixteen C functions.
 *
 * This header is the whole interface of the library and its manual. It is plain C99 and compiles
 * as C and as C++.
 *
 * REQUESTS
 *   The host works with numbered requests. It creates a request of one of nine types
 *   (qvxrCreateRequest), sets named parameters on it (qvxrSetRequest...), runs it
 *   (qvxrExecuteRequest), reads named results (qvxrGetRequest...) and frees it (qvxrFreeRequest).
 *   A request may be executed again after further setters; its parameters persist, its results are
 *   emptied each time an execution starts. Request ids start at 1 and are never given out twice.
 *
 *   Opening a slide (types QVXR_REQUEST_OPEN_FILE, QVXR_REQUEST_OPEN_TEST_IMAGE and
 *   QVXR_REQUEST_OPEN_CALLBACK) yields an image id, the value of qvxrExecuteRequest and its result
 *   "imageid". The other image requests name that image with the parameter "ImageID". Image ids
 *   start at 1 and are never given out twice. An image lives until a close request
 *   (QVXR_REQUEST_CLOSE_IMAGE) succeeds or the library is unloaded.
 *
 *   Parameter and result names ignore letter case ("Width" and "width" are one parameter); the
 *   names of pointer parameters and pointer results do not. Values are converted between integer,
 *   floating and text forms as they are read: an integer parameter may be given as the text "7".
 *
 * TEXTS
 *   Every name and text passed in or handed back is a zero-terminated text in the configured text
 *   encoding (option QVXR_OPTION_TEXT_ENCODING): UTF-16 by default, whose unit is a 16-bit
 *   qvxrChar16 on every platform; otherwise UTF-8 or the ANSI code page, whose unit is a byte.
 *   That is why texts are typed `const void*`. A null text is read as the empty text.
 *
 * OWNERSHIP AND LIFETIMES
 *   The library owns everything it hands back.
 *   - A text returned by qvxrGetRequestString or qvxrGetLastErrorString stays valid until the next
 *     text of the same width (UTF-16, or UTF-8 and ANSI together) is returned for the same request
 *     id by either function, until the request is freed, or until unload; for an id that is no
 *     request, also until 1024 other such ids have been recorded (qvxrGetLastErrorCode).
 *   - The "imagebuffer" of a region or associated-image request stays valid until the same request
 *     is executed again successfully, or freed.
 *   - The host keeps its callback callable and its file id valid until the image opened through
 *     them is closed.
 *
 * FAILURES
 *   No function throws or aborts on bad input. Functions with an int32_t result return 0 or a value
 *   on success and a negative QVXR_ERROR_* code on failure; getters return 0, 0.0, null or the
 *   empty text on failure. Every call that names a request records its outcome under that id:
 *   qvxrGetLastErrorCode gives the value or code back, qvxrGetLastErrorString its text, for example
 *   "Missing parameter (filename)". Failures inside an image or a file become
 *   QVXR_ERROR_EXCEPTION, whose text nests the inner error's text and its detail, for example
 *   "Exception detected (The file is invalid (slide.qvxi))"; the inner codes are listed below as
 *   QVXR_GENERAL_*, QVXR_IMAGE_* and QVXR_NETWORK_*. qvxrSetOption and qvxrCreateRequest only
 *   return their failure.
 *
 * THREADS
 *   The library starts no threads. Any host thread may call any function. Requests with different
 *   ids run at the same time, also on the same image. One request must not be used from two
 *   threads at once, nor freed while it executes. A close request fails with
 *   QVXR_ERROR_IMAGE_IN_USE while another request reads the image. The read callback is called
 *   on the thread of the request that needs the bytes, with no lock of the library held.
 */

#ifndef QVXREAD_H_
#define QVXREAD_H_

#include <stdint.h>

#if defined(_WIN32)
#if defined(QVXR_BUILD)
#define QVXR_API __declspec(dllexport)
#else
#define QVXR_API __declspec(dllimport)
#endif
#define QVXR_CALL __stdcall
#else
#define QVXR_API __attribute__((visibility("default")))
#define QVXR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One unit of a UTF-16 text, on every platform. */
typedef uint16_t qvxrChar16;

/* REQUEST TYPES, the argument of qvxrCreateRequest. Parameters are listed as name (type); results
 * as name. */

/* Opens a slide file by path. Parameter "filename" (text, required); the extension must be qvxi,
 * qvxis, vms or vmu (any case), else QVXR_ERROR_UNSUPPORTED_FILETYPE. Result "imageid". */
#define QVXR_REQUEST_OPEN_FILE 0
/* Opens the computed fractal test image: 3 mm wide, six focal planes 0 to 5000 nm apart, each
 * plane a different colouring. Parameters "width" (default 1048576) and "height" (default
 * 786432). Result "imageid". */
#define QVXR_REQUEST_OPEN_TEST_IMAGE 1
/* Closes "ImageID". Fails with QVXR_ERROR_IMAGE_IN_USE while another request reads it. */
#define QVXR_REQUEST_CLOSE_IMAGE 2
/* Information on "ImageID". Results "width", "height" (pixels); "physicalx", "physicaly" (centre,
 * nm), "physicalwidth", "physicalheight" (nm); "nochannels", "bitsperchannel"; "lens" (objective
 * magnification, empty when unknown); "nozlayers", "zmin", "zmax", "zpos(0)" .. "zpos(n-1)" (focal
 * planes in nm) and "zlayers" (the planes as a text such as "0,1000,2000"). An image without focal
 * planes reports one plane at 0. */
#define QVXR_REQUEST_IMAGE_INFO 3
/* One metadata value of "ImageID". Parameter "metadataname" (text, required): group, a dot and
 * name, for example "qvxImage.Lens"; every other parameter is passed as an attribute of the key.
 * Result "value", empty when the image has no such value. */
#define QVXR_REQUEST_METADATA 4
/* A rectangle of "ImageID" scaled to an output size, returned as raw pixel rows or JPEG.
 * Parameters:
 *   "width", "height" (required): the output size in pixels;
 *   the source rectangle in image pixels, either "left", "top", "sourcewidth", "sourceheight" or,
 *     without "top", the centre "x", "y" with "sourcewidth", "sourceheight";
 *   "format": "RGB", "BGR" or "Y" (grey) for raw rows (default BGR), or "JPEG" (any case) for a
 *     JPEG stream; any other text fails with QVXR_ERROR_INVALID_PARAMETER;
 *   "bitsperchannel": 1 to 16 (default 8); "rowalignment": bytes, 0 or more (default 4); rows are
 *     padded with zeros to a multiple of it; neither is read for "JPEG", and a value outside
 *     these ranges fails with QVXR_ERROR_INVALID_PARAMETER;
 *   "angle": rotation of the output in degrees; absent, no rotation; the text "default", and also
 *     the number 0, read the image's own viewing angle (no rotation when it has none);
 *   "gamma" (1.0; the text "default", and also the number 0, read the image's own gamma),
 *     "brightness" (0.0), "contrast" (1.0), "red", "green", "blue" (1.0 each), "sharpen" (false):
 *     colour adjustment of the output, raw or JPEG;
 *   "zindex" or "physicalz": the focal plane; "interpolation": the resampling filter.
 * Where the rectangle leaves the image the output holds the image's background colour.
 * Results: pointer "imagebuffer" and "buffersize" (bytes); "width", "height", "nochannels",
 * "bitsperchannel" of the output; "physicalx", "physicaly", "physicalwidth", "physicalheight",
 * which are always 0, since the output carries no physical extent.
 * Both sides of the output below 1 fail with QVXR_ERROR_INVALID_PARAMETER, "Size = (w, h)"; one
 * side below 1 fails with QVXR_ERROR_EXCEPTION, for raw output "Exception detected (Invalid
 * parameter (qvxRawBufferImage::Init))". */
#define QVXR_REQUEST_REGION 5
/* Converts between pixels and nanometres on "ImageID". Any of "pixelx", "pixely", "pixelwidth",
 * "pixelheight" gives its physical counterpart and any of "physicalx", "physicaly",
 * "physicalwidth", "physicalheight" its pixel counterpart; each result is written only when its
 * own input was given. */
#define QVXR_REQUEST_CONVERT_UNITS 6
/* An associated image (label, slide overview) of "ImageID" at its own size. Parameters
 * "metaimagename" (required, group, a dot and name), "format" ("JPEG", any case, for a JPEG stream;
 * any other value, or none, for raw rows), the colour parameters "gamma" ... "sharpen" of
 * QVXR_REQUEST_REGION (raw rows only; "gamma" "default" reads the slide's gamma), and every other
 * parameter as an attribute of the key. No size, rectangle, angle, pixel order, "bitsperchannel"
 * or "rowalignment" is read: raw rows come in the layout that copying the picture gives, which
 * "nochannels" and "bitsperchannel" describe (8-bit BGR rows padded to 4 bytes for a picture held
 * as raw pixels); a row holds buffersize / height bytes. Results: pointer "imagebuffer",
 * "buffersize"; "width", "height", "physicalx", "physicaly", "physicalwidth", "physicalheight" of
 * the picture; "nochannels", "bitsperchannel" of the raw rows, or of the picture for JPEG.
 * QVXR_ERROR_META_IMAGE_NOT_PRESENT when the image has none of that name. */
#define QVXR_REQUEST_ASSOCIATED_IMAGE 7
/* Opens a slide whose bytes the host supplies through a read callback. Parameters "filename"
 * (text, required; its extension picks the format among all that the library reads, not only the
 * four of QVXR_REQUEST_OPEN_FILE), "filesize" (integer, 0 or more, required), and the pointer
 * parameters "fileid" (passed back to the callback) and "callback" (a qvxrCallbackReadFunction,
 * not null), both required and set with qvxrSetRequestPointer. Result "imageid". An extension that
 * no format reads fails with QVXR_ERROR_EXCEPTION, "Exception detected (This file is not supported
 * (name))"; a null callback or a negative size with QVXR_ERROR_INVALID_PARAMETER. */
#define QVXR_REQUEST_OPEN_CALLBACK 8

/* OPTIONS, set with qvxrSetOption at any time. They apply to later calls, process-wide. */

/* The encoding of every text passed in or handed back. Default QVXR_TEXT_UTF16. */
#define QVXR_OPTION_TEXT_ENCODING 0
#define QVXR_TEXT_UTF16 0
#define QVXR_TEXT_UTF8 1
#define QVXR_TEXT_ANSI 2 /* Windows-1252 outside Windows */

/* The instruction set of the pixel kernels. Default QVXR_PROCESSOR_AUTOMATIC, the best one this
 * processor has. Every choice gives the same pixels. A code that is unknown, or names a set that
 * this processor lacks, fails with QVXR_ERROR_EXCEPTION and leaves the choice unchanged. */
#define QVXR_OPTION_PROCESSOR 1
#define QVXR_PROCESSOR_AUTOMATIC 0
#define QVXR_PROCESSOR_SCALAR 1
#define QVXR_PROCESSOR_SSSE3 2
#define QVXR_PROCESSOR_SSE4 3
#define QVXR_PROCESSOR_AVX2 4
#define QVXR_PROCESSOR_AVX512 5

/* CODES returned by the functions and by qvxrGetLastErrorCode, with their texts. */

#define QVXR_SUCCESS 0                          /* "Success" */
#define QVXR_ERROR_EXCEPTION (-1)               /* "Exception detected": an inner error, below */
#define QVXR_ERROR_INVALID_REQUEST_TYPE (-2)    /* "Invalid request type" */
#define QVXR_ERROR_INVALID_IMAGE_ID (-3)        /* "Invalid image ID" */
#define QVXR_ERROR_INVALID_REQUEST_ID (-4)      /* "Invalid request ID" */
#define QVXR_ERROR_MISSING_PARAMETER (-5)       /* "Missing parameter" */
#define QVXR_ERROR_INVALID_PARAMETER (-6)       /* "Invalid parameter" */
#define QVXR_ERROR_PARAMETER_NOT_FOUND (-7)     /* "Parameter not found": no such result */
#define QVXR_ERROR_REQUEST_NOT_EXECUTED (-8)    /* "Request not executed" */
#define QVXR_ERROR_IMAGE_IN_USE (-9)            /* "Image in use" */
#define QVXR_ERROR_IMAGE_NOT_IN_USE (-10)       /* "Image not in use" */
#define QVXR_ERROR_META_IMAGE_NOT_PRESENT (-11) /* "Meta image not present" */
#define QVXR_ERROR_UNSUPPORTED_FILETYPE (-12)   /* "Unsupported filetype" */
#define QVXR_ERROR_CALLBACK_FAILED (-13)        /* "Callback returned without filling the buffer" */

/* Inner codes. They reach the host inside the text of QVXR_ERROR_EXCEPTION, never as a result. */
#define QVXR_GENERAL_NO_ERROR 0          /* "No error" */
#define QVXR_GENERAL_UNEXPECTED 1        /* "An unexpected error has occurred" */
#define QVXR_GENERAL_OUT_OF_MEMORY 2     /* "Failed to allocate memory" */
#define QVXR_GENERAL_OPEN_FAILED 3       /* "Failed to open a file" */
#define QVXR_GENERAL_READ_FAILED 4       /* "An error occurred while reading from a file" */
#define QVXR_GENERAL_WRITE_FAILED 5      /* "An error occurred while writing to a file" */
#define QVXR_GENERAL_FILE_ERROR 6        /* "File error" */
#define QVXR_GENERAL_FILE_TOO_LARGE 7    /* "File is too large" */
#define QVXR_GENERAL_INVALID_PARAMETER 8 /* "Invalid parameter" */
#define QVXR_GENERAL_CONVERSION_RANGE 9  /* "Type conversion out of range" */
#define QVXR_GENERAL_VALUE_NOT_FOUND 11  /* "Value not found" */
#define QVXR_GENERAL_LOCK_FAILED 12      /* "Could not acquire lock" */
#define QVXR_GENERAL_NOT_IMPLEMENTED 13  /* "Not implemented" */
#define QVXR_GENERAL_INDEX_RANGE 14      /* "Index out of range" */
#define QVXR_GENERAL_ACCESS_DENIED 15    /* "Access is denied" */
#define QVXR_GENERAL_REMOTE_ERROR 16     /* "An error was received from a remote server" */
#define QVXR_GENERAL_INVALID_VERSION 17  /* "Invalid version number" */
/* Any other code reads "An unknown error has occurred (0x...)". */

/* 1024: "This requested operation is not supported on this type of image" */
#define QVXR_IMAGE_NOT_SUPPORTED 1024
#define QVXR_IMAGE_JPEG_ERROR 1025         /* "An error occurred while processing a JPEG image" */
#define QVXR_IMAGE_BUFFER_FULL 1026        /* "Buffer is full" */
#define QVXR_IMAGE_TIFF_TAG_MISSING 1027   /* "A required TIFF tag was not present" */
#define QVXR_IMAGE_FILE_NOT_SUPPORTED 1028 /* "This file is not supported" */
#define QVXR_IMAGE_UNINITIALISED 1029      /* "Attempt to access uninitialised image" */
#define QVXR_IMAGE_PROCESSING_ERROR 1030   /* "An error occurred while processing an image" */
#define QVXR_IMAGE_WRONG_TYPE 1031         /* "Incorrect image type" */
#define QVXR_IMAGE_AUTHORISATION 1032      /* "Authorisation failed" */
#define QVXR_IMAGE_TIFF_ERROR 1033         /* "TIFF error" */
/* 1034: "The number of bytes per pixel is not an integer for this pixel format" */
#define QVXR_IMAGE_PIXEL_BYTES 1034
/* 1035: "The number of bytes per channel is not an integer for this pixel format" */
#define QVXR_IMAGE_CHANNEL_BYTES 1035
#define QVXR_IMAGE_ANNOTATION_SAVE 1036 /* "Could not save annotation" */
#define QVXR_IMAGE_FILE_INVALID 1037    /* "The file is invalid" */
#define QVXR_IMAGE_SERVER_ERROR 1038    /* "The remote server returned an error" */
/* 1039: "The server that you are connected to doesn't support this operation" */
#define QVXR_IMAGE_SERVER_UNSUPPORTED 1039
#define QVXR_IMAGE_SIGN_IN_FAILED 1040 /* "QVX.serve sign in failed" */
#define QVXR_IMAGE_SERVER_TOO_OLD 1041 /* "The remote server version is too old" */
#define QVXR_IMAGE_CONNECT_FAILED 1042 /* "Could not connect to server" */
/* 1043 has no text of its own: "An unknown error has occurred (0x413)" */
#define QVXR_IMAGE_NO_PROFILE 1043
#define QVXR_IMAGE_COLOUR_TRANSFORM 1044 /* "Failed to create colour transform" */

/* 0x3800: "This requested network operation is not supported" */
#define QVXR_NETWORK_NOT_SUPPORTED 0x3800
#define QVXR_NETWORK_SERVER_ERROR 0x3801 /* "The remote server returned an error" */
/* 0x3802: "The server that you are connected to doesn't support this operation" */
#define QVXR_NETWORK_SERVER_UNSUPPORTED 0x3802
#define QVXR_NETWORK_SIGN_IN_FAILED 0x3803   /* "QVX.serve sign in failed" */
#define QVXR_NETWORK_SERVER_TOO_OLD 0x3804   /* "The remote server version is too old" */
#define QVXR_NETWORK_CONNECT_FAILED 0x3805   /* "Could not connect to server" */
#define QVXR_NETWORK_INVALID_RESPONSE 0x3806 /* "Invalid response received" */

/* THE READ CALLBACK of QVXR_REQUEST_OPEN_CALLBACK. */

/* One read, filled by the library and answered by the host. It lives on the library's stack for
 * the length of one call; its layout is fixed at 24 bytes. */
typedef struct qvxrCallbackReadRequest {
  void* buffer;    /* where the host writes the bytes */
  uint64_t offset; /* position in the slide of the first byte */
  uint32_t size;   /* number of bytes wanted, all of them */
  uint8_t filled;  /* 0 on entry; the host sets it non-zero once all size bytes are written */
  uint8_t reserved[3];
} qvxrCallbackReadRequest;

/* The host's read function. It is given the "fileid" pointer unchanged, the integers 0 and 1, and
 * the read. It returns non-zero, with `filled` set, when it has written all the bytes; anything
 * else fails the request that needed them with QVXR_ERROR_CALLBACK_FAILED. The library never
 * splits a read and does not compare it with "filesize": a read past the end is the host's to
 * refuse. Several requests may call it at once from their own threads. */
typedef uint8_t(QVXR_CALL* qvxrCallbackReadFunction)(void* file_id, int32_t zero, int32_t one,
                                                     qvxrCallbackReadRequest* request);

/* The block's size is part of the interface (a C99 static assertion). */
typedef char qvxrCallbackReadRequestIs24Bytes[(sizeof(qvxrCallbackReadRequest) == 24) ? 1 : -1];

/* THE SIXTEEN FUNCTIONS */

/* Sets an option (QVXR_OPTION_*). 0, or QVXR_ERROR_INVALID_PARAMETER for an unknown option or
 * value, QVXR_ERROR_EXCEPTION for a processor that cannot be selected. Not recorded. */
QVXR_API int32_t QVXR_CALL qvxrSetOption(int32_t option, int32_t value);

/* Creates a request of a type QVXR_REQUEST_*. The new request id (1 or more), or
 * QVXR_ERROR_INVALID_REQUEST_TYPE. Not recorded. */
QVXR_API int32_t QVXR_CALL qvxrCreateRequest(int32_t type);

/* Runs the request with its current parameters, after emptying its results. The image id for the
 * open requests, else 0; or a negative code, after which the request has no results. */
QVXR_API int32_t QVXR_CALL qvxrExecuteRequest(int32_t request);

/* Frees the request, its results, its buffers and its recorded texts. 0 or
 * QVXR_ERROR_INVALID_REQUEST_ID. Does not close an image the request opened. */
QVXR_API int32_t QVXR_CALL qvxrFreeRequest(int32_t request);

/* Set a named parameter, replacing any earlier value of that name. 0 or a negative code. The float
 * is kept as the double of the same value. */
QVXR_API int32_t QVXR_CALL qvxrSetRequestInt(int32_t request, const void* name, int32_t value);
QVXR_API int32_t QVXR_CALL qvxrSetRequestInt64(int32_t request, const void* name, int64_t value);
QVXR_API int32_t QVXR_CALL qvxrSetRequestFloat(int32_t request, const void* name, float value);
QVXR_API int32_t QVXR_CALL qvxrSetRequestString(int32_t request, const void* name,
                                                const void* value);
/* Pointer parameters are apart from the others and their names keep letter case. The library does
 * not own what the pointer points at. */
QVXR_API int32_t QVXR_CALL qvxrSetRequestPointer(int32_t request, const void* name, void* value);

/* Read a named result after a successful execution. On failure they give 0, 0.0 or the empty text
 * and record QVXR_ERROR_REQUEST_NOT_EXECUTED, QVXR_ERROR_PARAMETER_NOT_FOUND or, for a value out
 * of range, QVXR_ERROR_EXCEPTION. The result name "allparams" gives the names of the value
 * results, in alphabetical order ignoring case, joined by commas without blanks (the empty text
 * when there are none); pointer results such as "imagebuffer" are not among them. */
QVXR_API int32_t QVXR_CALL qvxrGetRequestInt(int32_t request, const void* name);
QVXR_API int64_t QVXR_CALL qvxrGetRequestInt64(int32_t request, const void* name);
QVXR_API float QVXR_CALL qvxrGetRequestFloat(int32_t request, const void* name);
/* The text is kept by the library (see OWNERSHIP AND LIFETIMES). */
QVXR_API const void* QVXR_CALL qvxrGetRequestString(int32_t request, const void* name);
/* A pointer result such as "imagebuffer"; null and QVXR_ERROR_INVALID_PARAMETER when absent. */
QVXR_API void* QVXR_CALL qvxrGetRequestPointer(int32_t request, const void* name);

/* The value or code that the last call on this request id recorded: the image id after a
 * successful open, 0 after other successes, a negative code after a failure. A failed call with an
 * id that is no request is recorded under that id too, but only the 1024 such ids recorded last
 * are kept: an older one reads as never used, and a text returned for it is then released.
 * QVXR_ERROR_INVALID_REQUEST_ID when nothing is recorded. */
QVXR_API int32_t QVXR_CALL qvxrGetLastErrorCode(int32_t request);

/* The text of the recorded code with its detail in parentheses, for example
 * "Invalid request ID (12)"; "Invalid Request ID" when nothing is recorded. After a successful
 * open, whose recorded value is the image id, it reads "Unknown error". Kept by the library as
 * qvxrGetRequestString's texts are. */
QVXR_API const void* QVXR_CALL qvxrGetLastErrorString(int32_t request);

#ifdef __cplusplus
}
#endif

#endif /* QVXREAD_H_ */
