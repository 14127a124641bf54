# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Dear ImGui 1.86 and its OpenGL 3 renderer as a static library `imgui`, built
# from Debian's source package that scripts/fetch_imgui.sh unpacks into the
# build tree. Third-party code: compiled without our warning flags, and its
# headers reach our targets as system headers so -Werror does not apply to them.
# The renderer uses the GL loader it embeds (imgui_impl_opengl3_loader.h),
# which finds libGL with dlopen at run time.

set(TARNWICK_THIRD_PARTY_DIR ${PROJECT_SOURCE_DIR}/build/third_party
  CACHE PATH "Where the fetch scripts put third-party sources")
set(TARNWICK_IMGUI_DIR ${TARNWICK_THIRD_PARTY_DIR}/imgui)

if(NOT EXISTS ${TARNWICK_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch_imgui.sh ${TARNWICK_IMGUI_DIR}
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "scripts/fetch_imgui.sh failed: ${fetch_result}")
  endif()
endif()

add_library(imgui STATIC
  ${TARNWICK_IMGUI_DIR}/imgui.cpp
  ${TARNWICK_IMGUI_DIR}/imgui_draw.cpp
  ${TARNWICK_IMGUI_DIR}/imgui_tables.cpp
  ${TARNWICK_IMGUI_DIR}/imgui_widgets.cpp
  ${TARNWICK_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${TARNWICK_IMGUI_DIR} ${TARNWICK_IMGUI_DIR}/backends)
target_link_libraries(imgui PRIVATE ${CMAKE_DL_LIBS})
# Its own warnings under C++20 (enum arithmetic) are not ours to fix.
target_compile_options(imgui PRIVATE -w)
# The backend's embedded GL loader writes one function pointer past its named
# array but inside the same union; UBSan's bounds check would abort on it.
if(TARNWICK_SANITIZE MATCHES "undefined")
  set_source_files_properties(${TARNWICK_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=bounds)
endif()
# 32-bit indices: one frame's scope alone can pass 65 536 vertices, and every
# user of ImGui's headers must agree on the index type.
target_compile_definitions(imgui PUBLIC "ImDrawIdx=unsigned int")
tarnwick_module_code(imgui)

