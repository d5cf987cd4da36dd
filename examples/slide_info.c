/* A short host of QVXread: opens a slide (the computed test image by default), prints what the
 * library knows of it and writes a picture of the whole slide, at most 1024 pixels on a side.
 *
 * Usage: slide_info [--callback] [slide] [output.bmp | output.ppm]
 *   slide       a path; empty or absent for the test image
 *   --callback  reads the slide through the host read callback instead of by path, as a host that
 *               keeps slides in its own storage would.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qvxread.h"

/* Texts are passed and read as UTF-8 (QVXR_TEXT_UTF8), so that they print as they are. */
#define TEXT(s) ((const void*)(s))

/* Slides pass 2 GiB, and a long has 32 bits on 64-bit Windows. */
#ifdef _WIN32
#define SEEK_TO(file, offset) _fseeki64((file), (__int64)(offset), SEEK_SET)
#else
#define SEEK_TO(file, offset) fseek((file), (long)(offset), SEEK_SET)
#endif

static const char* LastError(int32_t request) {
  return (const char*)qvxrGetLastErrorString(request);
}

/* Prints the message before freeing the request, because the text is looked up by request id. The
   0 it gives serves callers both as false and as no image id, and they must not use the request
   afterwards. */
static int Fail(int32_t request, const char* what) {
  fprintf(stderr, "%s failed: %s\n", what, LastError(request));
  qvxrFreeRequest(request);
  return 0;
}

/* The read callback: this host's storage is a plain stdio file. */
static uint8_t ReadFromHostFile(void* file_id, int32_t zero, int32_t one,
                                qvxrCallbackReadRequest* read) {
  FILE* file = (FILE*)file_id;
  (void)zero;
  (void)one;
  /* Each request carries its own offset, so the position is set every time rather than carried
     over from the last read. A failed seek or a short read gives 0 and leaves filled untouched;
     filled becomes 1 only once all the bytes are in the buffer. */
  if (SEEK_TO(file, read->offset) != 0) return 0;
  if (fread(read->buffer, 1, read->size, file) != read->size) return 0;
  read->filled = 1;
  return 1;
}

/* The test image, a slide by path, or a slide through the read callback. */
static int32_t OpenSlide(const char* path, FILE* host_file) {
  int32_t request;
  int32_t image;
  /* Main turns an empty name into NULL, so NULL alone selects the test image, and host_file is
     non-NULL only with --callback. */
  if (path == NULL) {
    request = qvxrCreateRequest(QVXR_REQUEST_OPEN_TEST_IMAGE);
    qvxrSetRequestInt(request, TEXT("width"), 4096);
    qvxrSetRequestInt(request, TEXT("height"), 3072);
  } else if (host_file == NULL) {
    request = qvxrCreateRequest(QVXR_REQUEST_OPEN_FILE);
    qvxrSetRequestString(request, TEXT("filename"), TEXT(path));
  } else {
    long size;
    fseek(host_file, 0, SEEK_END);
    size = ftell(host_file);
    request = qvxrCreateRequest(QVXR_REQUEST_OPEN_CALLBACK);
    qvxrSetRequestString(request, TEXT("filename"), TEXT(path));
    qvxrSetRequestInt64(request, TEXT("filesize"), size);
    /* This FILE pointer comes back as file_id in ReadFromHostFile, so the file has to stay open
       until the slide is closed. */
    qvxrSetRequestPointer(request, TEXT("fileid"), host_file);
    /* A function pointer travels as the untyped pointer parameter "callback". */
    {
      qvxrCallbackReadFunction callback = ReadFromHostFile;
      void* untyped;
      /* ISO C defines no cast between function and object pointers, so the bytes are copied; this
         needs both kinds to have the same size. */
      memcpy(&untyped, &callback, sizeof untyped);
      qvxrSetRequestPointer(request, TEXT("callback"), untyped);
    }
  }
  image = qvxrExecuteRequest(request);
  /* Opening gives the image id, 1 or more, where the other requests here give 0 for success. */
  if (image < 1) return Fail(request, "Opening the slide");
  qvxrFreeRequest(request);
  return image;
}

/* Prints the size, physical extent, lens and focal planes; gives the size in pixels. */
static int PrintInformation(int32_t image, int32_t* width, int32_t* height) {
  int32_t request = qvxrCreateRequest(QVXR_REQUEST_IMAGE_INFO);
  qvxrSetRequestInt(request, TEXT("ImageID"), image);
  /* The answers are read from the request that asked, so it is freed only after the last value,
     including the focal plane text, has been printed. */
  if (qvxrExecuteRequest(request) != 0) return Fail(request, "Image information");
  *width = qvxrGetRequestInt(request, TEXT("width"));
  *height = qvxrGetRequestInt(request, TEXT("height"));
  printf("size            %d x %d pixels, %d channels of %d bits\n", *width, *height,
         qvxrGetRequestInt(request, TEXT("nochannels")),
         qvxrGetRequestInt(request, TEXT("bitsperchannel")));
  printf("physical size   %lld x %lld nm, centre (%lld, %lld) nm\n",
         (long long)qvxrGetRequestInt64(request, TEXT("physicalwidth")),
         (long long)qvxrGetRequestInt64(request, TEXT("physicalheight")),
         (long long)qvxrGetRequestInt64(request, TEXT("physicalx")),
         (long long)qvxrGetRequestInt64(request, TEXT("physicaly")));
  printf("lens            %g\n", qvxrGetRequestFloat(request, TEXT("lens")));
  printf("focal planes    %d at %s nm\n", qvxrGetRequestInt(request, TEXT("nozlayers")),
         (const char*)qvxrGetRequestString(request, TEXT("zlayers")));
  qvxrFreeRequest(request);
  return 1;
}

