# lumaro_ax_plugin(<Name> IDENTIFIER <bundle id> PRINCIPAL <glue class>
#                  [GLUE <further glue classes>...] [RESOURCES <dir>]
#                  SOURCES ... [TESTS ...] [TSAN])
#
# Adds an accessibility plug-in: a loadable module with the plug-in pattern's
# common sources, in the bundle folder
# <build>/lib/lumaro/AccessibilityBundles/<Name>.axbundle with its Info.json
# and the string tables of Resources/<language>.lproj/*.json; and, with TESTS, a test
# executable (label "accessibility") that loads the bundle into fake hosts;
# TSAN puts that executable in the ThreadSanitizer run (see lumaro_test).
include_guard(GLOBAL)


function(lumaro_ax_plugin name)
  set(AX_COMMON_DIR ${CMAKE_SOURCE_DIR}/accessibility/common)
  cmake_parse_arguments(ARG "TSAN" "IDENTIFIER;PRINCIPAL;RESOURCES" "GLUE;SOURCES;TESTS" ${ARGN})
  if(NOT ARG_RESOURCES)
    set(ARG_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Resources)
  endif()
  set(bundle_dir ${CMAKE_BINARY_DIR}/lib/lumaro/AccessibilityBundles/${name}.axbundle)
  lumaro_library(${name} MODULE
    SOURCES ${ARG_SOURCES} ${AX_COMMON_DIR}/BundleMain.cpp ${AX_COMMON_DIR}/Glue.cpp ${AX_COMMON_DIR}/Localizer.cpp
    DEPS platform_viewloom platform_axruntime)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  set(glue_json "")
  foreach(glue ${ARG_GLUE})
    if(glue_json)
      string(APPEND glue_json ", ")
    endif()
    string(APPEND glue_json "\"${glue}\"")
  endforeach()
  file(GENERATE OUTPUT ${bundle_dir}/Info.json CONTENT
"{
  \"identifier\": \"${ARG_IDENTIFIER}\",
  \"executable\": \"${name}.so\",
  \"principalClass\": \"${ARG_PRINCIPAL}\",
  \"AXGlueClasses\": [${glue_json}]
}
")
  file(GLOB_RECURSE tables RELATIVE ${ARG_RESOURCES} CONFIGURE_DEPENDS ${ARG_RESOURCES}/*.lproj/*.json)
  foreach(table ${tables})
    configure_file(${ARG_RESOURCES}/${table} ${bundle_dir}/${table} COPYONLY)
  endforeach()

  if(ARG_TESTS)
    set(tsan "")
    if(ARG_TSAN)
      set(tsan TSAN)
    endif()
    lumaro_test(${name}_tests LABEL accessibility ${tsan} SOURCES ${ARG_TESTS} DEPS ax_plugin_testing)
    add_dependencies(${name}_tests ${name})
    set_target_properties(${name}_tests PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()
