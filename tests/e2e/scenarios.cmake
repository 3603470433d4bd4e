# Registered with tv_e2e_test(NAME SCRIPT [ARGS...]).
tv_e2e_test(browse_views browse_views.sh)
tv_e2e_test(browse_open browse_open.sh)
tv_e2e_test(actions_buttons actions_buttons.sh)
tv_e2e_test(dialogs_ops dialogs_ops.sh)
tv_e2e_test(dialogs_progress dialogs_progress.sh)
tv_e2e_test(quit_close quit_close.sh)
tv_e2e_test(quit_countdown quit_countdown.sh)
tv_e2e_test(about_box about_box.sh)
