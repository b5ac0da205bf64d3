// The cap on the connections a server serves at once.
#pragma once

#include <mutex>

namespace qxexample {

class ConnectionSlots {
public:
    explicit ConnectionSlots(int capacity) : capacity_(capacity) {}

    // Takes a slot; false when all are in use.
    bool TryTake() {
        const std::lock_guard<std::mutex> guard(lock_);
        if (in_use_ >= capacity_) return false;
        ++in_use_;
        return true;
    }
    void Give() {
        const std::lock_guard<std::mutex> guard(lock_);
        --in_use_;
    }
    int capacity() const { return capacity_; }

private:
    std::mutex lock_;
    const int capacity_;
    int in_use_ = 0;
};

}  // namespace qxexample
