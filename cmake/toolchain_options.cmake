# Language levels, warnings and sanitizers, the same for every target of the project.

set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Programs and libraries share one folder, so that each finds the others beside itself.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
set(CMAKE_C_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_SANITIZE "${CMAKE_C_FLAGS_SANITIZE} -D_GLIBCXX_ASSERTIONS")

# Fused multiply-adds would make pixels and coordinates depend on the processor.
add_compile_options(-Wall -Wextra -Wshadow -ffp-contract=off)
if(QVX_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
if(QVX_SANITIZERS)
  add_compile_options(-fsanitize=${QVX_SANITIZERS} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QVX_SANITIZERS})
endif()

find_program(QVX_CCACHE ccache)
if(QVX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QVX_CCACHE})
endif()
