# pellorin_headers(TARGET FOLDER [PUBLIC header...] [SUBFOLDERS folder...])
#
# The include rules of the library TARGET built from FOLDER (relative to the
# project's root). Its own sources see the headers of FOLDER, and of the
# SUBFOLDERS named, as "FOLDER/name.h"; its users see only the PUBLIC ones.
# Each view is a folder of links in the build tree, so that including
# anything else fails to compile: what may include what is stated here and
# enforced by the compiler, with no include root over the whole project.
function(pellorin_headers target folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC;SUBFOLDERS" ${ARGN})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  set(views ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${views})

  file(GLOB own CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
  foreach(subfolder IN LISTS ARG_SUBFOLDERS)
    file(GLOB_RECURSE more CONFIGURE_DEPENDS RELATIVE ${source} ${source}/${subfolder}/*.h)
    list(APPEND own ${more})
  endforeach()
  foreach(view own public)
    set(headers ${own})
    if(view STREQUAL "public")
      set(headers ${ARG_PUBLIC})
    endif()
    foreach(header IN LISTS headers)
      if(NOT EXISTS ${source}/${header})
        message(FATAL_ERROR "${target} publishes ${folder}/${header}, which does not exist")
      endif()
      get_filename_component(parent ${views}/${view}/${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${source}/${header} ${views}/${view}/${folder}/${header}
        SYMBOLIC COPY_ON_ERROR)
    endforeach()
  endforeach()
  target_include_directories(${target} PRIVATE ${views}/own INTERFACE ${views}/public)
  # The own view, for the target's tests, which may look inside.
  set_target_properties(${target} PROPERTIES PELLORIN_OWN_HEADERS ${views}/own)
endfunction()
