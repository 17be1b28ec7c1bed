# The version a build carries. From a git checkout it is the project's version, then the time of
# the commit (UTC) and its short name: "1.0+git20261225.170459.fb22330". dpkg orders it after the
# plain version and a later commit after an earlier one, so apt upgrades a package rebuilt from a
# newer checkout instead of keeping the old one as "already the newest version". Anything else (a
# source tree without git, or inside another project's repository) carries the plain version.
function(vizorel_build_version base source_dir out)
  set(version ${base})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --show-toplevel
      RESULT_VARIABLE top_result OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${source_dir}" source_real)
    if(top_result EQUAL 0)
      file(REAL_PATH "${top}" top)
    endif()
    if(top_result EQUAL 0 AND top STREQUAL source_real)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
          ${GIT_EXECUTABLE} -C ${source_dir} show -s --abbrev=7 --format=%cd.%h --date=format-local:%Y%m%d.%H%M%S HEAD
        RESULT_VARIABLE result OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(result EQUAL 0 AND commit MATCHES "^[0-9]+\\.[0-9]+\\.[0-9a-f]+$")
        set(version "${base}+git${commit}")
        # A new commit configures the build again, so that the version follows it.
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source_dir} rev-parse --path-format=absolute --git-path logs/HEAD
          OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(head_log AND EXISTS "${head_log}" AND CMAKE_PROJECT_NAME)
          set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
        endif()
      endif()
    endif()
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()
