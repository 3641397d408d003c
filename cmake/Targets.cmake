# Shared compile settings and the libraries every project target links.

# lld links the many test programs (each holds the whole project) faster
# than the default linker; where the compiler cannot use it, the default stays.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VORLASSA_HAVE_LLD)
if(VORLASSA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_library(vorlassa_settings INTERFACE)
target_include_directories(vorlassa_settings INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(vorlassa_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(vorlassa_settings INTERFACE
  SDL2::SDL2 PkgConfig::EPOXY PkgConfig::OPENAL PkgConfig::VORBISFILE
  PkgConfig::SDL2_IMAGE PkgConfig::SDL2_TTF box2d::box2d Threads::Threads)
if(VORLASSA_SANITIZE)
  target_compile_options(vorlassa_settings INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vorlassa_settings INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  # The sanitizers' static data holds some 800000 absolute addresses per
  # test program; in a position-independent program the loader relocates
  # them all at every start, and the unit tests start one process per test.
  target_compile_options(vorlassa_settings INTERFACE -fno-pie)
  target_link_options(vorlassa_settings INTERFACE -no-pie)
endif()

set(VORLASSA_OBJECT_LIBRARIES "" CACHE INTERNAL "")

# vorlassa_object_library(name dir [EXCLUDE file...]): an OBJECT library of
# every .cpp under dir. New files are picked up at the next build.
function(vorlassa_object_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${ex})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC vorlassa_settings)
  if(VORLASSA_UNITY_BATCH)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VORLASSA_UNITY_BATCH})
  endif()
  set(VORLASSA_OBJECT_LIBRARIES ${VORLASSA_OBJECT_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# Link every project object library (and the embedded resources) directly.
function(vorlassa_link_project target)
  target_link_libraries(${target} PRIVATE ${VORLASSA_OBJECT_LIBRARIES} vorlassa_resources vorlassa_settings)
endfunction()

# vorlassa_embed_resources(target dir): an OBJECT library holding every file
# under dir, looked up at run time by file name (engine/core/builtin_resources.h).
# The music (dir/music) is not built in: it is read from the working folder
# only, where a player's own files of the same names take its place.
function(vorlassa_embed_resources target dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
  list(FILTER files EXCLUDE REGEX "/\\.[^/]*$")
  list(FILTER files EXCLUDE REGEX "^${dir}/music/")
  list(SORT files)
  set(list_file ${CMAKE_BINARY_DIR}/generated/resource_list.txt)
  string(REPLACE ";" "\n" content "${files}")
  file(WRITE ${list_file}.tmp "${content}\n")
  configure_file(${list_file}.tmp ${list_file} COPYONLY)
  set(out ${CMAKE_BINARY_DIR}/generated/builtin_resources_data.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND embed_resources ${list_file} ${out}
    DEPENDS embed_resources ${list_file} ${files}
    COMMENT "Embedding built-in resources")
  add_library(${target} OBJECT ${out})
  target_link_libraries(${target} PUBLIC vorlassa_settings)
endfunction()
