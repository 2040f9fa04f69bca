# Helpers shared by the CMake files of the project.

# The folders whose code must stay free of Qt, SDL, FluidSynth, libcurl and
# pixman: they build and are tested against the platform interfaces only.
# (Only the files right in the folder: ui/qt is the UI's Qt part.)
set(QUENBY_CORE_DIRS gfx engine audio game net ui app)

# The project's own layers, lowest first; folders of one layer are joined by
# "|". Code includes headers of its own folder and of lower layers only. A
# file belongs to the deepest folder named here that holds it: the
# platform's implementations on SDL and libcurl and the UI's Qt widgets rank
# above the program core, which must not include them; the two front ends
# share a layer, so neither includes the other.
set(QUENBY_LAYERS platform gfx engine "audio|net" game ui app "platform/sdl|platform/curl|ui/qt"
    "desktop|web|portal" testing harness)

# quenby_core_library(NAME DIR [LIBS...]): a static library of every .cpp in
# src/DIR, checked for forbidden includes before it compiles.
function(quenby_core_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARGN})
  add_dependencies(${name} quenby_layering_check)
endfunction()

# quenby_add_subfolders(): add_subdirectory for every subfolder of the
# current folder that has a CMakeLists.txt, in name order.
function(quenby_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# quenby_add_resource(TYPE ID FILE [TARGET]): registers FILE as resource
# (TYPE, ID) of the programs. TYPE is RCDATA, WAVE, MENU, DIALOG or ICON;
# ID a number or a name. TARGET, when FILE is generated, is the target that
# makes it.
function(quenby_add_resource type id file)
  set_property(GLOBAL APPEND PROPERTY QUENBY_RESOURCE_ENTRIES "${type}|${id}|${file}")
  if(ARGC GREATER 3)
    set_property(GLOBAL APPEND PROPERTY QUENBY_RESOURCE_TARGETS ${ARGV3})
  endif()
endfunction()

# quenby_resource_table_entry(TYPE ID SYMBOL): adds the resource whose bytes
# lie between SYMBOL_begin and SYMBOL_end to the caller's table, its
# declarations to the caller's decl and its row to the caller's rows.
function(quenby_resource_table_entry type id symbol)
  set(kinds RCDATA RawData WAVE Wave MENU Menu DIALOG Dialog ICON IconGroup)
  list(FIND kinds "${type}" at)
  if(at LESS 0 OR NOT at MATCHES "^[02468]$")
    message(FATAL_ERROR "Unknown resource type ${type}")
  endif()
  math(EXPR at "${at} + 1")
  list(GET kinds ${at} kind)
  string(APPEND decl "extern \"C\" const std::uint8_t ${symbol}_begin[];\n")
  string(APPEND decl "extern \"C\" const std::uint8_t ${symbol}_end[];\n")
  if(id MATCHES "^[0-9]+$")
    string(APPEND rows "    {ResourceType::${kind}, ${id}, \"\", ${symbol}_begin, ${symbol}_end},\n")
  else()
    string(APPEND rows "    {ResourceType::${kind}, -1, \"${id}\", ${symbol}_begin, ${symbol}_end},\n")
  endif()
  set(decl "${decl}" PARENT_SCOPE)
  set(rows "${rows}" PARENT_SCOPE)
endfunction()

# quenby_write_resource_table(FILE WHAT): writes the source of
# embeddedResources(), the table of the caller's decl and rows.
function(quenby_write_resource_table file what)
  file(CONFIGURE OUTPUT "${file}" CONTENT
"// Generated: the table of the ${what}.
#include <cstdint>

#include \"platform/embedded_resources.h\"

${decl}
namespace quenby {

const ResourceTable& embeddedResources() {
    static const ResourceTable table(std::vector<ResourceEntry>{
${rows}    });
    return table;
}

}  // namespace quenby
")
endfunction()

# quenby_embed_resources(LIB): one library holding every registered resource.
# The bytes go in through the assembler's .incbin, so even large blobs build
# in well under a second; a generated table names them by type and id.
function(quenby_embed_resources lib)
  get_property(entries GLOBAL PROPERTY QUENBY_RESOURCE_ENTRIES)
  get_property(targets GLOBAL PROPERTY QUENBY_RESOURCE_TARGETS)
  set(out "${PROJECT_BINARY_DIR}/generated")
  set(asm "# Generated: the embedded resources of the program.\n")
  string(APPEND asm "    .section .rodata.quenby_resources,\"a\"\n")
  set(decl "")
  set(rows "")
  set(files "")
  set(index 0)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 type)
    list(GET parts 1 id)
    list(GET parts 2 file)
    list(APPEND files "${file}")
    set(symbol "quenby_resource_${index}")
    string(APPEND asm "    .balign 16\n    .global ${symbol}_begin\n${symbol}_begin:\n")
    string(APPEND asm "    .incbin \"${file}\"\n    .global ${symbol}_end\n${symbol}_end:\n")
    quenby_resource_table_entry("${type}" "${id}" "${symbol}")
    math(EXPR index "${index} + 1")
  endforeach()
  # The same list for the browser build, which takes the generated files
  # from this build (src/web).
  string(REPLACE ";" "\n" manifest "${entries}")
  file(CONFIGURE OUTPUT "${out}/resource_entries.txt" CONTENT "${manifest}\n")
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
  file(CONFIGURE OUTPUT "${out}/embedded_resources.S" CONTENT "${asm}")
  quenby_write_resource_table("${out}/embedded_resources.cpp" "embedded resources")
  add_library(${lib} STATIC "${out}/embedded_resources.S" "${out}/embedded_resources.cpp")
  target_link_libraries(${lib} PUBLIC quenby_platform)
  if(files)
    set_source_files_properties("${out}/embedded_resources.S" PROPERTIES OBJECT_DEPENDS "${files}")
  endif()
  if(targets)
    add_dependencies(${lib} ${targets})
  endif()
endfunction()

# The options every module of the browser build is linked with: a factory
# function instead of a global module, growing memory, and Asyncify, with
# which a request or a question waits for the browser's promise.
set(QUENBY_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  "-sEXPORTED_FUNCTIONS=_malloc,_free"
  -sFILESYSTEM=1 -sEXIT_RUNTIME=0)
# The modules with the game in them (the page and its benchmark): the game's
# own code (the game, its engine and the drawing) reaches the page only
# through calls that return at once, never a request or a question, so it is
# left out of Asyncify's instrumentation (web_asyncify_remove.txt), which
# would otherwise slow every tick by some tenth.
set(QUENBY_WEB_GAME_LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/web_asyncify_remove.txt")
set(QUENBY_WEB_GAME_LINK_OPTIONS "-sASYNCIFY_REMOVE=@${QUENBY_WEB_GAME_LINK_DEPENDS}")
# What the page and the checks reach of the runtime (ENV takes the page's
# settings of the implementation under the environment variables' names; FS
# takes the module's own bytes, which name its build in a score report).
set(QUENBY_WEB_RUNTIME "-sEXPORTED_RUNTIME_METHODS=ccall,ENV,FS,HEAPU8,lengthBytesUTF8,stringToUTF8,UTF8ToString")

# quenby_shared_library_name(VAR NAME [HINTS...]): the versioned file name
# (libNAME.so.N) the dynamic loader finds library NAME by, for code that
# opens it at run time (platform/loader) instead of linking it; the file's
# own name when it has no version.
function(quenby_shared_library_name var name)
  string(TOUPPER "${name}" upper)
  find_library(QUENBY_${upper}_PATH NAMES ${name} HINTS ${ARGN} REQUIRED)
  get_filename_component(file "${QUENBY_${upper}_PATH}" REALPATH)
  get_filename_component(file "${file}" NAME)
  string(REGEX MATCH "^lib[^.]+\\.so\\.[0-9]+" soname "${file}")
  if(NOT soname)
    set(soname "${file}")
  endif()
  set(${var} "${soname}" PARENT_SCOPE)
endfunction()
