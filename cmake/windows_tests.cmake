# The Windows build of the test suite: the shared helpers' few POSIX calls come from a small
# header, and the tests that need a POSIX host (the POSIX platform services, nginx and the
# POSIX loopback servers) are left out; tests/platform/windows/ covers those services here,
# remote slides included.

list(FILTER support_sources EXCLUDE REGEX
  "/tests/support/(nginx_server|loopback_http_server|test_certificates)\\.cpp$")
list(FILTER test_sources EXCLUDE REGEX
  "/tests/(platform/platform_test|annotations/side_file_posix_test|foundation/net/(http_file|http_faults|link_file|remote_slide)_test)\\.cpp$")
set(qvx_posix_compat ${PROJECT_SOURCE_DIR}/tests/platform/windows/posix_compat.h)
# The barcode reader's Windows tests run in a folder of their own, beside their test module.
add_subdirectory(formats/barcode/test_module)
