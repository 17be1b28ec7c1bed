# Reads the #include lines of every folder's sources and fails when a layer reaches above itself.
# The layers, lowest first: platform/ and resources/, picture/, browse/, navigation/, app/.
# - platform/ includes nothing of the project but platform/; resources/ nothing but itself and
#   platform/;
# - the picture library (picture/ but RefreshAfterLoad) includes nothing of app/, browse/,
#   navigation/, and no Qt Widgets header;
# - browse/ includes of app/ only the main window's header, whose handlers it defines, and nothing
#   of navigation/;
# - navigation/ includes of app/ only the main window's header and the failure door.
# Run as: cmake -DROOT=<source folder> -DQT_WIDGETS_DIR=<QtWidgets include folder> -P this file

set(folders app browse navigation picture platform resources)
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()

set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    string(REGEX MATCH "^[a-z_]+/" folder "${header}")
    set(wrong FALSE)
    if(source MATCHES "^platform/")
      if(folder MATCHES "^(app|browse|navigation|picture|resources)/$")
        set(wrong TRUE)
      endif()
    elseif(source MATCHES "^resources/")
      if(folder MATCHES "^(app|browse|navigation|picture)/$")
        set(wrong TRUE)
      endif()
    elseif(source MATCHES "^picture/" AND NOT source MATCHES "^picture/refresh_after_load\\.")
      if(folder MATCHES "^(app|browse|navigation)/$" OR header MATCHES "^QtWidgets/"
         OR (header MATCHES "^Q[A-Za-z]+$" AND EXISTS "${QT_WIDGETS_DIR}/${header}"))
        set(wrong TRUE)
      endif()
    elseif(source MATCHES "^browse/")
      if((folder STREQUAL "app/" AND NOT header STREQUAL "app/Unit1.h") OR folder STREQUAL "navigation/")
        set(wrong TRUE)
      endif()
    elseif(source MATCHES "^navigation/")
      if(folder STREQUAL "app/" AND NOT header MATCHES "^app/(Unit1|dispatch)\\.h$")
        set(wrong TRUE)
      endif()
    endif()
    if(wrong)
      string(APPEND faults "  ${source} includes ${header}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the direction of the layers:\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files include only what their layer may")
