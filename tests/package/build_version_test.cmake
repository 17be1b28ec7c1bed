# The version a build carries, on repositories made here, and the package version of this build:
#   cmake -DROOT=<source> -DCPACK_CONFIG=<build>/CPackConfig.cmake -DWORK=<scratch folder> -P build_version_test.cmake
include(${ROOT}/cmake/build_version.cmake)
find_package(Git REQUIRED)
find_program(DPKG dpkg REQUIRED)

set(failures "")
macro(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    list(APPEND failures "${what}: \"${actual}\", expected \"${expected}\"")
  endif()
endmacro()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${error}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Commits at a given time, in a zone other than UTC, so that the version shows the time in UTC.
function(commit_at tree date name)
  file(WRITE ${tree}/${name} "${name}\n")
  run(${GIT_EXECUTABLE} -C ${tree} add ${name})
  run(${CMAKE_COMMAND} -E env GIT_AUTHOR_DATE=${date} GIT_COMMITTER_DATE=${date}
      ${GIT_EXECUTABLE} -C ${tree} -c user.name=Test -c user.email=test@example.org commit -q -m ${name})
  run(${GIT_EXECUTABLE} -C ${tree} rev-parse --short=7 HEAD)
  set(commit ${output} PARENT_SCOPE)
endfunction()

function(dpkg_orders lower higher)
  execute_process(COMMAND ${DPKG} --compare-versions ${lower} lt ${higher} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    set(failures ${failures} "dpkg does not order ${lower} before ${higher}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/checkout)
file(MAKE_DIRECTORY ${tree}/sub)

# Outside a repository, or in one that is not its own (the scratch folder may lie in the build
# folder of a checkout), a source tree carries the plain version.
vizorel_build_version(1.0 ${tree} plain)
expect("a tree that is no checkout" "${plain}" "1.0")

run(${GIT_EXECUTABLE} -C ${tree} init -q)
vizorel_build_version(1.0 ${tree} unborn)
expect("a checkout without a commit" "${unborn}" "1.0")

commit_at(${tree} "2026-12-25T19:04:59+02:00" first)
vizorel_build_version(1.0 ${tree} first)
expect("a checkout" "${first}" "1.0+git20261225.170459.${commit}")
vizorel_build_version(1.0 ${tree}/sub inner)
expect("a folder inside another repository" "${inner}" "1.0")

commit_at(${tree} "2026-12-25T23:59:00+00:00" second)
vizorel_build_version(1.0 ${tree} second)
commit_at(${tree} "2026-12-26T01:59:30+02:00" third)  # the same day in UTC, half a minute later
vizorel_build_version(1.0 ${tree} third)
commit_at(${tree} "2027-01-02T08:00:00+00:00" fourth)
vizorel_build_version(1.0 ${tree} fourth)
dpkg_orders(1.0 ${first})
dpkg_orders(${first} ${second})
dpkg_orders(${second} ${third})
dpkg_orders(${third} ${fourth})
file(REMOVE_RECURSE ${WORK})

# This build's package: from a checkout, its commit.
include(${CPACK_CONFIG})
vizorel_build_version(1.0 ${ROOT} expected)
if(expected STREQUAL "1.0")
  expect("the package version outside a checkout" "${CPACK_PACKAGE_VERSION}" "1.0")
elseif(NOT CPACK_PACKAGE_VERSION MATCHES "^1\\.0\\+git[0-9]+\\.[0-9]+\\.[0-9a-f]+$")
  list(APPEND failures "the package of a build from a checkout is version ${CPACK_PACKAGE_VERSION}")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "build version:\n  ${text}")
endif()
