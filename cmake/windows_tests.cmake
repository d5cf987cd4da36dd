# The Windows build of the test suite: the shared helpers' few POSIX calls come from a small
# header, and the tests of the POSIX platform services are left out; tests/platform/windows/
# covers those services here. The remote-file tests run as on Linux: under Wine, nginx and
# openssl are the host's own programs, started through Wine.

list(FILTER test_sources EXCLUDE REGEX
  "/tests/(platform/platform_test|annotations/side_file_posix_test)\\.cpp$")
set(qvx_posix_compat ${PROJECT_SOURCE_DIR}/tests/platform/windows/posix_compat.h)
# The barcode reader's Windows tests run in a folder of their own, beside their test module.
add_subdirectory(formats/barcode/test_module)
