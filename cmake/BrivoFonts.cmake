# The typefaces the design system draws with, taken from the npm font packages that
# scripts/setup installs. They are copied into <build>/fonts, where the program finds them
# (beside it, or through the compile-time fallback path); a missing file is skipped and the
# application falls back to the system font.
set(BRIVO_FONT_PACKAGES ${PROJECT_SOURCE_DIR}/third_party/fonts/node_modules/@expo-google-fonts)
set(BRIVO_FONTS_DIR ${CMAKE_BINARY_DIR}/fonts)
set(BRIVO_FONT_FILES
    dm-sans/300Light/DMSans_300Light.ttf
    dm-sans/400Regular/DMSans_400Regular.ttf
    dm-sans/500Medium/DMSans_500Medium.ttf
    dm-sans/600SemiBold/DMSans_600SemiBold.ttf
    dm-sans/700Bold/DMSans_700Bold.ttf
    material-symbols-outlined/400Regular/MaterialSymbolsOutlined_400Regular.ttf
    material-symbols-rounded/400Regular/MaterialSymbolsRounded_400Regular.ttf)

function(brivo_add_fonts target)
  set(sources "")
  set(outputs "")
  foreach(rel IN LISTS BRIVO_FONT_FILES)
    set(src ${BRIVO_FONT_PACKAGES}/${rel})
    get_filename_component(name ${rel} NAME)
    if(EXISTS ${src})
      # At configure time, so a fresh tree runs at once; the rule below keeps it current.
      file(COPY ${src} DESTINATION ${BRIVO_FONTS_DIR})
      list(APPEND sources ${src})
      list(APPEND outputs ${BRIVO_FONTS_DIR}/${name})
    else()
      message(STATUS "Font not found (run scripts/setup): ${rel}")
    endif()
  endforeach()
  if(outputs)
    add_custom_command(OUTPUT ${outputs}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIVO_FONTS_DIR}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} ${BRIVO_FONTS_DIR}
                       DEPENDS ${sources} VERBATIM)
    add_custom_target(brivo_fonts DEPENDS ${outputs})
    add_dependencies(${target} brivo_fonts)
  endif()
  target_compile_definitions(${target} PRIVATE BRIVO_FONTS_FALLBACK_DIR="${BRIVO_FONTS_DIR}")
endfunction()
