#pragma once
// A growable byte buffer: the assembly area in which Rtp builds each packet.
//
// `cursor` is set to `data` by allocate and reset and moved by nothing else, so it always
// equals `data`. Every operation returns 1 for success and 0 for failure. Not thread-safe:
// a buffer belongs to the one thread that sends or receives through its owner.

#include <cstdint>

struct Buffer {
    uint8_t* data = nullptr;   // the allocation, owned by the buffer
    uint32_t capacity = 0;     // bytes allocated at data
    uint8_t* cursor = nullptr; // start of the content
    uint32_t length = 0;       // bytes of content from cursor

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    virtual ~Buffer();

    // Frees the allocation, if there is one, and sets all four fields to 0.
    virtual int release();
    // Replaces the allocation by one of exactly `size` bytes (content lost); size 0 fails
    // and changes nothing.
    virtual int allocate(uint32_t size);
    // Makes room for at least `size` bytes; a smaller allocation is replaced (content lost).
    virtual int ensure(uint32_t size);
    // Makes the content the `len` bytes at `src`.
    virtual int set(const void* src, uint32_t len);
    // Adds `len` bytes from `src` behind the content, growing the allocation to exactly the
    // new length when the room behind the content is too small.
    virtual int append(const void* src, uint32_t len);
    // Empties the content and keeps the allocation.
    virtual int reset();
};
