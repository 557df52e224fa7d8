/*
 * Passes a stop request on to the attached run, using the run's pointer only under the mutex, so
 * that once Detach returns the run's flag can go.
 */
#include "app/StopSwitch.h"

void CStopSwitch::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requested.store(false);
}

void CStopSwitch::Request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requested.store(true);
    if (m_run)
        m_run->store(true);
}

void CStopSwitch::Attach(std::atomic<bool>* runFlag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run = runFlag;
    if (m_run && m_requested.load())
        m_run->store(true);
}

void CStopSwitch::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run = nullptr;
}

void CStopSwitch::Reassert()
{
    // Cheap way out without the lock; the flag is read again under it, since Reset may come
    // between.
    if (!m_requested.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_run && m_requested.load())
        m_run->store(true);
}
