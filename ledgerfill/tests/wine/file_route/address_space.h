// A host that has used up most of its address space: everything but about
// `left` bytes is reserved while this lives, in blocks that leave the free
// space in the largest pieces they can.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

class address_space_reserve {
public:
    explicit address_space_reserve(size_t left)
    {
        // Everything, largest blocks first; then give back blocks, largest
        // first, as long as they fit in what is to be left. The list's room
        // is taken before the heap has nowhere left to grow.
        blocks_.reserve(32768);
        for (size_t size = size_t(1) << 30; size >= 64 * 1024; size /= 2)
            while (void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                blocks_.push_back({block, size});
        size_t given = 0;
        for (auto& block : blocks_)
            if (given + block.size <= left) {
                VirtualFree(block.address, 0, MEM_RELEASE);
                given += block.size;
                block.address = nullptr;
            }
        left_ = given;
    }
    ~address_space_reserve()
    {
        for (auto& block : blocks_)
            if (block.address)
                VirtualFree(block.address, 0, MEM_RELEASE);
    }
    address_space_reserve(const address_space_reserve&) = delete;
    address_space_reserve& operator=(const address_space_reserve&) = delete;

    size_t left() const { return left_; }

private:
    struct block {
        void* address;
        size_t size;
    };
    std::vector<block> blocks_;
    size_t left_ = 0;
};
