#pragma once

#include <curl/curl.h>

#include <string>

namespace duvanto {

// The libcurl functions that the exchange calls. Where the build opens libcurl at run time
// (Linux), it is opened at the first exchange rather than at start-up: libcurl brings some
// twenty libraries of its own (two TLS stacks, LDAP, SSH, RTMP, HTTP/2...), and loading them
// would lengthen every start of the window, polling or not.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// The oldest libcurl the exchange runs on: CURLOPT_QUICK_EXIT and CURLOPT_CA_CACHE_TIMEOUT
// came with 7.87.
inline constexpr unsigned kOldestCurl = 0x075700;

// What opening libcurl came to: the functions, or why there are none, in the words the status
// cell's tooltip shows (the library's name and what failed).
struct CurlLoad {
    const CurlLibrary* api = nullptr;
    bool https = false;   // built with a TLS library
    std::string problem;  // empty when api is set
};

// Opens the library of that name (where the build opens libcurl at run time; elsewhere the
// name is only reported), binds every function, checks its version and initialises it. Each
// call that succeeds keeps the library open for the life of the process.
CurlLoad LoadCurl(const char* name);

// Debian's libcurl4 (the OpenSSL flavour the build compiles against), opened once for the
// process.
const CurlLoad& SystemCurl();

// SystemCurl()'s functions; null when it could not be opened.
const CurlLibrary* Curl();

}  // namespace duvanto
