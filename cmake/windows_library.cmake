# What the Windows DLL adds to the shared library of src/CMakeLists.txt: the export list, the
# version resource and an import library that both mingw-w64 and the vendor's linker take.

set(qvx_windows ${PROJECT_SOURCE_DIR}/src/platform/windows)
target_sources(QVXread2 PRIVATE ${qvx_windows}/exports.def ${qvx_windows}/version.rc)
# The resource compiler hands definitions to the preprocessor through a shell, which splits
# texts with spaces, so the numbers and texts come from a generated header.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qvx_version.h @ONLY CONTENT
  "#define QVX_VERSION_MAJOR @PROJECT_VERSION_MAJOR@
#define QVX_VERSION_MINOR @PROJECT_VERSION_MINOR@
#define QVX_VERSION_PATCH @PROJECT_VERSION_PATCH@
#define QVX_VERSION_TEXT \"@PROJECT_VERSION_MAJOR@.@PROJECT_VERSION_MINOR@.@PROJECT_VERSION_PATCH@.0\"
#define QVX_DESCRIPTION_TEXT \"@PROJECT_DESCRIPTION@\"
")
target_include_directories(QVXread2 PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set_target_properties(QVXread2 PROPERTIES PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX .lib
  ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# Symbols of the static libraries inside are never exported, whatever their headers declare.
target_link_options(QVXread2 PRIVATE -Wl,--exclude-all-symbols -Wl,--no-insert-timestamp)
# The barcode reader hands the label to the decoder as a GDI bitmap.
target_link_libraries(qvx_core PUBLIC gdi32)
# On Windows the reader loads the vendor's decoder, under the vendor's file name.
set(qvx_barcode_module_file SoftekBarcode.dll)
