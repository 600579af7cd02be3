# Helpers shared by the subsystem folders.
#
# pc_subsystem_library()            in a folder's CMakeLists.txt: one library (static,
#                                   shared with PELLUCAST_SHARED_LIBS, see below)
#                                   from the folder's *.cpp, *.h, *.ui and *.qrc
#                                   (not recursive, main.cpp excluded), named pc_<path>
#                                   with "/" turned into "_" (app -> pc_app,
#                                   pa/modules/i2c -> pc_pa_modules_i2c).
#   Options: DEPENDS <folders>      the folders whose headers it includes (core/base,
#                                   la/store ...); their libraries are linked after it.
#            QT <modules>           the Qt modules it uses (Core Gui Widgets Network ...).
#            EXTRA_SOURCES <files>  more sources; LIBS <targets> more link libraries;
#            SIM                    a stand-in library: linked by tests, not by the program
#                                   (always static: the demonstration driver takes
#                                   it whole, and a test keeps a copy of its own).
# The declared folders and Qt modules are checked against the includes by
# scripts/check-layers.py (part of ./test.sh): a folder includes only what it
# declares, and the declared graph is acyclic.
#
# With PELLUCAST_SHARED_LIBS (the default of the sanitizer build) every library
# but the stand-ins is a shared library in <build>/lib, found by the programs
# and tests of the build tree through their run path (no install step). Each
# is linked with --no-undefined, so a folder that calls into a folder it does
# not declare fails to link, as it would in a static program.
#
# pc_declare_dependencies(DEPENDS <folders> QT <modules>)
#                                   the same declaration for a folder that builds
#                                   no subsystem library (checked, links nothing).

set(PC_KNOWN_QT_MODULES Core Gui Widgets Network Multimedia Svg Concurrent SerialPort)

# What ctest starts a test program with (tests/ and fuzz/ set it as their
# CROSSCOMPILING_EMULATOR): the test surroundings of cmake/test-env.sh.
set(PC_TEST_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/test-env.sh ${CMAKE_SOURCE_DIR}/tests/lsan.supp)

function(pc_library_name out dir)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" name "${rel}")
  set(${out} "pc_${name}" PARENT_SCOPE)
endfunction()

function(pc_folder_library out folder)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "pc_${name}" PARENT_SCOPE)
endfunction()

function(pc_declare_dependencies)
endfunction()

# Whether one of the libraries or a library they declare (transitively) uses
# the Qt module (e.g. Gui): the answer in `out` (ON/OFF).
function(pc_libraries_use_qt out module)
  set(seen)
  set(todo ${ARGN})
  set(found OFF)
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(qt ${lib} PC_QT)
    if(qt AND module IN_LIST qt)
      set(found ON)
      break()
    endif()
    get_target_property(folders ${lib} PC_DEPENDS)
    foreach(folder IN LISTS folders)
      pc_folder_library(dep ${folder})
      list(APPEND todo ${dep})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Where a shared folder library lands and how it is linked (see above).
function(pc_shared_library_properties name)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

