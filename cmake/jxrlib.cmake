# jxrlib, the JPEG XR codec, compiled into the library from Debian's source package with the
# patches of cmake/jxrlib/ applied in name order, each closing one fault (its head says which).
# It is a static library of this project, so that no system copy is ever linked, and it is built
# with the project's compiler and sanitizers: the sanitized tests and the fuzzers reach an
# instrumented decoder. The upstream tarball is fetched once into QVX_SOURCE_CACHE.

set(qvx_default_cache $ENV{XDG_CACHE_HOME})
if(NOT qvx_default_cache)
  set(qvx_default_cache $ENV{HOME}/.cache)
endif()
set(QVX_SOURCE_CACHE ${qvx_default_cache}/qvxread-sources CACHE PATH
  "Where Debian source packages are unpacked before they are patched")

execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/debian-source.sh ${QVX_SOURCE_CACHE} jxrlib --tar-only
  OUTPUT_VARIABLE qvx_jxrlib_pristine OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE qvx_jxrlib_fetched)
if(NOT qvx_jxrlib_fetched EQUAL 0 OR NOT EXISTS ${qvx_jxrlib_pristine}/image/decode/segdec.c)
  message(FATAL_ERROR "jxrlib's source package could not be fetched into ${QVX_SOURCE_CACHE}")
endif()

# The patched copy is made again whenever a patch changes.
file(GLOB qvx_jxrlib_patches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/jxrlib/*.patch)
list(SORT qvx_jxrlib_patches)
set(qvx_jxrlib_stamp_text ${qvx_jxrlib_pristine})
foreach(patch IN LISTS qvx_jxrlib_patches)
  file(SHA256 ${patch} hash)
  string(APPEND qvx_jxrlib_stamp_text " ${hash}")
endforeach()
set(qvx_jxrlib ${PROJECT_BINARY_DIR}/jxrlib)
set(qvx_jxrlib_stamp ${qvx_jxrlib}/.patched)
if(EXISTS ${qvx_jxrlib_stamp})
  file(READ ${qvx_jxrlib_stamp} qvx_jxrlib_old_stamp)
endif()
if(NOT qvx_jxrlib_old_stamp STREQUAL qvx_jxrlib_stamp_text)
  file(REMOVE_RECURSE ${qvx_jxrlib})
  file(COPY ${qvx_jxrlib_pristine}/ DESTINATION ${qvx_jxrlib} PATTERN .unpacked EXCLUDE)
  foreach(patch IN LISTS qvx_jxrlib_patches)
    execute_process(COMMAND patch -p1 --batch --forward --quiet -i ${patch}
      WORKING_DIRECTORY ${qvx_jxrlib} RESULT_VARIABLE applied)
    if(NOT applied EQUAL 0)
      message(FATAL_ERROR "${patch} does not apply to jxrlib")
    endif()
  endforeach()
  file(WRITE ${qvx_jxrlib_stamp} ${qvx_jxrlib_stamp_text})
endif()

set(qvx_jxrlib_sources)
foreach(file
    image/sys/adapthuff.c image/sys/image.c image/sys/strcodec.c image/sys/strPredQuant.c
    image/sys/strTransform.c image/sys/perfTimerANSI.c
    image/decode/decode.c image/decode/postprocess.c image/decode/segdec.c image/decode/strdec.c
    image/decode/strInvTransform.c image/decode/strPredQuantDec.c image/decode/JXRTranscode.c
    image/encode/encode.c image/encode/segenc.c image/encode/strenc.c
    image/encode/strFwdTransform.c image/encode/strPredQuantEnc.c
    jxrgluelib/JXRGlue.c jxrgluelib/JXRMeta.c jxrgluelib/JXRGluePFC.c jxrgluelib/JXRGlueJxr.c
    jxrtestlib/JXRTest.c jxrtestlib/JXRTestBmp.c jxrtestlib/JXRTestHdr.c jxrtestlib/JXRTestPnm.c
    jxrtestlib/JXRTestTif.c jxrtestlib/JXRTestYUV.c)
  list(APPEND qvx_jxrlib_sources ${qvx_jxrlib}/${file})
endforeach()

# The headers that callers include, in a folder of their own. On Windows jxrlib's copy of
# guiddef.h stays out: it would hide the system's own from windows.h, which has the same layout.
set(qvx_jxrlib_include ${qvx_jxrlib}/include)
set(qvx_jxrlib_headers jxrgluelib/JXRGlue.h jxrgluelib/JXRMeta.h jxrtestlib/JXRTest.h
  image/sys/windowsmediaphoto.h common/include/wmsal.h common/include/wmspecstring.h
  common/include/wmspecstrings_adt.h common/include/wmspecstrings_strict.h
  common/include/wmspecstrings_undef.h)
if(NOT WIN32)
  list(APPEND qvx_jxrlib_headers common/include/guiddef.h)
endif()
foreach(header IN LISTS qvx_jxrlib_headers)
  file(COPY ${qvx_jxrlib}/${header} DESTINATION ${qvx_jxrlib_include})
endforeach()

add_library(qvx_jxrlib STATIC ${qvx_jxrlib_sources})
target_include_directories(qvx_jxrlib PRIVATE ${qvx_jxrlib} ${qvx_jxrlib}/common/include
  ${qvx_jxrlib}/image/sys ${qvx_jxrlib}/jxrgluelib ${qvx_jxrlib}/jxrtestlib)
target_include_directories(qvx_jxrlib SYSTEM INTERFACE ${qvx_jxrlib_include})
# Its own build's definitions; the code is not ours, so its warnings are not either. Its asserts
# stay off in every build, as in a release one: damaged streams reach some of them, and a host
# must not abort; the patches check what they guarded instead. Signed arithmetic wraps: the
# code shifts negative values left throughout, and the coefficients of a damaged stream overflow
# its transforms, which must give wrong pixels, not undefined behaviour that lets the compiler
# drop the bounds checks after them.
target_compile_definitions(qvx_jxrlib PUBLIC __ANSI__ DISABLE_PERF_MEASUREMENT)
target_compile_definitions(qvx_jxrlib PRIVATE NDEBUG)
target_compile_options(qvx_jxrlib PRIVATE -w -fwrapv)
set_target_properties(qvx_jxrlib PROPERTIES C_STANDARD 11 C_EXTENSIONS ON)
if(WIN32)
  # Built as on POSIX: the Windows paths of its sources want the vendor's compiler.
  target_compile_options(qvx_jxrlib PUBLIC -UWIN32)
  target_compile_definitions(qvx_jxrlib PRIVATE __LP64__=1)
endif()
target_link_libraries(qvx_jxrlib PRIVATE m)
