#pragma once
// The update check's HTTP, on libcurl: http and https only (redirects too), proxies from the
// environment (libcurl reads http_proxy, https_proxy and no_proxy), a connect timeout and a
// low-speed limit, and a cancel flag the caller may set from another thread. An answer other than
// 2xx is never handed on as content.
#include <atomic>
#include <cstdint>
#include <string>

struct HttpLimits {
    long connectSeconds = 15;
    long lowSpeedSeconds = 30; // slower than 1 byte/s for this long ends the transfer
    long totalSeconds = 0;     // 0: no limit beyond the two above
};

enum class FetchStatus {
    Ok,          // a 2xx answer; the body is complete, or cut at the caller's limit
    Offline,     // the host or proxy cannot be resolved or connected to
    NotOpened,   // no 2xx answer: an HTTP error, a refused redirect, a timeout before the answer
    ReadFailed,  // a 2xx answer whose body broke off; what arrived is kept
    TooLarge,    // the body passed the caller's limit
    WriteFailed, // the body could not be written to the file
    Cancelled,   // the cancel flag was set before or during the transfer
};

// One session per update check. libcurl's global set-up is taken and given back within it, so the
// library keeps nothing between calls and can be unloaded after each.
class CHttpSession {
public:
    // cancel (may be null, else it outlives the session): a transfer ends as Cancelled soon after
    // the flag turns true; libcurl looks at it at least once a second, also while nothing arrives.
    explicit CHttpSession(const HttpLimits& limits, const std::atomic<bool>* cancel = nullptr);
    ~CHttpSession();
    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;

    bool Ok() const { return m_ok; }

    // prefix + name (percent-encoded) + suffix, accepted only as a whole http or https URL; url
    // receives libcurl's normalised form.
    bool BuildUrl(const std::string& prefix, const std::string& name, const std::string& suffix,
                  std::string& url) const;
    // The first up to maxBytes bytes of the body.
    FetchStatus FetchStart(const std::string& url, size_t maxBytes, std::string& body) const;
    // The whole body, written to fd; a body longer than maxBytes is TooLarge.
    FetchStatus FetchToFile(const std::string& url, int fd, uint64_t maxBytes) const;

private:
    struct Sink;
    FetchStatus Perform(const std::string& url, Sink& sink) const;

    HttpLimits m_limits;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_ok = false;
};

// The host part of a URL ("" when it does not parse); IPv6 literals keep their brackets.
std::string UrlHost(const std::string& url);