function(pc_subsystem_library)
  cmake_parse_arguments(PC "SIM" "" "EXTRA_SOURCES;LIBS;DEPENDS;QT" ${ARGN})
  pc_library_name(name ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs AND NOT PC_EXTRA_SOURCES)
    # A folder declared before its first file: nothing to build yet.
    add_library(${name} INTERFACE)
    set_target_properties(${name} PROPERTIES PC_DEPENDS "" PC_QT "")
    set(PC_LAST_LIBRARY ${name} PARENT_SCOPE)
    return()
  endif()
  if(PELLUCAST_SHARED_LIBS AND NOT PC_SIM)
    add_library(${name} SHARED ${srcs} ${PC_EXTRA_SOURCES})
    pc_shared_library_properties(${name})
  else()
    add_library(${name} STATIC ${srcs} ${PC_EXTRA_SOURCES})
  endif()
  # Files added to a folder after the first configure must rerun moc and uic
  # (a new source that includes a new form's header): the generator's
  # settings file changes then, so depend on it; with Ninja that dependency is
  # only an ordering one, so when the folder's file list changed the
  # generator's timestamp is also removed, which makes it run again.
  set_property(TARGET ${name} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS
               ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_autogen.dir/AutogenInfo.json)
  set(_pc_list ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.sources)
  string(JOIN "\n" _pc_now ${srcs})
  set(_pc_before "")
  if(EXISTS ${_pc_list})
    file(READ ${_pc_list} _pc_before)
  endif()
  if(NOT _pc_now STREQUAL _pc_before)
    file(WRITE ${_pc_list} "${_pc_now}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(deps)
  foreach(folder IN LISTS PC_DEPENDS)
    pc_folder_library(dep ${folder})
    if(PC_SIM)
      # The demonstration driver takes every stand-in whole (pc_finish_libraries);
      # its stand-ins must not pull each other in a second time.
      list(APPEND deps "$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,pc_sim_driver>>:${dep}>")
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  set(qt)
  foreach(module IN LISTS PC_QT)
    if(NOT module IN_LIST PC_KNOWN_QT_MODULES)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: unknown Qt module ${module}")
    endif()
    list(APPEND qt Qt5::${module})
  endforeach()
  target_link_libraries(${name} PUBLIC ${deps} ${qt} Threads::Threads ${PC_LIBS})
  set_target_properties(${name} PROPERTIES PC_DEPENDS "${PC_DEPENDS}" PC_QT "${PC_QT}")
  if(PC_SIM)
    set_property(GLOBAL APPEND PROPERTY PC_SIM_LIBRARIES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY PC_LIBRARIES ${name})
  endif()
  set(PC_LAST_LIBRARY ${name} PARENT_SCOPE)
endfunction()

# The embedded resource tree: every file below resources/ is ":/<its path below resources>".
function(pc_resources_library)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/resources/*)
  list(FILTER files EXCLUDE REGEX "(^|/)(CMakeLists\\.txt|README.*|.*\\.ts)$")
  set(qrc "<RCC>\n  <qresource prefix=\"/\">\n")
  foreach(f IN LISTS files)
    string(APPEND qrc "    <file alias=\"${f}\">${CMAKE_SOURCE_DIR}/resources/${f}</file>\n")
  endforeach()
  string(APPEND qrc "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pellucast_resources.qrc CONTENT "${qrc}")
  add_library(pc_resources OBJECT ${CMAKE_BINARY_DIR}/pellucast_resources.qrc)
  target_link_libraries(pc_resources PRIVATE Qt5::Core)
endfunction()

# pc_modules: the modules that register themselves. Every folder with a
# CMakeLists.txt below one of the module roots (PC_MODULE_ROOTS: pa/modules ...)
# is one module: its library is pc_<path>, its code lives in the namespace of
# its path (pa/modules/i2c -> pa::modules::i2c) and defines there
#     void registerModule();
# which adds the module's entries to their registry. The build generates
# registerAllModules() (core/base/ModuleRegistry.h), which calls every
# module's registerModule() once, roots in the order of PC_MODULE_ROOTS and
# folders in name order. Adding a module is adding its folder.
function(pc_modules_library)
  set(decls "")
  set(calls "")
  set(libs)
  foreach(root IN LISTS PC_MODULE_ROOTS)
    file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(dir ${l} DIRECTORY)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
      string(REPLACE "/" "::" ns "${rel}")
      string(APPEND decls "namespace ${ns} {\nvoid registerModule();\n}\n")
      string(APPEND calls "        ${ns}::registerModule();\n")
      pc_library_name(lib ${dir})
      list(APPEND libs ${lib})
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/RegisterAllModules.cpp CONTENT
"// Generated by cmake/Pellucast.cmake from the module folders; do not edit.
#include \"core/base/ModuleRegistry.h\"

#include <mutex>

${decls}
void registerAllModules()
{
    static std::once_flag once;
    std::call_once(once, []() {
${calls}    });
}
")
  if(PELLUCAST_SHARED_LIBS)
    add_library(pc_modules SHARED ${CMAKE_BINARY_DIR}/generated/RegisterAllModules.cpp)
    pc_shared_library_properties(pc_modules)
  else()
    add_library(pc_modules STATIC ${CMAKE_BINARY_DIR}/generated/RegisterAllModules.cpp)
  endif()
  target_include_directories(pc_modules PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(pc_modules PUBLIC ${libs} pc_core_base)

  # A module's widgets (its setting dialog, filter widget ...) live in its
  # ui/ sub-folder, a module of its own (pa/modules/i2c/ui ->
  # pa::modules::i2c::ui::registerModule()), registered by
  # registerAllModuleWidgets() after every engine module; only the program and
  # the widget tests link them.
  set(wdecls "")
  set(wcalls "")
  set(wlibs)
  foreach(root IN LISTS PC_MODULE_ROOTS)
    file(GLOB wlists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*/ui/CMakeLists.txt)
    list(SORT wlists)
    foreach(l IN LISTS wlists)
      get_filename_component(dir ${l} DIRECTORY)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
      string(REPLACE "/" "::" ns "${rel}")
      string(APPEND wdecls "namespace ${ns} {\nvoid registerModule();\n}\n")
      string(APPEND wcalls "        ${ns}::registerModule();\n")
      pc_library_name(lib ${dir})
      list(APPEND wlibs ${lib})
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/RegisterAllModuleWidgets.cpp CONTENT
"// Generated by cmake/Pellucast.cmake from the module widget folders; do not edit.
#include \"core/base/ModuleRegistry.h\"

