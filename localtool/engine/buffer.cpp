#include "localtool/engine/buffer.h"

#include <cstdlib>
#include <cstring>

Buffer::~Buffer()
{
    std::free(data);
}

int Buffer::release()
{
    if (!data)
        return 1;
    std::free(data);
    data = nullptr;
    capacity = 0;
    cursor = nullptr;
    length = 0;
    return 1;
}

int Buffer::allocate(uint32_t size)
{
    if (size == 0)
        return 0;
    release();
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block)
        return 0;
    data = block;
    cursor = block;
    capacity = size;
    return 1;
}

int Buffer::ensure(uint32_t size)
{
    if (capacity < size)
        return allocate(size);
    return 1;
}

int Buffer::set(const void* src, uint32_t len)
{
    if (!src || len == 0)
        return 0;
    // A failed allocation leaves no room to copy into.
    if (capacity < len && !allocate(len))
        return 0;
    std::memcpy(data, src, len);
    length = len;
    return 1;
}

int Buffer::append(const void* src, uint32_t len)
{
    if (!src || len == 0)
        return 0;
    const uint32_t room = capacity - static_cast<uint32_t>(cursor - data) - length;
    if (room >= len) {
        std::memcpy(cursor + length, src, len);
        length += len;
        return 1;
    }
    const uint32_t grown = length + len;
    if (grown < length) // more than 4 GiB of content cannot be held
        return 0;
    auto* block = static_cast<uint8_t*>(std::malloc(grown));
    if (!block)
        return 0;
    if (length)
        std::memcpy(block, cursor, length);
    // The new bytes are copied before the old allocation goes, so that a source inside it
    // stays readable.
    std::memcpy(block + length, src, len);
    std::free(data);
    data = block;
    cursor = block;
    capacity = grown;
    length = grown;
    return 1;
}

int Buffer::reset()
{
    cursor = data;
    length = 0;
    return 1;
}