static void PrintMetadata(int32_t image) {
  static const char* const kKeys[] = {"qvxImage.Title",          "qvxImage.Creator",
                                      "qvxImage.HardwareMake",   "qvxImage.HardwareModel",
                                      "qvxImage.HardwareSerial", "qvxImage.CompressionType"};
  size_t i;
  int32_t request = qvxrCreateRequest(QVXR_REQUEST_METADATA);
  qvxrSetRequestInt(request, TEXT("ImageID"), image);
  /* One request serves all the keys: each pass replaces metadataname and executes it again. A key
     that fails is skipped and does not fail the program. */
  for (i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
    qvxrSetRequestString(request, TEXT("metadataname"), TEXT(kKeys[i]));
    if (qvxrExecuteRequest(request) != 0) continue;
    printf("%-26s %s\n", kKeys[i], (const char*)qvxrGetRequestString(request, TEXT("value")));
  }
  qvxrFreeRequest(request);
}

/* Integer halves pick the pixel, so 4096 x 3072 asks for (2048, 1536). A failed conversion prints
   nothing and leaves the exit status alone. */
static void PrintCentre(int32_t image, int32_t width, int32_t height) {
  int32_t request = qvxrCreateRequest(QVXR_REQUEST_CONVERT_UNITS);
  qvxrSetRequestInt(request, TEXT("ImageID"), image);
  qvxrSetRequestInt(request, TEXT("pixelx"), width / 2);
  qvxrSetRequestInt(request, TEXT("pixely"), height / 2);
  if (qvxrExecuteRequest(request) == 0) {
    printf("pixel (%d, %d) lies at (%d, %d) nm\n", width / 2, height / 2,
           qvxrGetRequestInt(request, TEXT("physicalx")),
           qvxrGetRequestInt(request, TEXT("physicaly")));
  }
  qvxrFreeRequest(request);
}

/* Stores the lowest byte first by shifting, so the result does not depend on the host's byte
   order: 3072 in 4 bytes becomes 00 0C 00 00. */