#include <mutex>

${wdecls}
void registerAllModuleWidgets()
{
    registerAllModules();
    static std::once_flag once;
    std::call_once(once, []() {
${wcalls}    });
}
")
  if(PELLUCAST_SHARED_LIBS)
    add_library(pc_module_widgets SHARED ${CMAKE_BINARY_DIR}/generated/RegisterAllModuleWidgets.cpp)
    pc_shared_library_properties(pc_module_widgets)
  else()
    add_library(pc_module_widgets STATIC ${CMAKE_BINARY_DIR}/generated/RegisterAllModuleWidgets.cpp)
  endif()
  target_include_directories(pc_module_widgets PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(pc_module_widgets PUBLIC ${wlibs} pc_modules pc_core_base)
endfunction()

# pc_command_families(<out>): the remote-command families of the calling
# folder (app/) register themselves, as modules do. Every
# RemoteCommands_<family>.cpp of the folder is one family and defines
#     void remote_commands::<family>::registerCommands();
# which hands the family's handler table to addRemoteHandlers(). The build
# generates registerAllRemoteCommands() (app/RemoteHandlers.h), which calls
# every family's registerCommands() once, in file-name order; <out> is that
# source, for the folder library's EXTRA_SOURCES. Adding a family is adding
# its file.
function(pc_command_families out)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/RemoteCommands_*.cpp)
  list(SORT files)
  set(decls "")
  set(calls "")
  foreach(f IN LISTS files)
    get_filename_component(name ${f} NAME_WE)
    string(REGEX REPLACE "^RemoteCommands_" "" family "${name}")
    string(APPEND decls "namespace remote_commands::${family} {\nvoid registerCommands();\n}\n")
    string(APPEND calls "        remote_commands::${family}::registerCommands();\n")
  endforeach()
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated/RegisterAllRemoteCommands.cpp)
  file(CONFIGURE OUTPUT ${gen} CONTENT
"// Generated by cmake/Pellucast.cmake from the command family files; do not edit.
#include \"app/RemoteHandlers.h\"

#include <mutex>

${decls}
void registerAllRemoteCommands()
{
    static std::once_flag once;
    std::call_once(once, []() {
${calls}    });
}
")
  set(${out} ${gen} PARENT_SCOPE)
endfunction()

# pellucast_all: everything the program links: the top layer, the modules and
# the resources; every other library follows from the declared dependencies.
function(pc_finish_libraries)
  get_property(sims GLOBAL PROPERTY PC_SIM_LIBRARIES)
  pc_modules_library()
  # The program's entry (app/Entry.cpp) registers the modules and their widgets.
  if(TARGET pc_app)
    target_link_libraries(pc_app PUBLIC pc_module_widgets)
  endif()
  add_library(pellucast_all INTERFACE)
  target_link_libraries(pellucast_all INTERFACE pc_app pc_modules pc_module_widgets pc_resources $<TARGET_OBJECTS:pc_resources>)
  add_library(pellucast_sim INTERFACE)
  target_link_libraries(pellucast_sim INTERFACE ${sims})
  # The demonstration driver (a shared library target pc_sim_driver, made in
  # sim/instrument) takes every stand-in library whole, so the generators that
  # register themselves by static initialisers are all kept.
  if(TARGET pc_sim_driver)
    foreach(s IN LISTS sims)
      target_link_libraries(pc_sim_driver PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${s}>")
    endforeach()
  endif()
endfunction()
