// A growing array kept in pages of a fixed number of elements. Unlike a vector it never moves what it
// holds: a million rows grow without copying the ones before, memory is never held twice over while
// it grows, the unused end of the last page is all it holds in excess, and an element's address
// stays valid until the array is cleared.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T, unsigned kPageBits = 12> class PagedVector {
public:
    static constexpr size_t kPageSize = size_t(1) << kPageBits;

    PagedVector() = default;
    PagedVector(const PagedVector&) = delete;
    PagedVector& operator=(const PagedVector&) = delete;
    PagedVector(PagedVector&& other) noexcept
        : m_pages(std::move(other.m_pages)), m_size(std::exchange(other.m_size, 0))
    {
    }
    PagedVector& operator=(PagedVector&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_pages = std::move(other.m_pages);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~PagedVector() { clear(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Elements the pages have room for.
    size_t capacity() const { return m_pages.size() * kPageSize; }

    T& operator[](size_t i) { return m_pages[i >> kPageBits].get()[i & (kPageSize - 1)]; }
    const T& operator[](size_t i) const { return m_pages[i >> kPageBits].get()[i & (kPageSize - 1)]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    template <typename... Args> T& emplace_back(Args&&... args)
    {
        if (m_size == capacity())
            m_pages.emplace_back(static_cast<T*>(::operator new(kPageSize * sizeof(T))));
        T* slot = m_pages[m_size >> kPageBits].get() + (m_size & (kPageSize - 1));
        new (slot) T(std::forward<Args>(args)...);
        ++m_size;
        return *slot;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    // Destroys every element and gives every page back.
    void clear()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = m_size; i-- > 0;)
                (*this)[i].~T();
        m_size = 0;
        m_pages.clear();
        m_pages.shrink_to_fit();
    }

    // The first index whose element is not less than value, in an array sorted ascending; size() when
    // none.
    template <typename V> size_t LowerBound(const V& value) const
    {
        size_t low = 0, high = m_size;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if ((*this)[middle] < value)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

private:
    struct PageDelete {
        void operator()(T* page) const { ::operator delete(page); }
    };
    std::vector<std::unique_ptr<T, PageDelete>> m_pages;
    size_t m_size = 0;
};
