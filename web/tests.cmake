# The web module (web/, built by scripts/build-wasm with emscripten): its
# output against the native library's, the npm package's API and the
# playground in a real browser. Included by tests/CMakeLists.txt.
add_executable(corvane_web_reference ${PROJECT_SOURCE_DIR}/web/reference.cpp
                                     ${PROJECT_SOURCE_DIR}/web/corvane_wasm.cpp)
target_link_libraries(corvane_web_reference PRIVATE Corvane::corvane)

find_program(CORVANE_NODE node)
find_program(CORVANE_EMCMAKE emcmake)
if(CORVANE_NODE AND CORVANE_EMCMAKE)
  add_test(NAME WebModuleBuild
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-wasm)
  # One module for every native build (it does not depend on their options).
  set_tests_properties(WebModuleBuild PROPERTIES FIXTURES_SETUP web_module TIMEOUT 1200
                       SKIP_RETURN_CODE 77)
  add_test(NAME WebModuleMatchesNative
    COMMAND ${CORVANE_NODE} --test ${PROJECT_SOURCE_DIR}/web/test/identity.test.mjs)
  add_test(NAME WebPackage
    COMMAND ${CORVANE_NODE} --test ${PROJECT_SOURCE_DIR}/web/test/api.test.mjs)
  add_test(NAME WebPlayground
    COMMAND ${CORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/test/playground.browser.mjs)
  set_tests_properties(WebModuleMatchesNative WebPackage WebPlayground PROPERTIES
    FIXTURES_REQUIRED web_module TIMEOUT 900 SKIP_RETURN_CODE 77
    ENVIRONMENT "CORVANE_WEB_REFERENCE=$<TARGET_FILE:corvane_web_reference>")
else()
  message(STATUS "node or emscripten's emcmake not found: the web module's tests are left out")
endif()
