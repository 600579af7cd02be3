# Helpers shared by the subsystem folders.
#
# pc_subsystem_library()            in a folder's CMakeLists.txt: one static library
#                                   from the folder's *.cpp, *.h, *.ui and *.qrc
#                                   (not recursive, main.cpp excluded), named pc_<path>
#                                   with "/" turned into "_" (app -> pc_app,
#                                   pa/modules/i2c -> pc_pa_modules_i2c).
#   Options: EXTRA_SOURCES <files>  more sources; LIBS <targets> more link libraries;
#            SIM                    a stand-in library: linked by tests, not by the program.

set(PC_QT_LIBS Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Multimedia Qt5::Svg)

function(pc_library_name out dir)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" name "${rel}")
  set(${out} "pc_${name}" PARENT_SCOPE)
endfunction()

function(pc_subsystem_library)
  cmake_parse_arguments(PC "SIM" "" "EXTRA_SOURCES;LIBS" ${ARGN})
  pc_library_name(name ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${srcs} ${PC_EXTRA_SOURCES})
  # Files added to a folder after the first configure must rerun moc and uic:
  # the generator's settings file changes then, so depend on it.
  set_property(TARGET ${name} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS
               ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_autogen.dir/AutogenInfo.json)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${PC_QT_LIBS} ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} ${PC_LIBS})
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

# pellucast_all: everything the program links (resources, every subsystem library in
# one rescanned group, so subsystems may call each other regardless of order).
function(pc_finish_libraries)
  get_property(libs GLOBAL PROPERTY PC_LIBRARIES)
  get_property(sims GLOBAL PROPERTY PC_SIM_LIBRARIES)
  add_library(pellucast_all INTERFACE)
  list(JOIN libs "," joined)
  target_link_libraries(pellucast_all INTERFACE pc_resources $<TARGET_OBJECTS:pc_resources>
                        "$<LINK_GROUP:RESCAN,${joined}>" ${PC_QT_LIBS} ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
  add_library(pellucast_sim INTERFACE)
  if(sims)
    list(JOIN sims "," joined_sims)
    target_link_libraries(pellucast_sim INTERFACE "$<LINK_GROUP:RESCAN,${joined_sims}>")
  endif()
  # The demonstration driver (a shared library target pc_sim_driver, made in
  # sim/instrument) takes every stand-in library whole, so the generators that
  # register themselves by static initialisers are all kept.
  if(TARGET pc_sim_driver)
    foreach(s IN LISTS sims)
      target_link_libraries(pc_sim_driver PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${s}>")
    endforeach()
  endif()
endfunction()
