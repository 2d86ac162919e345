# The optimised program's code layout. Scattered through the binary, the code
# that runs at start-up makes the kernel map in nearly all of the program, as
# a page touched pulls its neighbours in. In an optimised build every function
# and datum gets a section of its own, so that the program's link (with the
# GNU linker) drops what nothing uses and places the start-up functions, which
# bench/order_startup_code.py lists, together in front of the rest (unless
# VELMIRA_STARTUP_ORDER is off, for a build that makes that list anew). The
# sanitizer and debug builds stay as they are.

option(VELMIRA_STARTUP_ORDER "Place the start-up code first in an optimised program" ON)

if(NOT VELMIRA_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(VELMIRA_CODE_LAYOUT ON)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# Links the target with unused sections dropped and the functions the linker
# script names placed first; the script only adds to the linker's own.
function(velmira_lay_out_code target order_script)
  if(VELMIRA_CODE_LAYOUT)
    target_link_options(${target} PRIVATE LINKER:--gc-sections)
  endif()
  if(VELMIRA_CODE_LAYOUT AND VELMIRA_STARTUP_ORDER)
    target_link_options(${target} PRIVATE "LINKER:-T,${order_script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order_script})
  endif()
endfunction()
