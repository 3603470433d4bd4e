# Registered with tv_e2e_test(NAME SCRIPT [ARGS...]).
