# libjpeg-turbo built from Debian's own source package with the instrumentation of the build that links
# it, so that sanitizers and fuzzers see into the library as into the viewer. Built once at configure
# time and kept in the build folder, one copy per compiler and set of flags.

# vizorel_instrumented_libjpeg(FLAG...): defines JPEG::JPEG, the target find_package(JPEG) would
# define, as a static libjpeg compiled with the given flags, and VIZOREL_DJPEG, the djpeg built from
# the same code (the oracle of the decoded pixels: without SIMD, the float DCT rounds differently
# from Debian's build).
function(vizorel_instrumented_libjpeg)
  string(JOIN " " flags ${ARGN})
  string(MD5 key "${CMAKE_C_COMPILER} ${flags}")
  string(SUBSTRING "${key}" 0 10 key)
  set(root "${CMAKE_BINARY_DIR}/libjpeg-turbo")
  set(source "${root}/source")
  set(build "${root}/build-${key}")
  set(library "${build}/libjpeg.a")
  set(djpeg "${build}/djpeg-static")

  if(NOT EXISTS "${source}/jpeglib.h")
    message(STATUS "Fetching libjpeg-turbo's Debian source package into ${source}")
    execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/libjpeg-source" "${source}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "scripts/libjpeg-source failed")
    endif()
  endif()
  if(NOT EXISTS "${library}" OR NOT EXISTS "${djpeg}")
    message(STATUS "Building libjpeg-turbo with ${flags}")
    # Without SIMD: the assembly would be invisible to the sanitizers and to coverage.
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}"
        "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DCMAKE_C_FLAGS=${flags}" -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF
      OUTPUT_QUIET RESULT_VARIABLE failed)
    if(NOT failed)
      execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target jpeg-static djpeg-static -j 6
                      OUTPUT_QUIET RESULT_VARIABLE failed)
    endif()
    if(failed)
      file(REMOVE "${library}")
      message(FATAL_ERROR "building the instrumented libjpeg-turbo in ${build} failed")
    endif()
  endif()

  add_library(JPEG::JPEG STATIC IMPORTED GLOBAL)
  set_target_properties(JPEG::JPEG PROPERTIES
    IMPORTED_LOCATION "${library}"
    INTERFACE_INCLUDE_DIRECTORIES "${source};${build}")
  set(VIZOREL_DJPEG "${djpeg}" PARENT_SCOPE)
endfunction()
