# What `cmake --install` puts under the prefix: the shared library (on Windows the DLL and its
# import library), the public header, a CMake package that gives the imported target
# QVXread::QVXread, and qvxread.pc for pkg-config. A module that the library loads at run time
# installs itself into QVX_INSTALL_MODULEDIR, set in the top-level CMakeLists.txt.

include(CMakePackageConfigHelpers)

set(qvx_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QVXread)

# Hosts link the library alone: its dependencies are private to it.
set_target_properties(QVXread2 PROPERTIES EXPORT_NAME QVXread)
install(TARGETS QVXread2 EXPORT QVXreadTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/qvxread.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT QVXreadTargets NAMESPACE QVXread:: DESTINATION ${qvx_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QVXreadConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QVXreadConfig.cmake INSTALL_DESTINATION ${qvx_package_dir})
# The major version is the one in the library's name: a host built for 2.x takes any 2.y.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QVXreadConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QVXreadConfig.cmake
  ${PROJECT_BINARY_DIR}/QVXreadConfigVersion.cmake DESTINATION ${qvx_package_dir})

# The pkg-config file finds the prefix from its own place, so that `cmake --install --prefix`
# gives a correct file without reconfiguring, and an installed tree may be moved.
set(qvx_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${qvx_pc_dir})
  set(qvx_pc_prefix ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH qvx_pc_up /prefix/${qvx_pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" qvx_pc_up ${qvx_pc_up})
  set(qvx_pc_prefix "\${pcfiledir}/${qvx_pc_up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${kind}})
    set(qvx_pc_${kind} ${CMAKE_INSTALL_${kind}})
  else()
    set(qvx_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/qvxread.pc.in ${PROJECT_BINARY_DIR}/qvxread.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qvxread.pc DESTINATION ${qvx_pc_dir})
