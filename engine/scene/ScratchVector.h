// Reusable scratch vectors for engine passes that may nest (an activation whose callbacks activate
// or move other objects): each nesting level borrows its own vector and hands it back cleared, so
// after the deepest nesting has been seen once, activation and reparenting allocate nothing.
#pragma once

#include <memory>
#include <vector>

namespace vask {

template <class T>
class ScratchVector {
public:
    ScratchVector() {
        auto& free = Free();
        if (free.empty()) {
            _items = new std::vector<T>();
        } else {
            _items = free.back().release();
            free.pop_back();
        }
    }
    ~ScratchVector() {
        _items->clear();
        Free().emplace_back(_items);
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return *_items; }
    std::vector<T>* operator->() { return _items; }

private:
    // Vectors not borrowed at the moment. Never freed: objects destroyed during exit still borrow.
    static std::vector<std::unique_ptr<std::vector<T>>>& Free() {
        static auto* free = new std::vector<std::unique_ptr<std::vector<T>>>();
        return *free;
    }
    std::vector<T>* _items;
};

}  // namespace vask
