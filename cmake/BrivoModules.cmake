# Every source folder of the application belongs to one module: a static library that the shared
# library `brivo_app` is built from and that tests link on their own.
#
# A module sees only the headers of the modules it links. Each module publishes its headers as a
# tree of links under <build>/include/<module>, and that tree is its only include directory, so
# an include of a module it does not depend on (a layer above it, or a feature it does not
# declare) fails to build. Layers point down: runner -> app -> features -> platform -> core.
set(BRIVO_SRC ${PROJECT_SOURCE_DIR}/src)
function(brivo_module name)
  cmake_parse_arguments(M "" "KIND" "DIRS;EXCLUDE;DEPS" ${ARGN})
  if(NOT M_KIND)
    set(M_KIND STATIC)
  endif()
  set(sources "")
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${BRIVO_SRC}/${dir}/*.cpp ${BRIVO_SRC}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${BRIVO_SRC}/${dir}/")
  endforeach()
  set(published ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${published})
  file(MAKE_DIRECTORY ${published})
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      file(RELATIVE_PATH rel ${BRIVO_SRC} ${file})
      get_filename_component(folder ${published}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${file} ${published}/${rel} SYMBOLIC)
    endif()
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} ${M_KIND} ${sources})
  target_include_directories(${name} PUBLIC ${published})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  if(BRIVO_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  set_property(GLOBAL APPEND PROPERTY BRIVO_MODULES ${name})
endfunction()

# A feature is two modules: feature_<name> (data, domain and the providers: the state other
# features may use) and, when it has screens or widgets, feature_<name>_ui on top of it. DEPS
# name the features whose state it uses; UI_DEPS the features whose screens or widgets its own
# use (their UI modules). LIBS are libraries outside the application.
#
# Features are nodes of one graph, each of its modules a node of its own: feature_<name>, its
# feature_<name>_ui and its rooms. A feature names only features declared before it, links only
# what it names, and brivo_features_done() refuses a cycle and any link it did not declare.
#
# UI_LATER leaves the UI module to brivo_feature_ui(), for a feature whose screens stand on a
# feature that itself stands on this one's state, or on its own rooms.
function(brivo_feature name)
  cmake_parse_arguments(F "UI_LATER" "" "DEPS;UI_DEPS;LIBS" ${ARGN})
  _brivo_names_of(deps "${F_DEPS}" "")
  _brivo_names_of(ui_deps "" "${F_UI_DEPS}")
  # A folder of the feature other than its layers is a room, a module of its own.
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${BRIVO_SRC}/features/${name}
       ${BRIVO_SRC}/features/${name}/*)
  set(rooms "")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${BRIVO_SRC}/features/${name}/${child} AND NOT child MATCHES
                                                                 "^(data|domain|presentation)$")
      list(APPEND rooms features/${name}/${child})
    endif()
  endforeach()
  _brivo_feature_module(feature_${name} "${deps}"
    DIRS features/${name}
    EXCLUDE features/${name}/presentation/screens features/${name}/presentation/widgets ${rooms}
    DEPS brivo_core platform records ${deps} ${F_LIBS})
  set_property(GLOBAL PROPERTY BRIVO_ROOMS_OF_${name} "${rooms}")
  if(F_UI_LATER)
    if(F_UI_DEPS)
      message(FATAL_ERROR "Feature ${name}: UI_DEPS go to its brivo_feature_ui(), as it says UI_LATER")
    endif()
    set_property(GLOBAL PROPERTY BRIVO_UI_LATER_${name} TRUE)
  else()
    brivo_feature_ui(${name} UI_DEPS ${F_UI_DEPS})
  endif()
endfunction()

# The screens and widgets of a feature: feature_<name>_ui, over the feature's state. DEPS and
# UI_DEPS as for brivo_feature; ROOMS the feature's own rooms its screens use.
function(brivo_feature_ui name)
  cmake_parse_arguments(F "" "" "DEPS;UI_DEPS;ROOMS" ${ARGN})
  if(NOT TARGET feature_${name})
    message(FATAL_ERROR "brivo_feature_ui(${name}) comes after brivo_feature(${name})")
  endif()
  _brivo_names_of(deps "${F_DEPS}" "${F_UI_DEPS}")
  foreach(room IN LISTS F_ROOMS)
    list(APPEND deps feature_${name}_${room})
  endforeach()
  file(GLOB_RECURSE ui CONFIGURE_DEPENDS ${BRIVO_SRC}/features/${name}/presentation/screens/*
       ${BRIVO_SRC}/features/${name}/presentation/widgets/*)
  if(ui)
    _brivo_feature_module(feature_${name}_ui "feature_${name};${deps}"
      DIRS features/${name}/presentation/screens features/${name}/presentation/widgets
      DEPS feature_${name} brivo_core_ui card_kit ${deps})
  else()
    add_library(feature_${name}_ui INTERFACE)
    target_link_libraries(feature_${name}_ui INTERFACE feature_${name} ${deps})
    _brivo_declare(feature_${name}_ui "feature_${name};${deps}")
  endif()
endfunction()

# A room of a big feature: the module feature_<feature>_<room> over the folder
# features/<feature>/<room>, standing on the feature's state (feature_<feature>). DEPS and
# UI_DEPS as for brivo_feature; ROOMS the rooms of the same feature it uses, which come before
# it. Another feature names a room as <feature>/<room> among its DEPS.
function(brivo_room feature room)
  cmake_parse_arguments(R "" "" "DEPS;UI_DEPS;ROOMS;LIBS" ${ARGN})
  if(NOT TARGET feature_${feature})
    message(FATAL_ERROR "brivo_room(${feature} ${room}) comes after brivo_feature(${feature})")
  endif()
  get_property(ui_later GLOBAL PROPERTY BRIVO_UI_LATER_${feature})
  if(NOT ui_later)
    message(FATAL_ERROR "Feature ${feature} has rooms: it says UI_LATER and declares its "
                        "screens with brivo_feature_ui() after them")
  endif()
  _brivo_names_of(deps "${R_DEPS}" "${R_UI_DEPS}")
  foreach(sibling IN LISTS R_ROOMS)
    list(APPEND deps feature_${feature}_${sibling})
  endforeach()
  _brivo_feature_module(feature_${feature}_${room} "feature_${feature};${deps}"
    DIRS features/${feature}/${room}
    DEPS feature_${feature} brivo_core_ui card_kit ${deps} ${R_LIBS})
  set_property(GLOBAL APPEND PROPERTY BRIVO_DECLARED_ROOMS features/${feature}/${room})
endfunction()

# The module names that feature names stand for: <name> is feature_<name> among `plain`, and
# feature_<name>_ui among `ui`; <feature>/<room> is the room's module.
function(_brivo_names_of out plain ui)
  set(names "")
  foreach(dep IN LISTS plain)
    string(REPLACE "/" "_" dep "${dep}")
    list(APPEND names feature_${dep})
  endforeach()
  foreach(dep IN LISTS ui)
    if(dep MATCHES "/")
      string(REPLACE "/" "_" dep "${dep}")
      list(APPEND names feature_${dep})
    else()
      list(APPEND names feature_${dep}_ui)
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(_brivo_feature_module name uses)
  brivo_module(${name} ${ARGN})
  _brivo_declare(${name} "${uses}")
endfunction()

function(_brivo_declare name uses)
  list(FILTER uses EXCLUDE REGEX "^$")
  set_property(GLOBAL APPEND PROPERTY BRIVO_FEATURES ${name})
  set_property(GLOBAL PROPERTY BRIVO_USES_${name} "${uses}")
endfunction()

# The feature modules a module links, directly.
function(_brivo_links_of out module features)
  get_target_property(type ${module} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${module} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${module} LINK_LIBRARIES)
  endif()
  set(found "")
  foreach(link IN LISTS links)
    if(link IN_LIST features)
      list(APPEND found ${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Depth first from `module`; `path` is the chain that led here. Sets BRIVO_CYCLE to the first
# cycle found.
function(_brivo_visit module path features)
  get_property(state GLOBAL PROPERTY BRIVO_VISIT_${module})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    list(FIND path ${module} at)
    list(SUBLIST path ${at} -1 cycle)
    list(APPEND cycle ${module})
    list(JOIN cycle " -> " text)
    set_property(GLOBAL PROPERTY BRIVO_CYCLE "${text}")
    return()
  endif()
  set_property(GLOBAL PROPERTY BRIVO_VISIT_${module} open)
  list(APPEND path ${module})
  _brivo_links_of(links ${module} "${features}")
  foreach(link IN LISTS links)
    _brivo_visit(${link} "${path}" "${features}")
    get_property(cycle GLOBAL PROPERTY BRIVO_CYCLE)
    if(cycle)
      return()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY BRIVO_VISIT_${module} done)
endfunction()

# After the last feature: checks the graph of features and makes `brivo_features`, every feature
# module, for the application. Configuring fails on a cycle, on a feature module linking a
# feature it does not declare, on a feature naming one declared after it (or never), and on a
# room folder no brivo_room() builds.
function(brivo_features_done)
  get_property(features GLOBAL PROPERTY BRIVO_FEATURES)
  foreach(module IN LISTS features)
    _brivo_visit(${module} "" "${features}")
    get_property(cycle GLOBAL PROPERTY BRIVO_CYCLE)
    if(cycle)
      message(FATAL_ERROR "Features form a cycle: ${cycle}. What both sides need belongs lower "
                          "(a shared record, a core interface or a registration).")
    endif()
  endforeach()
  set(declared "")
  foreach(module IN LISTS features)
    get_property(uses GLOBAL PROPERTY BRIVO_USES_${module})
    foreach(use IN LISTS uses)
      if(NOT use IN_LIST declared)
        message(FATAL_ERROR "${module} uses ${use}, which is declared after it or not at all: "
                            "a feature comes after every feature it uses")
      endif()
    endforeach()
    _brivo_links_of(links ${module} "${features}")
    foreach(link IN LISTS links)
      if(NOT link IN_LIST uses)
        message(FATAL_ERROR "${module} links ${link} without declaring it")
      endif()
    endforeach()
    list(APPEND declared ${module})
  endforeach()
  file(GLOB feature_dirs LIST_DIRECTORIES true ${BRIVO_SRC}/features/*)
  get_property(rooms_built GLOBAL PROPERTY BRIVO_DECLARED_ROOMS)
  foreach(dir IN LISTS feature_dirs)
    get_filename_component(feature ${dir} NAME)
    get_property(rooms GLOBAL PROPERTY BRIVO_ROOMS_OF_${feature})
    foreach(room IN LISTS rooms)
      if(NOT room IN_LIST rooms_built)
        message(FATAL_ERROR "${room} is a room no brivo_room() builds")
      endif()
    endforeach()
    get_property(ui_later GLOBAL PROPERTY BRIVO_UI_LATER_${feature})
    if(ui_later AND NOT TARGET feature_${feature}_ui)
      message(FATAL_ERROR "Feature ${feature} says UI_LATER but no brivo_feature_ui() follows")
    endif()
  endforeach()
  add_library(brivo_features INTERFACE)
  target_link_libraries(brivo_features INTERFACE ${features})
endfunction()

# One GoogleTest program per test folder, its suites discovered by CTest when the tests run. ALONE
# names the suites whose tests each need a process of their own.
include(${CMAKE_CURRENT_LIST_DIR}/BrivoTestSuites.cmake)
function(brivo_test name)
  cmake_parse_arguments(T "" "" "DIRS;DEPS;ALONE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS T_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE brivo_test_support ${T_DEPS})
  if(BRIVO_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  brivo_discover_suites(${name} ALONE ${T_ALONE})
endfunction()
