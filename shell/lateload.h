#pragma once
// GIO (with GObject) and libblkid are loaded on their first call, not with
// the program: with libmount, libselinux and libffi that they bring, loading
// and relocating them cost the start a good part of a millisecond before the
// splash can show, and nothing the splash needs calls them. Hand-made, since
// the linker has no lazy loading of a library and Qt no binding for these.
//
// Include this instead of GIO's and libblkid's headers, before any Qt header
// (GLib names a member `signals`, a keyword of Qt's). Inside namespace shell
// the names below are the loaded functions, typed as the headers declare
// them: unqualified calls there, also those inside GLib's type macros
// (G_IS_THEMED_ICON, G_MOUNT), go through the table, and a call that reached
// the library itself would not link.
#include <blkid.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>

#define TV_GIO_FUNCTIONS(X)                                                                        \
    X(g_app_info_get_all)                                                                          \
    X(g_app_info_get_all_for_type)                                                                 \
    X(g_app_info_get_default_for_type)                                                             \
    X(g_app_info_get_icon)                                                                         \
    X(g_app_info_get_id)                                                                           \
    X(g_app_info_get_name)                                                                         \
    X(g_app_info_get_type)                                                                         \
    X(g_app_info_launch)                                                                           \
    X(g_app_info_set_as_default_for_type)                                                          \
    X(g_app_info_should_show)                                                                      \
    X(g_app_launch_context_new)                                                                    \
    X(g_desktop_app_info_new)                                                                      \
    X(g_desktop_app_info_new_from_filename)                                                        \
    X(g_emblemed_icon_get_icon)                                                                    \
    X(g_emblemed_icon_get_type)                                                                    \
    X(g_file_get_path)                                                                             \
    X(g_file_icon_get_file)                                                                        \
    X(g_file_icon_get_type)                                                                        \
    X(g_file_info_get_attribute_string)                                                            \
    X(g_file_info_get_content_type)                                                                \
    X(g_file_new_for_path)                                                                         \
    X(g_file_query_default_handler)                                                                \
    X(g_file_query_info)                                                                           \
    X(g_io_error_quark)                                                                            \
    X(g_mount_can_eject)                                                                           \
    X(g_mount_can_unmount)                                                                         \
    X(g_mount_eject_with_operation)                                                                \
    X(g_mount_eject_with_operation_finish)                                                         \
    X(g_mount_get_icon)                                                                            \
    X(g_mount_get_name)                                                                            \
    X(g_mount_get_root)                                                                            \
    X(g_mount_get_type)                                                                            \
    X(g_mount_get_volume)                                                                          \
    X(g_mount_is_shadowed)                                                                         \
    X(g_mount_unmount_with_operation)                                                              \
    X(g_mount_unmount_with_operation_finish)                                                       \
    X(g_object_ref)                                                                                \
    X(g_object_unref)                                                                              \
    X(g_signal_connect_data)                                                                       \
    X(g_signal_handler_disconnect)                                                                 \
    X(g_themed_icon_get_names)                                                                     \
    X(g_themed_icon_get_type)                                                                      \
    X(g_type_check_instance_cast)                                                                  \
    X(g_type_check_instance_is_a)                                                                  \
    X(g_unix_mount_free)                                                                           \
    X(g_unix_mount_get_device_path)                                                                \
    X(g_unix_mount_get_fs_type)                                                                    \
    X(g_unix_mount_get_mount_path)                                                                 \
    X(g_unix_mount_get_root_path)                                                                  \
    X(g_unix_mount_guess_should_display)                                                           \
    X(g_unix_mount_is_system_internal)                                                             \
    X(g_unix_mount_monitor_get)                                                                    \
    X(g_unix_mounts_get)                                                                           \
    X(g_volume_can_eject)                                                                          \
    X(g_volume_eject_with_operation)                                                               \
    X(g_volume_eject_with_operation_finish)                                                        \
    X(g_volume_get_icon)                                                                           \
    X(g_volume_get_identifier)                                                                     \
    X(g_volume_get_mount)                                                                          \
    X(g_volume_get_name)                                                                           \
    X(g_volume_get_type)                                                                           \
    X(g_volume_monitor_get)                                                                        \
    X(g_volume_monitor_get_mounts)                                                                 \
    X(g_volume_monitor_get_volumes)                                                                \
    X(g_volume_mount)                                                                              \
    X(g_volume_mount_finish)

#define TV_BLKID_FUNCTIONS(X)                                                                      \
    X(blkid_do_probe)                                                                              \
    X(blkid_free_probe)                                                                            \
    X(blkid_new_probe_from_filename)                                                               \
    X(blkid_probe_enable_superblocks)                                                              \
    X(blkid_probe_filter_superblocks_type)                                                         \
    X(blkid_probe_lookup_value)                                                                    \
    X(blkid_probe_set_superblocks_flags)

namespace shell {

namespace lateload {

#define TV_LATELOAD_FIELD(name) decltype(&::name) name;
struct Gio {
    TV_GIO_FUNCTIONS(TV_LATELOAD_FIELD)
};
struct Blkid {
    TV_BLKID_FUNCTIONS(TV_LATELOAD_FIELD)
};
#undef TV_LATELOAD_FIELD

// Both are loaded by the first call of either, from any thread. A library or
// function that is not there ends the process at that call with a line that
// names it and status 127, as the dynamic loader would have at the start
// (the package depends on both).
const Gio& gio();
const Blkid& blkid();

// A function of the library's signature that calls it through its table.
template <auto Field, auto Table, typename F> struct Forward;
template <auto Field, auto Table, typename R, typename... A>
struct Forward<Field, Table, R (*)(A...)> {
    static R call(A... args) { return (Table().*Field)(args...); }
};

} // namespace lateload

#define TV_LATELOAD_GIO(name)                                                                      \
    inline constexpr auto name =                                                                   \
        &lateload::Forward<&lateload::Gio::name, &lateload::gio, decltype(&::name)>::call;
#define TV_LATELOAD_BLKID(name)                                                                    \
    inline constexpr auto name =                                                                   \
        &lateload::Forward<&lateload::Blkid::name, &lateload::blkid, decltype(&::name)>::call;
TV_GIO_FUNCTIONS(TV_LATELOAD_GIO)
// libblkid marks its parameters as never null, which a template argument's
// type cannot carry: the forwarding functions leave that check out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
TV_BLKID_FUNCTIONS(TV_LATELOAD_BLKID)
#pragma GCC diagnostic pop
#undef TV_LATELOAD_GIO
#undef TV_LATELOAD_BLKID

} // namespace shell
