// The rows a tree list shows, by display position, in row order. While the rows shown are exactly the
// first ones in order (a run's rows streaming into an open tree or a flat list, the usual case) nothing
// is stored: position p is row p. The first row shown out of that order makes the list store them all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "widgets/PagedVector.h"

class ShownRows {
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    int64_t operator[](size_t position) const { return m_stored ? m_rows[position] : int64_t(position); }
    int64_t back() const { return (*this)[m_count - 1]; }

    // Rows come in ascending order.
    void push_back(int64_t row)
    {
        if (!m_stored && row != int64_t(m_count)) {
            for (size_t p = 0; p < m_count; ++p)
                m_rows.push_back(int64_t(p));
            m_stored = true;
        }
        if (m_stored)
            m_rows.push_back(row);
        ++m_count;
    }
    void clear()
    {
        m_rows.clear();
        m_stored = false;
        m_count = 0;
    }
    // The first position whose row is not less than row; size() when none.
    size_t LowerBound(int64_t row) const
    {
        if (m_stored)
            return m_rows.LowerBound(row);
        return row <= 0 ? 0 : std::min(size_t(row), m_count);
    }
    // Whether the positions are stored (for tests and accounting).
    bool IsStored() const { return m_stored; }
    size_t capacity() const { return m_rows.capacity(); }

private:
    PagedVector<int64_t> m_rows;
    size_t m_count = 0;
    bool m_stored = false;
};
