#include "run/SharedPath.h"

CSharedPath::CSharedPath(const wxString& text)
{
    if (!text.empty())
        m_node = new Node(text);
}

CSharedPath& CSharedPath::operator=(const CSharedPath& other) noexcept
{
    if (m_node != other.m_node) {
        Release();
        m_node = other.m_node;
        AddRef();
    }
    return *this;
}

CSharedPath& CSharedPath::operator=(CSharedPath&& other) noexcept
{
    if (this != &other) {
        Release();
        m_node = other.m_node;
        other.m_node = nullptr;
    }
    return *this;
}

const wxString& CSharedPath::Get() const
{
    static const wxString none;
    return m_node ? m_node->text : none;
}

void CSharedPath::Release() noexcept
{
    // The last holder, on whichever thread, frees the text; acquire makes every earlier holder's
    // use of it happen before.
    if (m_node && m_node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_node;
    m_node = nullptr;
}
