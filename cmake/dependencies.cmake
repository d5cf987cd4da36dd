# The third-party libraries that the reader links, gathered in the target qvx_dependencies. All
# come from the system's packages (on Windows, from the static builds of scripts/build-windows.sh),
# except jxrlib, which cmake/jxrlib.cmake builds here from its patched source.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(WIN32)
  # Every library is static, so that the DLL needs only the system's own DLLs; WinHTTP and the
  # certificate store stand for libcurl and OpenSSL.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  pkg_check_modules(QVX_PACKAGES REQUIRED IMPORTED_TARGET
    lcms2 libhwy libopenjp2 libpng tinyxml zlib)
  set(qvx_system_libraries winhttp crypt32 shlwapi version)
else()
  pkg_check_modules(QVX_PACKAGES REQUIRED IMPORTED_TARGET
    lcms2 libcurl libhwy libopenjp2 libpng openssl tinyxml zlib)
  set(qvx_system_libraries ${CMAKE_DL_LIBS})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/jxrlib.cmake)
find_path(QVX_RAPIDXML_INCLUDE_DIR rapidxml/rapidxml.hpp REQUIRED)

add_library(qvx_dependencies INTERFACE)
target_include_directories(qvx_dependencies SYSTEM INTERFACE ${QVX_RAPIDXML_INCLUDE_DIR})
target_link_libraries(qvx_dependencies INTERFACE
  qvx_jxrlib PkgConfig::QVX_PACKAGES Threads::Threads ${qvx_system_libraries})
