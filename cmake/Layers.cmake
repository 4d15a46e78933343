# The program is built in layers, each a library of its own folder:
#
#   front/     the command front end: run driver, options, prompts, pages
#   engine/    the conversion: code tables, group codec, reader and writer, bulk path
#   platform/  streams, console, process exit, CPU features of the host
#
# A layer sees its own headers and those of the layers below it, never one
# above. Each layer's headers are reached through an include root of its
# own in the build tree that holds only that folder (a link to it), so
# `#include "front/options.h"` inside engine/ does not compile: the source
# root itself is on no include path.
function(quadrix_layer_include_root layer)
  set(root "${PROJECT_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT EXISTS "${root}/${layer}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}" "${root}/${layer}" SYMBOLIC)
  endif()
  set(quadrix_${layer}_include_root "${root}" PARENT_SCOPE)
endfunction()

# Declares the library of `layer` from its sources. Its include root is
# public: whoever links the layer may include its headers.
function(quadrix_add_layer layer)
  quadrix_layer_include_root(${layer})
  add_library(quadrix_${layer} STATIC ${ARGN})
  target_include_directories(quadrix_${layer} PUBLIC "${quadrix_${layer}_include_root}")
  target_link_libraries(quadrix_${layer} PRIVATE quadrix_warnings)
  add_dependencies(quadrix_${layer} quadrix_no_climbing_includes)
endfunction()

# The include roots cannot stop a quoted include from finding a file beside
# the one that includes it, so `#include "../front/options.h"` inside
# engine/ would compile: the build refuses every include that climbs, each
# time a source of the tree changes, before any layer is compiled.
set(quadrix_checked_roots platform engine front tests bench)
list(TRANSFORM quadrix_checked_roots PREPEND "${PROJECT_SOURCE_DIR}/")
# "|" between the folders: a ";" would split the command's argument.
list(JOIN quadrix_checked_roots "|" quadrix_checked_roots)
file(GLOB_RECURSE quadrix_checked_sources CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/platform/*" "${PROJECT_SOURCE_DIR}/engine/*"
     "${PROJECT_SOURCE_DIR}/front/*" "${PROJECT_SOURCE_DIR}/tests/*.h"
     "${PROJECT_SOURCE_DIR}/tests/*.cpp" "${PROJECT_SOURCE_DIR}/bench/*.h"
     "${PROJECT_SOURCE_DIR}/bench/*.cpp")
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/layers/no-climbing-includes.stamp"
  COMMAND "${CMAKE_COMMAND}" "-DROOTS=${quadrix_checked_roots}"
          "-DSTAMP=${PROJECT_BINARY_DIR}/layers/no-climbing-includes.stamp"
          -P "${CMAKE_CURRENT_LIST_DIR}/NoClimbingIncludes.cmake"
  DEPENDS ${quadrix_checked_sources} "${CMAKE_CURRENT_LIST_DIR}/NoClimbingIncludes.cmake"
  COMMENT "Checking that no include climbs with .."
  VERBATIM)
add_custom_target(quadrix_no_climbing_includes
                  DEPENDS "${PROJECT_BINARY_DIR}/layers/no-climbing-includes.stamp")
