#pragma once
// A small HTTP server of the tests' own, on 127.0.0.1 with a port the system picks. It answers
// one connection at a time from a route table and stops by itself after a bounded number of
// connections or time, and at the latest in its destructor.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpRoute {
    HttpRoute(int status_ = 200, std::string body_ = {}, std::vector<std::string> headers_ = {},
              size_t firstChunk_ = 0, int pauseMs_ = 0)
        : status(status_), body(std::move(body_)), headers(std::move(headers_)), firstChunk(firstChunk_),
          pauseMs(pauseMs_)
    {
    }
    int status;
    std::string body;
    std::vector<std::string> headers; // extra header lines, without line ends
    size_t firstChunk;                // when set, the body is sent in two parts with a pause between
    int pauseMs;                      // the pause, or how long to wait before answering at all
};

struct HttpRequest {
    std::string target;                         // as sent: "/versions/Quillmark64.ver"
    std::map<std::string, std::string> headers; // names in lower case
};

class CTestHttpServer {
public:
    CTestHttpServer();
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path) const;
    void SetRoute(const std::string& target, const HttpRoute& route);
    std::vector<HttpRequest> Requests() const;
    std::vector<std::string> RequestedTargets() const;

private:
    void Serve();
    void Answer(int client);
    bool PauseUnlessStopped(int ms, int client) const;

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, HttpRoute> m_routes;
    std::vector<HttpRequest> m_requests;
    std::thread m_thread;
};

// A port that was bound on 127.0.0.1 and closed again, so a connection there is refused.
uint16_t ClosedLoopbackPort();
