# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair

# The Windows version resource a shipped file carries (product, publisher,
# version): Windows shows it, and the setup program reads it to tell a
# tarnwick file from another's.
if(WIN32)
  enable_language(RC)
endif()

# tarnwick_version_resource(TARGET VFT_DLL|VFT_APP DESCRIPTION)
function(tarnwick_version_resource target filetype description)
  set(TARNWICK_RC_FILETYPE ${filetype})
  set(TARNWICK_RC_DESCRIPTION "${description}")
  set(TARNWICK_RC_NAME ${target})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
