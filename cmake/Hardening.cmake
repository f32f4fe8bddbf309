# Release builds are hardened. On Linux with the flags Debian's dpkg-buildflags gives
# with every hardening feature (fortified functions, stack protector, format checks,
# PIE, RELRO with immediate binding), so that lintian finds nothing to report; on
# Windows with ASLR (high entropy) and DEP. Sanitizer and fuzz builds keep their own
# instrumentation, and debug builds stay plain for the debugger.
if(VORNIX_SANITIZE OR VORNIX_FUZZ OR MSVC)
  return()
endif()

set(release_configurations "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

if(WIN32)
  add_link_options("$<${release_configurations}:LINKER:--dynamicbase,--nxcompat,--high-entropy-va>")
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_definitions("$<${release_configurations}:_FORTIFY_SOURCE=2>")
add_compile_options("$<${release_configurations}:-fstack-protector-strong;-Wformat;-Werror=format-security>")
add_link_options("$<${release_configurations}:LINKER:-z,relro,-z,now>")
