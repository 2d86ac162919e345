# Build speed: a compiler cache, a fast linker and light debug information in
# the sanitizer build. Each one is used only when it is installed, so a bare
# machine still builds.

find_program(VELMIRA_CCACHE ccache)
if(VELMIRA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMIRA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMIRA_CCACHE})
endif()

find_program(VELMIRA_MOLD mold)
if(VELMIRA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Sanitizer reports need file and line, not local variables: -g1 keeps the
# line tables and makes objects and links several times smaller.
if(VELMIRA_SANITIZE)
  add_compile_options(-g1)
endif()
