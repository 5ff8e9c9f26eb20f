#pragma once
// The record of every access that the simulated capture driver received, so that tests can
// assert on the exact sequence.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DriverAccess {
    enum Op { QuerySupported, Get, Set };
    enum Form { None, Register, I2c };

    DriverAccess(Op op, Form form = None) : op(op), form(form) {}

    Op op;
    Form form;
    uint32_t reg = 0;          // register address, or the I2C device's register
    uint32_t value = 0;        // register value written or returned
    uint8_t device = 0;        // I2C device
    std::vector<uint8_t> data; // I2C data written or returned
    bool succeeded = true;
    std::thread::id thread = std::this_thread::get_id(); // the caller's

    // "Set 4000=00083031", "Get 4000=00000001", "Set i2c 50:06 [40 00]", "Get i2c 50:11 [55]",
    // "QuerySupported".
    std::string text() const;
};

class DriverLog
{
public:
    void add(DriverAccess access);
    // Test hook: called with every access once it is recorded, on the caller's thread (so it
    // may hold the caller there); none by default.
    void setObserver(std::function<void(const DriverAccess&)> observer);
    std::vector<DriverAccess> accesses() const;
    // The accesses as text, QuerySupported calls left out unless asked for.
    std::vector<std::string> texts(bool withQueries = false) const;
    // Get and Set calls (QuerySupported left out).
    int transfers() const;
    // Every access recorded since the log was made, cleared or not: it grows while the driver
    // is used, which is what a test that waits on the driver's user counts.
    long long added() const;
    void clear();

private:
    mutable std::mutex lock;
    std::vector<DriverAccess> log;
    long long addedCount = 0;
    std::function<void(const DriverAccess&)> observer;
};
