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

# Unity builds: each target compiles its units in batches of eight, so the Qt
# and standard-library code a unit pulls in is parsed and generated once per
# batch instead of once per unit. Units of a target share a batch, so their
# file-local names must differ; scripts/check-unity-names.py guards that and
# cmake/UnityExclusions.cmake lists the units kept out of the batches.
option(VELMIRA_UNITY "Compile each target's units in batches" ON)
if(VELMIRA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # In a batch every unit is an included file, so GCC reads a class of a
  # unit's own with a member from its anonymous namespace as a header's fault.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# The test macros' __FILE__ would carry the checkout's absolute path into the
# objects, so another checkout of the same commit (CI's clone) could reuse no
# test object from the compiler cache. Source paths are written relative to
# the tree's root instead.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
