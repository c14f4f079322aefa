/*
 * Fills one process-wide table of libcurl function pointers and hands it out through Curl(). The
 * build switch selects how: either the shared library is opened and each function looked up by
 * name, or the addresses come from normal linking. Callers see the same table both ways and have
 * to test for null before using it.
 */
#include "ui/net/CurlLibrary.h"

#ifdef DUVANTO_CURL_AT_RUN_TIME
#include <dlfcn.h>

#include <cstring>
#endif

namespace duvanto {
namespace {

#ifdef DUVANTO_CURL_AT_RUN_TIME

// The pointer type comes from the table's member, so the name passed in must be that very
// function's: dlsym knows nothing of signatures.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    void* symbol = dlsym(library, name);
    // A function's address as dlsym gives it: copied, as object and function pointers do not
    // convert into each other in standard C++.
    static_assert(sizeof symbol == sizeof function);
    std::memcpy(&function, &symbol, sizeof function);
    return symbol != nullptr;
}

bool Load(CurlLibrary& api) {
    // The run-time name of Debian's libcurl4 (the OpenSSL flavour the build compiles against).
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return false;
    }
    // Stops at the first name not found. The table is then half filled and its pointers die with
    // dlclose below, but Curl() returns null, so they are not handed out.
    const bool bound =
        Bind(library, "curl_global_init", api.global_init) &&
        Bind(library, "curl_multi_init", api.multi_init) &&
        Bind(library, "curl_multi_setopt", api.multi_setopt) &&
        Bind(library, "curl_multi_add_handle", api.multi_add_handle) &&
        Bind(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
        Bind(library, "curl_multi_socket_action", api.multi_socket_action) &&
        Bind(library, "curl_multi_info_read", api.multi_info_read) &&
        Bind(library, "curl_multi_cleanup", api.multi_cleanup) &&
        Bind(library, "curl_easy_init", api.easy_init) &&
        Bind(library, "curl_easy_setopt", api.easy_setopt) &&
        Bind(library, "curl_easy_getinfo", api.easy_getinfo) &&
        Bind(library, "curl_easy_strerror", api.easy_strerror) &&
        Bind(library, "curl_easy_cleanup", api.easy_cleanup) &&
        Bind(library, "curl_slist_append", api.slist_append) &&
        Bind(library, "curl_slist_free_all", api.slist_free_all) &&
        Bind(library, "curl_url", api.url) && Bind(library, "curl_url_set", api.url_set) &&
        Bind(library, "curl_url_get", api.url_get) &&
        Bind(library, "curl_url_cleanup", api.url_cleanup) && Bind(library, "curl_free", api.free);
    if (!bound) {
        dlclose(library);
    }
    // Otherwise it stays open for the life of the process.
    return bound;
}

#else

// The list follows the member order of CurlLibrary. Functions of equal type, such as multi_init
// and easy_init, could be swapped without a compile error.
bool Load(CurlLibrary& api) {
    api = {&curl_global_init,
           &curl_multi_init,
           &curl_multi_setopt,
           &curl_multi_add_handle,
           &curl_multi_remove_handle,
           &curl_multi_socket_action,
           &curl_multi_info_read,
           &curl_multi_cleanup,
           &curl_easy_init,
           &curl_easy_setopt,
           &curl_easy_getinfo,
           &curl_easy_strerror,
           &curl_easy_cleanup,
           &curl_slist_append,
           &curl_slist_free_all,
           &curl_url,
           &curl_url_set,
           &curl_url_get,
           &curl_url_cleanup,
           &curl_free};
    return true;
}

#endif

}  // namespace

// Function-local statics are initialised once, even with several threads calling. The && keeps
// global_init from being called through a null pointer when loading failed. A failure is
// remembered too: later calls return null without trying again.
const CurlLibrary* Curl() {
    static CurlLibrary api;
    static const bool ready = Load(api) && api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready ? &api : nullptr;
}

}  // namespace duvanto
