/*
 * Opens the libmpv shared library at run time and fills a table of function pointers from it, one
 * per entry point the program uses. The load runs once per process, and its outcome, table or
 * failure text, is kept in a function-local static that both public functions read. loadMpvLibrary
 * reports whether the table is usable, while mpv() hands it out unchecked, so a successful load
 * must come first.
 */
#include "app/services/media/mpv_library.h"

#include <QLibrary>

#include <type_traits>

namespace sorel::app {
namespace {

// The library's file name follows its client API's major version.
QString libraryName()
{
    // The major version sits in the upper 16 bits: 0x20003 >> 16 is 2, which gives "libmpv.so.2".
    return QStringLiteral("libmpv.so.%1").arg(MPV_CLIENT_API_VERSION >> 16);
}

struct Loaded {
    MpvLibrary table{};
    bool usable = false;
    QString failure;
};

Loaded load()
{
    Loaded loaded;
    // Kept open for the whole run: players live until the process ends.
    auto* library = new QLibrary(libraryName());
    if (!library->load()) {
        loaded.failure = QStringLiteral("Moteur multimédia introuvable : %1 (%2)").arg(libraryName(), library->errorString());
        delete library;
        return loaded;
    }
    QString& why = loaded.failure;
    // Resolves one symbol into its slot, casting to the slot's own type. The failure text names
    // just the first missing function; later misses leave null slots.
    auto need = [&](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library->resolve(name));
        if (!slot && why.isEmpty())
            why = QStringLiteral("Moteur multimédia incompatible : %1 n'a pas la fonction %2")
                      .arg(libraryName(), QString::fromLatin1(name));
    };
    MpvLibrary& t = loaded.table;
    need("mpv_client_api_version", t.client_api_version);
    need("mpv_error_string", t.error_string);
    need("mpv_free", t.free);
    need("mpv_create", t.create);
    need("mpv_initialize", t.initialize);
    need("mpv_terminate_destroy", t.terminate_destroy);
    need("mpv_set_option_string", t.set_option_string);
    need("mpv_request_log_messages", t.request_log_messages);
    need("mpv_observe_property", t.observe_property);
    need("mpv_set_wakeup_callback", t.set_wakeup_callback);
    need("mpv_wait_event", t.wait_event);
    need("mpv_command", t.command);
    need("mpv_set_property", t.set_property);
    need("mpv_set_property_string", t.set_property_string);
    need("mpv_set_property_async", t.set_property_async);
    need("mpv_get_property", t.get_property);
    need("mpv_get_property_async", t.get_property_async);
    need("mpv_get_property_string", t.get_property_string);
    need("mpv_render_context_create", t.render_context_create);
    need("mpv_render_context_free", t.render_context_free);
    need("mpv_render_context_render", t.render_context_render);
    need("mpv_render_context_set_update_callback", t.render_context_set_update_callback);
    need("mpv_render_context_update", t.render_context_update);
    // One missing function is enough to make the whole table unusable.
    loaded.usable = why.isEmpty();
    return loaded;
}

const Loaded& loadedOnce()
{
    // C++ runs this initialiser once even when threads race to it; the others wait for the result.
    static const Loaded loaded = load();
    return loaded;
}

} // namespace

const MpvLibrary* loadMpvLibrary(QString* failure)
{
    const Loaded& loaded = loadedOnce();
    if (failure)
        *failure = loaded.failure;
    return loaded.usable ? &loaded.table : nullptr;
}

const MpvLibrary& mpv()
{
    return loadedOnce().table;
}

} // namespace sorel::app
