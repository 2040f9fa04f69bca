# Run as a script. Fails when the project's own layers are crossed the wrong
# way or when core code includes a platform library; writes STAMP when all
# is clean.
#
# SOURCE_DIR: the src/ folder. LAYERS: its folders, lowest first; folders
# of one layer are joined by "|"; a folder may be a subfolder of another
# ("platform/sdl"). A file belongs to the deepest of them that holds it and
# may include headers of its own folder and of lower layers only.
# CORE_FILES: sources that must not include a header of Qt, SDL,
# FluidSynth, libcurl or pixman.
string(REPLACE "," ";" LAYERS "${LAYERS}")
set(rank 0)
set(layer_folders "")
foreach(layer IN LISTS LAYERS)
  string(REPLACE "|" ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_of_${folder} ${rank})
    list(APPEND layer_folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The deepest layer folder that holds PATH (a folder relative to
# SOURCE_DIR), or "" when none does.
function(owning_folder path out)
  set(best "")
  foreach(folder IN LISTS layer_folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER best_length)
      set(best "${folder}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(bad "")
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*\"([a-z_/]+)/[^/\"]+\"")
foreach(folder IN LISTS layer_folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    get_filename_component(file_dir "${relative}" DIRECTORY)
    owning_folder("${file_dir}" owner)
    if(NOT owner STREQUAL folder)
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "${include_pattern}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "${include_pattern}.*" "\\1" included_dir "${line}")
      owning_folder("${included_dir}" included)
      if(included STREQUAL "" OR included STREQUAL folder)
        continue()
      endif()
      if(NOT rank_of_${included} LESS rank_of_${folder})
        list(APPEND bad "${file}: ${line} (${folder} is not above ${included})")
      endif()
    endforeach()
  endforeach()
endforeach()

set(platform_pattern
    "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*[>\"]|SDL|fluidsynth|curl/|pixman)")
foreach(file IN LISTS CORE_FILES)
  file(STRINGS "${file}" lines REGEX "${platform_pattern}")
  if(lines)
    list(APPEND bad "${file}: ${lines} (a platform library in core code)")
  endif()
endforeach()

if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
