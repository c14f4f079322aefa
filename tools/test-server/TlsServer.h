#pragma once

// An HTTPS stand-in for the certificate and redirect tests: a TLS server on 127.0.0.1 with the
// certificate it is given, answering each request with the next queued response (status,
// content type, headers and body, or a redirect) and counting the requests that got through
// the handshake, the connections they came on and the TLS sessions resumed. It keeps a
// connection open for a thousand requests, 10 s idle at most. The hostile kinds of ScriptedResponse are served by ScriptedServer only.

#include <functional>
#include <memory>
#include <string>

#include "tools/test-server/ScriptedServer.h"

namespace duvanto::testing {

class TlsServer final {
public:
    // PEM files of the server's certificate (chain) and its key. Throws std::runtime_error when
    // they cannot be loaded or no port can be bound.
    TlsServer(const std::string& certificateFile, const std::string& keyFile);
    ~TlsServer();

    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int port() const;
    // "https://127.0.0.1:<port>/list="
    std::string base() const;

    // Answers in order; once they are used up, 200 with `var hq_str_sz000000="";`.
    void enqueue(ScriptedResponse r);
    // Answers every request that the queue does not, from its target ("/list=sz002066"),
    // in place of the empty record; called on the server's threads.
    void setAnswerer(std::function<ScriptedResponse(const std::string& target)> answerer);
    std::size_t requestCount() const;
    // Connections that got through the handshake and sent a request, and how many of those
    // resumed an earlier TLS session instead of a full handshake.
    std::size_t connectionCount() const;
    std::size_t resumedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace duvanto::testing
