# The third-party libraries that the reader links, gathered in the target qvx_dependencies.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(QVX_PACKAGES REQUIRED IMPORTED_TARGET
  lcms2 libcurl libhwy libjxr libopenjp2 libpng openssl tinyxml zlib)
find_path(QVX_RAPIDXML_INCLUDE_DIR rapidxml/rapidxml.hpp REQUIRED)

add_library(qvx_dependencies INTERFACE)
target_include_directories(qvx_dependencies SYSTEM INTERFACE ${QVX_RAPIDXML_INCLUDE_DIR})
target_link_libraries(qvx_dependencies INTERFACE
  PkgConfig::QVX_PACKAGES Threads::Threads ${CMAKE_DL_LIBS})
