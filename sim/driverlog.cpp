/*
 * Formats recorded driver accesses as text and keeps the log behind one mutex. add records an
 * access under the lock and calls the observer only after releasing it, so an observer can block
 * its caller or read the log without deadlocking. The readers take the lock and return copies, and
 * clear empties the log but leaves the running count.
 */
#include "sim/driverlog.h"

#include <cstdio>

std::string DriverAccess::text() const
{
    if (op == QuerySupported)
        return "QuerySupported";
    const char* name = op == Get ? "Get" : "Set";
    char buf[96];
    if (form == Register) {
        std::snprintf(buf, sizeof buf, "%s %04x=%08x", name, reg, value);
        return buf;
    }
    if (form == I2c) {
        std::snprintf(buf, sizeof buf, "%s i2c %02x:%02x [", name, device, reg);
        std::string s = buf;
        for (size_t i = 0; i < data.size(); ++i) {
            // The first byte gets no leading space, giving a form such as "[40 00]".
            std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", data[i]);
            s += buf;
        }
        return s + "]";
    }
    // A Get or Set with no form prints only its name and a question mark.
    return std::string(name) + " ?";
}

void DriverLog::add(DriverAccess access)
{
    std::function<void(const DriverAccess&)> notify;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The observer is copied so it can be called after the guard is released, even if
        // setObserver replaces it in the meantime.
        notify = observer;
        ++addedCount;
        // With an observer, the access is copied into the log because the original is still passed
        // to the observer afterwards; without one, it is moved.
        if (notify)
            log.push_back(access);
        else
            log.push_back(std::move(access));
    }
    if (notify)
        notify(access);
}

void DriverLog::setObserver(std::function<void(const DriverAccess&)> observer)
{
    std::lock_guard<std::mutex> guard(lock);
    this->observer = std::move(observer);
}

std::vector<DriverAccess> DriverLog::accesses() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

std::vector<std::string> DriverLog::texts(bool withQueries) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    for (const DriverAccess& a : log)
        if (withQueries || a.op != DriverAccess::QuerySupported)
            out.push_back(a.text());
    return out;
}

int DriverLog::transfers() const
{
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const DriverAccess& a : log)
        n += a.op != DriverAccess::QuerySupported;
    return n;
}

long long DriverLog::added() const
{
    std::lock_guard<std::mutex> guard(lock);
    return addedCount;
}

void DriverLog::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    // addedCount is not reset, so added keeps growing across clears.
    log.clear();
}
