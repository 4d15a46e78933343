# Fails when a source includes a path that climbs with "..": such an
# include finds its file beside the including one, past the layers' include
# roots (cmake/Layers.cmake), so it would reach a layer above unseen.
#
#   cmake -DROOTS=dir|dir... [-DSTAMP=file] -P cmake/NoClimbingIncludes.cmake
string(REPLACE "|" ";" roots "${ROOTS}")
set(climbing)
foreach(root IN LISTS roots)
  file(GLOB_RECURSE sources "${root}/*.h" "${root}/*.cpp" "${root}/*.h.in")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND climbing "${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(climbing)
  list(JOIN climbing "\n  " climbing)
  message(FATAL_ERROR "includes that climb with \"..\"; name the header from its layer's root "
          "instead (\"engine/format.h\"):\n  ${climbing}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
