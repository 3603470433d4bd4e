# -DTV_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer. Any report ends the process with an error, so a
# test that causes one fails (scripts/test.sh also collects the reports).
option(TV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
