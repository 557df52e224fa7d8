// A server on 127.0.0.1 that accepts every connection, reads what comes and never answers: the
// update server that keeps its caller waiting. It counts the connections it took and those the
// client closed, so a test sees whether a caller really stopped waiting.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qmtest {

// One background thread runs Serve() and alone touches the client sockets. The test's thread sees
// only the atomic counters, and sets m_stop to end the loop.
class CSilentServer {
public:
    CSilentServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is left at zero, so the system picks a free one and getsockname reads it back
        // for Url(). Listening starts before the thread does, so a client may connect as soon as
        // the constructor returns.
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listen, 8) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CSilentServer()
    {
        // The order matters: the flag ends the loop, join waits for it, and only then is the
        // listening socket closed, so Serve() never polls a closed descriptor.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;

    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Accepted() const { return m_accepted; }
    int ClosedByClient() const { return m_closed; }

    // Waits (without events) until cond() holds or ms pass; returns cond()'s last value.
    static bool WaitUntil(const std::function<bool()>& cond, int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // cond() is evaluated again for the result, even when ms is 0.
        while (!cond() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return cond();
    }

private:
    void Serve()
    {
        std::vector<int> clients;
        while (!m_stop) {
            // Rebuilt on every pass, with the listener at index 0 and the clients from 1.
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const int client : clients)
                fds.push_back({client, POLLIN, 0});
            // The 20 ms limit lets an idle server notice m_stop soon.
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients.push_back(client);
                    ++m_accepted;
                }
            }
            // A client accepted in this pass is not in fds yet and is first read in the next one.
            // Erasing from clients is harmless here because the loop walks fds.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                // Received bytes are dropped. What exceeds the buffer stays readable for later
                // passes, so 10000 bytes take at least three. Zero or an error means the
                // connection is over.
                if (recv(fds[i].fd, buffer, sizeof buffer, 0) > 0)
                    continue;
                close(fds[i].fd);
                ++m_closed;
                for (auto it = clients.begin(); it != clients.end(); ++it) {
                    if (*it == fds[i].fd) {
                        clients.erase(it);
                        break;
                    }
                }
            }
        }
        // Connections still open at shutdown are closed here without raising m_closed, which
        // counts only those that ended while serving.
        for (const int client : clients)
            close(client);
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

} // namespace qmtest
