#include "exchange/CurlLibrary.h"

#include <cstdio>
#include <memory>

#ifdef DUVANTO_CURL_AT_RUN_TIME
#include <dlfcn.h>

#include <cstring>
#endif

namespace duvanto {
namespace {

std::string VersionText(unsigned number) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", (number >> 16) & 0xFF, (number >> 8) & 0xFF,
                  number & 0xFF);
    return text;
}

#ifdef DUVANTO_CURL_AT_RUN_TIME

template <typename Function>
bool Bind(void* library, const char* name, Function& function, std::string& missing) {
    if (!missing.empty()) {
        return false;
    }
    void* symbol = dlsym(library, name);
    // A function's address as dlsym gives it: copied, as object and function pointers do not
    // convert into each other in standard C++.
    static_assert(sizeof symbol == sizeof function);
    std::memcpy(&function, &symbol, sizeof function);
    if (!symbol) {
        missing = name;
    }
    return symbol != nullptr;
}

// Binds every function; returns the name of the first one missing, or "".
std::string Open(const char* name, CurlLibrary& api, void*& handle) {
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return std::string("无法加载（") + (why ? why : "dlopen") + "）";
    }
    std::string missing;
    Bind(handle, "curl_global_init", api.global_init, missing);
    Bind(handle, "curl_version_info", api.version_info, missing);
    Bind(handle, "curl_multi_init", api.multi_init, missing);
    Bind(handle, "curl_multi_setopt", api.multi_setopt, missing);
    Bind(handle, "curl_multi_add_handle", api.multi_add_handle, missing);
    Bind(handle, "curl_multi_remove_handle", api.multi_remove_handle, missing);
    Bind(handle, "curl_multi_socket_action", api.multi_socket_action, missing);
    Bind(handle, "curl_multi_info_read", api.multi_info_read, missing);
    Bind(handle, "curl_multi_cleanup", api.multi_cleanup, missing);
    Bind(handle, "curl_easy_init", api.easy_init, missing);
    Bind(handle, "curl_easy_setopt", api.easy_setopt, missing);
    Bind(handle, "curl_easy_getinfo", api.easy_getinfo, missing);
    Bind(handle, "curl_easy_strerror", api.easy_strerror, missing);
    Bind(handle, "curl_easy_cleanup", api.easy_cleanup, missing);
    Bind(handle, "curl_slist_append", api.slist_append, missing);
    Bind(handle, "curl_slist_free_all", api.slist_free_all, missing);
    Bind(handle, "curl_url", api.url, missing);
    Bind(handle, "curl_url_set", api.url_set, missing);
    Bind(handle, "curl_url_get", api.url_get, missing);
    Bind(handle, "curl_url_cleanup", api.url_cleanup, missing);
    Bind(handle, "curl_free", api.free, missing);
    return missing.empty() ? std::string() : "缺少函数 " + missing;
}

void Close(void* handle) {
    if (handle) {
        dlclose(handle);
    }
}

#else

std::string Open(const char* /*name*/, CurlLibrary& api, void*& handle) {
    handle = nullptr;
    api = {&curl_global_init,
           &curl_version_info,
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
    return {};
}

void Close(void* /*handle*/) {}

#endif

}  // namespace

CurlLoad LoadCurl(const char* name) {
    CurlLoad load;
    auto api = std::make_unique<CurlLibrary>();
    void* handle = nullptr;
    std::string problem = Open(name, *api, handle);
    if (problem.empty()) {
        const curl_version_info_data* info = api->version_info(CURLVERSION_NOW);
        if (!info) {
            problem = "不报告版本";
        } else if (info->version_num < kOldestCurl) {
            problem = "版本 " + VersionText(info->version_num) + " 过旧，需要 " +
                      VersionText(kOldestCurl) + " 或更新";
        } else if (const CURLcode code = api->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            problem = "初始化失败（curl_global_init 返回 " + std::to_string(code) + "）";
        } else {
            load.https = (info->features & CURL_VERSION_SSL) != 0;
        }
    }
    if (!problem.empty()) {
        Close(handle);
        load.problem = std::string(name) + "：" + problem;
        return load;
    }
    // Kept for the life of the process, as the library is.
    load.api = api.release();
    return load;
}

const CurlLoad& SystemCurl() {
    static const CurlLoad load = LoadCurl("libcurl.so.4");
    return load;
}

const CurlLibrary* Curl() {
    return SystemCurl().api;
}

}  // namespace duvanto
