// libmpv, opened by path the first time the program plays something rather than linked: the library pulls in
// some two hundred shared libraries of its own, which a start that shows no media should not map and relocate.
// Every call into libmpv goes through the table below, resolved once per process.
#pragma once

#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>

namespace sorel::app {

struct MpvLibrary {
    decltype(&::mpv_client_api_version) client_api_version;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_free) free;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_request_log_messages) request_log_messages;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_command) command;
    decltype(&::mpv_set_property) set_property;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_get_property_async) get_property_async;
    decltype(&::mpv_get_property_string) get_property_string;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
};

// Opens the library on the first call (thread-safe) and returns its table, or nullptr when it cannot be opened
// or lacks a function; `failure` then says why, in French. Later calls repeat the first outcome.
const MpvLibrary* loadMpvLibrary(QString* failure = nullptr);

// The table of a library already loaded by loadMpvLibrary. Only code that runs after a successful load (a
// player, its renderer) calls it.
const MpvLibrary& mpv();

} // namespace sorel::app
