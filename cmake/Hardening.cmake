# The hardening Debian builds its packages with: a stack protector, position
# independent executables, a read-only relocation table bound at start-up,
# and fortified libc calls. -DTV_HARDENING=OFF builds without any of it.
option(TV_HARDENING "Build with stack protector, PIE, full RELRO and fortified calls" ON)
if(TV_HARDENING)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
  # Fortified calls need the optimiser, and a sanitizer build checks the
  # same calls its own way.
  get_directory_property(_tv_options COMPILE_OPTIONS)
  if(NOT "${CMAKE_CXX_FLAGS};${_tv_options}" MATCHES "-fsanitize")
    add_compile_options(
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()
