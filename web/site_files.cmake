# The page's site as web/site_files.txt lists it, read once for the site's
# build (what to copy and make) and for the host's table of what it serves.

set(GURDO_SITE_LIST ${CMAKE_CURRENT_LIST_DIR}/site_files.txt CACHE INTERNAL "The site's one list of files")

# Sets, in the caller's scope, GURDO_SITE_NAMES (every name, in the list's
# order), GURDO_SITE_FROM_<name> (where it comes from) and
# GURDO_SITE_TYPE_<name> (its Content-Type).
function(gurdo_read_site_files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GURDO_SITE_LIST})
  file(STRINGS ${GURDO_SITE_LIST} lines)
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_.-]+)[ \t]+(html|page|script|program|icon|worker)[ \t]+([^ \t].*[^ \t])[ \t]*$")
      message(FATAL_ERROR "${GURDO_SITE_LIST}: not a name, where it comes from and a type: ${line}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
    set(GURDO_SITE_FROM_${CMAKE_MATCH_1} ${CMAKE_MATCH_2} PARENT_SCOPE)
    set(GURDO_SITE_TYPE_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}" PARENT_SCOPE)
  endforeach()
  set(GURDO_SITE_NAMES ${names} PARENT_SCOPE)
endfunction()

# The names that come from `from`, in the list's order, into `out`.
function(gurdo_site_files_from from out)
  gurdo_read_site_files()
  set(found "")
  foreach(name IN LISTS GURDO_SITE_NAMES)
    if(GURDO_SITE_FROM_${name} STREQUAL from)
      list(APPEND found ${name})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes the host's table rows, {"name", "type"}, one a line, to `output`
# (rewritten only when it changes, so that a new configure rebuilds nothing).
function(gurdo_write_site_table output)
  gurdo_read_site_files()
  set(rows "// Made by the build from web/site_files.txt: one row a file of the site.\n")
  foreach(name IN LISTS GURDO_SITE_NAMES)
    string(APPEND rows "{\"${name}\", \"${GURDO_SITE_TYPE_${name}}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${rows}")
endfunction()
