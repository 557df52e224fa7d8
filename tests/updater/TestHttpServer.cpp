/*
 * Serves canned HTTP answers to the updater tests from one background thread, which accepts a
 * connection, reads the request head, records it, looks up the target in the route table and sends
 * the answer before it accepts the next. The test's thread changes routes and reads the recorded
 * requests while the server runs, so both are guarded by one mutex, and an atomic flag asks the
 * thread to stop. Waits are short polls or have a time limit, which lets the destructor join the
 * thread without a client's help.
 */
#include "updater/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {

// The tests talk to 127.0.0.1 only: a proxy from the environment must not carry them elsewhere.
const bool g_proxiesCleared = [] {
    // This runs while the program's globals are set up, before any test and before the server's
    // thread exists, because changing the environment beside other threads that read it is not
    // safe.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    return true;
}();

constexpr int kMaxConnections = 2000;
constexpr auto kMaxLifetime = std::chrono::minutes(4);

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a client that has gone
// away into an error return; without it SIGPIPE would end the whole test program.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

HttpRequest ParseRequest(const std::string& head)
{
    HttpRequest request;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    // The target is what stands between the first two spaces: in "GET /a HTTP/1.1" they are at 3
    // and 6, which gives "/a". With fewer than two spaces the target stays empty.
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    if (first != std::string::npos && second != std::string::npos)
        request.target = line.substr(first + 1, second - first - 1);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // The lambda takes unsigned char because tolower is undefined for negative char values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const size_t value = line.find_first_not_of(' ', colon + 1);
        // A header sent twice keeps its last value only.
        request.headers[name] = value == std::string::npos ? std::string() : line.substr(value);
    }
    return request;
}

} // namespace

CTestHttpServer::CTestHttpServer()
{
    (void)g_proxiesCleared;
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 makes the system choose a free port, and getsockname then reads back which one it
    // was. A failure aborts, as no test could run without the server.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    m_port = ntohs(address.sin_port);
    // The thread starts last because Serve uses the listening socket at once. Clients may connect
    // before it runs, since listen already queues them.
    m_thread = std::thread([this] { Serve(); });
}

CTestHttpServer::~CTestHttpServer()
{
    // The order matters: the flag ends the loop, join waits for it, and only then is the socket
    // closed. Closing earlier would leave the thread polling a descriptor that is gone or reused.
    m_stop = true;
    m_thread.join();
    close(m_listen);
}

std::string CTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CTestHttpServer::SetRoute(const std::string& target, const HttpRoute& route)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[target] = route;
}

std::vector<HttpRequest> CTestHttpServer::Requests() const
{
    // The caller gets a copy, so it can walk the list without the lock while further requests
    // arrive.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> CTestHttpServer::RequestedTargets() const
{
    std::vector<std::string> targets;
    for (const HttpRequest& request : Requests())
        targets.push_back(request.target);
    return targets;
}

bool CTestHttpServer::PauseUnlessStopped(int ms, int client) const
{
    // Ends early when the server stops or the client gives up, so the next request is not kept waiting.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (m_stop)
            return false;
        pollfd peer{client, POLLRDHUP, 0};
        // The 5 ms poll is also the loop's sleep. Plain input is not asked for, so unread request
        // bytes do not wake it.
        if (poll(&peer, 1, 5) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return false;
    }
    return !m_stop;
}

void CTestHttpServer::Serve()
{
    const auto started = std::chrono::steady_clock::now();
    int served = 0;
    while (!m_stop && served < kMaxConnections && std::chrono::steady_clock::now() - started < kMaxLifetime) {
        pollfd waiting{m_listen, POLLIN, 0};
        // A timeout leads back to the loop's condition, so an idle server notices the stop flag
        // within about 20 ms.
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++served;
        Answer(client);
        // Closing here covers every early return in Answer.
        close(client);
    }
}

void CTestHttpServer::Answer(int client)
{
    std::string head;
    char buffer[4096];
    // Reads until the blank line after the headers, at most about 64 KiB, waiting up to 2 seconds
    // for each piece. A client that closes or stalls before that is dropped without being
    // recorded.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd readable{client, POLLIN, 0};
        if (poll(&readable, 1, 2000) <= 0)
            return;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, size_t(n));
    }
    const HttpRequest request = ParseRequest(head);
    HttpRoute route;
    {
        // The route is copied so that the lock is not held while sending or pausing. The request
        // is stored before the answer goes out, so a client that has its answer will find its
        // request in the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        const auto found = m_routes.find(request.target);
        if (found != m_routes.end()) {
            route = found->second;
        } else {
            route.status = 404;
            route.body = "<html><body>2.9.9.9 not here</body></html>";
        }
    }
    std::string answer = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n";
    // The length is that of the whole body even when it goes out in two parts, so a client can
    // tell that the rest is still to come.
    answer += "Content-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n";
    for (const std::string& header : route.headers)
        answer += header + "\r\n";
    answer += "\r\n";
    if (route.firstChunk == 0 && route.pauseMs > 0 && !PauseUnlessStopped(route.pauseMs, client))
        return;
    // For a body of 10 bytes, a firstChunk of 4 sends 4, pauses and sends 6. A firstChunk of 50 is
    // cut to 10, which sends everything at once with no pause.
    const size_t first = route.firstChunk ? std::min(route.firstChunk, route.body.size()) : route.body.size();
    if (!SendAll(client, answer.data(), answer.size()) || !SendAll(client, route.body.data(), first))
        return;
    if (first < route.body.size() && PauseUnlessStopped(route.pauseMs, client))
        SendAll(client, route.body.data() + first, route.body.size() - first);
    shutdown(client, SHUT_WR);
}

uint16_t ClosedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    // The socket never listened, so the number is free again at once, though nothing reserves it
    // from here on.
    close(fd);
    return ntohs(address.sin_port);
}
