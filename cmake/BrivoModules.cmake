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
# name the features whose state it uses; UI_DEPS the features whose state or widgets its screens
# use.
function(brivo_feature name)
  cmake_parse_arguments(F "" "" "DEPS;UI_DEPS;LIBS" ${ARGN})
  set(deps brivo_core platform)
  foreach(dep IN LISTS F_DEPS)
    list(APPEND deps feature_${dep})
  endforeach()
  brivo_module(feature_${name} DIRS features/${name}
               EXCLUDE features/${name}/presentation/screens features/${name}/presentation/widgets
               DEPS ${deps} ${F_LIBS})
  file(GLOB_RECURSE ui CONFIGURE_DEPENDS ${BRIVO_SRC}/features/${name}/presentation/screens/*
       ${BRIVO_SRC}/features/${name}/presentation/widgets/*)
  set(ui_deps feature_${name} brivo_core_ui)
  foreach(dep IN LISTS F_UI_DEPS)
    if(TARGET feature_${dep}_ui)
      list(APPEND ui_deps feature_${dep}_ui)
    else()
      list(APPEND ui_deps feature_${dep})
    endif()
  endforeach()
  if(ui)
    brivo_module(feature_${name}_ui DIRS features/${name}/presentation/screens
                 features/${name}/presentation/widgets DEPS ${ui_deps})
    set_property(GLOBAL APPEND PROPERTY BRIVO_FEATURES feature_${name}_ui)
  else()
    add_library(feature_${name}_ui INTERFACE)
    target_link_libraries(feature_${name}_ui INTERFACE feature_${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY BRIVO_FEATURES feature_${name})
endfunction()

# One GoogleTest program per test folder, discovered by CTest when the tests run.
function(brivo_test name)
  cmake_parse_arguments(T "" "" "DIRS;DEPS" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
