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
  # same calls its own way. A level the packager gives (dpkg-buildflags'
  # CPPFLAGS reach CMake in CXXFLAGS) or the compiler sets by itself stays
  # as it is: only where there is none is one added.
  get_directory_property(_tv_options COMPILE_OPTIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _tv_type)
  set(_tv_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_tv_type}}")
  if(NOT "${_tv_flags};${_tv_options}" MATCHES "-fsanitize" AND NOT _tv_flags MATCHES
                                                                 "_FORTIFY_SOURCE")
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -O2)
    check_cxx_source_compiles("#ifndef _FORTIFY_SOURCE\n#error none\n#endif\nint main() {}"
                              TV_COMPILER_FORTIFIES)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT TV_COMPILER_FORTIFIES)
      add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    endif()
  endif()
endif()