static void PutLittleEndian(unsigned char* at, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

/* The length test comes first, so text + n - m never points before the string. The comparison is
   case-sensitive: "a.PPM" does not end with ".ppm" and is written as a BMP. */
static int EndsWith(const char* text, const char* end) {
  size_t n = strlen(text);
  size_t m = strlen(end);
  return n >= m && strcmp(text + n - m, end) == 0;
}

/* BMP rows are BGR, padded to 4 bytes and stored bottom-up: the region comes in that layout. */
static int WriteBmp(FILE* out, const unsigned char* rows, int32_t width, int32_t height,
                    uint32_t row_bytes) {
  /* The initialiser zeroes the rest, so the fields not set below, such as compression, stay 0. The
     54 bytes are a 14-byte file header and a 40-byte information header. */
  unsigned char header[54] = {'B', 'M'};
  int32_t y;
  const uint32_t pixels = row_bytes * (uint32_t)height;
  PutLittleEndian(header + 2, 54 + pixels, 4);
  PutLittleEndian(header + 10, 54, 4);
  PutLittleEndian(header + 14, 40, 4);
  PutLittleEndian(header + 18, (uint32_t)width, 4);
  /* A positive height marks the rows as bottom-up, which is why the loop below starts at the last
     one. */
  PutLittleEndian(header + 22, (uint32_t)height, 4);
  PutLittleEndian(header + 26, 1, 2);
  PutLittleEndian(header + 28, 24, 2);
  PutLittleEndian(header + 34, pixels, 4);
  if (fwrite(header, 1, sizeof header, out) != sizeof header) return 0;
  for (y = height - 1; y >= 0; --y) {
    if (fwrite(rows + (size_t)y * row_bytes, 1, row_bytes, out) != row_bytes) return 0;
  }
  return 1;
}

static int WritePpm(FILE* out, const unsigned char* rows, int32_t width, int32_t height) {
  const size_t bytes = (size_t)width * (size_t)height * 3;
  fprintf(out, "P6\n%d %d\n255\n", width, height);
  return fwrite(rows, 1, bytes, out) == bytes;
}

static int WritePicture(int32_t image, int32_t width, int32_t height, const char* output) {
  const int bmp = !EndsWith(output, ".ppm");
  const int32_t longest = width > height ? width : height;
  /* Scales the longer side down to 1024 and never enlarges: 4096 x 3072 becomes 1024 x 768, while
     800 x 600 stays as it is. The double keeps width * limit from overflowing 32 bits on large
     slides, and adding 0.5 rounds to nearest. */
  const int32_t limit = longest < 1024 ? longest : 1024;
  int32_t out_width = (int32_t)((double)width * limit / longest + 0.5);
  int32_t out_height = (int32_t)((double)height * limit / longest + 0.5);
  int32_t request = qvxrCreateRequest(QVXR_REQUEST_REGION);
  FILE* out;
  int written;
  /* A very thin slide can round to nothing: 100000 x 40 gives a height of 0.41 + 0.5, cut to 0. */
  if (out_width < 1) out_width = 1;
  if (out_height < 1) out_height = 1;
  qvxrSetRequestInt(request, TEXT("ImageID"), image);
  qvxrSetRequestInt(request, TEXT("left"), 0);
  qvxrSetRequestInt(request, TEXT("top"), 0);
  qvxrSetRequestInt(request, TEXT("sourcewidth"), width);
  qvxrSetRequestInt(request, TEXT("sourceheight"), height);
  qvxrSetRequestInt(request, TEXT("width"), out_width);
  qvxrSetRequestInt(request, TEXT("height"), out_height);
  /* Channel order and alignment have to suit the writer chosen below: WriteBmp copies padded BGR
     rows, WritePpm writes the whole buffer in one piece and so needs RGB without padding. */
  qvxrSetRequestString(request, TEXT("format"), TEXT(bmp ? "BGR" : "RGB"));
  qvxrSetRequestInt(request, TEXT("rowalignment"), bmp ? 4 : 0);
  if (qvxrExecuteRequest(request) != 0) return Fail(request, "Reading the region");

  /* The file is opened only after the region has been read, so a failed read does not truncate an
     existing picture. */
  out = fopen(output, "wb");
  if (out == NULL) {
    fprintf(stderr, "Cannot write %s\n", output);
    qvxrFreeRequest(request);
    return 0;
  }
  {
    const unsigned char* rows =
        (const unsigned char*)qvxrGetRequestPointer(request, TEXT("imagebuffer"));
    const uint32_t size = (uint32_t)qvxrGetRequestInt64(request, TEXT("buffersize"));
    out_width = qvxrGetRequestInt(request, TEXT("width"));
    out_height = qvxrGetRequestInt(request, TEXT("height"));
    /* The row length, padding included, follows from the buffer: 1024 x 768 gives 2359296 / 768 =
       3072 bytes. */
    written = bmp ? WriteBmp(out, rows, out_width, out_height, size / (uint32_t)out_height)
                  : WritePpm(out, rows, out_width, out_height);
  }
  /* fclose stands first so that the file is closed even after a failed write; its own failure
     counts too, since buffered bytes may be written out only here. */
  written = fclose(out) == 0 && written;
  qvxrFreeRequest(request);
  if (!written) {
    fprintf(stderr, "Cannot write %s\n", output);
    return 0;
  }
  printf("wrote %s, %d x %d pixels\n", output, out_width, out_height);
  return 1;
}

static int CloseSlide(int32_t image) {
  int32_t request = qvxrCreateRequest(QVXR_REQUEST_CLOSE_IMAGE);
  qvxrSetRequestInt(request, TEXT("ImageID"), image);
  if (qvxrExecuteRequest(request) != 0) return Fail(request, "Closing the slide");
  qvxrFreeRequest(request);
  return 1;
}

int main(int argc, char** argv) {
  int arg = 1;
  int through_callback = 0;
  const char* slide = NULL;
  const char* output = "slide.bmp";
  FILE* host_file = NULL;
  int32_t image;
  int32_t width = 0;
  int32_t height = 0;
  int ok;

  if (arg < argc && strcmp(argv[arg], "--callback") == 0) {
    through_callback = 1;
    ++arg;
  }
  if (arg < argc) slide = argv[arg++];
  if (slide != NULL && slide[0] == '\0') slide = NULL; /* an empty name: the test image */
  if (arg < argc) output = argv[arg++];
  if (arg < argc || (through_callback && slide == NULL)) {
    fprintf(stderr, "Usage: %s [--callback] [slide] [output.bmp | output.ppm]\n", argv[0]);
    return 2;
  }
  if (through_callback) {
    host_file = fopen(slide, "rb");
    if (host_file == NULL) {
      fprintf(stderr, "Cannot read %s\n", slide);
      return 1;
    }
  }

  /* Comes before the first request, because parameter names, paths and error texts are all
     exchanged as UTF-8. */
  qvxrSetOption(QVXR_OPTION_TEXT_ENCODING, QVXR_TEXT_UTF8);
  image = OpenSlide(slide, host_file);
  ok = image > 0;
  if (ok) {
    printf("%s\n", slide != NULL ? slide : "test image");
    ok = PrintInformation(image, &width, &height);
    if (ok) {
      PrintMetadata(image);
      PrintCentre(image, width, height);
      ok = WritePicture(image, width, height, output);
    }
    /* CloseSlide stands on the left of && so that an opened slide is closed even when an earlier
       step failed, without losing that failure. */
    ok = CloseSlide(image) && ok;
  }
  if (host_file != NULL) fclose(host_file);
  return ok ? 0 : 1;
}
