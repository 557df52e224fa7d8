/*
 * Both fetches fill a Sink with a target and a limit and hand it to Perform, which runs one
 * blocking transfer while libcurl passes the body to Sink::Receive piece by piece. Receive stops a
 * transfer by returning 0, which libcurl reports as a plain write error, so it first sets a flag
 * in the Sink that says why. Perform then combines libcurl's code, those flags and the HTTP status
 * into one FetchStatus. Each fetch has its own easy handle, so no connection outlives it. The URL
 * functions use libcurl's parser and touch no transfer state.
 */
#include "updater/HttpTransfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// write may take fewer bytes than asked, so the loop continues where it stopped: of 10 bytes with
// 6 taken, data moves on by 6 and the next call asks for 4.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        // A signal before the first byte was written is no failure; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool IsSuccess(long code)
{
    return code >= 200 && code <= 299;
}

// Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK, which closes its connection.
int OnTransferProgress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

} // namespace

// One transfer has one target: body when it is not null, else fd. The flags record why Receive
// ended the transfer, and since setting one ends it, at most one is set.
struct CHttpSession::Sink {
    CURL* handle = nullptr;
    std::string* body = nullptr; // the first bytes, up to maxBytes
    size_t maxBytes = 0;
    int fd = -1; // or the whole body into a file, up to maxFileBytes
    uint64_t maxFileBytes = 0;
    // Stays at or below maxFileBytes, so the subtraction in Receive cannot wrap.
    uint64_t written = 0;
    bool cut = false;
    bool tooLarge = false;
    bool writeFailed = false;
    bool refused = false;

    // Static because libcurl calls a plain function; the Sink comes back through user. Returning
    // anything but n makes libcurl stop with a write error.
    static size_t Receive(char* data, size_t size, size_t count, void* user)
    {
        Sink& sink = *static_cast<Sink*>(user);
        const size_t n = size * count;
        long code = 0;
        curl_easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &code);
        // An error page is not what was asked for: not a byte of it is kept.
        if (!IsSuccess(code)) {
            sink.refused = true;
            return 0;
        }
        if (sink.body) {
            // With maxBytes 100, 90 bytes held and a piece of 25, 10 are appended and the transfer
            // is cut. A body of exactly 100 bytes is not cut, because take then equals n.
            const size_t take = std::min(n, sink.maxBytes - sink.body->size());
            sink.body->append(data, take);
            if (take < n) {
                sink.cut = true;
                return 0;
            }
            return n;
        }
        // Comparing with the room left avoids the overflow that written + n could have. A piece
        // that does not fit is not written at all.
        if (n > sink.maxFileBytes - sink.written) {
            sink.tooLarge = true;
            return 0;
        }
        if (!WriteAll(sink.fd, data, n)) {
            sink.writeFailed = true;
            return 0;
        }
        sink.written += n;
        return n;
    }
};

CHttpSession::CHttpSession(const HttpLimits& limits, const std::atomic<bool>* cancel)
    : m_limits(limits), m_cancel(cancel)
{
    // A successful global init must be paired with one cleanup; m_ok tells the destructor whether
    // it owes one.
    m_ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

CHttpSession::~CHttpSession()
{
    if (m_ok)
        curl_global_cleanup();
}

bool CHttpSession::BuildUrl(const std::string& prefix, const std::string& name, const std::string& suffix,
                            std::string& url) const
{
    // Cleared first and set last, so url is empty after any failure.
    url.clear();
    // A slash in name becomes %2F and cannot add a path level. For an empty name the length 0
    // makes libcurl measure the text itself, which gives an empty result.
    CurlText escaped(curl_easy_escape(nullptr, name.data(), int(name.size())));
    if (!escaped)
        return false;
    const std::string joined = prefix + escaped.get() + suffix;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // Without flags the parser guesses no scheme, so a joined text that lacks one is refused here.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, joined.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    // libcurl allocated the text; the temporary CurlText frees it after the copy is made.
    const std::string schemeText = CurlText(scheme).get();
    if (schemeText != "http" && schemeText != "https")
        return false;
    char* whole = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_URL, &whole, 0) != CURLUE_OK)
        return false;
    url = CurlText(whole).get();
    return true;
}

FetchStatus CHttpSession::Perform(const std::string& url, Sink& sink) const
{
    if (m_cancel && m_cancel->load())
        return FetchStatus::Cancelled;
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return FetchStatus::NotOpened;
    // Stands in for "reload, do not take it from a cache": the version must be the server's own.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    // A later append returns the same head, so this owner frees both entries. If that append fails
    // it returns null but leaves the list as it was, and the first entry is still freed.
    std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    if (headers)
        headers = curl_slist_append(headers, "Pragma: no-cache");
    if (!headers)
        return FetchStatus::NotOpened;

    CURL* h = handle.get();
    sink.handle = h;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "AutoUpdateAgent");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    // Keeps libcurl from using signals for its timeouts, which a process with several threads
    // needs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, m_limits.totalSeconds);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Sink::Receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (m_cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnTransferProgress);
        // The option takes a non-const pointer; OnTransferProgress restores the const and just
        // reads the flag.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_cancel));
        // libcurl skips the progress function unless this is 0, and the cancel flag would then go
        // unnoticed during a transfer.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode rc = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    // An error answer without a body never reaches Receive and still ends as CURLE_OK, so the
    // status is tested here too.
    if (rc == CURLE_OK)
        return IsSuccess(code) ? FetchStatus::Ok : FetchStatus::NotOpened;
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return FetchStatus::Cancelled;
    // Reaching the limit of FetchStart is a success, although libcurl reports the early stop as an
    // error.
    if (sink.cut)
        return FetchStatus::Ok;
    if (sink.tooLarge)
        return FetchStatus::TooLarge;
    if (sink.writeFailed)
        return FetchStatus::WriteFailed;
    if (sink.refused)
        return FetchStatus::NotOpened;
    if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY || rc == CURLE_COULDNT_CONNECT)
        return FetchStatus::Offline;
    // code is 0 when no answer came, so a timeout before the headers gives NotOpened, and one in
    // the middle of a 2xx body gives ReadFailed.
    return IsSuccess(code) ? FetchStatus::ReadFailed : FetchStatus::NotOpened;
}

FetchStatus CHttpSession::FetchStart(const std::string& url, size_t maxBytes, std::string& body) const
{
    body.clear();
    Sink sink;
    sink.body = &body;
    sink.maxBytes = maxBytes;
    return Perform(url, sink);
}

// Writing starts at the current position of fd, which stays open. Bytes written before a failure
// remain in the file.
FetchStatus CHttpSession::FetchToFile(const std::string& url, int fd, uint64_t maxBytes) const
{
    Sink sink;
    sink.fd = fd;
    sink.maxFileBytes = maxBytes;
    return Perform(url, sink);
}

std::string UrlHost(const std::string& url)
{
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    char* host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return std::string();
    return CurlText(host).get();
}
