#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// An immutable file name that many hit records hold at once: the reporter makes one per file and
// every hit of that file refers to it, so a million hits do not keep a million copies of a few
// thousand names. The count is atomic because records are made on the worker thread and freed by
// the window on its own thread; the text itself never changes once made.
class CSharedPath {
public:
    CSharedPath() = default;
    // A new shared text; an empty text makes none.
    explicit CSharedPath(const wxString& text);
    CSharedPath(const CSharedPath& other) noexcept : m_node(other.m_node) { AddRef(); }
    CSharedPath(CSharedPath&& other) noexcept : m_node(other.m_node) { other.m_node = nullptr; }
    CSharedPath& operator=(const CSharedPath& other) noexcept;
    CSharedPath& operator=(CSharedPath&& other) noexcept;
    // Makes a new shared text, held by this one only.
    CSharedPath& operator=(const wxString& text) { return *this = CSharedPath(text); }
    ~CSharedPath() { Release(); }

    // The text; an empty one when there is none.
    const wxString& Get() const;
    operator const wxString&() const { return Get(); }
    bool empty() const { return m_node == nullptr; }
    size_t length() const { return Get().length(); }
    void clear() { *this = CSharedPath(); }

    // Whether both refer to the very same text object (not merely equal texts).
    bool SharesTextWith(const CSharedPath& other) const { return m_node == other.m_node; }
    // How many holders the text has; 0 for none (for tests and accounting).
    uint32_t UseCount() const { return m_node ? m_node->refs.load(std::memory_order_relaxed) : 0; }

private:
    struct Node {
        explicit Node(const wxString& value) : text(value) {}
        std::atomic<uint32_t> refs{1};
        const wxString text;
    };
    void AddRef() noexcept
    {
        if (m_node)
            m_node->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept;

    Node* m_node = nullptr;
};

// Equal texts compare equal whether they are shared or not.
inline bool operator==(const CSharedPath& a, const CSharedPath& b)
{
    return a.SharesTextWith(b) || a.Get() == b.Get();
}
inline bool operator!=(const CSharedPath& a, const CSharedPath& b)
{
    return !(a == b);
}
